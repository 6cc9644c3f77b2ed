#include "app/forms/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iostream>

#include "app/forms/program_state.h"
#include "app/forms/term_picker.h"
#include "app/reaction_info.h"
#include "app/stage_pictures.h"
#include "app/window_settings.h"
#include "core/formula.h"
#include "core/inchi_requests.h"
#include "core/record_layout.h"
#include "editor/forms/structure_editor_dialog.h"
#include "exchange/good_urls.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/picture_units.h"
#include "platform/program_folder.h"
#include "platform/qt/desktop.h"
#include "platform/qt/painter_canvas.h"
#include "platform/qt/text.h"
#include "platform/scaled_canvas.h"
#include "platform/scope_exit.h"
#include "platform/settings_store.h"
#include "platform/string_table.h"
#include "platform/text_codec.h"

namespace app::forms {

namespace {

// The window as designed, in pixels at 96 dots per inch.
constexpr int kDesignWidth = 677, kDesignHeight = 452;
constexpr int kTreePanelWidth = 209;
constexpr int kToolsHeight = 33, kMemoHeight = 41;
constexpr int kFontPixels = 12;
constexpr int kDesignLineHeight = 18;
// Stored line heights outside this range are not a tree's: the design height is used instead.
constexpr double kSmallestLineHeight = 4, kLargestLineHeight = 256;
// The picture keeps this much of the scroll box free, and never grows past kLargestPictureSide.
constexpr int kPictureMargin = 10;
constexpr int kLargestPictureSide = 16384;
constexpr int kZoomDelayMs = 200, kScaleDelayMs = 100;
// The bond length of the structures in a stage picture, in pixels.
constexpr int kStageBondLength = 50;
// The units of the engine's pictures: tenths of a millimetre.
// The terms the term search offers, one dictionary key a character.
constexpr const char* kTermSearchKeys = "ABCGHIJKLMNOPQRTTUVWX1234";
constexpr const char* kFirstTermKey = "A";

using platform::qt::toQString;
QString message(int id) { return toQString(platform::loadResString(id)); }

// The hourglass for as long as a long operation runs, whatever way it ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The index's refusals say what is wrong, not in which file: the box names the index, and on a line
// of its own what was damaged and where; the error stream has that line too, for whoever examines
// the file. Other failures are shown as they are.
void showFailure(QWidget* parent, const std::exception& error) {
    const auto* refused = dynamic_cast<const UrbFileError*>(&error);
    if (refused == nullptr) {
        platform::qt::showError(parent, error);
        return;
    }
    std::cerr << "quorvex: " << refused->detail() << '\n';
    platform::qt::showMessage(parent, QMessageBox::Critical,
                              toQString(aboutFile(refused->file(), error.what()) + "\n" + refused->place()), QMessageBox::Ok);
}

// Every handler of the window runs its work through here.
template <typename Work> bool runShowingErrors(QWidget* parent, Work&& work) {
    return platform::qt::runShowingErrors(parent, std::forward<Work>(work), &showFailure);
}

QToolButton* speedButton(const char* name, const QString& caption, const QString& hint, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// The first "*.urb" of folder in the file system's order: an ordinary file, not hidden.
std::filesystem::path firstDataFile(const std::filesystem::path& folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        std::error_code kindError;
        if (!it->is_regular_file(kindError)) continue;
        const QString extension = QFileInfo(toQString(name)).suffix();
        if (extension.compare("urb", Qt::CaseInsensitive) == 0 && name.size() > 4) return it->path();
    }
    return {};
}

// "help.doc" of the program folder; empty when there is none.
std::filesystem::path helpFile() {
    const std::filesystem::path help = platform::findIgnoringCase(platform::programFolder(), "help.doc");
    std::error_code error;
    if (help.empty() || !std::filesystem::is_regular_file(help, error)) return {};
    return help;
}

}  // namespace

// ---- the picture area ----

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
}

void PictureBox::setPicture(std::unique_ptr<platform::Metafile> picture, double pixelsPerUnit) {
    picture_ = std::move(picture);
    pixelsPerUnit_ = pixelsPerUnit;
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (picture_ == nullptr) return;
    platform::qt::PainterCanvas canvas(painter);
    platform::ScaledCanvas screen(canvas, pixelsPerUnit_);
    picture_->play(screen);
}

// ---- the tree's rows ----

// Every row of the tree is one line high, a line that grows and shrinks with the window's scale.
class LineHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int height = 0;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (height > 0) size.setHeight(height);
        return size;
    }
};

// ---- creation ----

TFormFormula::TFormFormula(const QStringList& arguments, QWidget* parent) : QWidget(parent) {
    setWindowTitle("Система поиска структурных данных");
    QFont design("Arial");
    design.setPixelSize(kFontPixels);
    setFont(design);
    buildForm();

    const double dpi = dotsPerInch();
    fInitialLineHeight = std::round(kDesignLineHeight * dpi / platform::kScreenPixelsPerInch);
    setLineHeight(static_cast<int>(fInitialLineHeight));
    readSettings();
    const int steps = scaleStepOf(fOriginalScale);
    fOriginalScale = scaleOfStep(steps);
    if (steps != 0) applyScale(fOriginalScale);

    fAutoLogoff = !arguments.isEmpty() && arguments.front().compare("L", Qt::CaseInsensitive) == 0;

    if (const std::vector<std::string>* searches = exchange::goodURLs()) {
        for (std::size_t i = 0; i < searches->size(); ++i) {
            const exchange::WebSearch search = exchange::splitWebSearch((*searches)[i]);
            QAction* item = popupInternet->addAction(toQString(search.caption));
            const int tag = static_cast<int>(i);
            connect(item, &QAction::triggered, this, [this, tag] { InternetMenuClick(tag); });
        }
    }
    setEngineCommandsEnabled(false);
    // A folder without documentation has nothing for "?" to open.
    SpeedHelp->setEnabled(!helpFile().empty());
}

