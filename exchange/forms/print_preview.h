#pragma once
// Printing of pages that a page source draws: the print preview (pages shown like paper, page
// choice, copies, orientation, zoom, copy to the clipboard, print), the printing routine with its
// progress form that can abort, and the page header (program emblem, title, page number, date,
// document name) that page sources put at the top of a page. Pages are recorded pictures in
// 1/254 inch of the page; printing stretches each over the paper of the current printer.
#include <QDialog>
#include <QLabel>
#include <QPrinter>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <functional>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/metafile.h"

namespace exchange::forms {

// The page source: page PageNo (from 1) for the reference printer (null: the screen); null when
// the page cannot be made. The caller owns the picture.
using TGetMetafile = std::function<std::unique_ptr<platform::Metafile>(int PageNo, QPrinter* RefDC)>;

struct EPrintFormContent : platform::Exception {
    using platform::Exception::Exception;
};

// The printer the program prints on: the system's default until a setup chooses another. Tests
// point it at a PDF file.
QPrinter& currentPrinter();
// Whether anything can be printed: a printer of the system, or an output file set on the printer.
bool hasPrinter();
// The printer's paper in inches as it stands now (width and height follow the orientation).
QSizeF paperInches(const QPrinter& printer);

// "Printing is in progress...": the page and copy being printed, and a button that aborts.
class TFormAbortPrint : public QDialog {
public:
    explicit TFormAbortPrint(QWidget* owner);
    bool IsAborted() const { return FIsAborted; }
    QLabel* LabelPage;
    QLabel* LabelCopy;
    QPushButton* BitAbort;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool FIsAborted = false;
};

class TFormPrintSet : public QDialog {
public:
    // EPrintFormContent without a page source or with no pages.
    TFormPrintSet(QWidget* owner, TGetMetafile GetMF, int NTotalPages);
    ~TFormPrintSet() override;

    bool ShowMsgBox = true;
    std::function<int(QWidget*)> OnGetCurrentPage;
    std::function<void(QWidget*)> onPrinting;

    int CurrentPage() const { return FCurrentPage; }
    const platform::Metafile* CurrentMetafile() const { return FCurrentMetafile.get(); }
    QSizeF PaperSize() const { return {FPaperSizeX, FPaperSizeY}; }

    void SpeedPrintClick();
    void SpeedCopyClick();
    void SetZoom(int percent);

    QRadioButton *RadioAll, *RadioCurrent, *RadioRange, *RadioPortrait, *RadioLandscape;
    QSpinBox *SpinFromPage, *SpinToPage, *SpinNCopy, *SpinPageView;
    QSlider* SliderView;
    QToolButton *Speed100, *FitToWidth, *FitToHeight, *SpeedPrint, *SpeedCopy, *SpeedClose;
    QScrollArea* ScrollBox1;
    QWidget* PaintBox1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPage(int page);
    void readPaperSize();
    void sizePage();
    void centrePage();
    void orientationChanged();
    void fitTo(bool width);
    void paintPage();

    std::unique_ptr<platform::Metafile> FCurrentMetafile;
    TGetMetafile GetMetafile;
    int FNTotalPages = 0;
    int FCurrentPage;
    double FPaperSizeX = 0, FPaperSizeY = 0;
    bool FIsPortraitNow = true;
};

// Prints pages NFrom..NTo of the source, each NCopies times, on the current printer, with the
// progress form; false without a page source. A page the source cannot make is skipped.
bool PrintPagesNow(QWidget* AOwner, const TGetMetafile& GetMF, int NFrom, int NTo, int NCopies);

// The page header in the band Left..Left + Width, Top..Top + Height (units of the canvas). PageNo
// MissingInteger: no page number.
void DrawPageHeader(const std::string& DocName, bool ShowDate, int PageNo, int Left, int Top, int Width, int Height,
                    platform::Canvas& Canvas);

}  // namespace exchange::forms
