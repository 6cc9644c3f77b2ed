/*
 * Shows one reaction as a card, with separate dialogs for a structure picture and for the
 * bibliography. The three share one CardSelection: the card reads the hit and equation from it and
 * stores the full record there, and the other two take their folder or document from that record,
 * so the card has to be filled first. A click on a product hands its name to the structure form,
 * and a link label opens the bibliography modally. Each dialog refills when the program shows it,
 * with file reading run inside runShowingErrors.
 */
#include "reactions/forms/reaction_card_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/errors.h"
#include "platform/qt/page_picture.h"
#include "reactions/forms/stage_form.h"
#include "reactions/reaction_card.h"

namespace reactions::forms {

namespace {
// Only gives the label the look of a link; it does nothing on a click until the caller sets
// onClick.
ClickableLabel* linkLabel(const char* name, const QString& text, QWidget* parent) {
    auto* label = new ClickableLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, QColor(0, 0, 160));
    label->setPalette(colours);
    return label;
}

// The area takes ownership of content, and is itself created without a parent because the layout
// it is added to adopts it.
QScrollArea* scrolled(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setBackgroundRole(QPalette::Base);
    return area;
}
}  // namespace

// --- TFStruct -------------------------------------------------------------------------------

TFStruct::TFStruct(const ReactionBrowser& browser, const CardSelection& selection, QWidget* parent)
    : QDialog(parent), browser_(browser), selection_(selection) {
    setObjectName("FStruct");
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setReadOnly(true);
    // Created without a parent; adding it to the layout of this dialog makes the dialog its owner.
    Image1 = new platform::qt::PictureView;
    Image1->setObjectName("Image1");
    Image1->setScaled(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Edit1);
    layout->addWidget(Image1, 1);
    resize(360, 320);
}

// Copies both texts, so the views may point at temporaries. The controls change only at the next
// FormShow, hence the call has to precede showing.
void TFStruct::setRequest(std::string_view prefix, int position, std::string_view name) {
    prefix_ = prefix;
    position_ = position;
    name_ = name;
}

void TFStruct::showFromCard() {
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // Modality has to be settled before show(), as changing it on a visible window has no effect
    // until the window is hidden and shown again.
    setModal(false);
    show();
}

void TFStruct::showModalFromStages() {
    // Hiding also means exec() raises a new show event, which is what makes FormShow load the
    // latest request.
    if (isVisible()) hide();
    exec();
}

void TFStruct::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show event from the window system, such as restoring the window, keeps the present
    // contents and size.
    if (!event->spontaneous()) FormShow();
}

// The caption and the name are set before the lookup, so they stay readable when no picture can be
// loaded. With prefix P and position 2 the caption is "P2".
void TFStruct::FormShow() {
    setWindowTitle(toQString(prefix_) + QString::number(position_));
    Edit1->setText(toQString(name_));
    Image1->clear();
    runShowingErrors(this, [&] {
        NameLookup names = browser_.nameLookup();
        // The name is looked up in the text folder of the record that TFPict::FormShow stored, so
        // the result depends on the reaction on the card.
        const std::optional<StructureName> structure = names.structureName(textFolderOf(selection_.record.sourceFileName), name_);
        if (!structure) {
            // Neither list has the name: no picture rather than the picture of another line.
            showMessage(this, "Название структуры не найдено");
            return;
        }
        const auto file = structurePicturePath(browser_.sdr(), selection_.hit.sourceFileName, structure);
        // A structure without a picture file leaves the area empty and raises no message.
        if (!file) return;
        Image1->setPicture(platform::qt::EmfPicture::fromFile(*file));
        const QSize own = Image1->pictureSize();
        // The window is fitted to the picture plus room for margins and the name field, but is
        // never set narrower than 240: a picture 400 wide gives 424, one 100 wide gives 240
        // instead of 124. An empty size leaves the window as it was.
        if (!own.isEmpty()) resize(std::max(own.width() + 24, 240), own.height() + Edit1->sizeHint().height() + 36);
    });
}

// --- TFBiblio -------------------------------------------------------------------------------