TFormFormula::~TFormFormula() {
    // A settings file that cannot be written costs the settings, not the program's orderly exit.
    platform::absorbAnyFailure([this] { writeSettings(); }, [](const std::exception&) {});
    // The model refers to the engine: it lets go first.
    model_->reset(nullptr);
    fUK.reset();
    if (fAutoLogoff) platform::qt::requestLogOff();
}

void TFormFormula::buildForm() {
    resize(kDesignWidth, kDesignHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = named(new QSplitter(Qt::Horizontal, this), "Splitter1");
    layout->addWidget(Splitter1);

    buildTreePanel();

    PanelMain = named(new QWidget(Splitter1), "PanelMain");
    auto* mainLayout = new QVBoxLayout(PanelMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    buildToolsPanel();
    buildNameAndPicturePanels();
    buildTermsPanel();

    mainLayout->addWidget(PanelTools);
    mainLayout->addWidget(PanelSplash, 1);
    mainLayout->addWidget(PanelMemo);
    mainLayout->addWidget(PanelScroll, 1);
    mainLayout->addWidget(PanelTerms, 1);
    mainLayout->addStretch(0);
    PanelMemo->hide();
    PanelScroll->hide();
    PanelTerms->hide();
    ImageInfo->hide();
    SpeedZoom->hide();
    Speed100->hide();

    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({kTreePanelWidth, kDesignWidth - kTreePanelWidth});
    PanelTools->setFixedHeight(kToolsHeight);
    PanelMemo->setFixedHeight(kMemoHeight);

    connectCommands();
}

// The formula caption, the result tree and its scale buttons.
void TFormFormula::buildTreePanel() {
    PanelTree = named(new QWidget(Splitter1), "PanelTree");
    auto* treeLayout = new QVBoxLayout(PanelTree);
    treeLayout->setContentsMargins(2, 2, 2, 2);
    Label1 = named(new QLabel("Молекулярная формула", PanelTree), "Label1");
    TreeView = named(new QTreeView(PanelTree), "TreeView");
    TreeView->setHeaderHidden(true);
    TreeView->setUniformRowHeights(false);
    model_ = new ResultTreeModel(this);
    model_->setErrorHandler([this](const std::exception& error) { showFailure(this, error); });
    TreeView->setModel(model_);
    rows_ = new LineHeightDelegate(TreeView);
    TreeView->setItemDelegate(rows_);
    // Long captions scroll sideways instead of being cut.
    TreeView->header()->setStretchLastSection(false);
    TreeView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    UpDownScale = named(new QWidget(PanelTree), "UpDownScale");
    UpDownScale->setToolTip("Масштаб");
    auto* scaleLayout = new QHBoxLayout(UpDownScale);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    scaleLayout->setSpacing(0);
    ScaleDown = named(new QToolButton(UpDownScale), "ScaleDown");
    ScaleDown->setArrowType(Qt::LeftArrow);
    ScaleDown->setToolTip("Масштаб");
    ScaleUp = named(new QToolButton(UpDownScale), "ScaleUp");
    ScaleUp->setArrowType(Qt::RightArrow);
    ScaleUp->setToolTip("Масштаб");
    scaleLayout->addWidget(ScaleDown);
    scaleLayout->addWidget(ScaleUp);
    scaleLayout->addStretch();
    treeLayout->addWidget(Label1);
    treeLayout->addWidget(TreeView, 1);
    treeLayout->addWidget(UpDownScale);
}

// The search and zoom buttons above the detail panels.
void TFormFormula::buildToolsPanel() {
    PanelTools = named(new QWidget(PanelMain), "PanelTools");
    auto* tools = new QHBoxLayout(PanelTools);
    tools->setContentsMargins(2, 2, 2, 2);
    tools->setSpacing(1);
    SpeedFormulaSearch = speedButton("SpeedFormulaSearch", "Формула", "Поиск по молекулярной формуле", PanelTools);
    SpeedExactSearch = speedButton("SpeedExactSearch", "Структура", "Поиск по точной структуре", PanelTools);
    SpeedFragmentSearch = speedButton("SpeedFragmentSearch", "Фрагмент", "Поиск по фрагменту структуры", PanelTools);
    SpeedNameSearch = speedButton("SpeedNameSearch", "Название", "Поиск по названию", PanelTools);
    SpeedTermSearch = speedButton("SpeedTermSearch", "ПХ", "Поиск по предметным характеристикам", PanelTools);
    SpeedInternet = speedButton("SpeedInternet", "Интернет", "Поиск выбранной структуры в Интернет-ресурсах", PanelTools);
    SpeedVelard = speedButton("SpeedVelard", "ВЕЛАРД", "Публикация в базе данных ВЕЛАРД", PanelTools);
    SpeedClear = speedButton("SpeedClear", "Очистить", "Очистить результаты поиска", PanelTools);
    SpeedHelp = speedButton("SpeedHelp", "?", "Показ документации", PanelTools);
    CheckFound = named(new QCheckBox("Поиск в найденном", PanelTools), "CheckFound");
    SpeedZoom = speedButton("SpeedZoom", "+", "Увеличить масштаб", PanelTools);
    Speed100 = speedButton("Speed100", "100", "Масштаб 100%", PanelTools);
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedFormulaSearch, SpeedExactSearch, SpeedFragmentSearch, SpeedNameSearch,
                                                      SpeedTermSearch, SpeedInternet, SpeedVelard, SpeedClear, SpeedHelp,
                                                      CheckFound, SpeedZoom, Speed100})
        tools->addWidget(w);
    tools->addStretch();
    // The zoom buttons come and go with the picture; their place stays, so nothing else moves.
    for (QWidget* zoom : {static_cast<QWidget*>(SpeedZoom), static_cast<QWidget*>(Speed100)}) {
        QSizePolicy policy = zoom->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        zoom->setSizePolicy(policy);
    }
    SpeedVelard->setEnabled(false);
}

