#pragma once
// The system's refusal of a file, with its reason apart from the file it names.
#include <exception>
#include <string>
#include <utility>

#include "platform/errors.h"

namespace platform {

// The system refused a file: what() is 'Cannot write "FILE". REASON', reason() the system's reason
// alone ("No space left on device"), for a message that names the file a user chose rather than
// the temporary written beside it.
struct EFileError : EInOutError {
    EFileError(const std::string& attempt, const std::string& file, std::string reason)
        : EInOutError(attempt + " \"" + file + "\". " + reason), reason_(std::move(reason)) {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// The system's reason of a failure that is an EFileError, to say after the name of the file that
// could not be written; empty for any other (whose message is the program's own).
inline std::string systemReason(const std::exception& error) {
    const auto* refused = dynamic_cast<const EFileError*>(&error);
    return refused != nullptr ? refused->reason() : std::string();
}

}  // namespace platform
