#include "core/bridge.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/random.h>
#include <sys/stat.h>

#include "core/file_service.h"
#include "core/url_policy.h"

namespace velmora::bridge {

std::string make_token() {
    unsigned char raw[16];
    std::size_t got = 0;
    while (got < sizeof raw) {
        ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return {};  // the caller treats an empty token as a start-up failure
        }
        got += static_cast<std::size_t>(n);
    }
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : raw) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string cut_text(std::string_view text, std::size_t max) {
    if (text.size() <= max) return std::string(text);
    static constexpr std::string_view kMark = "\xE2\x80\xA6";  // an ellipsis
    std::size_t end = max > kMark.size() ? max - kMark.size() : 0;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + std::string(kMark);
}

std::string quote(std::string_view text) {
    constexpr std::size_t kMax = 120;
    std::string shown = json::sanitize_utf8(text.substr(0, kMax));
    if (text.size() > kMax) shown += "...";
    return "\"" + shown + "\"";
}

namespace {

bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Reads named members of one arguments object, recording the first shape
// error with the call's name in front.
class Reader {
public:
    Reader(const json::Value& obj, std::string where) : obj_(obj), where_(std::move(where)) {}

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    void fail(const std::string& what) {
        if (error_.empty()) error_ = where_ + ": " + what;
    }

    // A member, or nullptr when it is absent or null (null counts as left out).
    static const json::Value* member(const json::Value& from, std::string_view name) {
        const json::Value* v = from.find(name);
        return v && !v->is_null() ? v : nullptr;
    }

    std::string text(std::string_view name, bool required, std::string_view label = {}) {
        return text_in(obj_, name, required, label.empty() ? name : label);
    }

    std::string text_in(const json::Value& from, std::string_view name, bool required,
                        std::string_view label) {
        const json::Value* v = member(from, name);
        if (!v) {
            if (required) fail("argument \"" + std::string(label) + "\" is missing");
            return {};
        }
        if (!v->is_string()) {
            fail("argument \"" + std::string(label) + "\" must be text, not " + json::type_name(*v));
            return {};
        }
        return v->as_string();
    }

    bool flag_in(const json::Value& from, std::string_view name, std::string_view label) {
        const json::Value* v = member(from, name);
        if (!v) return false;
        if (!v->is_bool()) {
            fail("argument \"" + std::string(label) + "\" must be a boolean, not " + json::type_name(*v));
            return false;
        }
        return v->as_bool();
    }

