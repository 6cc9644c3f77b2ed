/*
 * Paints a gross formula, a running line of text and shadowed labels, and combines them in a
 * dialog about one molecule. TStrInfo::SetMolecule passes the molecule to the formula window, its
 * weights to the labels and the percentages to the running label. There layOut measures the text
 * and lets it stand or run, the timer advances CurrentStep, and textOrigin turns that step into a
 * position at each paint. The formula window keeps the molecule's pointer and reads it at every
 * paint, so the molecule must stay alive while it is set.
 */
#include "exchange/forms/structure_info.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/atom_array.h"
#include "exchange/display_options.h"
#include "platform/numeric.h"

namespace exchange::forms {

namespace {

QString twoDecimals(double value) { return QString::number(value, 'f', 2); }

// A fragment without its lowering or raising mark, and the shift the mark asks for.
QString fragmentText(const QString& fragment, int& shift, int third) {
    shift = 0;
    if (fragment.startsWith('&')) shift = third;
    else if (fragment.startsWith('^')) shift = -third;
    // A nonzero shift doubles as the sign that a mark was found: with a third of 5, "&2" gives "2"
    // and a shift of 5 pixels down, while "C" comes back whole with shift 0.
    return shift ? fragment.mid(1) : fragment;
}

}  // namespace

// ---- the formula ----

TFormulaDrawWindow::TFormulaDrawWindow(QWidget* parent) : QWidget(parent) {}

void TFormulaDrawWindow::SetMolecule(geometry::TDrawMolecule* molecule) {
    FMolecule = molecule;
    update();
}

// A formula set here shows only while no molecule is set, since paintEvent replaces it with the
// molecule's own.
void TFormulaDrawWindow::SetFormula(const core::TFormula& formula) {
    FFormula = formula;
    update();
}

void TFormulaDrawWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FColor);
    // Worked out at each paint, so a molecule edited since the last one shows its present atoms.
    if (FMolecule) {
        FMolecule->DefineConn();
        FMolecule->DetermineFormula();
        FFormula = FMolecule->BFormula();
    }
    const int H = height();
    if (FFormula.ND == 0 || H <= 9) return;
    QFont font = painter.font();
    painter.setPen(FFontColor);
    int h = QFontMetrics(font).height();
    int s = h / 3;
    // Centres a block of one text line plus the drop s of the counts: a height of 30 and a line of
    // 15 give s = 5 and y0 = (30 - 15 - 5) / 2 = 5.
    int y0 = platform::roundOr<int>((H - h - h / 3) / 2.0, 0);
    if (y0 < 0) {
        // Too low for the letters and their subscripts: the font shrinks to what fits.
        y0 = 0;
        // The line may take 1/1.25 of the height, the rest is for the drop. Height 17 allows 12.8,
        // so a line of 15 in an 11 pixel font shrinks to 9 pixels. Height 77 allows 60.8, so a
        // line of 60 keeps its font and only the drop falls from 20 to 15.
        const double x = (H - 1) / 1.25;
        if (h > x) {
            font.setPixelSize(std::max(1, platform::roundOr<int>(x * QFontInfo(font).pixelSize() / h, 1)));
            painter.setFont(font);
            s = H - QFontMetrics(font).height();
        } else {
            s = h / 4;
        }
        h = QFontMetrics(font).height();
    }
    // Without room to lower the counts nothing is drawn, as a count level with its symbol would
    // not read as a subscript.
    if (s <= 0) return;
    const QFontMetrics metrics(font);
    int x = 1;
    for (int i = 0; i < FFormula.ND; ++i) {
        const QString symbol = QString::fromStdString(core::TAtomArray::SymbolOfAtom(FFormula.EList[i]));
        // drawText places the baseline, so the ascent is added to turn the top of the line into
        // it.
        painter.drawText(x, y0 + metrics.ascent(), symbol);
        const int symbolWidth = metrics.horizontalAdvance(symbol);
        if (FFormula.ENumber[i] > 1) {
            const QString count = QString::number(FFormula.ENumber[i]);
            painter.drawText(x + symbolWidth + 1, y0 + s + metrics.ascent(), count);
            // One pixel before the count and one after it; a symbol without a count is followed by
            // one pixel.
            x += symbolWidth + metrics.horizontalAdvance(count) + 2;
        } else {
            x += symbolWidth + 1;
        }
    }
    if (FFormula.IQ) painter.drawText(x, y0 + metrics.ascent(), "+?");
}

