// Scripts the host places in every page of a web view at document start,
// before any script of the page runs.
#pragma once

#include <string>
#include <vector>

#include <webkit/webkit.h>

namespace velmora {

class UserScripts {
public:
    struct Script {
        std::string name;  // for diagnostics
        std::string source;
        bool builtin_only = false;  // only in pages of the built-in origin
    };

    void add(std::string name, std::string source, bool builtin_only = false);
    const std::vector<Script>& scripts() const { return scripts_; }

    // Adds every script, in order, to the content manager: top frame only,
    // injected at document start; the built-in-only ones with an allow list
    // that names the built-in origin alone.
    void install(WebKitUserContentManager* manager) const;

private:
    std::vector<Script> scripts_;
};

// The host's own support script: read-only window metadata on
// window.__VELMORA_WINDOW__ (product, version, identifier, window label and
// the number of script elements the document held when it ran).
std::string window_metadata_script();

}  // namespace velmora
