#include "platform/string_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {

namespace {

// Every message of the program, sorted by identifier.
constexpr std::pair<int, std::string_view> kStrings[] = {
    {strings::TemplateFileTypeName, "Templates"},
    {strings::TemplateFileExtension, "tpl"},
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

static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const auto& a, const auto& b) { return a.first < b.first; }),
              "keep the string table sorted by identifier");

}  // namespace

std::string_view loadResString(int id) {
    const auto found = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                        [](const auto& row, int key) { return row.first < key; });
    return found != std::end(kStrings) && found->first == id ? found->second : std::string_view();
}

}  // namespace platform
