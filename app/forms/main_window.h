#pragma once
// Quorvex's main window (TFormFormula): the result tree on the left; on the right the search
// buttons, the names of the shown structure, the picture of a structure, reaction or stage, and
// the bibliography and subject terms of a publication. It owns the formula-index engine from the
// load of the program folder's "*.urb" (posted when the window is first shown) to its destruction,
// and keeps the window scale and the tree's line height as per-user settings.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/forms/result_tree_model.h"
#include "app/formula_index.h"
#include "app/reaction_data.h"
#include "platform/metafile.h"

namespace app::forms {

// The picture area's content: a recorded picture drawn at a fixed scale on white. It does not
// size itself; the window sets its size.
class PictureBox : public QWidget {
public:
    explicit PictureBox(QWidget* parent = nullptr);
    // pixelsPerUnit: screen pixels per unit of the picture. Null empties the area.
    void setPicture(std::unique_ptr<platform::Metafile> picture, double pixelsPerUnit);
    const platform::Metafile* picture() const { return picture_.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<platform::Metafile> picture_;
    double pixelsPerUnit_ = 1;
};

class LineHeightDelegate;

class TFormFormula : public QWidget {
public:
    // arguments: the command line without the program's name and options; a first argument "L"
    // (any case) logs the user off when the window is destroyed.
    explicit TFormFormula(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TFormFormula() override;

    // The handlers, named after their controls, public so that tests drive them as a user would.
    void WMLoadData();
    void SpeedFormulaSearchClick();
    void SpeedExactSearchClick();
    void SpeedFragmentSearchClick();
    void SpeedNameSearchClick();
    void SpeedTermSearchClick();
    void SpeedClearClick();
    void SpeedInternetClick();
    void InternetMenuClick(int tag);
    void SpeedVelardClick();
    void SpeedHelpClick();
    void SpeedZoomClick();
    void TimerZoomTimer();
    void Speed100Click();
    void UpDownScaleChangingEx(bool up);
    void TimerScaleTimer();
    void TreeViewChange(const QModelIndex& node);

    TFormulaUkazatel* engine() const { return fUK.get(); }
    ResultTreeModel* treeModel() const { return model_; }
    double scale() const { return fOriginalScale; }
    int lineHeight() const;
    std::int32_t shownStructure() const { return fStrNo; }
    bool logsOffAtClose() const { return fAutoLogoff; }

    QWidget* PanelTree;
    QLabel* Label1;
    QTreeView* TreeView;
    QWidget* UpDownScale;
    QToolButton* ScaleDown;
    QToolButton* ScaleUp;
    QSplitter* Splitter1;
    QWidget* PanelMain;
    QWidget* PanelTools;
    QToolButton* SpeedFormulaSearch;
    QToolButton* SpeedExactSearch;
    QToolButton* SpeedFragmentSearch;
    QToolButton* SpeedNameSearch;
    QToolButton* SpeedTermSearch;
    QToolButton* SpeedInternet;
    QToolButton* SpeedVelard;
    QToolButton* SpeedClear;
    QToolButton* SpeedHelp;
    QCheckBox* CheckFound;
    QToolButton* SpeedZoom;
    QToolButton* Speed100;
    QWidget* PanelMemo;
    QPlainTextEdit* MemoName;
    QWidget* PanelScroll;
    QScrollArea* ScrollImage;
    PictureBox* ImageStructure;
    QWidget* PanelTerms;
    QLabel* Label3;
    QWidget* PanelInfo;
    QLabel* ImageInfo;
    QPlainTextEdit* MemoBibliography;
    QSplitter* Splitter2;
    QLabel* Label2;
    QListWidget* ListTerms;
    QLabel* PanelSplash;
    QMenu* popupInternet;
    QTimer* TimerZoom;
    QTimer* TimerScale;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();  // the panels below, in the splitter, then connectCommands
    void buildTreePanel();
    void buildToolsPanel();
    void buildNameAndPicturePanels();
    void buildTermsPanel();
    void connectCommands();
    void readSettings();
    void writeSettings() const;
    void applyScale(double factor);
    void setEngineCommandsEnabled(bool enabled);
    void setLineHeight(int pixels);
    void resetTree();
    void finishSearch(const std::function<bool()>& search, const std::function<std::int32_t()>& structures);
    void ReportNothingFound();
    // The structure drawn in the modal editor dialog, its connections and rings built; nothing when
    // the dialog ends otherwise than with OK, or when the drawing is too large for the structure record
    // (the user is told).
    std::unique_ptr<core::TSimpleMolecule> drawnStructure(bool isQuery);
    void FormResize();
    void fitPicture();
    void redisplay();
    void showPictureArea();
    void showStructure(const TResultNodeData& node);
    void showReference(const TResultNodeData& node);
    void showReaction(const TResultNodeData& node);
    void showReactionItem(const TResultNodeData& node);
    void makeCurrentReaction(const TResultNodeData& node);
    void showStage(const TResultNodeData& node);
    void showTermsPanel();
    double dotsPerInch() const;

    std::unique_ptr<TFormulaUkazatel> fUK;
    ResultTreeModel* model_;
    LineHeightDelegate* rows_;
    QPersistentModelIndex fLastNode;
    std::int32_t fStrNo = -1;
    bool fZoomState = false;
    std::string fSID2;
    std::vector<std::unique_ptr<core::TSimpleMolecule>> fReacStrList;
    TReactionData fRR{kHighestRecordDataVersion};
    std::int32_t fCurrentReferatNo = 0, fCurrentReactionIndex = 0, fCurrentStructureIndex = 0;
    double fOriginalScale = 1;
    // What the scale steps aim at, and what the window got (applyScale).
    QSizeF scaledSize_;
    QSize appliedSize_;
    double scaledTreeWidth_ = 0;
    int appliedTreeWidth_ = 0;
    double fInitialLineHeight = 0;
    bool fResizeIgnore = false;
    bool fSplitterDisplay = false;
    bool fAutoLogoff = false;
    bool loadPosted_ = false;
    bool refitPending_ = false;
};

}  // namespace app::forms