TFBiblio::TFBiblio(const ReactionBrowser& browser, const CardSelection& selection, QWidget* parent)
    : QDialog(parent), browser_(browser), selection_(selection) {
    setObjectName("FBiblio");
    setWindowTitle("Библиография");
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName("Edit2");
    Edit2->setReadOnly(true);
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName("Edit3");
    Edit3->setReadOnly(true);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    SpeedButton1->setToolTip("Электронный каталог ВЕЛАРД ОКТ");
    SpeedButton1->setAutoRaise(true);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Image1 = new platform::qt::PictureView;
    Image1->setObjectName("Image1");
    Image1->setScaled(true);
    // The stack lets the text and the page picture share one place in the layout, with FormShow
    // choosing which is visible.
    pages_ = new QStackedWidget(this);
    pages_->addWidget(Memo1);
    pages_->addWidget(Image1);

    auto* fields = new QHBoxLayout;
    fields->addWidget(namedLabel("Label2", "SID2", this));
    fields->addWidget(Edit2, 2);
    fields->addWidget(namedLabel("Label3", "Реферат", this));
    fields->addWidget(Edit3, 2);
    fields->addWidget(SpeedButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(pages_, 1);
    resize(660, 480);
}

void TFBiblio::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

// Looks up the entry by the folder and document number of the card's record, then shows either its
// text or its page picture. Without an entry the fields stay empty and the blank text page remains
// in view.
void TFBiblio::FormShow() {
    Edit2->clear();
    Edit3->clear();
    Memo1->clear();
    Image1->clear();  // an earlier page picture must not stand for this reaction's bibliography
    pages_->setCurrentWidget(Memo1);
    runShowingErrors(this, [&] {
        const std::string folder = textFolderOf(selection_.record.sourceFileName);
        const auto entry = findBibliography(browser_.sdr(), folder, selection_.record.documentId);
        if (!entry) return;
        Edit2->setText(toQString(entry->documentId));
        Edit3->setText(toQString(entry->abstractNumber));
        if (entry->pagePicture) {
            // The page is switched before the file is sought, so an entry whose picture file is
            // absent shows an empty picture, not an empty text.
            pages_->setCurrentWidget(Image1);
            const auto file = pagePicturePath(browser_.sdr(), folder, entry->documentId);
            if (file) Image1->setImage(platform::qt::readPagePicture(*file));
        } else {
            Memo1->setPlainText(toQString(entry->text));
        }
    });
}

void TFBiblio::SpeedButton1Click() {
    // The number comes from the field and not from the record, so it is empty when no entry was
    // found. fromEncoded takes the address as already percent-encoded and does not encode it a
    // second time.
    platform::qt::openAddress(this, QUrl::fromEncoded(QByteArray::fromStdString(catalogueUrl(Edit2->text().toStdString()))));
}

// --- TFPict ---------------------------------------------------------------------------------

TFPict::TFPict(const ReactionBrowser& browser, CardSelection& selection, TFStruct& structure, TFBiblio& bibliography,
               QWidget* parent)
    : QDialog(parent), browser_(browser), selection_(selection), structure_(structure), bibliography_(bibliography) {
    setObjectName("FPict");
    setWindowTitle("Сведения о реакции");
    Label12 = namedLabel("Label12", "", this);
    Label13 = namedLabel("Label13", "", this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setReadOnly(true);
    Image1 = new platform::qt::PictureView;
    Image1->setObjectName("Image1");
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName("ListBox2");
    connect(ListBox2, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ListBox2Click(item); });
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    Label14 = namedLabel("Label14", "", this);
    Label16 = linkLabel("Label16", "Дополнительно по стадиям ", this);
    // The stage form is handed over later through setStageForm, so the pointer is tested at the
    // click and not here; until it is set the link does nothing.
    Label16->onClick = [this] {
        if (stages_ != nullptr) stages_->exec();
    };
    Label7 = linkLabel("Label7", "Библиография", this);
    Label7->onClick = [this] { bibliography_.exec(); };

    auto* grid = new QGridLayout(this);
    auto* source = new QHBoxLayout;
    source->addWidget(namedLabel("Label2", "Исходный файл:", this));
    source->addWidget(Label12);
    source->addSpacing(24);
    source->addWidget(namedLabel("Label3", "Номер реакции в файле:", this));
    source->addWidget(Label13);
    source->addStretch();
    grid->addLayout(source, 0, 0, 1, 2);
    auto* equation = new QHBoxLayout;
    equation->addWidget(namedLabel("Label4", "Уравнение реакции:", this));
    equation->addWidget(Edit1, 1);
    grid->addLayout(equation, 1, 0, 1, 2);
    // The scroll area lets a picture larger than the space given to it be moved about instead of
    // forcing the dialog to grow.
    grid->addWidget(scrolled(Image1), 2, 0, 1, 2);
    grid->addWidget(namedLabel("Label5", "Продукты", this), 3, 0);
    grid->addWidget(namedLabel("Label1", "Предметные характеристики", this), 3, 1);
    grid->addWidget(ListBox2, 4, 0);
    grid->addWidget(ListBox1, 4, 1);
    auto* stages = new QHBoxLayout;
    stages->addWidget(namedLabel("Label6", "Число стадий:", this));
    stages->addWidget(Label14);
    stages->addStretch();
    stages->addWidget(Label16);
    stages->addSpacing(24);
    stages->addWidget(Label7);
    grid->addLayout(stages, 5, 0, 1, 2);
    // Spare height is split 3 to 2 between the picture row and the row with the two lists.
    grid->setRowStretch(2, 3);
    grid->setRowStretch(4, 2);
    resize(760, 600);
}

void TFPict::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

// The fields taken from the hit are set first and need no reading, so they are shown even if
// loading the record fails. The lists and the picture are emptied before the loading starts.
void TFPict::FormShow() {
    const ReactionHit& hit = selection_.hit;
    Edit1->setText(toQString(selection_.equation));
    Label12->setText(toQString(hit.sourceFileName));
    Label13->setText(QString::number(hit.reactionNumber));
    Label14->setText(QString::number(hit.stageCount));
    ListBox1->clear();
    ListBox2->clear();
    Image1->clear();
    runShowingErrors(this, [&] {
        // This has to come before the lists, which are built from the record; the structure and
        // bibliography forms read the same copy later.
        selection_.record = browser_.recordOf(hit);
        for (const std::string& line : termLines(selection_.record)) ListBox1->addItem(toQString(line));
        NameLookup names = browser_.nameLookup();
        for (const std::string& line : productLines(selection_.record, names)) ListBox2->addItem(toQString(line));
        const auto file = reactionPicturePath(browser_.sdr(), hit.sourceFileName, hit.reactionNumber);
        // A reaction without a picture file keeps the area empty, while the lists are already
        // filled.
        if (file) Image1->setPicture(platform::qt::EmfPicture::fromFile(*file));
    });
}

// Passes the clicked product to the structure form; the request is stored before the form is
// shown, since showing is what reads it.
void TFPict::ListBox2Click(QListWidgetItem* item) {
    if (item == nullptr) return;
    // Rows count from 0 and positions from 1, so the first product gets position 1.
    const int position = ListBox2->row(item) + 1;
    structure_.setRequest(structureCaptionPrefix(ParticipantKind::Reactant, true), position,
                          productNameOfLine(item->text().toStdString()));
    structure_.showFromCard();
}

}  // namespace reactions::forms