// ---- the running label ----

TRString::TRString(QWidget* parent) : QWidget(parent), FColor(palette().color(QPalette::Button)) {
    resize(105, 20);
    FFont = QFont("DejaVu Sans");
    FFont.setPointSize(10);
    FTimer.setInterval(FSpeed);
    connect(&FTimer, &QTimer::timeout, this, [this] { step(); });
}

void TRString::SetLabelStyle(TRLabelStyle value) {
    FLabelStyle = value;
    layOut();
}

void TRString::SetSteps(int value) {
    // textOrigin divides by FSteps, so it must not become 0.
    FSteps = std::max(1, value);
    // A step beyond the new count would put the text past the end of its pass; step 40 of 66 cut
    // to 20 steps starts over.
    if (CurrentStep > FSteps) CurrentStep = 0;
    update();
}

void TRString::SetSpeed(int value) {
    FSpeed = std::clamp(value, 1, 1000);
    FTimer.setInterval(FSpeed);
}

void TRString::SetColorBackground(const QColor& value) {
    FColor = value;
    layOut();
}

void TRString::SetRFont(const QFont& value) {
    FFont = value;
    layOut();
}

void TRString::SetDirection(TRDirection value) {
    // layOut may turn FRunDirection into rdStatic while the text fits; the stored copy keeps the
    // wanted direction for when it no longer does.
    FRunDirection = FRunDirectionStore = value;
    layOut();
}

void TRString::SetRText(const QStringList& value) {
    FRText = value;
    layOut();
}

void TRString::layOut() {
    const QFontMetrics metrics(FFont);
    int width = 0, height = metrics.boundingRect("a").height();
    const int third = metrics.height() / 3;
    for (const QString& fragment : FRText) {
        int shift = 0;
        const QString text = fragmentText(fragment, shift, third);
        width += metrics.horizontalAdvance(text);
        height = std::max(height, metrics.height());
    }
    // The three copies of a raised or lowered text are offset by 0, FDepth and 2 * FDepth, which
    // is the extra size counted here.
    RTWidth = width + 2 * FDepth;
    RTHeight = height + 2 * FDepth;
    CnY = RTHeight < this->height() ? (this->height() - RTHeight) / 2 : 0;
    const bool stopped = stopRunningLabels();
    // The text must be narrower than the control to stand: in a width of 105, 100 stands at CnX =
    // 2 and 105 runs. When running labels are stopped altogether, a wider text stands too, from
    // the left edge.
    if (RTWidth < this->width() || stopped) {
        CnX = RTWidth < this->width() ? (this->width() - RTWidth) / 2 : 0;
        FRunDirection = rdStatic;
        FTimer.stop();
    } else {
        CnX = 0;
        FRunDirection = FRunDirectionStore;
        // A pass already under way goes on from its step, so a resize or a new text does not send
        // it back to the start.
        if (!FTimer.isActive() && FRunDirection != rdStatic) {
            CurrentStep = 0;
            FTimer.start(FSpeed);
        }
    }
    update();
}

void TRString::resizeEvent(QResizeEvent*) { layOut(); }
void TRString::showEvent(QShowEvent*) { layOut(); }

QPoint TRString::textOrigin() const {
    // The share of the pass done, 0 to 1, over a path of text plus control, so that the text
    // enters and leaves completely. Right to left, a text of 195 in a width of 105 begins at 300 -
    // 195 = 105, is at 150 - 195 = -45 halfway and ends at -195.
    const double p = static_cast<double>(CurrentStep) / FSteps;
    int x = CnX, y = CnY;
    switch (FRunDirection) {
        case rdRightToLeft: x = platform::roundOr<int>((1 - p) * (RTWidth + width()), 0) - RTWidth; break;
        case rdLeftToRight: x = platform::roundOr<int>(p * (RTWidth + width()), 0) - RTWidth; break;
        case rdTopToBottom: y = platform::roundOr<int>((1 - p) * (RTHeight + height()), 0) - RTHeight; break;
        case rdBottomToTop: y = platform::roundOr<int>(p * (RTHeight + height()), 0) - RTHeight; break;
        case rdStatic: break;
    }
    return {x, y};
}