// The splash shown while the data load, the name memo and the picture of a structure.
void TFormFormula::buildNameAndPicturePanels() {
    PanelSplash = named(new QLabel("Загрузка данных - подождите", PanelMain), "PanelSplash");
    PanelSplash->setAlignment(Qt::AlignCenter);
    PanelSplash->setFrameShape(QFrame::Panel);

    PanelMemo = named(new QWidget(PanelMain), "PanelMemo");
    auto* memoLayout = new QVBoxLayout(PanelMemo);
    memoLayout->setContentsMargins(2, 0, 2, 0);
    MemoName = named(new QPlainTextEdit(PanelMemo), "MemoName");
    MemoName->setReadOnly(true);
    MemoName->setFrameShape(QFrame::NoFrame);
    MemoName->setContextMenuPolicy(Qt::CustomContextMenu);  // the empty popup: no edit menu
    memoLayout->addWidget(MemoName);

    PanelScroll = named(new QWidget(PanelMain), "PanelScroll");
    auto* scrollLayout = new QVBoxLayout(PanelScroll);
    scrollLayout->setContentsMargins(0, 0, 0, 0);
    ScrollImage = named(new QScrollArea(PanelScroll), "ScrollImage");
    ScrollImage->setBackgroundRole(QPalette::Base);
    {
        QPalette white = ScrollImage->palette();
        white.setColor(QPalette::Base, Qt::white);
        white.setColor(QPalette::Window, Qt::white);
        ScrollImage->setPalette(white);
    }
    ScrollImage->setWidgetResizable(false);
    ImageStructure = named(new PictureBox(), "ImageStructure");
    ScrollImage->setWidget(ImageStructure);
    ScrollImage->viewport()->installEventFilter(this);
    scrollLayout->addWidget(ScrollImage);
}

