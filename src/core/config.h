// The host's constant application configuration. Nothing at run time
// changes it; the host reads no file or environment setting of its own.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora::config {

inline constexpr char kProductName[] = "Velmora";
// The program's name on the command line (and of the installed binary).
inline constexpr char kCommandName[] = "velmora";
// The project version CMake is given (project() in CMakeLists.txt).
inline constexpr char kVersion[] = VELMORA_VERSION;
inline constexpr char kDescription[] = "Velmora - SCORM Course Builder";
// Names the per-user application-data folder and the desktop entry.
inline constexpr char kIdentifier[] = "app.velmora.desktop";

// The page's projects index, below the application-data folder: the one
// file that lists every project, so no page call may remove it.
inline constexpr char kProjectsIndex[] = "Velmora/projects.json";

// The built-in asset origin, answered inside the process: the only origin
// whose pages may call the host.
inline constexpr char kScheme[] = "velmora";
inline constexpr char kOriginHost[] = "localhost";
inline constexpr char kOrigin[] = "velmora://localhost";
constexpr bool origin_is_scheme_and_host() {
    const std::string_view origin = kOrigin, scheme = kScheme, host = kOriginHost;
    return origin.size() == scheme.size() + 3 + host.size() && origin.starts_with(scheme) &&
           origin.substr(scheme.size(), 3) == "://" && origin.ends_with(host);
}
static_assert(origin_is_scheme_and_host());

// The only window whose pages may call the host.
inline constexpr char kMainWindowLabel[] = "main";
inline constexpr int kMainWindowWidth = 1200;
inline constexpr int kMainWindowHeight = 800;

inline constexpr char kStartPage[] = "builder.html";
inline constexpr char kStartPageKey[] = "/builder.html";

// Window icon: 32 x 32 RGBA, made at build time from icons/32x32.png.
inline constexpr int kWindowIconSize = 32;
inline constexpr std::size_t kWindowIconBytes = kWindowIconSize * kWindowIconSize * 4;

// Exit status of a start-up failure.
inline constexpr int kStartupFailureStatus = 101;

// Stack size of the thread that builds the configuration context.
inline constexpr std::size_t kStartupThreadStack = std::size_t{8} << 20;

}  // namespace velmora::config