void TRString::drawFragments(QPainter& painter, QPoint at, const QColor* single) const {
    const QFontMetrics metrics(FFont);
    const int third = metrics.height() / 3;
    int x = at.x();
    for (int i = 0; i < FRText.size(); ++i) {
        int shift = 0;
        const QString text = fragmentText(FRText[i], shift, third);
        // The index counts from 0, so an even one is the first, third, ... fragment. An empty
        // fragment takes no width but still uses up its turn of colour.
        painter.setPen(single ? *single : i % 2 == 0 ? FOddColor : FEvenColor);
        painter.drawText(x, at.y() + shift + metrics.ascent(), text);
        x += metrics.horizontalAdvance(text);
    }
}

void TRString::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FColor);
    painter.setFont(FFont);
    const QPoint at = textOrigin();
    if (FLabelStyle != rlNormal) {
        const QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Dark);
        drawFragments(painter, at, FLabelStyle == rlRaised ? &light : &dark);
        drawFragments(painter, at + QPoint(2 * FDepth, 2 * FDepth), FLabelStyle == rlRaised ? &dark : &light);
    }
    // Painted last and between the two relief copies, so that they show only as edges at the upper
    // left and lower right.
    drawFragments(painter, at + QPoint(FDepth, FDepth), nullptr);
}

void TRString::step() {
    if (CurrentStep == 0 && OnBegin) OnBegin(this);
    ++CurrentStep;
    update();
    if (OnStep) OnStep(this);
    if (CurrentStep >= FSteps) {
        // With a handler the timer stops first, so that the handler can begin another pass with
        // RLStart, which ignores calls while running. Without one the label starts over by itself.
        if (OnEnd) {
            FTimer.stop();
            OnEnd(this);
        }
        CurrentStep = 0;
    }
}

void TRString::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (FRunDirection == rdStatic) return;
    if (FTimer.isActive()) {
        FTimer.stop();
        FPositionStore = CurrentStep;
    } else {
        CurrentStep = FPositionStore;
        FTimer.start(FSpeed);
    }
}

void TRString::RLStart(int SStep) {
    if (FTimer.isActive()) return;
    // A step out of range, such as -1, goes on from the current step.
    if (SStep >= 0 && SStep <= FSteps) CurrentStep = SStep;
    FTimer.start(FSpeed);
}

int TRString::RLStop() {
    FTimer.stop();
    return CurrentStep;
}

void TRString::RLReverse() {
    if (FRunDirection == rdStatic) return;
    // The mirrored step keeps the text in place: step 20 of 66 becomes 46, and 1 - 20/66 in one
    // direction equals 46/66 in the other.
    CurrentStep = FSteps - CurrentStep;
    switch (FRunDirection) {
        case rdRightToLeft: FRunDirection = rdLeftToRight; break;
        case rdLeftToRight: FRunDirection = rdRightToLeft; break;
        case rdTopToBottom: FRunDirection = rdBottomToTop; break;
        case rdBottomToTop: FRunDirection = rdTopToBottom; break;
        case rdStatic: break;
    }
    // Without this the next layOut would bring back the old direction.
    FRunDirectionStore = FRunDirection;
    update();
}

// ---- the shadowed label ----

TLabel3D::TLabel3D(const QString& text, QWidget* parent) : QLabel(text, parent), FShadowColor(palette().color(QPalette::Light)) {}

void TLabel3D::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    // One pixel is given up at the right and bottom for the shadow, which is drawn first so that
    // the text lies over it.
    const QRect area = contentsRect().adjusted(0, 0, -1, -1);
    painter.setPen(FShadowColor);
    painter.drawText(area.translated(1, 1), flags, text().left(256));
    painter.setPen(isEnabled() ? palette().color(QPalette::WindowText)
                               : palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.drawText(area, flags, text().left(256));
}