// The bibliography with its picture and the terms a publication reports.
void TFormFormula::buildTermsPanel() {
    PanelTerms = named(new QWidget(PanelMain), "PanelTerms");
    auto* termsLayout = new QVBoxLayout(PanelTerms);
    termsLayout->setContentsMargins(2, 2, 2, 2);
    Label3 = named(new QLabel("Библиография", PanelTerms), "Label3");
    Splitter2 = named(new QSplitter(Qt::Vertical, PanelTerms), "Splitter2");
    PanelInfo = named(new QWidget(Splitter2), "PanelInfo");
    auto* infoLayout = new QVBoxLayout(PanelInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    ImageInfo = named(new QLabel(PanelInfo), "ImageInfo");
    ImageInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MemoBibliography = named(new QPlainTextEdit(PanelInfo), "MemoBibliography");
    MemoBibliography->setReadOnly(true);
    MemoBibliography->setContextMenuPolicy(Qt::CustomContextMenu);
    MemoBibliography->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    infoLayout->addWidget(ImageInfo, 1);
    infoLayout->addWidget(MemoBibliography, 1);
    auto* termsPane = new QWidget(Splitter2);
    auto* termsPaneLayout = new QVBoxLayout(termsPane);
    termsPaneLayout->setContentsMargins(0, 0, 0, 0);
    Label2 = named(new QLabel("В публикации приведены данные", termsPane), "Label2");
    ListTerms = named(new QListWidget(termsPane), "ListTerms");
    termsPaneLayout->addWidget(Label2);
    termsPaneLayout->addWidget(ListTerms, 1);
    termsLayout->addWidget(Label3);
    termsLayout->addWidget(Splitter2, 1);
}

// The internet menu, the zoom and scale timers, and what each button and the tree do.
void TFormFormula::connectCommands() {
    popupInternet = new QMenu(this);
    popupInternet->setObjectName("popupInternet");
    TimerZoom = new QTimer(this);
    TimerZoom->setSingleShot(true);
    TimerZoom->setInterval(kZoomDelayMs);
    TimerScale = new QTimer(this);
    TimerScale->setSingleShot(true);
    TimerScale->setInterval(kScaleDelayMs);

    connect(SpeedFormulaSearch, &QToolButton::clicked, this, [this] { SpeedFormulaSearchClick(); });
    connect(SpeedExactSearch, &QToolButton::clicked, this, [this] { SpeedExactSearchClick(); });
    connect(SpeedFragmentSearch, &QToolButton::clicked, this, [this] { SpeedFragmentSearchClick(); });
    connect(SpeedNameSearch, &QToolButton::clicked, this, [this] { SpeedNameSearchClick(); });
    connect(SpeedTermSearch, &QToolButton::clicked, this, [this] { SpeedTermSearchClick(); });
    connect(SpeedClear, &QToolButton::clicked, this, [this] { SpeedClearClick(); });
    connect(SpeedInternet, &QToolButton::clicked, this, [this] { SpeedInternetClick(); });
    connect(SpeedVelard, &QToolButton::clicked, this, [this] { SpeedVelardClick(); });
    connect(SpeedHelp, &QToolButton::clicked, this, [this] { SpeedHelpClick(); });
    connect(SpeedZoom, &QToolButton::clicked, this, [this] { SpeedZoomClick(); });
    connect(Speed100, &QToolButton::clicked, this, [this] { Speed100Click(); });
    connect(ScaleUp, &QToolButton::clicked, this, [this] { UpDownScaleChangingEx(true); });
    connect(ScaleDown, &QToolButton::clicked, this, [this] { UpDownScaleChangingEx(false); });
    connect(TimerZoom, &QTimer::timeout, this, [this] { TimerZoomTimer(); });
    connect(TimerScale, &QTimer::timeout, this, [this] { TimerScaleTimer(); });
    connect(TreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { TreeViewChange(current); });
}

void TFormFormula::setLineHeight(int pixels) {
    rows_->height = pixels;
    TreeView->doItemsLayout();
}

int TFormFormula::lineHeight() const { return rows_->height; }

double TFormFormula::dotsPerInch() const { return logicalDpiX() > 0 ? logicalDpiX() : platform::kScreenPixelsPerInch; }

// ---- settings and scale ----

void TFormFormula::readSettings() {
    const platform::SettingsStore settings(platform::programSettingsKey());
    if (const auto scale = readSettingNumber(settings.readString(kSettingsSection, kScaleKey, ""))) fOriginalScale = *scale;
    if (const auto height = readSettingNumber(settings.readString(kSettingsSection, kLineHeightKey, "")))
        if (*height >= kSmallestLineHeight && *height <= kLargestLineHeight) fInitialLineHeight = *height;
}

void TFormFormula::writeSettings() const {
    platform::SettingsStore settings(platform::programSettingsKey());
    settings.writeString(kSettingsSection, kScaleKey, writeSettingNumber(fOriginalScale));
    settings.writeString(kSettingsSection, kLineHeightKey, writeSettingNumber(fInitialLineHeight));
    settings.save();
}

// Scales the window by factor: its font, its fixed heights and its size follow fOriginalScale, and
// the tree's rows grow with the font so that no caption is clipped.
void TFormFormula::applyScale(double factor) {
    QFont scaled = font();
    scaled.setPixelSize(std::max(1, platform::roundOr<int>(kFontPixels * fOriginalScale, kFontPixels)));
    setFont(scaled);
    PanelTools->setFixedHeight(std::max(1, platform::roundOr<int>(kToolsHeight * fOriginalScale, kToolsHeight)));
    PanelMemo->setFixedHeight(std::max(1, platform::roundOr<int>(kMemoHeight * fOriginalScale, kMemoHeight)));
    // The steps scale the sizes as they were before the screen or a minimum cut them, so that a step
    // back gives the window back as it was; a size the user has set since starts anew.
    const QList<int> sizes = Splitter1->sizes();
    const int treeWidth = sizes.isEmpty() ? 0 : sizes[0];
    if (size() != appliedSize_) scaledSize_ = size();
    if (treeWidth != appliedTreeWidth_) scaledTreeWidth_ = treeWidth;
    scaledSize_ *= factor;
    scaledTreeWidth_ *= factor;
    QSize target(platform::roundOr<int>(scaledSize_.width(), kDesignWidth),
                 platform::roundOr<int>(scaledSize_.height(), kDesignHeight));
    if (const QScreen* screen = this->screen()) target = target.boundedTo(screen->availableGeometry().size());
    // The minimum size follows the new font first: a step down would otherwise stop at the larger
    // font's minimum.
    layout()->activate();
    resize(target);
    // The splitter takes the window's new width before its panes are sized.
    layout()->activate();
    const int tree = platform::roundOr<int>(scaledTreeWidth_, kTreePanelWidth);
    Splitter1->setSizes({tree, std::max(1, Splitter1->width() - Splitter1->handleWidth() - tree)});
    appliedSize_ = size();
    appliedTreeWidth_ = Splitter1->sizes()[0];
    setLineHeight(std::max(1, platform::roundOr<int>(fInitialLineHeight * fOriginalScale, kDesignLineHeight)));
}

void TFormFormula::UpDownScaleChangingEx(bool up) {
    fResizeIgnore = true;
    if (const auto next = nextScale(fOriginalScale, up)) {
        const double factor = *next / fOriginalScale;
        fOriginalScale = *next;
        WaitCursor wait;
        applyScale(factor);
    }
    TimerScale->start();
}

void TFormFormula::TimerScaleTimer() {
    TimerScale->stop();
    fResizeIgnore = false;
    FormResize();
}

// ---- start-up load ----

void TFormFormula::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (loadPosted_) return;
    loadPosted_ = true;
    // The tree panel keeps its designed width; the window grows, where it must, to show every
    // button beside it (the buttons carry captions, which are wider than the designed glyphs).
    const int treeWidth = platform::roundOr<int>(kTreePanelWidth * fOriginalScale, kTreePanelWidth);
    const int needed = treeWidth + Splitter1->handleWidth() + PanelMain->minimumSizeHint().width();
    if (width() < needed) resize(needed, height());
    Splitter1->setSizes({treeWidth, std::max(1, width() - treeWidth)});
    QMetaObject::invokeMethod(
        this, [this] { WMLoadData(); }, Qt::QueuedConnection);
}

