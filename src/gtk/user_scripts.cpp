#include "gtk/user_scripts.h"

#include "core/config.h"

namespace velmora {

void UserScripts::add(std::string name, std::string source, bool builtin_only) {
    scripts_.push_back({std::move(name), std::move(source), builtin_only});
}

void UserScripts::install(WebKitUserContentManager* manager) const {
    const std::string pattern = std::string(config::kOrigin) + "/*";
    const char* const builtin[] = {pattern.c_str(), nullptr};
    for (const auto& script : scripts_) {
        g_autoptr(WebKitUserScript) user_script = webkit_user_script_new(
            script.source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
            script.builtin_only ? builtin : nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, user_script);
    }
}

std::string window_metadata_script() {
    using namespace config;
    // The values are fixed ASCII texts, safe inside a JavaScript string.
    return std::string(R"JS((() => {
  const info = Object.freeze({
    product: ")JS") +
           kProductName + R"JS(",
    version: ")JS" +
           kVersion + R"JS(",
    identifier: ")JS" +
           kIdentifier + R"JS(",
    window: ")JS" +
           kMainWindowLabel + R"JS(",
    scriptsAtStart: document.scripts.length,
  });
  Object.defineProperty(window, '__VELMORA_WINDOW__', {
    value: info, writable: false, enumerable: false, configurable: false,
  });
})();
)JS";
}

}  // namespace velmora
