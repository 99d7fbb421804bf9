// The texts of the window's menu bar, by key. The page sends them in its
// interface language (window.setAppearance); a key it leaves out keeps the
// English text here. Only these keys are taken.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::menu {

struct Label {
    std::string_view key;
    std::string_view english;
};

inline constexpr Label kLabels[] = {
    {"about", "About Velmora"},
    {"quit", "Quit Velmora"},
    {"file", "File"},
    {"save", "Save"},
    {"closeWindow", "Close Window"},
    {"edit", "Edit"},
    {"undo", "Undo"},
    {"redo", "Redo"},
    {"cut", "Cut"},
    {"copy", "Copy"},
    {"paste", "Paste"},
    {"selectAll", "Select All"},
    {"view", "View"},
    {"fullScreen", "Full Screen"},
    {"window", "Window"},
    {"minimize", "Minimize"},
    {"maximize", "Maximize"},
    {"help", "Help"},
    {"gettingStarted", "Getting Started"},
    {"shortcuts", "Keyboard Shortcuts"},
};

inline constexpr std::size_t kCount = std::size(kLabels);

// Longest label taken (bytes of UTF-8); longer ones are cut.
inline constexpr std::size_t kLabelMax = 80;

// The place of `key` in kLabels, if it is one.
constexpr std::optional<std::size_t> index_of(std::string_view key) {
    for (std::size_t i = 0; i < kCount; ++i)
        if (kLabels[i].key == key) return i;
    return std::nullopt;
}

// One text per key, in the order of kLabels.
struct Texts {
    std::array<std::string, kCount> text;

    Texts() {
        for (std::size_t i = 0; i < kCount; ++i) text[i] = std::string(kLabels[i].english);
    }

    const std::string& operator[](std::string_view key) const { return text[index_of(key).value()]; }
};

}  // namespace velmora::menu