void TFormFormula::WMLoadData() {
    repaint();
    const std::filesystem::path folder = platform::programFolder();
    const std::filesystem::path file = firstDataFile(folder);
    if (file.empty()) {
        const std::string text(platform::loadResString(platform::strings::MainNoDataFile));
        platform::qt::showMessage(this, QMessageBox::Warning, toQString(aboutFile(folder / "*.urb", text)), QMessageBox::Ok);
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
        return;
    }
    // The engine's messages do not say which file they are about; the box does.
    const bool loaded = platform::absorbAnyFailure(
        [&] {
            // A failed load leaves no half-made engine behind, and the splash is gone before the error shows.
            const platform::ScopeFailure forget([&] {
                fUK.reset();
                model_->reset(nullptr);
                PanelSplash->hide();
            });
            WaitCursor wait;
            fUK = TFormulaUkazatel::createFromFile(file);
            // While the user draws a query, the first fragment search's one-time work is done.
            fUK->prepareFragmentSearch();
            model_->reset(fUK.get());
            return true;
        },
        [&](const std::exception& error) {
            if (dynamic_cast<const UrbFileError*>(&error) != nullptr) showFailure(this, error);
            else
                platform::qt::showMessage(this, QMessageBox::Critical, toQString(aboutFile(file, error.what())), QMessageBox::Ok);
            return false;
        });
    if (!loaded) return;
    PanelSplash->hide();
    setEngineCommandsEnabled(true);
    // A fragment search with few candidates runs on this thread alone, which prepares its part
    // itself, after the window has shown the index.
    QMetaObject::invokeMethod(
        this,
        [this, engine = fUK.get()] {
            if (fUK.get() == engine) fUK->prepareFragmentSearchOnThisThread();
        },
        Qt::QueuedConnection);
}

// Without an engine (before the load, or after a failed one) nothing that asks it may run.
void TFormFormula::setEngineCommandsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedFormulaSearch, SpeedExactSearch, SpeedFragmentSearch, SpeedNameSearch,
                                                      SpeedTermSearch, SpeedClear, CheckFound})
        w->setEnabled(enabled);
    if (!enabled) {
        SpeedInternet->setEnabled(false);
        SpeedVelard->setEnabled(false);
    }
}

// ---- searches ----

// The new results start at the top of the tree with nothing selected: the previous selection's
// details go with it (a reset model says nothing to the tree's current-item signal).
void TFormFormula::resetTree() {
    model_->reset(fUK.get());
    TreeViewChange(QModelIndex());
    TreeView->scrollToTop();
    TreeView->horizontalScrollBar()->setValue(0);
}

// Runs a search with the hourglass; a search that found something rebuilds the tree and says how
// much (the structure count is the search's own), one that found nothing leaves everything as it was.
void TFormFormula::finishSearch(const std::function<bool()>& search, const std::function<std::int32_t()>& structures) {
    bool found = false;
    {
        WaitCursor wait;
        found = search();
        if (found) resetTree();
    }
    if (!found) {
        ReportNothingFound();
        return;
    }
    const std::string text = platform::formatMessage(platform::loadResString(platform::strings::MainFound),
                                                     {std::to_string(fUK->getFormulaCount()), std::to_string(structures())});
    platform::qt::showMessage(this, QMessageBox::Information, toQString(text));
}

void TFormFormula::ReportNothingFound() {
    QString text = message(platform::strings::MainNothingFound);
    if (CheckFound->isChecked()) text += " " + message(platform::strings::MainTryWithoutFound);
    platform::qt::showMessage(this, QMessageBox::Information, text);
    if (CheckFound->isChecked()) CheckFound->setFocus();
}

void TFormFormula::SpeedFormulaSearchClick() {
    if (fUK == nullptr) return;
    runShowingErrors(this, [&] {
        const auto query = platform::qt::askText(this, "Поиск по молекулярной формуле",
                                                 "В запросе используйте тире для указания диапазона.\n"
                                                 "Регистр букв имеют значение! Пример: C8-9H12Zn");
        if (!query) return;
        core::TElementCounts minimum{}, maximum{};
        bool nonOrganic = false;
        if (!core::ParseFormulaRangeQuery(query->toStdString(), minimum, maximum, true, nonOrganic)) {
            platform::qt::showMessage(this, QMessageBox::Warning, message(platform::strings::MainQueryUnreadable));
            return;
        }
        finishSearch([&] { return fUK->formulaSearch(minimum, maximum, CheckFound->isChecked()); },
                     [&] { return fUK->NStrForFormula(); });
    });
}

