/*
 * Builds the main window of the reaction search and links its controls to browser_, which reads
 * the base, searches it and holds the result tree. Reading fills the count boxes and the tree; a
 * search gathers the fields into a ReactionQuery and fills the tree again. A double click on a hit
 * copies it into selection_ before the card opens. The counts used by a search live in members
 * beside the combo boxes, so code that resets a box must reset its member as well.
 */
#include "reactions/forms/main_form.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "platform/scope_exit.h"
#include "reactions/forms/query_forms.h"
#include "reactions/forms/reaction_card_form.h"
#include "reactions/forms/stage_form.h"

namespace reactions::forms {

namespace {
constexpr int kHitRole = Qt::UserRole;  // on a tree item: 1 + the index of its hit, 0 for a group

// The hourglass for a long operation, restored however the operation ends.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so a nested wait removes just its own.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Object names for the widgets of one side. The position in an array fixes the row, whatever the
// number in the name: "Edit13" is the third reactant name.
struct SideNames {
    const char* formulaHeading;
    const char* nameHeading;
    std::array<const char*, 5> formulas, formulaNumbers, names, nameNumbers;
};
const SideNames kReactantNames{"Label4",
                               "Label18",
                               {"Edit3", "Edit4", "Edit5", "Edit6", "Edit7"},
                               {"Label5", "Label6", "Label7", "Label8", "Label9"},
                               {"Edit1", "Edit2", "Edit13", "Edit14", "Edit15"},
                               {"Label23", "Label22", "Label21", "Label20", "Label19"}};
const SideNames kProductNames{"Label10",
                              "Label24",
                              {"Edit8", "Edit9", "Edit10", "Edit11", "Edit12"},
                              {"Label11", "Label12", "Label13", "Label14", "Label15"},
                              {"Edit16", "Edit17", "Edit18", "Edit19", "Edit20"},
                              {"Label25", "Label26", "Label27", "Label28", "Label29"}};

// Creates the widgets of one side and stores their pointers in side, so it must run before
// showFields or hideSide touches that side. The panel owns the widgets. Grid rows: 0 is the
// formula heading, 1 to 5 the formulas, 6 the name heading, 7 to 11 the names.
QGroupBox* sidePanel(const char* panelName, const SideNames& names, TFMain::SideFields& side, QWidget* parent) {
    auto* panel = new QGroupBox(parent);
    panel->setObjectName(panelName);
    auto* grid = new QGridLayout(panel);
    side.formulaHeading = namedLabel(names.formulaHeading, "Формулы (фрагменты формул) ", panel);
    side.nameHeading = namedLabel(names.nameHeading, "Названия (фрагменты названий) ", panel);
    grid->addWidget(side.formulaHeading, 0, 0, 1, 2);
    grid->addWidget(side.nameHeading, 6, 0, 1, 2);
    for (int i = 0; i < 5; ++i) {
        side.formulaNumbers[i] = namedLabel(names.formulaNumbers[i], QString::number(i + 1), panel);
        side.formulas[i] = new QLineEdit(panel);
        side.formulas[i]->setObjectName(names.formulas[i]);
        side.nameNumbers[i] = namedLabel(names.nameNumbers[i], QString::number(i + 1), panel);
        side.names[i] = new QLineEdit(panel);
        side.names[i]->setObjectName(names.names[i]);
        grid->addWidget(side.formulaNumbers[i], 1 + i, 0);
        grid->addWidget(side.formulas[i], 1 + i, 1);
        grid->addWidget(side.nameNumbers[i], 7 + i, 0);
        grid->addWidget(side.names[i], 7 + i, 1);
    }
    grid->setColumnStretch(1, 1);
    // Row 12 lies below the last name field and takes the spare height, which keeps the rows above
    // together.
    grid->setRowStretch(12, 1);
    return panel;
}

// Shows the first rows and hides the rest: with shown = 3, rows 0 to 2 appear and 3 and 4 vanish.
// Hiding does not clear the text of a field.
void showFields(TFMain::SideFields& side, int shown) {
    for (int i = 0; i < 5; ++i) {
        const bool visible = i < shown;
        side.formulas[i]->setVisible(visible);
        side.formulaNumbers[i]->setVisible(visible);
        side.names[i]->setVisible(visible);
        side.nameNumbers[i]->setVisible(visible);
    }
}

void hideSide(TFMain::SideFields& side) {
    side.formulaHeading->hide();
    side.nameHeading->hide();
    showFields(side, 0);
}

// Returns five entries in row order, blank and hidden fields included.
std::vector<std::string> textsOf(const std::array<QLineEdit*, 5>& fields) {
    std::vector<std::string> texts;
    for (const QLineEdit* field : fields) texts.push_back(field->text().toStdString());
    return texts;
}

void fillCounts(QComboBox* box, int largest) {
    box->clear();
    for (int n = 1; n <= largest; ++n) box->addItem(QString::number(n));
    // Adding the first item to an empty box makes it current, so the selection is removed after
    // filling; otherwise the box would show a count that nobody chose.
    box->setCurrentIndex(-1);
}
}  // namespace

TFMain::TFMain(SdrFolder sdr, QWidget* parent) : QMainWindow(parent), browser_(std::move(sdr)) {
    setObjectName("FMain");
    setWindowTitle("Программа поиска химических реакций Базы СД ВЕЛАРД ОКТ");

    auto* about = menuBar()->addMenu("О программе");
    about->setObjectName("N1");
    about->addAction("Версия 4.12")->setObjectName("N111");
    QAction* baseInfo = menuBar()->addAction("О базе");
    baseInfo->setObjectName("N2");
    connect(baseInfo, &QAction::triggered, this, [this] { N2Click(); });
    QAction* manual = menuBar()->addAction("Инструкция");
    manual->setObjectName("N3");
    connect(manual, &QAction::triggered, this, [this] { N3Click(); });

    TreeView1 = new QTreeWidget;
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    // The handler takes no item from the signal and asks the tree for its current one.
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView1DblClick(); });

    auto* query = new QWidget;
    query->setFont(QFont("Times New Roman", 11));
    auto* right = new QVBoxLayout(query);

    auto* counts = new QHBoxLayout;
    ComboBox2 = new QComboBox;
    ComboBox2->setObjectName("ComboBox2");
    ComboBox3 = new QComboBox;
    ComboBox3->setObjectName("ComboBox3");
    ComboBox4 = new QComboBox;
    ComboBox4->setObjectName("ComboBox4");
    ComboBox4->setFont(QFont("MS Sans Serif", 9));
    // These counts are fixed, unlike those of the other two boxes, which stay empty until the base
    // has been read.
    for (int n = 1; n <= 6; ++n) ComboBox4->addItem(QString::number(n));
    ComboBox4->setCurrentIndex(-1);
    for (QComboBox* box : {ComboBox2, ComboBox3, ComboBox4}) box->setMinimumWidth(60);
    // The first press of a double click opens the box's list, which takes the second press: the
    // double click is watched for on the list as well as on the box.
    for (QComboBox* box : {ComboBox2, ComboBox3}) {
        box->installEventFilter(this);
        // Mouse events of an item view arrive at its viewport; the view's parent is the popup
        // frame around it. Both are watched, since either may receive the second press.
        box->view()->viewport()->installEventFilter(this);
        box->view()->parentWidget()->installEventFilter(this);
    }
    // The activated signal comes from the user's choice, not from setCurrentIndex or clear. Code
    // that changes a box therefore does not run these handlers and has to set the count members
    // itself.
    connect(ComboBox2, &QComboBox::activated, this, [this](int index) { ComboBox2Click(index); });
    connect(ComboBox3, &QComboBox::activated, this, [this](int index) { ComboBox3Click(index); });
    connect(ComboBox4, &QComboBox::activated, this, [this](int index) { ComboBox4Click(index); });
    counts->addWidget(namedLabel("Label2", "Число реактантов", query));
    counts->addWidget(ComboBox2);
    counts->addSpacing(16);
    counts->addWidget(namedLabel("Label3", "Число продуктов", query));
    counts->addWidget(ComboBox3);
    counts->addSpacing(16);
    counts->addWidget(namedLabel("Label31", "Число стадий", query));
    counts->addWidget(ComboBox4);
    counts->addStretch();
    right->addLayout(counts);

    auto* sides = new QGridLayout;
    sides->addWidget(namedLabel("Label16", "Реактанты", query), 0, 0);
    sides->addWidget(namedLabel("Label17", "Продукты", query), 0, 1);
    sides->addWidget(sidePanel("Panel1", kReactantNames, reactantSide, query), 1, 0);
    sides->addWidget(sidePanel("Panel2", kProductNames, productSide, query), 1, 1);
    right->addLayout(sides, 3);

    auto* terms = new QGroupBox(query);
    terms->setObjectName("Panel3");
    auto* termLayout = new QVBoxLayout(terms);
    Label30 = new ClickableLabel("Предметные характеристики", terms);
    Label30->setObjectName("Label30");
    Label30->setToolTip("Нажмите для вызова  окна запроса");
    Label30->onClick = [this] { Label30Click(); };
    ListBox1 = new QListWidget(terms);
    ListBox1->setObjectName("ListBox1");
    termLayout->addWidget(Label30);
    termLayout->addWidget(ListBox1);
    right->addWidget(terms, 2);

    auto* buttons = new QHBoxLayout;
    Label32 = namedLabel("Label32", "Пожалуйста подождите...", query);
    Label32->hide();
    Button1 = new QPushButton("Читать базу", query);
    Button1->setObjectName("Button1");
    BitBtn1 = new QPushButton("Поиск", query);
    BitBtn1->setObjectName("BitBtn1");
    Button2 = new QPushButton("Reset", query);
    Button2->setObjectName("Button2");
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    buttons->addWidget(Label32);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(Button2);
    right->addLayout(buttons);

    // TreeView1 and query were created without a parent; the splitter takes ownership of them, and
    // the window takes the splitter.
    auto* splitter = new QSplitter;
    splitter->addWidget(TreeView1);
    splitter->addWidget(query);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    resize(1022, 763);

    // No row is shown until a count is chosen or cleared.
    hideSide(reactantSide);
    hideSide(productSide);

    FPict = nullptr;
    FTerms = new TFTerms(browser_, this);
    // The chosen terms are kept twice: their lines for display in ListBox1 and their codes in
    // chosenTerms_, which is what query() sends.
    FTerms->onChosen = [this](const std::vector<std::string>& lines, const ChosenTermCodes& codes) {
        ListBox1->clear();
        for (const std::string& line : lines) ListBox1->addItem(toQString(line));
        chosenTerms_ = codes;
    };
    // FStruct and FBiblio must exist before the forms below, which receive them by dereferencing
    // these pointers.
    FStruct = new TFStruct(browser_, selection_, this);
    FBiblio = new TFBiblio(browser_, selection_, this);
    FAddition = new TFAddition(browser_, selection_, *FStruct, this);
    FPict = new TFPict(browser_, selection_, *FStruct, *FBiblio, this);
    FPict->setStageForm(FAddition);
    FBaseInfo = new TFBaseInfo(browser_, this);
}

