#pragma once
// What an object may name as its owner: a window, a form or another object that it belongs to and
// that outlives it. The object keeps its owner to say whose it is; it neither frees nor calls it.

namespace platform {

class TComponent {
public:
    virtual ~TComponent() = default;
};

}  // namespace platform