std::unique_ptr<core::TSimpleMolecule> TFormFormula::drawnStructure(bool isQuery) {
    editor::forms::TFormSEDialog dialog(this);
    dialog.SetIsQuery(isQuery);
    if (platform::qt::execModal(dialog) != editor::forms::kModalOk) return nullptr;
    const std::vector<std::byte> structure = dialog.Molecule();
    // A drawing too large for the structure record comes back empty: searching for it would report
    // that nothing was found.
    const std::uint32_t drawnAtoms = dialog.SEActive->SE->Document().molecule().nAtoms();
    if (structure.empty() && drawnAtoms > 0) {
        platform::qt::showMessage(
            this, QMessageBox::Warning,
            toQString(platform::formatMessage(platform::loadResString(platform::strings::UrbQueryTooLarge),
                                              {std::to_string(drawnAtoms), std::to_string(core::record::kMaxBondEnd)})));
        return nullptr;
    }
    auto drawn = std::make_unique<core::TSimpleMolecule>();
    drawn->SetStructure(structure);
    drawn->DefineConn();
    drawn->AllAboutCycles();
    return drawn;
}

// The key is compared whole when the query has a wedge, else by its skeleton block.
void TFormFormula::SpeedExactSearchClick() {
    if (fUK == nullptr) return;
    runShowingErrors(this, [&] {
        core::InChIBinding* binding = core::inChIBinding();
        if (binding == nullptr || !binding->LoadInChILibrary()) {
            platform::qt::showMessage(this, QMessageBox::Warning, message(platform::strings::UrbNoInChILibrary));
            return;
        }
        const std::unique_ptr<core::TSimpleMolecule> drawn = drawnStructure(false);
        if (drawn == nullptr) return;
        ExactStructureQuery query;
        try {
            WaitCursor wait;
            query = exactStructureQuery(*drawn);
        } catch (const platform::EInOutError& refused) {
            platform::qt::showMessage(this, QMessageBox::Warning, QString::fromUtf8(refused.what()));
            return;
        }
        finishSearch([&] { return fUK->structureSearch(query.inChIKey, query.hasStereo, CheckFound->isChecked()); },
                     [&] { return fUK->getStructureCount(); });
    });
}

void TFormFormula::SpeedFragmentSearchClick() {
    if (fUK == nullptr) return;
    runShowingErrors(this, [&] {
        const std::unique_ptr<core::TSimpleMolecule> drawn = drawnStructure(true);
        if (drawn == nullptr) return;
        finishSearch([&] { return fUK->subStructureSearch(*drawn, CheckFound->isChecked()); },
                     [&] { return fUK->getStructureCount(); });
    });
}

void TFormFormula::SpeedNameSearchClick() {
    if (fUK == nullptr) return;
    runShowingErrors(this, [&] {
        const auto query = platform::qt::askText(this, "Поиск по систематическому и тривиальному названию",
                                                 "Фрагмент названия (нечувствительно к регистру)");
        if (!query) return;
        finishSearch([&] { return fUK->nameSearch(query->toStdString(), CheckFound->isChecked()); },
                     [&] { return fUK->getStructureCount(); });
    });
}

void TFormFormula::SpeedTermSearchClick() {
    if (fUK == nullptr) return;
    runShowingErrors(this, [&] {
        TFormDisplayList picker(this);
        std::vector<TTermRecord> terms;
        picker.SetDataVA(kTermSearchKeys, &terms, kFirstTermKey);
        picker.ListTerms->setSelectionMode(QAbstractItemView::MultiSelection);
        picker.Label4->hide();
        picker.EditComment->hide();
        if (platform::qt::execModal(picker) != QDialog::Accepted) return;
        picker.GetDataVA(terms);
        finishSearch([&] { return fUK->termSearch(terms, CheckFound->isChecked()); }, [&] { return fUK->getStructureCount(); });
    });
}

void TFormFormula::SpeedClearClick() {
    if (fUK == nullptr) return;
    runShowingErrors(this, [&] {
        WaitCursor wait;
        fUK->clearSearchResuts();
        resetTree();
    });
}

// ---- web, catalogue, help ----

void TFormFormula::SpeedInternetClick() {
    if (fUK == nullptr || fStrNo <= 0) return;
    runShowingErrors(this, [&] {
        const std::vector<std::string>* searches = exchange::goodURLs();
        if (searches == nullptr || searches->empty()) {
            const std::string url =
                platform::text(platform::strings::MainWebSearchAddress) + platform::percentEncode(fUK->getInChIey(fStrNo));
            platform::qt::openAddress(this, QUrl::fromEncoded(QByteArray::fromStdString(url)));
            return;
        }
        popupInternet->popup(QCursor::pos());
    });
}

void TFormFormula::InternetMenuClick(int tag) {
    const std::vector<std::string>* searches = exchange::goodURLs();
    if (fUK == nullptr || fStrNo <= 0 || searches == nullptr || tag < 0 || static_cast<std::size_t>(tag) >= searches->size())
        return;
    runShowingErrors(this, [&] {
        const exchange::WebSearch search = exchange::splitWebSearch((*searches)[static_cast<std::size_t>(tag)]);
        const std::string url = exchange::formatSearchUrl(search.urlFormat, fUK->getInChIey(fStrNo));
        platform::qt::openAddress(this, QUrl::fromEncoded(QByteArray::fromStdString(url)));
    });
}