TFMain::~TFMain() = default;

void TFMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Skipping them keeps the chosen stage count in that case.
    if (!event->spontaneous()) FormShow();
}

// A double click on a count box clears its count, whether it reaches the box or the list that its
// first press opened over the box; the list is closed without choosing.
bool TFMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonDblClick) return QMainWindow::eventFilter(watched, event);
    // The event may belong to the box, the list or its frame, so its position is taken in screen
    // coordinates and mapped to each box in turn.
    const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    for (QComboBox* box : {ComboBox2, ComboBox3}) {
        const bool onList = watched == box->view()->viewport() || watched == box->view()->parentWidget();
        // A double click on the list counts only where the pointer is over the box itself.
        // Elsewhere on the list it goes on to the normal handling.
        if (watched != box && !(onList && box->rect().contains(box->mapFromGlobal(at)))) continue;
        box->hidePopup();
        if (box == ComboBox2) ComboBox2DblClick();
        else ComboBox3DblClick();
        // The event stops here, so the list cannot take the second press as a choice and set the
        // count again.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFMain::FormShow() {
    ComboBox4->setCurrentIndex(-1);
    stageCount_ = 0;
    runShowingErrors(this, [&] { browser_.readNegativeNames(); });
}

// Reads the base and prepares the window for queries. It runs from the button and also directly
// from Button2Click, even while the button is disabled.
void TFMain::Button1Click() {
    Label32->show();
    // Reading blocks the event loop, so the notice has to be painted at once or it would not
    // appear until the work was over.
    Label32->repaint();
    WaitCursor wait;
    reactantCount_ = 0;
    productCount_ = 0;
    ComboBox2->setCurrentIndex(-1);
    ComboBox3->setCurrentIndex(-1);
    const bool read = runShowingErrors(this, [&] {
        // On failure the notice is hidden inside the guarded call, and the early return below then
        // leaves the boxes empty of a choice and the button as it was.
        const platform::ScopeFailure hideNotice([&] { Label32->hide(); });
        browser_.readAll();
    });
    if (!read) return;
    fillCounts(ComboBox2, browser_.base().maxReactantCount);
    fillCounts(ComboBox3, browser_.base().maxProductCount);
    reportEmptyEquations();
    fillTree();
    // After a successful read the base is read again only through Reset.
    Button1->setEnabled(false);
    Label32->hide();
}

