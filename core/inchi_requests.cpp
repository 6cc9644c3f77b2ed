/*
 * Holds the single registered binding, null until one is set; setting swaps it and returns the
 * old.
 */
#include "core/inchi_requests.h"

namespace core {

namespace {
InChIBinding* registeredBinding = nullptr;
}

InChIBinding* inChIBinding() { return registeredBinding; }

InChIBinding* setInChIBinding(InChIBinding* binding) {
    InChIBinding* previous = registeredBinding;
    registeredBinding = binding;
    return previous;
}

}  // namespace core