void TFormFormula::SpeedVelardClick() {
    if (fSID2.empty()) return;
    const std::string url = platform::text(platform::strings::MainCatalogueAddressStart) + platform::percentEncode(fSID2) +
                            platform::text(platform::strings::MainCatalogueAddressEnd);
    platform::qt::openAddress(this, QUrl::fromEncoded(QByteArray::fromStdString(url)));
}

void TFormFormula::SpeedHelpClick() {
    const std::filesystem::path help = helpFile();
    if (help.empty()) return;
    platform::qt::openAddress(this, QUrl::fromLocalFile(toQString(help.string())));
}

// ---- picture area and layout ----

void TFormFormula::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

bool TFormFormula::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ScrollImage->viewport() && event->type() == QEvent::Resize) FormResize();
    return QWidget::eventFilter(watched, event);
}

// The picture follows the window unless it is zoomed; the shown node is drawn again at the new
// size. Many resizes in a row draw it once.
void TFormFormula::FormResize() {
    if (fResizeIgnore || fZoomState || refitPending_) return;
    refitPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            refitPending_ = false;
            if (fResizeIgnore || fZoomState) return;
            fitPicture();
            if (fLastNode.isValid()) redisplay();
        },
        Qt::QueuedConnection);
}

void TFormFormula::fitPicture() {
    const QSize area = ScrollImage->viewport()->size();
    ImageStructure->resize(std::max(1, area.width() - kPictureMargin), std::max(1, area.height() - kPictureMargin));
}

void TFormFormula::redisplay() { TreeViewChange(fLastNode); }

void TFormFormula::SpeedZoomClick() {
    fZoomState = true;
    TimerZoom->start();
}

// Each step doubles the picture's area; a side stops at kLargestPictureSide.
void TFormFormula::TimerZoomTimer() {
    TimerZoom->stop();
    if (!fZoomState) return;
    const QSize size = ImageStructure->size();
    const double root2 = std::sqrt(2.0);
    auto grown = [&](int side) {
        return std::min(platform::roundOr<int>(side * root2, kLargestPictureSide), kLargestPictureSide);
    };
    ImageStructure->resize(grown(size.width()), grown(size.height()));
    redisplay();
}

void TFormFormula::Speed100Click() {
    fZoomState = false;
    fitPicture();
    redisplay();
}

// ---- the detail display ----

void TFormFormula::TreeViewChange(const QModelIndex& node) {
    // The node is the one a refit draws again only once it is shown: a box the showing opens runs a
    // loop of its own, in which the refit that the picture area's first resize queued would show the
    // node again, and a node that failed would fail, and be said, twice.
    fLastNode = QModelIndex();
    fSID2.clear();
    fStrNo = -1;
    setUpdatesEnabled(false);
    PanelMemo->hide();
    PanelScroll->hide();
    SpeedZoom->hide();
    Speed100->hide();
    PanelTerms->hide();
    PanelInfo->show();
    MemoBibliography->show();
    ImageInfo->hide();
    const TResultNodeData* data = model_->nodeData(node);
    bool shown = true;
    if (data != nullptr && fUK != nullptr) {
        shown = runShowingErrors(this, [&] {
            switch (data->kind) {
                case kStructureNode: showStructure(*data); break;
                case kReferenceNode: showReference(*data); break;
                case kReactionNode: showReaction(*data); break;
                case kReactionItemNode: showReactionItem(*data); break;
                default: break;
            }
        });
    }
    // A node that could not be shown is said once: a resize, a zoom or a scale does not draw it
    // again; choosing it again does.
    if (shown) fLastNode = node;
    SpeedVelard->setEnabled(!fSID2.empty());
    SpeedInternet->setEnabled(fUK != nullptr && fStrNo > 0);
    setUpdatesEnabled(true);
}

// The picture area with its zoom buttons, laid out so that the picture can be fitted to it.
void TFormFormula::showPictureArea() {
    PanelScroll->show();
    SpeedZoom->show();
    Speed100->show();
    PanelMain->layout()->activate();
    if (!fZoomState) fitPicture();
}

void TFormFormula::showStructure(const TResultNodeData& node) {
    PanelMemo->show();
    showPictureArea();
    const double dpi = dotsPerInch();
    std::string names;
    auto draw = [&] {
        const QSize size = ImageStructure->size();
        return fUK->getStructureNameMetafile(node.idStructure, size.width() / dpi, (size.height() - MemoName->height()) / dpi,
                                             names);
    };
    // A picture that cannot be drawn at this size, whatever the reason, is drawn again fitted to the window.
    std::unique_ptr<platform::Metafile> picture = platform::absorbAnyFailure(draw, [&](const std::exception&) {
        fitPicture();
        auto fitted = draw();
        platform::qt::showMessage(this, QMessageBox::Information, message(platform::strings::MainPictureTooLarge));
        return fitted;
    });
    const std::size_t bar = names.find('|');
    const std::string shown = bar == std::string::npos ? names
                                                       : "Систематическое название: " + names.substr(0, bar) +
                                                             "\nТривиальное название: " + names.substr(bar + 1);
    MemoName->setPlainText(toQString(shown));
    ImageStructure->setPicture(std::move(picture), dpi / platform::kPrintUnitsPerInch);
    fStrNo = node.idStructure;
}

