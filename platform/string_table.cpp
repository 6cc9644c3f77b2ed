/*
 * Turns a numeric identifier into the program's text for it, by binary search in one constant
 * table. The table is built at compile time and its order is checked there too, so a lookup needs
 * no setup and changes no state. Texts are handed out as stored: the %d places are left for the
 * caller to fill, and pieces that begin or end with a blank or a bar are meant to be joined to
 * other text, so those characters must stay.
 */
#include "platform/string_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {

namespace {

// Every message of the program, sorted by identifier.
constexpr std::pair<int, std::string_view> kStrings[] = {
    {strings::StructureMenuCaption + 1, "&Load..."},
    {strings::StructureMenuCaption + 2, "&Save as..."},
    {strings::StructureMenuCaption + 3, "Register &format..."},
    {strings::StructureMenuCaption + 4, "-"},
    {strings::StructureMenuCaption + 5, "&Edit..."},
    {strings::StructureMenuCaption + 6, "&Refresh"},
    {strings::StructureMenuCaption + 7, "-"},
    {strings::StructureMenuCaption + 8, "&Copy"},
    {strings::StructureMenuCaption + 9, "P&aste"},
    {strings::StructureMenuCaption + 10, "-"},
    {strings::StructureMenuCaption + 11, "Re&draw"},
    {strings::StructureMenuCaption + 12, "Clean &bonds"},
    {strings::StructureMenuCaption + 13, "S&tereo"},
    {strings::StructureMenuCaption + 14, "-"},
    {strings::StructureMenuCaption + 15, "&Options..."},
    {strings::StructureMenuCaption + 16, "&Info..."},
    {strings::StructureMenuCaption + 17, "C&heck syntax"},
    {strings::StructureMenuCaption + 18, "-"},
    {strings::StructureMenuCaption + 19, "&Print..."},
    {strings::StructureMenuHint + 1, "Loading of structure in a registered format, old structure will be erased"},
    {strings::StructureMenuHint + 2, "Saving current structure in a registered format"},
    {strings::StructureMenuHint + 3, "Addition new structure filter to save/load"},
    {strings::StructureMenuHint + 5, "Call Structure Editor dialog"},
    {strings::StructureMenuHint + 6, "Restore initial structure"},
    {strings::StructureMenuHint + 8, "Copy structure to clipboard"},
    {strings::StructureMenuHint + 9, "Paste structure from clipboard, current one being erased"},
    {strings::StructureMenuHint + 11, "Make good atomic co-ordinates on picture"},
    {strings::StructureMenuHint + 12, "Slightly correct atomic coordinates to make bonds exactly horizontal/vertical"},
    {strings::StructureMenuHint + 13, "Authomatical determination R/S/Z/E attributes from image"},
    {strings::StructureMenuHint + 15, "Change options to draw structure"},
    {strings::StructureMenuHint + 16, "Information about the structure"},
    {strings::StructureMenuHint + 17, "Checking if atomic valencies do not exceed maximal"},
    {strings::StructureMenuHint + 19, "Print current structure, preview will be executed"},
    {strings::StructureBadFileFormat, "Bad file format: "},
    {strings::StructureSaveTitle, "Save chemical structure as"},
    {strings::StructureMetafileFilter, "|Windows metafile|*.emf"},
    {strings::StructureCannotSave, "Can not save to file: "},
    {strings::StructureRegisterTitle, "New filter registration"},
    {strings::StructureLibraryFilter, "Shared library|*.so"},
    {strings::StructureLibraryRefusedStart, "Library "},
    {strings::StructureLibraryRefusedEnd, " does not contain chemical structure filter or such filter already exists"},
    {strings::PasteWindowInsert, "Ins - add structure to target"},
    {strings::PasteWindowDelete, "Del - erase this structure"},
    {strings::PasteWindowSpace, "Space - substitute target structure"},
    {strings::SyntaxNoError, "No error was found"},
    {strings::SyntaxErrorsMarked, "Probable errors are labelled with color boxes"},
    {strings::StructureAbsent, "Соединение отсутствует"},
    {strings::TemplateFileTypeName, "Templates"},
    {strings::TemplateFileExtension, "tpl"},
    {strings::StructureOpenTitle, "Load chemical structure"},
    {strings::FragmentAtomsOverLimit, "Number of atoms in molecule and added fragment exceed overall maximum"},
    {strings::FragmentBondsOverLimit, "Number of bonds in molecule and added fragment exceed overall maximum"},
    {strings::MolfileUnexpectedEnd, "Unexpected end of file"},
    {strings::MolfileAtomCount, "Illegal number of atoms"},
    {strings::MolfileBondCount, "Illegal number of bonds"},
    {strings::MolfileChiralFlag, "Illegal chiral specification"},
    {strings::MolfileXCoordinate, "Illegal X--coordinate"},
    {strings::MolfileYCoordinate, "Illegal Y-coordinate"},
    {strings::MolfileIsotope, "Illegal isotope"},
    {strings::MolfileCharge, "Ilegal charge"},
    {strings::MolfileValency, "Illegal valency"},
    {strings::MolfileAtomSymbol, "Illegal atomic symbol"},
    {strings::MolfileBondAtom, "Illegal atom's number in bond definition"},
    {strings::MolfileBondType, "Illegal bond's type"},
    {strings::MolfileBondStereo, "Illegal stereo bond description"},
    {strings::MolfileCommentCount, "Illegal number of structure comments specifications"},
    {strings::UrbNotFormulaIndex, "Данные не являются формульным указателем или запорчен файл"},
    {strings::UrbTooOld, "Эта версия программы может работать с данными, конвертированными конвертором версии Июнь 2019 и старше."},
    {strings::UrbTooNew, "Программа устарела-данные имеют версию %d, а программа может работать с даннными версии %d и ниже."},
    {strings::UrbNoInChILibrary, "Не найдена библиотека libInChI.dll - поиск невозможен."},
    {strings::UrbQueryTooLarge, "Число атомов в структуре: %d превышает максимальное число атомов в поисковом запросе: %d."},
    {strings::StageTemperature, "Температура"},
    {strings::StagePressure, "Давление"},
    {strings::StageTime, "Время"},
    {strings::StageCaption, "Стадия %d"},
    {strings::StageReactants, "Реактанты"},
    {strings::StageSolvents, "Растворители"},
    {strings::StageCatalysts, "Катализаторы"},
    {strings::StageOtherParticipants, "Прочие участники"},
    {strings::MainNoDataFile, "Не найден файл с данными. Программа будет закрыта."},
    {strings::MainFound, "Найдено %d молекулярных формул и %d структур."},
    {strings::MainNothingFound, "По запросу ничего не найдено."},
    {strings::MainTryWithoutFound, "Попробуйте отключить опцию \"Поиск в найденном\"."},
    {strings::MainQueryUnreadable, "Невозможно распознать запрос."},
    {strings::MainPictureTooLarge, "Очень большой размер изображения структуры-невозможно обработать. Масштаб будет возвращен к 100%."},
    {strings::MainWebSearchAddress, "https://www.google.com/search?q="},
    {strings::MainCatalogueAddressStart, "https://catalogue.velard.example/srch_result.aspx?IRL=%28ID%3D"},
    {strings::MainCatalogueAddressEnd, "%29&TYP=1"},
    {strings::MolfileListAtom, "Illegal atom number for List definition: "},
    {strings::MolfileEmptyList, "List is empty!"},
    {strings::UnbalancedBrackets, "Unbalanced brackets"},
    {strings::KekuleBondsOverValency, "Number of bonds %d, attached to atom %d is greater, than specified valency: %d"},
};

// The binary search below works only on rows in ascending order, so a misplaced row stops the
// build instead of making some texts impossible to find at run time. What counts is the value of
// the identifier, not its name or its group: a new row goes where its number falls. Two rows with
// the same identifier still count as sorted, and the lookup then returns the first of them. The
// check can run during compilation because the table is constexpr, so each identifier has to be a
// compile-time constant.
static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const auto& a, const auto& b) { return a.first < b.first; }),
              "keep the string table sorted by identifier");

}  // namespace

// The view points at a string literal, so it stays valid for the whole run and may be kept without
// copying. An unknown identifier is no error but gives an empty view. That happens within the menu
// hints: the captions at offsets 4, 7, 10, 14 and 18 are separator lines and have no hint row, so
// asking for StructureMenuHint + 4 returns an empty text. The data() of that empty view is null,
// unlike that of a text found, so a caller should go by empty() or the size.
std::string_view loadResString(int id) {
    // Finds the first row whose identifier is not less than id, in about seven comparisons for a
    // table of this length. The comparison takes a row and a bare number, so no dummy row has to
    // be built for the search. It must order by the same field and in the same direction as the
    // check above, or the check would no longer vouch for the search.
    const auto found = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                        [](const auto& row, int key) { return row.first < key; });
    // The end test has to come first, since an id above the last row leaves nothing to
    // dereference. The equality test is needed because the search stops at the next larger
    // identifier when id is absent: for StructureMenuHint + 4 it lands on the row of
    // StructureMenuHint + 5, whose text would otherwise be returned for the wrong entry.
    return found != std::end(kStrings) && found->first == id ? found->second : std::string_view();
}

}  // namespace platform
