// What every host operation ends with, from one system call to a whole
// bridge call: its value, or the text that says why it failed (and the
// errno value behind a system failure).
#pragma once

#include <string>

namespace velmora {

// The value of an operation that yields nothing but success.
struct Done {};

template <class T>
struct Result {
    T value{};
    std::string error;  // set when the operation failed
    int code = 0;       // the errno value behind a system failure, else 0

    bool ok() const { return error.empty(); }

    static Result failure(std::string error, int code = 0) {
        Result r;
        r.error = std::move(error);
        return r.code = code, r;
    }
};

}  // namespace velmora