void TFormFormula::showReference(const TResultNodeData& node) {
    std::string bibliography;
    std::vector<std::string> terms;
    fUK->getTermsBibliography(node.idStructure, node.idReferat, bibliography, fSID2, terms);
    MemoBibliography->setPlainText(toQString(bibliography));
    ListTerms->clear();
    for (const std::string& term : terms) ListTerms->addItem(toQString(term));
    showTermsPanel();
    fStrNo = node.idStructure;
}

void TFormFormula::showReaction(const TResultNodeData& node) {
    showPictureArea();
    const double dpi = dotsPerInch();
    const QSize size = ImageStructure->size();
    ImageStructure->setPicture(
        fUK->getReactionImage(node.idReferat, node.idStructure, node.reactionIndex, size.width() / dpi, size.height() / dpi),
        dpi / platform::kPrintUnitsPerInch);
    fStrNo = node.idStructure;
}

void TFormFormula::makeCurrentReaction(const TResultNodeData& node) {
    if (fCurrentReferatNo == node.idReferat && fCurrentReactionIndex == node.reactionIndex &&
        fCurrentStructureIndex == node.idStructure)
        return;
    fUK->getReactionRecord(node.idReferat, node.idStructure, node.reactionIndex, &fRR, &fReacStrList);
    fCurrentReferatNo = node.idReferat;
    fCurrentReactionIndex = node.reactionIndex;
    fCurrentStructureIndex = node.idStructure;
}

void TFormFormula::showReactionItem(const TResultNodeData& node) {
    makeCurrentReaction(node);
    if (node.stageItem != kReactionInfoItem) {
        showStage(node);
        return;
    }
    MemoBibliography->hide();
    MemoBibliography->clear();
    ListTerms->clear();
    // The picture is as large as what it holds.
    const ReactionInfo info = reactionInfo(fRR);
    const QFont regular = Label1->font();
    QFont bold = regular;
    bold.setBold(true);
    const QFontMetrics regularMetrics(regular), boldMetrics(bold);
    const int lineHeight = regularMetrics.height();
    struct Placed {
        QPoint at;
        QString text;
        bool bold;
    };
    std::vector<Placed> placed;
    int y = 5, width = 1;
    if (!info.comment.empty()) {
        const QString comment = toQString(info.comment);
        placed.push_back({{2, y}, comment, false});
        width = std::max(width, 2 + regularMetrics.horizontalAdvance(comment));
        y += 2 * lineHeight;
    }
    for (const ProductLine& line : info.products) {
        const QString label = toQString(line.label), text = toQString(line.text);
        const int x = boldMetrics.horizontalAdvance(label + "W") + 2;
        placed.push_back({{x, y + 1}, text, false});
        placed.push_back({{2, y}, label, true});
        width = std::max(width, x + regularMetrics.horizontalAdvance(text));
        y += lineHeight;
    }
    QImage image(width + 2, y + 5, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        for (const Placed& p : placed) {
            painter.setFont(p.bold ? bold : regular);
            painter.drawText(QRect(p.at, QSize(image.width(), lineHeight + 2)), Qt::AlignLeft | Qt::AlignTop, p.text);
        }
    }
    ImageInfo->setPixmap(QPixmap::fromImage(image));
    ImageInfo->show();
    for (const std::string& line : characteristicLines(fRR)) ListTerms->addItem(toQString(line));
    showTermsPanel();
}

// The conditions picture of the stage, at its own size (it is not zoomed).
void TFormFormula::showStage(const TResultNodeData& node) {
    WaitCursor wait;
    MoleculeList reagents, products;
    fUK->fillReactionStructures(node.idReferat, node.idStructure, node.reactionIndex, reagents, products);
    const std::int32_t stage = node.stageItem - 1;
    std::vector<std::string> lines;
    fRR.getStageConditions(lines, stage);
    // Texts are measured with the fonts the picture is shown with.
    QImage measuring(1, 1, QImage::Format_RGB32);
    QPainter painter(&measuring);
    platform::qt::PainterCanvas measurer(painter);
    const QFont font = Label1->font();
    const StagePictureFont pictureFont{font.family().toStdString(), QFontMetrics(font).height(), &measurer};
    std::unique_ptr<platform::Metafile> picture =
        drawReactionConditions(pictureFont, stage, lines, reagents, fReacStrList, fRR, kStageBondLength);
    const platform::Size size = picture != nullptr ? picture->extent() : platform::Size{};
    ImageStructure->resize(std::max(1, size.width), std::max(1, size.height));
    ImageStructure->setPicture(std::move(picture), 1);
    PanelScroll->show();
}

void TFormFormula::showTermsPanel() {
    PanelTerms->show();
    if (fSplitterDisplay) return;
    fSplitterDisplay = true;
    PanelMain->layout()->activate();
    PanelTerms->layout()->activate();
    const int height = Splitter2->height();
    Splitter2->setSizes({height - height / 2, height / 2});
}

}  // namespace app::forms
