// Host services: registration at start-up and attachment to the main
// window's web view.
#include "gtk/services.h"

#include <stdexcept>

#include "core/config.h"
#include "gtk/bridge.h"
#include "gtk/bridge_script.h"
#include "gtk/downloads.h"
#include "gtk/host_entries.h"
#include "gtk/opener.h"
#include "gtk/user_scripts.h"

namespace velmora {

struct HostServices {
    std::shared_ptr<BridgeCore> core = std::make_shared<BridgeCore>();
    bool link_click_handler = false;
};

void destroy_host_services(HostServices* services) { delete services; }

namespace {

// Where the user's folders are, as GLib knows them (XDG base folders and
// user-dirs.dirs), plus the application's own folders.
paths::FolderTable user_folders() {
    using paths::Folder;
    paths::FolderTable table;
    auto set = [&](Folder f, const char* path) {
        if (path && *path) table.set(f, path);
    };
    auto special = [&](Folder f, GUserDirectory d) { set(f, g_get_user_special_dir(d)); };
    set(Folder::Home, g_get_home_dir());
    set(Folder::Data, g_get_user_data_dir());
    set(Folder::LocalData, g_get_user_data_dir());
    set(Folder::Config, g_get_user_config_dir());
    set(Folder::Cache, g_get_user_cache_dir());
    set(Folder::Runtime, g_get_user_runtime_dir());
    set(Folder::Temp, g_get_tmp_dir());
    special(Folder::Document, G_USER_DIRECTORY_DOCUMENTS);
    special(Folder::Download, G_USER_DIRECTORY_DOWNLOAD);
    special(Folder::Desktop, G_USER_DIRECTORY_DESKTOP);
    special(Folder::Audio, G_USER_DIRECTORY_MUSIC);
    special(Folder::Picture, G_USER_DIRECTORY_PICTURES);
    special(Folder::Public, G_USER_DIRECTORY_PUBLIC_SHARE);
    special(Folder::Template, G_USER_DIRECTORY_TEMPLATES);
    special(Folder::Video, G_USER_DIRECTORY_VIDEOS);
    table.derive_app_folders(config::kIdentifier);
    return table;
}

// What writes cut off by a crash or a kill left in the application's own
// folder, removed off the main thread.
void remove_interrupted_writes(const std::string& folder) {
    if (folder.empty()) return;
    run_on_worker_pool([folder] {
        for (const auto& path : files::remove_stale_temp_files(folder, 4))
            g_message("removed %s, left by an interrupted write", path.c_str());
    });
}

}  // namespace

HostServicesPtr register_host_services(Launcher launcher) {
    HostServicesPtr services(new HostServices);
    BridgeCore& core = *services->core;

    // URL opener, with its link-click handler in every page.
    core.services.push_back("opener");
    core.launcher = std::move(launcher);
    services->link_click_handler = true;

    // File service: the user's folders. Bridge tokens are drawn per page.
    if (bridge::make_token().empty()) throw std::runtime_error("cannot draw a random bridge token");
    core.host.folders = user_folders();
    core.services.push_back("fs");

    // Dialog service.
    core.services.push_back("dialog");

    // The window around the page: its menu's language and its theme.
    core.services.push_back("window");
    return services;
}

std::string attach_host_services(HostServices& services, const WebViewHooks& hooks) {
    std::string failure =
        attach_bridge(services.core, hooks.window_label, hooks.window, hooks.view, hooks.content_manager);
    if (!failure.empty()) return failure;
    const std::string receiver = "__velmoraBridgeToken_" + bridge::make_token();
    hooks.scripts->add("host-bridge", bridge_script(receiver), true);
    hooks.scripts->add("host-entries", attach_host_entries(hooks.view, receiver), true);
    if (services.link_click_handler) hooks.scripts->add("link-click", link_click_script(), true);
    attach_downloads(hooks.session);
    attach_navigation_guard(hooks.view, services.core->launcher);
    remove_interrupted_writes(services.core->host.folders.get(paths::Folder::AppData));
    return {};
}

void grant_opened_files(HostServices& services, const std::vector<std::string>& paths) {
    for (const auto& path : paths) bridge::grant_opened_file(services.core->host, path);
}

bool host_writes_pending(HostServices& services) { return services.core->file_queues.busy_keys() > 0; }

}  // namespace velmora
