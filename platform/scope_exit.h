#pragma once
// Cleanups that run as a scope ends, so that undoing a temporary change needs no catch-all that
// rethrows. The actions must not throw: they run while an exception may be passing.
#include <exception>
#include <utility>

namespace platform {

// Runs its action whenever the scope ends: a flag or a setting changed for a while.
template <typename Action> class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ~ScopeExit() { action_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action action_;
};

// Runs its action only when the scope is left by an exception: the undoing of a half-done change.
template <typename Action> class ScopeFailure {
public:
    explicit ScopeFailure(Action action) : action_(std::move(action)), passing_(std::uncaught_exceptions()) {}
    ~ScopeFailure() {
        if (std::uncaught_exceptions() > passing_) action_();
    }
    ScopeFailure(const ScopeFailure&) = delete;
    ScopeFailure& operator=(const ScopeFailure&) = delete;

private:
    Action action_;
    int passing_;
};

}  // namespace platform
