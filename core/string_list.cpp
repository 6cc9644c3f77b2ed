/*
 * Index checks sit in one place, at(), which raises EListError before items_ is touched, so the
 * methods that take an index need no test of their own. A slot is a variant that owns its object,
 * so erasing or clearing items destroys the object together with its text.
 */
#include "core/string_list.h"

#include "platform/errors.h"

namespace core {

const TStringList::Item& TStringList::at(int index) const {
    if (index < 0 || index >= Count())
        throw platform::EListError(platform::formatMessage("List index out of bounds (%d)", {std::to_string(index)}));
    return items_[static_cast<std::size_t>(index)];
}

const std::string& TStringList::Strings(int index) const { return at(index).text; }

void TStringList::setString(int index, std::string text) {
    // Called for its range check alone: the item it returns is const, so the write goes through
    // items_.
    at(index);
    items_[static_cast<std::size_t>(index)].text = std::move(text);
}

const TStringList::Slot& TStringList::Objects(int index) const { return at(index).object; }

std::int32_t TStringList::number(int index) const {
    // get_if gives null instead of throwing when the slot holds an object.
    const auto* value = std::get_if<std::int32_t>(&at(index).object);
    return value != nullptr ? *value : 0;
}

ListObject* TStringList::object(int index) const {
    const auto* owned = std::get_if<std::unique_ptr<ListObject>>(&at(index).object);
    return owned != nullptr ? owned->get() : nullptr;
}

int TStringList::Add(std::string text, std::int32_t number) {
    items_.push_back({std::move(text), number});
    return Count() - 1;
}

int TStringList::AddObject(std::string text, std::unique_ptr<ListObject> object) {
    items_.push_back({std::move(text), std::move(object)});
    return Count() - 1;
}

void TStringList::Delete(int index) {
    at(index);
    items_.erase(items_.begin() + index);
}

void TStringList::Clear() { items_.clear(); }

}  // namespace core