    const json::Value& obj() const { return obj_; }

private:
    const json::Value& obj_;
    std::string where_;
    std::string error_;
};

Checked refuse(std::string text) {
    Checked c;
    c.error = std::move(text);
    return c;
}

// The relative path and base folder of a file call, joined and checked.
Checked check_file_call(const Host& host, const permissions::Grant& grant, Call& call,
                        const std::string& where) {
    Reader r(call.args, where);
    FileTask task;
    task.operation = std::string(grant.operation);

    std::string path = r.text("path", true);
    if (r.failed()) return refuse(r.error());

    const json::Value* options = call.args.find("options");
    if (options && !options->is_null() && !options->is_object())
        return refuse(where + ": argument \"options\" must be an object, not " + json::type_name(*options));
    const json::Value* base = options ? options->find("baseDir") : nullptr;
    if (!base || base->is_null())
        return refuse(where + ": options.baseDir is missing; paths are taken relative to a base-directory code");
    if (!base->is_number())
        return refuse(where + ": options.baseDir must be a number, not " + json::type_name(*base));
    double code = base->as_number();
    if (!std::isfinite(code) || code != std::floor(code) || std::fabs(code) > 1e9)
        return refuse(where + ": options.baseDir " + json::serialize(*base) + " is not a whole number");
    const paths::BaseDirCode* entry = paths::find_code(static_cast<int>(code));
    if (!entry)
        return refuse(where + ": unknown base-directory code " + std::to_string(static_cast<long long>(code)));
    const std::string& base_folder = host.folders.get(entry->folder);
    if (base_folder.empty())
        return refuse(where + ": the " + entry->name + " folder (base-directory code " +
                      std::to_string(entry->code) + ") is not known on this system");

    if (grant.operation == "mkdir") task.recursive = r.flag_in(*options, "recursive", "options.recursive");
    if (grant.operation == "writeTextFile") {
        const json::Value* c = call.args.find("contents");
        if (!c || c->is_null()) return refuse(where + ": argument \"contents\" is missing");
        if (!c->is_string())
            return refuse(where + ": argument \"contents\" must be text, not " + json::type_name(*c));
        task.contents = std::move(call.args.as_object().find("contents")->second);
    }
    if (grant.operation == "writeFile") {
        auto it = call.args.as_object().find("contents");
        if (it == call.args.as_object().end() || it->second.is_null())
            return refuse(where + ": argument \"contents\" is missing");
        json::Value& c = it->second;
        const bool latin1 = std::find(call.latin1.begin(), call.latin1.end(), "contents") != call.latin1.end();
        if (latin1 && c.is_string()) {
            task.contents = std::move(c);
            task.contents_latin1 = true;
        } else if (c.is_array()) {
            json::Bytes bytes;
            bytes.reserve(c.as_array().size());
            for (const auto& item : c.as_array()) {
                if (!item.is_number() || item.as_number() < 0 || item.as_number() > 255 ||
                    item.as_number() != std::floor(item.as_number()))
                    return refuse(where + ": argument \"contents\" must hold bytes (whole numbers 0 to 255)");
                bytes.push_back(static_cast<std::uint8_t>(item.as_number()));
            }
            task.contents = json::Value(std::move(bytes));
        } else if (c.is_bytes()) {
            task.contents = std::move(c);
        } else {
            return refuse(where + ": argument \"contents\" must be a Uint8Array or an array of bytes, not " +
                          json::type_name(c));
        }
    }
    if (r.failed()) return refuse(r.error());

    if (path.empty()) return refuse(where + ": argument \"path\" is empty");
    paths::Joined joined = paths::join_relative(base_folder, path);
    if (!joined.error.empty()) return refuse(where + ": " + joined.error);
    task.full_path = std::move(joined.path);

    for (paths::Folder f : grant.folders) {
        const std::string& p = host.folders.get(f);
        if (p.empty()) continue;
        task.allowed.push_back(p);
        task.allowed_names.push_back(paths::folder_name(f));
    }
    if (task.allowed.empty())
        return refuse(where + " refused: " + task.full_path +
                      " is outside the folders allowed for this operation (none)");
    Checked out;
    out.task = std::move(task);
    return out;
}

Checked check_dialog_call(const permissions::Grant& grant, const Call& call, const std::string& where) {
    Reader r(call.args, where);
    DialogTask task;
    task.operation = std::string(grant.operation);
    const json::Value& a = call.args;
    bool boxed = task.operation == "message" || task.operation == "ask" || task.operation == "confirm";
    task.title = r.text("title", false);
    if (boxed) {
        task.message = r.text("message", true);
        task.kind = r.text("kind", false);
        if (!task.kind.empty() && task.kind != "info" && task.kind != "warning" && task.kind != "error")
            r.fail("argument \"kind\" must be \"info\", \"warning\" or \"error\"");
        task.ok_label = r.text("okLabel", false);
        task.cancel_label = r.text("cancelLabel", false);
    } else {
        task.default_path = r.text("defaultPath", false);
        if (task.operation == "open") {
            task.multiple = r.flag_in(a, "multiple", "multiple");
            task.directory = r.flag_in(a, "directory", "directory");
        }
        if (const json::Value* filters = a.find("filters"); filters && !filters->is_null()) {
            if (!filters->is_array()) {
                r.fail("argument \"filters\" must be an array, not " + std::string(json::type_name(*filters)));
            } else {
                for (const auto& f : filters->as_array()) {
                    if (!f.is_object()) {
                        r.fail("each filter must be an object with \"name\" and \"extensions\"");
                        break;
                    }
                    FileFilter filter;
                    filter.name = r.text_in(f, "name", true, "filters[].name");
                    const json::Value* ext = f.find("extensions");
                    if (!ext || !ext->is_array()) {
                        r.fail("argument \"filters[].extensions\" must be an array of text");
                        break;
                    }
                    for (const auto& e : ext->as_array()) {
                        if (!e.is_string()) {
                            r.fail("argument \"filters[].extensions\" must be an array of text");
                            break;
                        }
                        filter.extensions.push_back(e.as_string());
                    }
                    filter.name = json::sanitize_utf8(filter.name);
                    task.filters.push_back(std::move(filter));
                }
            }
        }
    }
    if (r.failed()) return refuse(r.error());
    // A dialog shows what fits on a screen; longer texts are cut before
    // anything else looks at them.
    task.title = json::sanitize_utf8(cut_text(task.title, kDialogLabelMax));
    task.message = json::sanitize_utf8(cut_text(task.message, kDialogMessageMax));
    task.ok_label = json::sanitize_utf8(cut_text(task.ok_label, kDialogLabelMax));
    task.cancel_label = json::sanitize_utf8(cut_text(task.cancel_label, kDialogLabelMax));
    task.default_path = cut_text(task.default_path, 4096);
    if (task.filters.size() > 50) task.filters.resize(50);
    for (auto& f : task.filters) {
        f.name = json::sanitize_utf8(cut_text(f.name, kDialogLabelMax));
        if (f.extensions.size() > 50) f.extensions.resize(50);
        for (auto& e : f.extensions) e = cut_text(e, 40);
    }
    Checked out;
    out.task = std::move(task);
    return out;
}

// The real location of a path to reveal, which must lie in the grant's folders.
Checked check_reveal_call(const Host& host, const permissions::Grant& grant, const Call& call,
                          const std::string& where) {
    Reader r(call.args, where);
    OpenTask task;
    task.operation = std::string(grant.operation);
    std::string path = r.text("path", true);
    if (r.failed()) return refuse(r.error());
    if (path.empty() || path.front() != '/') return refuse(where + ": argument \"path\" must be an absolute path");
    if (path.find('\0') != std::string::npos) return refuse(where + ": the path holds a NUL character");
    if (path.size() > 4096) return refuse(where + ": the path is longer than 4096 bytes");
    // What the path names as given ("file.zip/" is no folder, and no file either).
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        return refuse(where + ": cannot reveal " + quote(path) + ": " + files::describe_errno(err));
    }
    paths::Resolved real = paths::resolve_real(path);
    if (!real.error.empty()) return refuse(where + " refused for " + quote(path) + ": " + real.error);
    std::string names;
    for (paths::Folder f : grant.folders) {
        const std::string& folder = host.folders.get(f);
        if (folder.empty()) continue;
        names += (names.empty() ? "" : ", ") + std::string(paths::folder_name(f));
        paths::Resolved allowed = paths::resolve_real(folder);
        if (allowed.error.empty() && paths::is_within(real.path, allowed.path)) {
            task.target = real.path;
            Checked out;
            out.task = std::move(task);
            return out;
        }
    }
    return refuse(where + " refused: " + quote(path) + " is outside the folders allowed for this operation (" +
                  (names.empty() ? "none" : names) + ")");
}

