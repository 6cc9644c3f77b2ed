#pragma once
// A list of texts, each with an object slot that holds either a number or an owned object.
// The system keeps numbers in the slots of its string lists (and writes them to streams); a slot
// says which of the two it holds, so a number is never taken for an object or freed as one.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace core {

// Base of the objects that a string list may own.
class ListObject {
public:
    virtual ~ListObject() = default;
};

class TStringList {
public:
    using Slot = std::variant<std::int32_t, std::unique_ptr<ListObject>>;
    struct Item {
        std::string text;
        Slot object;
    };

    TStringList() = default;
    TStringList(TStringList&&) noexcept = default;
    TStringList& operator=(TStringList&&) noexcept = default;

    int Count() const { return static_cast<int>(items_.size()); }
    // Indexes outside 0..Count - 1 raise EListError "List index out of bounds (%d)".
    const std::string& Strings(int index) const;
    void setString(int index, std::string text);
    const Slot& Objects(int index) const;
    // The number in the slot; 0 when the slot holds an object.
    std::int32_t number(int index) const;
    // The object in the slot; null when it holds a number.
    ListObject* object(int index) const;

    int Add(std::string text, std::int32_t number = 0);  // returns the new item's index
    int AddObject(std::string text, std::unique_ptr<ListObject> object);
    void Delete(int index);
    void Clear();  // frees the owned objects
    void swap(TStringList& other) noexcept { items_.swap(other.items_); }

private:
    const Item& at(int index) const;
    std::vector<Item> items_;
};

}  // namespace core
