#pragma once
// The exception classes of the system. Outside data that cannot be read raises ParseError,
// which is an input/output error as far as callers are concerned.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Fills the "%d", "%s", "%x" and "%u" places of a message, in order; "%%" is a percent sign.
// Messages come from the string table with these places, so the arguments are already text.
std::string formatMessage(std::string_view pattern, std::initializer_list<std::string> args);

struct Exception : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A growable list was given an index, count or capacity out of its bounds.
struct EListError : Exception {
    using Exception::Exception;
};

// Input/output and data-format failures.
struct EInOutError : Exception {
    using Exception::Exception;
};

// A text that should hold a number, date or key of a fixed form does not.
struct EConvertError : Exception {
    using Exception::Exception;
};

// Two arrays, or an array and a stream, do not agree in class or item size.
struct ETypeMismatch : Exception {
    using Exception::Exception;
};

// An algorithm met a case it cannot solve (an impossible Kekulé assignment, for one).
struct EAlgorithmError : Exception {
    using Exception::Exception;
};

struct EInChIException : Exception {
    using Exception::Exception;
};

// A count passed a limit of the model (atoms or bonds of an edited molecule).
struct EIntOverflow : Exception {
    using Exception::Exception;
};

// The one error for outside data; what(): "ethanol.mol, line 4: counts line too short".
struct ParseError : EInOutError {
    enum class Unit { Line, Byte };
    ParseError(const std::string& source, Unit unit, std::uint64_t at, const std::string& message);
    Unit unit;
    std::uint64_t at;  // a line counted from 1, or a byte offset from 0
};

// The one catch-all. Runs work and returns its result; a failure of any kind, ours or the run
// time's (an exhausted memory too), becomes fallback(error) instead. Only for routines whose
// contract lets nothing through: an event handler, a tool's main, a "Safe" variant that answers
// empty. Everywhere else the catch names platform::Exception or one of its kinds, so that a
// catch-all written by accident stands out.
template <typename Work, typename Fallback> auto absorbAnyFailure(Work&& work, Fallback&& fallback) -> decltype(work()) {
    try {
        return work();
    } catch (const std::exception& error) {
        return fallback(error);
    }
}

}  // namespace platform