// ---- the form ----

QStringList compositionFragments(const core::TFormula& formula, double molecularWeight) {
    QStringList fragments;
    // Written as a negation so that a NaN weight is turned away along with zero and negative ones.
    if (!(molecularWeight > 0)) return fragments;
    for (int i = 0; i < formula.ND; ++i) {
        const int element = formula.EList[i];
        // Two carbons of 12.011 in a weight of 46.07 give 24.022 * 100 / 46.07 = 52.14. The empty
        // fourth fragment keeps the count per element even; without it the colours of symbol and
        // number would swap at every second element.
        fragments << " " + QString::fromStdString(core::TAtomArray::SymbolOfAtom(element)) + "-"
                  << twoDecimals(core::TAtomArray::MassOfAtom(element) * formula.ENumber[i] * 100 / molecularWeight) << "%;"
                  << "";
    }
    return fragments;
}

double monoisotopicWeight(const core::TFormula& formula) {
    double sum = 0;
    for (int i = 0; i < formula.ND; ++i) sum += core::TAtomArray::MainIsotopeMass(formula.EList[i]) * formula.ENumber[i];
    return sum;
}

TStrInfo::TStrInfo(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Structure Information");
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    FormulaDrawWindow1 = new TFormulaDrawWindow;
    FormulaDrawWindow1->SetColor(palette().color(QPalette::Window));
    MolWeight = new TLabel3D;
    MolWeight->setAlignment(Qt::AlignCenter);
    MolWeight->setWordWrap(true);
    IsMolWeight = new TLabel3D;
    IsMolWeight->setAlignment(Qt::AlignCenter);
    IsMolWeight->setWordWrap(true);
    Composition = new TRLabel;
    Composition->SetSpeed(50);
    Composition->SetRFont(small);
    Composition->SetColorEven(Qt::blue);
    Composition->SetColorBackground(palette().color(QPalette::Window));
    Composition->SetRText({});

    // Captions, values and heights are matched by position, so a new row needs an entry in all
    // three and a higher loop limit.
    const char* captions[] = {"Brutto-formula:", "Molecular weight:", "Monoisotopic molecular weight:", "Composition:"};
    QWidget* values[] = {FormulaDrawWindow1, MolWeight, IsMolWeight, Composition};
    // The value's height: the formula's subscripts and the running label need a little more than a line.
    const int lineHeight = QFontMetrics(small).height();
    const int valueHeights[] = {std::max(17, lineHeight + 4), lineHeight, lineHeight, std::max(20, lineHeight + 6)};
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(7);
    for (int row = 0; row < 4; ++row) {
        auto* bevel = new QFrame;
        bevel->setFrameShape(QFrame::Panel);
        bevel->setFrameShadow(QFrame::Sunken);
        bevel->setMinimumSize(329, 33);
        auto* line = new QHBoxLayout(bevel);
        line->setContentsMargins(6, 2, 6, 2);
        line->addWidget(new TLabel3D(captions[row]));
        values[row]->setMinimumHeight(valueHeights[row]);
        line->addWidget(values[row], 1);
        layout->addWidget(bevel);
    }
    // The dialog keeps to the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TStrInfo::SetMolecule(geometry::TDrawMolecule* molecule) {
    if (!molecule) return;
    // The formula is needed here already, for the percentages and the monoisotopic sum, before the
    // formula window paints.
    molecule->DefineConn();
    molecule->DetermineFormula();
    FormulaDrawWindow1->SetMolecule(molecule);
    const double weight = molecule->MolWeight();
    MolWeight->setText(twoDecimals(weight));
    const QStringList fragments = compositionFragments(molecule->BFormula(), weight);
    IsMolWeight->setText(twoDecimals(weight > 0 ? monoisotopicWeight(molecule->BFormula()) : 0));
    Composition->SetRText(fragments);
}

}  // namespace exchange::forms
