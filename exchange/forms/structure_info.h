#pragma once
// The structure information form and the small display controls it is built from: a gross formula
// with subscript counts, a line of text fragments in alternating colours that runs through its
// control when it does not fit, and a label with a one-pixel shadow. The structure editor uses the
// running label and the shadowed label in its window too.
#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "core/formula.h"
#include "geometry/drawing/draw_molecule.h"

namespace exchange::forms {

// A gross formula, element by element, counts above 1 as subscripts; "+?" after a formula with
// query atoms. Nothing in a client area 9 pixels high or less.
class TFormulaDrawWindow : public QWidget {
public:
    explicit TFormulaDrawWindow(QWidget* parent = nullptr);

    // The molecule's formula is worked out anew and shown; not owned.
    void SetMolecule(geometry::TDrawMolecule* molecule);
    const core::TFormula& Formula() const { return FFormula; }
    void SetFormula(const core::TFormula& formula);
    QColor FontColor() const { return FFontColor; }
    void SetFontColor(const QColor& color) {
        FFontColor = color;
        update();
    }
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color) {
        FColor = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    geometry::TDrawMolecule* FMolecule = nullptr;
    core::TFormula FFormula;
    QColor FFontColor = Qt::black;
    QColor FColor = Qt::white;
};

enum TRLabelStyle { rlNormal, rlRaised, rlLowered };
enum TRDirection { rdStatic, rdRightToLeft, rdLeftToRight, rdTopToBottom, rdBottomToTop };

// A line of text fragments (the lines of RText) drawn one after another, the first, third, ...
// in ColorOdd and the others in ColorEven; a fragment beginning with "&" is lowered and one
// beginning with "^" raised by a third of the text height. A text wider than the control runs
// through it step by step; one that fits stands still, centred. A click pauses and resumes it.
class TRString : public QWidget {
public:
    explicit TRString(QWidget* parent = nullptr);

    TRLabelStyle LabelStyle() const { return FLabelStyle; }
    void SetLabelStyle(TRLabelStyle value);
    int Steps() const { return FSteps; }
    // At least 1: a pass of no steps cannot be run.
    void SetSteps(int value);
    int Speed() const { return FSpeed; }
    // Held to 1..1000 milliseconds a step.
    void SetSpeed(int value);
    QColor ColorBackground() const { return FColor; }
    void SetColorBackground(const QColor& value);
    QFont RFont() const { return FFont; }
    void SetRFont(const QFont& value);
    QColor ColorOdd() const { return FOddColor; }
    void SetColorOdd(const QColor& value) {
        FOddColor = value;
        update();
    }
    QColor ColorEven() const { return FEvenColor; }
    void SetColorEven(const QColor& value) {
        FEvenColor = value;
        update();
    }
    TRDirection Direction() const { return FRunDirection; }
    void SetDirection(TRDirection value);
    const QStringList& RText() const { return FRText; }
    void SetRText(const QStringList& value);
    QTimer* Timer() { return &FTimer; }

    // Starts running from SStep (when within 0..Steps); nothing while running.
    void RLStart(int SStep);
    // Stops and returns the current step.
    int RLStop();
    // Runs the other way from the mirrored step.
    void RLReverse();
    int GetCurrentStep() const { return CurrentStep; }
    bool isRunning() const { return FTimer.isActive(); }
    // Where the text starts now (left and top), for tests and for painting.
    QPoint textOrigin() const;
    QSize textSize() const { return {RTWidth, RTHeight}; }

    std::function<void(QWidget*)> OnBegin, OnStep, OnEnd;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layOut();
    void step();
    void drawFragments(QPainter& painter, QPoint at, const QColor* single) const;

    TRLabelStyle FLabelStyle = rlNormal;
    TRDirection FRunDirection = rdRightToLeft, FRunDirectionStore = rdRightToLeft;
    QStringList FRText{"Running label"};
    int FSteps = 66;
    int FSpeed = 50;
    QTimer FTimer;
    QColor FColor;
    QFont FFont;
    int FDepth = 1;
    QColor FOddColor = Qt::black, FEvenColor = Qt::blue;
    int FPositionStore = 0;
    int CurrentStep = 0;
    int RTWidth = 0, RTHeight = 0, CnX = 0, CnY = 0;
};

using TRLabel = TRString;

// A label drawn twice: one pixel right and down in the shadow colour, then in place.
class TLabel3D : public QLabel {
public:
    explicit TLabel3D(const QString& text = {}, QWidget* parent = nullptr);
    QColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(const QColor& value) {
        FShadowColor = value;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FShadowColor;
};

// "Structure Information": gross formula, molecular weight, monoisotopic weight and the composition
// in per cent of one molecule.
class TStrInfo : public QDialog {
public:
    explicit TStrInfo(QWidget* parent = nullptr);
    // The molecule's formula and weight are worked out anew; null does nothing.
    void SetMolecule(geometry::TDrawMolecule* molecule);

    TFormulaDrawWindow* FormulaDrawWindow1;
    TLabel3D* MolWeight;
    TLabel3D* IsMolWeight;
    TRLabel* Composition;
};

// The composition text of a formula: four fragments per element (" C-", "52.14", "%;", ""),
// so that the numbers take the even colour. Empty for a weight that is not positive.
QStringList compositionFragments(const core::TFormula& formula, double molecularWeight);
// The sum of each element's main isotope mass times its count.
double monoisotopicWeight(const core::TFormula& formula);

}  // namespace exchange::forms
