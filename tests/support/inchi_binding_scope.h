#pragma once
// Registers an InChI binding for one test (null: none, the library counts as missing) and restores
// the previous one when the scope ends, even when an assertion leaves the test early.
#include "core/inchi_requests.h"

namespace core::testing {

class InChIBindingScope {
public:
    explicit InChIBindingScope(InChIBinding* binding) : previous_(setInChIBinding(binding)) {}
    ~InChIBindingScope() { setInChIBinding(previous_); }
    InChIBindingScope(const InChIBindingScope&) = delete;
    InChIBindingScope& operator=(const InChIBindingScope&) = delete;

private:
    InChIBinding* previous_;
};

}  // namespace core::testing