// A count of 0 means that none is chosen in its box.
ReactionQuery TFMain::query() const {
    ReactionQuery q;
    q.reactantCount = reactantCount_;
    q.productCount = productCount_;
    q.stageCount = stageCount_;
    q.reactantFormulas = textsOf(reactantSide.formulas);
    q.productFormulas = textsOf(productSide.formulas);
    q.reactantNames = textsOf(reactantSide.names);
    q.productNames = textsOf(productSide.names);
    q.terms = chosenTerms_;
    return q;
}

void TFMain::BitBtn1Click() {
    std::size_t found = 0;
    {
        // The inner block ends the hourglass before the final report, whose box waits for the
        // user.
        WaitCursor wait;
        // After a failed search the tree widget keeps its rows and no report is shown.
        if (!runShowingErrors(this, [&] { found = browser_.search(query()); })) return;
        reportEmptyEquations();
        fillTree();
    }
    showMessage(this, toQString(searchReport(found)));
}

// Returns the window to its starting state and then reads the base again, which also refills the
// two count boxes emptied here.
void TFMain::Button2Click() {
    ComboBox2->clear();
    ComboBox3->clear();
    ComboBox4->setCurrentIndex(-1);
    stageCount_ = 0;
    ComboBox4->setEnabled(true);
    for (SideFields* side : {&reactantSide, &productSide}) {
        hideSide(*side);
        for (QLineEdit* field : side->formulas) field->clear();
        for (QLineEdit* field : side->names) field->clear();
    }
    TreeView1->clear();
    // The list, the terms form and chosenTerms_ hold the same choice and must be emptied together;
    // otherwise a search would still use terms that are no longer displayed.
    ListBox1->clear();
    FTerms->clearList();
    chosenTerms_ = {};
    Button1Click();
}

