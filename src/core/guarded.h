// Code that runs where no exception may pass (GLib callbacks, worker jobs)
// runs through guarded(): an exception is written to stderr with the place
// it came from and goes no further.
#pragma once

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace velmora {

void log_escaped_exception(const char* place, const char* what) noexcept;

// Runs `body`; when it throws, returns what the exception said.
template <class Body>
std::optional<std::string> guarded(const char* place, Body&& body) noexcept {
    const char* what = "an exception of unknown type";
    try {
        try {
            std::forward<Body>(body)();
            return std::nullopt;
        } catch (const std::exception& e) {
            log_escaped_exception(place, e.what());
            return std::string(e.what());
        } catch (...) {
            log_escaped_exception(place, what);
        }
        return std::string(what);
    } catch (...) {  // no memory left for the text
        return std::nullopt;
    }
}

}  // namespace velmora
