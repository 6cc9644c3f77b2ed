/*
 * Shows the pages of a page source as sheets of paper and prints them through one shared printer
 * object. In the preview, a change of page or orientation ends in showPage, which fetches a
 * recorded picture and keeps it for repaints and for copying, while zoom only resizes the paint
 * widget. Printing does not reuse that picture: PrintPagesNow asks the source again, this time
 * with the printer as reference. Preview, clipboard and paper all go through playPage, so they
 * share one scaling rule. The orientation radios write to the shared printer, and the paper size
 * is read back from it before the page is sized.
 */
#include "exchange/forms/print_preview.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/common.h"
#include "platform/numeric.h"
#include "platform/picture_units.h"
#include "platform/qt/desktop.h"
#include "platform/qt/painter_canvas.h"
#include "platform/qt/screen.h"
#include "platform/scaled_canvas.h"

namespace exchange::forms {

namespace {

// sizePage adds this to the paper's size in pixels, and paintPage takes the same 8 off again as
// literals: 4 before the page and 4 after it, the latter holding the shadow. Change them together,
// or the page no longer has the size that the zoom asks for.
constexpr int kFrame = 8;  // the page's margin and shadow in the preview, in pixels

// A failing page source costs its page, never the window that asked for it.
std::unique_ptr<platform::Metafile> fetchPage(const TGetMetafile& source, int page, QPrinter* reference) {
    // The second function supplies the result after a failure, so callers see a null picture
    // whether the source returned null or threw.
    return platform::absorbAnyFailure([&] { return source(page, reference); },
                                      [](const std::exception&) { return std::unique_ptr<platform::Metafile>(); });
}

// Plays a page picture over the rectangle (left, top, width wide), keeping its proportions.
void playPage(QPainter& painter, const platform::Metafile& page, QRectF target) {
    // The smaller of the two ratios keeps the whole page inside the target. A frame of 2000 x 3000
    // in a target of 1000 x 1200 gives 0.5 and 0.4, so it is drawn 800 x 1200 from the top left
    // corner, not centred. An empty frame is left out because it would divide by zero.
    const platform::Size frame = page.extent();
    if (frame.width <= 0 || frame.height <= 0) return;
    const double factor = std::min(target.width() / frame.width, target.height() / frame.height);
    // The shift to the target's corner must not outlast this call: the same painter serves every
    // copy and page of a print job.
    painter.save();
    painter.translate(target.topLeft());
    platform::qt::PainterCanvas canvas(painter);
    platform::ScaledCanvas scaled(canvas, factor);
    page.play(scaled);
    painter.restore();
}

QToolButton* toolButton(const QString& text, const QString& hint, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

// The & in a caption makes a shortcut that moves the focus to the buddy. The label has no parent
// here; the layout it is added to gives it one.
QLabel* buddyLabel(const char* caption, QWidget* buddy) {
    auto* label = new QLabel(caption);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// Built at the first call, which has to come after the QApplication exists, and kept until the
// program ends. All callers share this object, so an orientation chosen in one preview still holds
// for the next one.
QPrinter& currentPrinter() {
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

bool hasPrinter() { return !QPrinterInfo::availablePrinters().isEmpty() || !currentPrinter().outputFileName().isEmpty(); }

// The full rectangle includes the margins. There are 25.4 mm to the inch: A4 upright, 210 x 297
// mm, gives about 8.27 x 11.69, and the two swap in landscape.
QSizeF paperInches(const QPrinter& printer) {
    const QRectF full = printer.pageLayout().fullRect(QPageLayout::Millimeter);
    return {full.width() / 25.4, full.height() / 25.4};
}

// ---- progress ----

TFormAbortPrint::TFormAbortPrint(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Printing is in progress...");
    // Without the title bar's close button, the Abort button is the plain way out. A close request
    // that arrives by another route is handled in closeEvent.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto row = [&](const char* caption, QLabel*& value) {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(caption));
        value = new QLabel(" ");
        line->addWidget(value, 1);
        layout->addLayout(line);
    };
    row("Page:", LabelPage);
    row("Copy:", LabelCopy);
    BitAbort = new QPushButton("Abort");
    BitAbort->setToolTip("Click to abort printing");
    layout->addWidget(BitAbort);
    // This only raises the flag. The loops in PrintPagesNow read it before each page and each
    // copy, so a sheet that is being drawn is still finished first.
    connect(BitAbort, &QPushButton::clicked, this, [this] {
        FIsAborted = true;
        hide();
    });
    resize(208, 104);
}

// A close request counts as an abort. The event is refused and the form merely hidden, because
// PrintPagesNow owns it as a local variable and goes on reading IsAborted and setting its labels.
void TFormAbortPrint::closeEvent(QCloseEvent* event) {
    FIsAborted = true;
    event->ignore();
    hide();
}

// ---- printing ----

bool PrintPagesNow(QWidget* AOwner, const TGetMetafile& GetMF, int NFrom, int NTo, int NCopies) {
    if (!GetMF) return false;
    QPrinter& printer = currentPrinter();
    printer.setFullPage(true);  // pages are drawn from the paper's corner
    TFormAbortPrint progress(AOwner);
    progress.show();
    // The printing loop does not return to the event loop, so these calls are what let the form
    // appear, its labels repaint and a click on Abort arrive.
    QApplication::processEvents();
    QPainter painter;
    if (!painter.begin(&printer)) throw platform::EInOutError("the printer cannot be started");
    const QRectF paper(0, 0, printer.width(), printer.height());
    bool pagePrinted = false;
    for (int page = NFrom; page <= NTo && !progress.IsAborted(); ++page) {
        progress.LabelPage->setText(QString::number(page));
        QApplication::processEvents();
        // The source is called directly here, not through fetchPage: null skips the page, but an
        // exception leaves the function and ends the job. The picture is made once per page and
        // replayed for each copy, so two copies of pages 1 to 2 come out as 1, 1, 2, 2.
        const std::unique_ptr<platform::Metafile> picture = GetMF(page, &printer);
        if (!picture) continue;
        for (int copy = 1; copy <= NCopies && !progress.IsAborted(); ++copy) {
            progress.LabelCopy->setText(QString::number(copy));
            // A new sheet only between sheets: the job never ends on a blank one.
            if (pagePrinted && !printer.newPage()) break;
            playPage(painter, *picture, paper);
            pagePrinted = true;
            QApplication::processEvents();
        }
    }
    if (progress.IsAborted()) {
        // The job has to be dropped while the painter is still active; ending the painter first
        // would complete the job normally.
        printer.abort();
        painter.end();
    } else {
        painter.end();
    }
    // An aborted job also returns true; false means only that there was no page source.
    return true;
}

// ---- the header ----

void DrawPageHeader(const std::string& DocName, bool ShowDate, int PageNo, int Left, int Top, int Width, int Height,
                    platform::Canvas& Canvas) {
    // The upper two thirds hold the emblem and texts, the rest the rule below them. With Height
    // 60, h is 40, the texts stand on y0 = Top + 40, and the rule is 6 thick with its line at y0 +
    // 6.
    const int h = Height * 2 / 3;
    const int y0 = Top + h;
    int right = Left + Width;
    int x = Left;
    // The caller's pen, brush and font are kept here and put back at the end, so the page source
    // can go on drawing with its own settings.
    const platform::Pen pen = Canvas.pen();
    const platform::Brush brush = Canvas.brush();
    const platform::Font font = Canvas.font();
    Canvas.setPen({platform::kBlack, std::max(1, Height / 10)});
    const int penWidth = Canvas.pen().width;
    Canvas.line({Left, y0 + penWidth}, {right, y0 + penWidth});
    // The program's emblem: a benzene ring on grey.
    Canvas.setPen({platform::kBlack, std::max(1, h / 20)});
    Canvas.setBrush({platform::Color{128, 128, 128}});
    Canvas.rectangle({Left, Top, Left + h, y0});
    std::vector<platform::Point> ring;
    for (int k = 0; k < 6; ++k) {
        // The corners start at 90 degrees, so one points straight up. The sine is subtracted below
        // because y grows downwards on the canvas. With h = 40 the radius is 14.
        const double a = (90 + 60 * k) * 3.14159265358979 / 180;
        ring.push_back({Left + h / 2 + platform::roundOr<int>(h * 0.35 * std::cos(a), 0),
                        Top + h / 2 - platform::roundOr<int>(h * 0.35 * std::sin(a), 0)});
    }
    Canvas.setBrush({platform::kWhite});
    Canvas.polygon(ring);
    x += platform::roundOr<int>(1.2 * h, 0);
    platform::Font title{"DejaVu Sans", 10, true, true, platform::kBlack, std::max(1, h)};
    Canvas.setFont(title);
    const std::string application = QGuiApplication::applicationDisplayName().toStdString();
    const platform::Size titleSize = Canvas.textExtent(application);
    Canvas.textOut({x, y0 - titleSize.height}, application);
    // From here the free space shrinks from the right: the page number takes its width first, then
    // the date goes to the left of it, and the document name gets what remains between the title
    // and right.
    bool sideTexts = false;
    const int small = std::max(1, platform::roundOr<int>(h / 3.0, 1));
    if (PageNo != core::MissingInteger) {
        Canvas.setFont({"DejaVu Sans", 10, false, false, platform::kBlack, small});
        const std::string number = "-" + std::to_string(PageNo) + "-";
        const platform::Size size = Canvas.textExtent(number);
        Canvas.textOut({right - size.width, Top}, number);
        right -= size.width + platform::roundOr<int>(0.2 * h, 0);
        sideTexts = true;
    }
    if (ShowDate) {
        Canvas.setFont({"DejaVu Sans", 10, false, true, platform::kBlack, small});
        const std::string date = QLocale::c().toString(QDateTime::currentDateTime(), "MMMM d, yyyy. hh:mm ap").toStdString();
        const platform::Size size = Canvas.textExtent(date);
        Canvas.textOut({right - size.width, y0 - size.height}, date);
        right -= size.width + platform::roundOr<int>(0.2 * h, 0);
        sideTexts = true;
    }
    // An extra gap before the document name, needed only when something stands to the right of it.
    if (sideTexts) right -= platform::roundOr<int>(0.3 * h, 0);
    if (!DocName.empty()) {
        const int g = x + titleSize.width + platform::roundOr<int>(0.5 * h, 0);
        // With no room left after the title, the name is dropped and not drawn over the other
        // texts.
        if (g < right) {
            platform::Font name{"DejaVu Sans", 10, true, false, platform::kBlack, std::max(1, h)};
            Canvas.setFont(name);
            platform::Size size = Canvas.textExtent(DocName);
            if (size.width > right - g && size.width > 0) {
                // Shrinks the font in proportion to the free width: a name 500 wide at size 40
                // with 200 free gets 40 * 200 / 500 = 16. Multiplying first keeps the integer
                // division from giving 0. The text is then measured again, since the centring
                // below needs its new width.
                name.pixelSize = std::max(1, (right - g) * name.pixelSize / size.width);
                Canvas.setFont(name);
                size = Canvas.textExtent(DocName);
            }
            Canvas.textOut({g + (right - g - size.width) / 2, y0 - size.height}, DocName);
        }
    }
    Canvas.setPen(pen);
    Canvas.setBrush(brush);
    Canvas.setFont(font);
}

// ---- the preview ----

TFormPrintSet::TFormPrintSet(QWidget* owner, TGetMetafile GetMF, int NTotalPages)
    : QDialog(owner), GetMetafile(std::move(GetMF)), FNTotalPages(NTotalPages), FCurrentPage(core::MissingInteger) {
    // The member is tested, not the parameter GetMF, which has already been moved from and can no
    // longer tell whether a source was given.
    if (!GetMetafile || NTotalPages <= 0) throw EPrintFormContent("Illegal list of parameters - please contact the supplier");
    setWindowTitle("Print preview");
    setSizeGripEnabled(true);
    resize(628, 442);
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    layout->addLayout(tools);

    auto* pages = new QGroupBox(QString("Print pages - total number: %1.").arg(NTotalPages), this);
    auto* pagesLayout = new QHBoxLayout(pages);
    RadioAll = new QRadioButton("&All");
    RadioAll->setToolTip("Print all pages");
    RadioAll->setChecked(true);
    RadioCurrent = new QRadioButton("Curr&ent");
    RadioCurrent->setToolTip("Print current page");
    RadioRange = new QRadioButton("Ran&ge");
    RadioRange->setToolTip("Print pages in defined range");
    SpinFromPage = new QSpinBox;
    SpinToPage = new QSpinBox;
    for (QSpinBox* spin : {SpinFromPage, SpinToPage}) {
        // Both ends start disabled and are switched on by the Range button, provided there is more
        // than one page.
        spin->setRange(1, NTotalPages);
        spin->setEnabled(false);
    }
    SpinToPage->setValue(NTotalPages);
    for (QWidget* w : std::initializer_list<QWidget*>{RadioAll, RadioCurrent, RadioRange, buddyLabel("&From", SpinFromPage),
                                                      SpinFromPage, buddyLabel("&To", SpinToPage), SpinToPage})
        pagesLayout->addWidget(w);
    tools->addWidget(pages);

    auto* options = new QGroupBox("Settings", this);
    auto* optionsLayout = new QHBoxLayout(options);
    SpinNCopy = new QSpinBox;
    SpinNCopy->setRange(1, 1000);
    RadioPortrait = new QRadioButton("&Portrait");
    RadioLandscape = new QRadioButton("&Landscape");
    auto* orientation = new QButtonGroup(this);
    orientation->addButton(RadioPortrait);
    orientation->addButton(RadioLandscape);
    for (QWidget* w :
         std::initializer_list<QWidget*>{buddyLabel("&Number of copies", SpinNCopy), SpinNCopy, RadioPortrait, RadioLandscape})
        optionsLayout->addWidget(w);
    tools->addWidget(options);

    auto* zoom = new QGroupBox("&Zoom", this);
    auto* zoomLayout = new QHBoxLayout(zoom);
    SliderView = new QSlider(Qt::Horizontal);
    SliderView->setRange(20, 200);
    SliderView->setSingleStep(10);
    SliderView->setPageStep(10);
    SliderView->setValue(100);
    SliderView->setMinimumWidth(120);
    Speed100 = toolButton("&100", "Set zoom to 100%", zoom);
    FitToWidth = toolButton("\u2194", "Fit to width", zoom);
    FitToHeight = toolButton("\u2195", "Fit to height", zoom);
    for (QWidget* w : std::initializer_list<QWidget*>{SliderView, Speed100, FitToWidth, FitToHeight}) zoomLayout->addWidget(w);
    tools->addWidget(zoom);

    auto* right = new QHBoxLayout;
    SpinPageView = new QSpinBox;
    SpinPageView->setRange(1, NTotalPages);
    SpinPageView->setEnabled(NTotalPages > 1);
    SpeedPrint = toolButton("Print", "Print", this);
    SpeedCopy = toolButton("Copy", "Copy current page to clipboard", this);
    SpeedClose = toolButton("Close", "Close", this);
    for (QWidget* w :
         std::initializer_list<QWidget*>{buddyLabel("Pag&e", SpinPageView), SpinPageView, SpeedPrint, SpeedCopy, SpeedClose})
        right->addWidget(w);
    tools->addLayout(right);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignCenter);
    PaintBox1 = new QWidget;
    PaintBox1->installEventFilter(this);
    ScrollBox1->setWidget(PaintBox1);
    layout->addWidget(ScrollBox1, 1);

    // The dialog starts from the printer's present orientation. This block comes after all
    // controls exist, since readPaperSize and sizePage use the fit buttons, slider and scroll
    // area, and before the connections, so that setting the radios does not run
    // orientationChanged. The paper size has to be read before the page is sized.
    const QPageLayout::Orientation printerOrientation = currentPrinter().pageLayout().orientation();
    (printerOrientation == QPageLayout::Landscape ? RadioLandscape : RadioPortrait)->setChecked(true);
    FIsPortraitNow = RadioPortrait->isChecked();
    readPaperSize();
    sizePage();
    showPage(1);

    connect(SpinPageView, &QSpinBox::valueChanged, this, [this](int page) { showPage(page); });
    connect(SliderView, &QSlider::valueChanged, this, [this] { sizePage(); });
    connect(Speed100, &QToolButton::clicked, this, [this] { SetZoom(100); });
    connect(FitToWidth, &QToolButton::clicked, this, [this] { fitTo(true); });
    connect(FitToHeight, &QToolButton::clicked, this, [this] { fitTo(false); });
    // Watching one of the two radios is enough: they exclude each other, so each switch toggles
    // Portrait as well.
    connect(RadioPortrait, &QRadioButton::toggled, this, [this] { orientationChanged(); });
    connect(RadioRange, &QRadioButton::toggled, this, [this](bool on) {
        SpinFromPage->setEnabled(on && FNTotalPages > 1);
        SpinToPage->setEnabled(on && FNTotalPages > 1);
    });
    // Choosing All or Current asks the owner which page is current and shows it. An answer of zero
    // or less leaves the view as it is. All was checked before this connection, so the owner is
    // not asked during construction.
    for (QRadioButton* radio : {RadioAll, RadioCurrent})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (!on || !OnGetCurrentPage) return;
            if (const int page = OnGetCurrentPage(this); page > 0) SpinPageView->setValue(page);
        });
    // Keeps From no greater than To by pulling back the box that was edited: with To at 5,
    // entering 8 in From gives 5. The handler for To does the mirror image. The nested setValue
    // meets the condition, so it goes no deeper.
    connect(SpinFromPage, &QSpinBox::valueChanged, this, [this](int from) {
        if (from > SpinToPage->value()) SpinFromPage->setValue(SpinToPage->value());
    });
    connect(SpinToPage, &QSpinBox::valueChanged, this, [this](int to) {
        if (to < SpinFromPage->value()) SpinToPage->setValue(SpinFromPage->value());
    });
    connect(SpeedPrint, &QToolButton::clicked, this, [this] {
        // Errors from PrintPagesNow, such as a printer that cannot be started or a failing page
        // source, end up here as a message. They skip accept and reject, so the preview stays
        // open.
        platform::absorbAnyFailure([this] { SpeedPrintClick(); },
                                   [this](const std::exception& error) { platform::qt::showError(this, error); });
    });
    connect(SpeedCopy, &QToolButton::clicked, this, [this] { SpeedCopyClick(); });
    connect(SpeedClose, &QToolButton::clicked, this, [this] { reject(); });
}

TFormPrintSet::~TFormPrintSet() = default;

void TFormPrintSet::readPaperSize() {
    const QSizeF paper = paperInches(currentPrinter());
    FPaperSizeX = paper.width();
    FPaperSizeY = paper.height();
    // Without a paper size the fitting buttons have nothing to fit to.
    FitToWidth->setEnabled(FPaperSizeX > 0);
    FitToHeight->setEnabled(FPaperSizeY > 0);
}

void TFormPrintSet::sizePage() {
    // At 96 dots per inch and 100 %, paper 8.5 inches wide gives 816 pixels, plus kFrame makes
    // 824. At 50 % it is 408 + 8 = 416.
    const double z = SliderView->value() / 100.0;
    const double dpi = platform::qt::screenDotsPerInch();
    PaintBox1->resize(platform::roundOr<int>(dpi * FPaperSizeX * z, 0) + kFrame,
                      platform::roundOr<int>(dpi * FPaperSizeY * z, 0) + kFrame);
    centrePage();
    PaintBox1->update();
}

void TFormPrintSet::centrePage() {
    const QSize client = ScrollBox1->viewport()->size();
    // Half of the spare room goes before the page: a view 600 wide and a page 400 wide put it at
    // 100. A page larger than the view starts at 0.
    PaintBox1->move(client.width() >= PaintBox1->width() ? (client.width() - PaintBox1->width()) / 2 : 0,
                    client.height() >= PaintBox1->height() ? (client.height() - PaintBox1->height()) / 2 : 0);
}

void TFormPrintSet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    centrePage();
}