// Takes the count from the text of the item, since index 0 stands for 1. The reference filter is
// reactantCount_ or productCount_, so the choice reaches the next query directly.
void TFMain::chooseCount(SideFields& side, QComboBox* box, int index, int& filter) {
    if (index < 0) return;
    // Choosing a reactant or product count locks the stage box until Reset. A stage count picked
    // earlier stays in the query.
    ComboBox4->setEnabled(false);
    filter = box->itemText(index).toInt();
    side.formulaHeading->show();
    side.nameHeading->show();
    // There are five rows a side: a count of 3 shows three, while a count of 7 shows the headings
    // alone.
    showFields(side, filter >= 1 && filter <= 5 ? filter : 0);
}

// Drops the count from the query but leaves fields open for as many compounds as the base has at
// most, up to five: a largest count of 3 shows three rows, 8 shows five. With 0, as for an empty
// box, the rows stay as they are.
void TFMain::clearCount(SideFields& side, QComboBox* box, int& filter, int largest) {
    box->setCurrentIndex(-1);
    filter = 0;
    side.formulaHeading->show();
    side.nameHeading->show();
    const int shown = std::min(largest, 5);
    if (shown > 0) showFields(side, shown);
}

void TFMain::ComboBox2Click(int index) { chooseCount(reactantSide, ComboBox2, index, reactantCount_); }
void TFMain::ComboBox3Click(int index) { chooseCount(productSide, ComboBox3, index, productCount_); }
void TFMain::ComboBox2DblClick() { clearCount(reactantSide, ComboBox2, reactantCount_, browser_.base().maxReactantCount); }
void TFMain::ComboBox3DblClick() { clearCount(productSide, ComboBox3, productCount_, browser_.base().maxProductCount); }