Checked check_opener_call(const permissions::Grant& grant, const Call& call, const std::string& where) {
    Reader r(call.args, where);
    OpenTask task;
    task.operation = std::string(grant.operation);
    if (grant.scope == permissions::Scope::Urls) {
        task.target = r.text("url", true);
        if (r.failed()) return refuse(r.error());
        std::string why = url_policy::check(task.target, grant.url_schemes);
        if (!why.empty()) return refuse(where + ": " + why);
    } else {
        task.target = r.text("path", true);
        if (r.failed()) return refuse(r.error());
        if (task.target.empty() || task.target.front() != '/')
            return refuse(where + ": argument \"path\" must be an absolute path");
    }
    Checked out;
    out.task = std::move(task);
    return out;
}

}  // namespace

std::string check_caller(const Host& host, const Caller& caller) {
    if (caller.window != permissions::kWindowLabel)
        return "call refused: the window " + quote(caller.window) + " may not call the host";
    if (!url_policy::is_builtin_origin(caller.page_uri))
        return "call refused: the page " + quote(caller.page_uri) + " is not of the built-in origin";
    if (!caller.token) return "call refused: the call carries no bridge token";
    if (host.token.empty()) return "call refused: the bridge token is not valid for the page shown now";
    if (!same_secret(*caller.token, host.token)) return "call refused: the bridge token is wrong";
    return {};
}

Checked check_call(const Host& host, const Caller& caller, Call call) {
    try {
        if (std::string refusal = check_caller(host, caller); !refusal.empty()) return refuse(std::move(refusal));

        std::string where = call.service + "." + call.operation;
        if (!permissions::service_known(call.service))
            return refuse("call refused: unknown service " + quote(call.service));
        const permissions::Grant* grant = permissions::find_grant(call.service, call.operation);
        if (!grant)
            return refuse("call refused: the operation " + quote(where) + " is not granted");
        if (!call.args.is_object())
            return refuse(where + ": the arguments must be an object, not " + json::type_name(call.args));
        // Bytes sent for anything but a file's contents are decoded here (they are small).
        for (const auto& name : call.latin1) {
            if (grant->operation == "writeFile" && name == "contents") continue;
            auto it = call.args.as_object().find(name);
            if (it == call.args.as_object().end() || !it->second.is_string()) continue;
            auto bytes = json::bytes_from_latin1(it->second.as_string());
            it->second = bytes ? json::Value(std::move(*bytes)) : json::Value(json::Object{});
        }
        std::erase_if(call.latin1, [&](const std::string& n) { return !(grant->operation == "writeFile" && n == "contents"); });

        switch (grant->scope) {
            case permissions::Scope::Folders: return check_file_call(host, *grant, call, where);
            case permissions::Scope::Urls: return check_opener_call(*grant, call, where);
            case permissions::Scope::Paths: return check_reveal_call(host, *grant, call, where);
            case permissions::Scope::None:
                if (grant->service == "dialog") return check_dialog_call(*grant, call, where);
                return check_opener_call(*grant, call, where);
        }
        return refuse("call refused: " + quote(where) + " has no handler");
    } catch (const std::exception& e) {
        return refuse(std::string("call refused: ") + e.what());
    } catch (...) {
        return refuse("call refused: internal error");
    }
}