// Works through the slider, whose change signal calls sizePage. Setting the value it already has
// therefore does nothing.
void TFormPrintSet::SetZoom(int percent) { SliderView->setValue(std::clamp(percent, 20, 200)); }

void TFormPrintSet::fitTo(bool width) {
    const double dpi = platform::qt::screenDotsPerInch();
    const double paper = width ? FPaperSizeX : FPaperSizeY;
    // Guards the division below against a printer that reports no paper size.
    if (!(paper > 0)) return;
    const int bar = ScrollBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Room is taken off for a scroll bar, and 10 more pixels cover the kFrame that sizePage adds.
    // With 600 pixels left, 96 dots per inch and 8.5 inches, the result is 73.5, cut to 73 so that
    // rounding cannot make the page too wide. SetZoom still limits it to 20..200.
    const int client = width ? ScrollBox1->width() - bar - 10 : ScrollBox1->height() - bar - 10;
    SetZoom(static_cast<int>(std::trunc(client * 100.0 / (dpi * paper))));
}

void TFormPrintSet::showPage(int page) {
    page = std::clamp(page, 1, FNTotalPages);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The null reference asks for a page drawn for the screen. Since fetchPage turns a throwing
    // source into null, the wait cursor is restored on that path too.
    FCurrentMetafile = fetchPage(GetMetafile, page, nullptr);
    QApplication::restoreOverrideCursor();
    FCurrentPage = page;
    // Without a picture there is nothing to copy, and printing is blocked as well until a page
    // that can be made is shown.
    SpeedCopy->setEnabled(FCurrentMetafile != nullptr);
    SpeedPrint->setEnabled(FCurrentMetafile != nullptr);
    PaintBox1->update();
}

