// File tasks, run on a worker once their call is checked: the real
// location is resolved and placed again (the disk may have changed since
// the check), then the operation is carried out.
#include "core/bridge.h"

#include "core/bridge_parts.h"
#include "core/config.h"
#include "core/file_service.h"
#include "core/placement.h"
#include "core/utf8.h"

namespace velmora::bridge {
namespace {

// The real location a file task acts on. Removal acts on the name itself
// (a link is removed, not what it points to), so only the folder holding
// it is resolved.
paths::Resolved real_location(const FileTask& task) {
    if (task.op != ops::Op::Remove) return paths::resolve_real(task.full_path);
    const std::size_t slash = task.full_path.rfind('/');
    paths::Resolved real = paths::resolve_real(task.full_path.substr(0, slash));
    if (real.error.empty()) real.path += task.full_path.substr(slash);
    return real;
}

Outcome answer(json::Value value, bool base64 = false) {
    Outcome out;
    out.value = {std::move(value), base64};
    return out;
}

// Why removing the real path would lose what the store cannot do without,
// or empty: the projects index, or a backup (a name ending in ".bak": the
// copies of an index or a text that could not be read, kept for the user).
std::string kept_from_removal(const std::string& real, const std::string& app_data) {
    if (app_data.empty() || !paths::is_within(real, app_data)) return {};
    if (real == app_data + "/" + config::kProjectsIndex) return "is the projects index, which is never removed";
    if (real.ends_with(".bak")) return "is a backup (its name ends in \".bak\"), which is kept";
    return {};
}

}  // namespace

Outcome run_file_task(FileTask& task) {
    const std::string where = ops::full_name(task.op);
    auto failure = [&](const std::string& text) { return Outcome::failure(text); };
    try {
        // A user folder that is not offered is refused by name, whatever the path.
        if (paths::is_user_folder(task.base)) {
            std::vector<GrantedFolder> base = granted_now(task.folders, std::span(&task.base, 1));
            if (!base.empty() && !base.front().withheld.empty())
                return failure(where + " refused: " + not_offered(task.base, base.front().real, base.front().withheld));
        }
        paths::Resolved real = real_location(task);
        if (!real.error.empty()) return failure(where + " refused for " + task.full_path + ": " + real.error);
        std::string shown = task.full_path;
        if (real.path != task.full_path) shown += " (really " + real.path + ")";
        if (task.base == paths::Folder::Opened) {
            // A link put in the file's place since it was opened leads elsewhere.
            if (real.path != task.opened_real)
                return failure(where + " refused: " + shown + " is no longer the file opened (" + task.opened_real +
                               ")");
        } else if (std::string refusal = placement_refusal(granted_now(task.folders, task.grant), real.path, shown);
                   !refusal.empty()) {
            return failure(where + " refused: " + refusal);
        }
        if (task.op == ops::Op::Remove) {
            const std::string app_data = real_or_written(task.folders, paths::Folder::AppData);
            if (std::string kept = kept_from_removal(real.path, app_data); !kept.empty())
                return failure(where + " refused: " + shown + " " + kept);
        }

        const std::string& path = real.path;
        auto done = [&](const files::IoResult& r) {
            return r.ok() ? Outcome{} : failure(where + " failed for " + task.full_path + ": " + r.error);
        };
        if (task.contents_latin1) {
            auto bytes = utf8::bytes_from_latin1(task.contents.get_ref<const std::string&>());
            if (!bytes) return failure(where + ": argument \"contents\" does not hold bytes");
            task.contents = json::bytes(std::move(*bytes));
            task.contents_latin1 = false;
        }
        switch (task.op) {
            case ops::Op::ReadTextFile: {
                std::string data;
                if (files::IoResult r = files::read_all(path, data); !r.ok()) return done(r);
                if (!utf8::is_valid(data)) {
                    std::string backup;
                    files::IoResult saved = files::back_up(path, data, backup);
                    if (!saved.ok())
                        return failure(
                            where + " failed for " + task.full_path +
                            ": the file is not valid UTF-8 and no backup of it could be made: " + saved.error);
                    data = utf8::sanitize(data);
                }
                return answer(std::move(data));
            }
            case ops::Op::ReadFile: {
                std::string data;
                if (files::IoResult r = files::read_all(path, data); !r.ok()) return done(r);
                return answer(bridge::base64_from_bytes(data), true);
            }
            case ops::Op::WriteTextFile: {
                const auto& text = task.contents.get_ref<const std::string&>();
                return done(files::write_atomic(path, text.data(), text.size()));
            }
            case ops::Op::WriteFile: {
                const auto& bytes = task.contents.get_binary();
                return done(files::write_atomic(path, bytes.data(), bytes.size()));
            }
            case ops::Op::Mkdir:
                return done(files::make_directory(path, task.recursive));
            case ops::Op::Exists:
                return answer(files::exists(path));
            case ops::Op::Remove:
                return done(files::remove_file(path));
            // Granted (open and write) or granted without a folder, but not carried out.
            case ops::Op::Open:
            case ops::Op::Write:
            case ops::Op::ReadDir:
            case ops::Op::ReadTextFileLines:
            // Not file operations.
            case ops::Op::Message:
            case ops::Op::Ask:
            case ops::Op::Confirm:
            case ops::Op::OpenDialog:
            case ops::Op::SaveDialog:
            case ops::Op::OpenUrl:
            case ops::Op::RevealItemInDir:
            case ops::Op::SetAppearance:
                break;
        }
        return failure(where + " is not supported by this host");
    } catch (const std::exception& e) {
        return failure(where + " failed for " + task.full_path + ": " + e.what());
    } catch (...) {
        return failure(where + " failed for " + task.full_path);
    }
}

}  // namespace velmora::bridge