Outcome run_file_task(FileTask& task) {
    Outcome out;
    auto failure = [&](const std::string& text) {
        out.ok = false;
        out.error = text;
        return out;
    };
    try {
        const std::string where = "fs." + task.operation;

        // Removal acts on the name itself: a link is removed, not what it points to,
        // so only the folder holding it is resolved.
        paths::Resolved real;
        if (task.operation == "remove") {
            const std::size_t slash = task.full_path.rfind('/');
            real = paths::resolve_real(task.full_path.substr(0, slash));
            if (real.error.empty()) real.path += task.full_path.substr(slash);
        } else {
            real = paths::resolve_real(task.full_path);
        }
        if (!real.error.empty()) return failure(where + " refused for " + task.full_path + ": " + real.error);
        bool inside = false;
        for (const auto& folder : task.allowed) {
            paths::Resolved allowed = paths::resolve_real(folder);
            if (allowed.error.empty() && paths::is_within(real.path, allowed.path)) inside = true;
        }
        if (!inside) {
            std::string names;
            for (const auto& n : task.allowed_names) names += (names.empty() ? "" : ", ") + n;
            if (names.empty()) names = "none";
            std::string shown = task.full_path;
            if (real.path != task.full_path) shown += " (really " + real.path + ")";
            return failure(where + " refused: " + shown +
                           " is outside the folders allowed for this operation (" + names + ")");
        }

        const std::string& path = real.path;
        auto io_failure = [&](const files::IoResult& r) {
            return failure(where + " failed for " + task.full_path + ": " + r.error);
        };
        if (task.operation == "readTextFile" || task.operation == "readFile") {
            std::string data;
            files::IoResult r = files::read_all(path, data);
            if (!r.ok) return io_failure(r);
            if (task.operation == "readTextFile") {
                if (!json::is_valid_utf8(data)) {
                    std::string backup;
                    files::IoResult saved = files::back_up(path, data, backup);
                    if (!saved.ok)
                        return failure(where + " failed for " + task.full_path +
                                       ": the file is not valid UTF-8 and no backup of it could be made: " +
                                       saved.error);
                    data = json::sanitize_utf8(data);
                }
                out.value = json::Value(std::move(data));
            } else {
                out.value = json::Value(json::latin1_from_bytes(data));
                out.latin1 = true;
            }
            return out;
        }
        if (task.contents_latin1) {
            auto bytes = json::bytes_from_latin1(task.contents.as_string());
            if (!bytes) return failure(where + ": argument \"contents\" does not hold bytes");
            task.contents = json::Value(std::move(*bytes));
            task.contents_latin1 = false;
        }
        if (task.operation == "writeTextFile" || task.operation == "writeFile") {
            files::IoResult r = task.contents.is_bytes()
                ? files::write_atomic(path, task.contents.as_bytes().data(), task.contents.as_bytes().size())
                : files::write_atomic(path, task.contents.as_string().data(), task.contents.as_string().size());
            if (!r.ok) return io_failure(r);
            return out;
        }
        if (task.operation == "mkdir") {
            files::IoResult r = files::make_directory(path, task.recursive);
            if (!r.ok) return io_failure(r);
            return out;
        }
        if (task.operation == "exists") {
            out.value = json::Value(files::exists(path));
            return out;
        }
        if (task.operation == "remove") {
            files::IoResult r = files::remove_file(path);
            if (!r.ok) return io_failure(r);
            return out;
        }
        return failure(where + " is not supported by this host");
    } catch (const std::exception& e) {
        return failure("fs." + task.operation + " failed for " + task.full_path + ": " + e.what());
    } catch (...) {
        return failure("fs." + task.operation + " failed for " + task.full_path);
    }
}

}  // namespace velmora::bridge