void TFMain::ComboBox4Click(int index) {
    if (index >= 0) stageCount_ = ComboBox4->itemText(index).toInt();
}

// Rebuilds the widget from browser_.tree(). The items store positions in that tree, so this must
// run after each read or search that replaces it.
void TFMain::fillTree() {
    TreeView1->clear();
    const ResultTree& tree = browser_.tree();
    for (const ReactionGroup& group : tree.groups) {
        auto* groupItem = new QTreeWidgetItem(TreeView1, QStringList(toQString(group.key)));
        groupItem->setData(0, kHitRole, 0);
        // Hits of a group form the half-open range from firstHit to endHit. With 4 and 6 the group
        // gets hits 4 and 5, stored as 5 and 6, because 0 is kept for groups.
        for (std::size_t h = group.firstHit; h < group.endHit && h < tree.hits.size(); ++h) {
            auto* hitItem = new QTreeWidgetItem(groupItem, QStringList(toQString(tree.hits[h].equation)));
            hitItem->setData(0, kHitRole, static_cast<qulonglong>(h + 1));
        }
    }
}

// Shows one message box for each position, so the caller goes on only when the last is closed.
void TFMain::reportEmptyEquations() {
    for (std::size_t position : browser_.tree().emptyEquationPositions) showMessage(this, "! i= " + QString::number(position));
}

bool TFMain::selectForCard(QTreeWidgetItem* item) {
    if (item == nullptr) return false;
    // An item without this data also reads as 0 and is treated as a group.
    const qulonglong hitNumber = item->data(0, kHitRole).toULongLong();
    const ResultTree& tree = browser_.tree();
    if (hitNumber == 0 || hitNumber > tree.hits.size()) return false;  // a group
    selection_.equation = item->text(0).toStdString();
    // The hit is copied, so the selection does not depend on the tree being kept. The record in
    // selection_ is not touched here.
    selection_.hit = tree.hits[hitNumber - 1];
    return true;
}

void TFMain::TreeView1DblClick() {
    // The selection has to be in place before exec, which does not return until the card closes. A
    // double click on a group opens nothing.
    if (selectForCard(TreeView1->currentItem())) FPict->exec();
}

void TFMain::Label30Click() { FTerms->exec(); }

void TFMain::N2Click() {
    // This window is shown without blocking the main one, so it may already be open, perhaps
    // behind others; then it is brought forward.
    if (FBaseInfo->isVisible()) {
        FBaseInfo->raise();
        FBaseInfo->activateWindow();
        return;
    }
    FBaseInfo->show();
}

void TFMain::N3Click() {
    // The path is resolved against the current working directory, and fromLocalFile takes care of
    // the space and the Cyrillic letters in it.
    platform::qt::openAddress(this, QUrl::fromLocalFile(QDir::current().absoluteFilePath("Поиск реакций/Инструкция.docx")));
}

}  // namespace reactions::forms