void TFormPrintSet::orientationChanged() {
    // FIsPortraitNow is the orientation already applied; a toggle that does not change it must not
    // set the printer or fetch the page again.
    if (RadioPortrait->isChecked() == FIsPortraitNow) return;
    FIsPortraitNow = RadioPortrait->isChecked();
    currentPrinter().setPageOrientation(FIsPortraitNow ? QPageLayout::Portrait : QPageLayout::Landscape);
    readPaperSize();
    sizePage();
    // The stored picture was made for the old paper shape, so no page counts as current until
    // showPage has fetched it anew.
    FCurrentPage = core::MissingInteger;
    showPage(SpinPageView->value());
}

bool TFormPrintSet::eventFilter(QObject* watched, QEvent* event) {
    // The page widget is a plain QWidget, painted from here while its paint event is being
    // delivered, the time when Qt allows a painter on it. Returning true keeps the event from the
    // widget itself.
    if (watched == PaintBox1 && event->type() == QEvent::Paint) {
        paintPage();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormPrintSet::paintPage() {
    QPainter painter(PaintBox1);
    const int W = PaintBox1->width(), H = PaintBox1->height();
    const QRect page(4, 4, W - 8, H - 8);
    painter.fillRect(page, Qt::white);
    painter.setPen(Qt::black);
    // The shadow: strips along the right and bottom edges, begun at 8 so that they look offset
    // from the page.
    for (int x = W - 3; x <= W; ++x) painter.drawLine(x, 8, x, H);
    for (int y = H - 3; y <= H; ++y) painter.drawLine(8, y, W, y);
    if (FCurrentMetafile) {
        painter.setRenderHint(QPainter::Antialiasing);
        // Keeps a picture that draws beyond its frame off the margin and shadow.
        painter.setClipRect(page);
        playPage(painter, *FCurrentMetafile, page);
    }
}

void TFormPrintSet::SpeedPrintClick() {
    int first = 1, last = 1;
    if (RadioAll->isChecked()) {
        last = FNTotalPages;
    } else if (RadioCurrent->isChecked()) {
        first = last = std::clamp(SpinPageView->value(), 1, FNTotalPages);
    } else if (RadioRange->isChecked()) {
        first = std::clamp(SpinFromPage->value(), 1, FNTotalPages);
        // The lower bound is first, so the range holds at least one page and the sheet count below
        // is at least 1.
        last = std::clamp(SpinToPage->value(), first, FNTotalPages);
    }
    const int copies = std::clamp(SpinNCopy->value(), 1, 1000);
    // Three copies of pages 2 to 5 make 3 * 4 = 12 sheets and bring up the question; exactly 10 do
    // not. Answering No returns to the open preview.
    const int sheets = copies * (last - first + 1);
    if (sheets > 10 && ShowMsgBox) {
        QMessageBox question(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                             QString("Do you really want to print %1 pages?").arg(sheets), QMessageBox::Yes | QMessageBox::No,
                             this);
        if (platform::qt::execModal(question) != QMessageBox::Yes) return;
    }
    if (onPrinting) onPrinting(this);
    if (PrintPagesNow(this, GetMetafile, first, last, copies)) accept();
    else reject();
}

void TFormPrintSet::SpeedCopyClick() {
    if (!FCurrentMetafile) return;
    const platform::Size frame = FCurrentMetafile->extent();
    // Picture units become screen pixels at full size, whatever the zoom: 2159 units of 1/254 inch
    // at 96 dots per inch give 816 pixels. The lower limit of 1 keeps the image valid for an empty
    // frame.
    const double factor = platform::qt::screenDotsPerInch() / platform::kPrintUnitsPerInch;
    QImage image(std::max(1, platform::roundOr<int>(frame.width * factor, 1)),
                 std::max(1, platform::roundOr<int>(frame.height * factor, 1)), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the page picture need not cover its whole area.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is handed to the clipboard.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        playPage(painter, *FCurrentMetafile, QRectF(0, 0, image.width(), image.height()));
    }
    QGuiApplication::clipboard()->setImage(image);
}

}  // namespace exchange::forms
