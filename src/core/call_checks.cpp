// The checks a bridge call passes before anything of it runs: who calls
// (window, page and token), what the grant allows, the shapes of the
// arguments, and the form of a path or address.
#include "core/bridge.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "core/config.h"
#include "core/file_service.h"
#include "core/placement.h"
#include "core/url_policy.h"
#include "core/utf8.h"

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

std::string quote(std::string_view text) {
    constexpr std::size_t kMax = 120;
    std::string shown = utf8::sanitize(text.substr(0, kMax));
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
        const json::Value* v = json::find(from, name);
        return v && !v->is_null() ? v : nullptr;
    }

    std::string text(std::string_view name, bool required, std::string_view label = {}) {
        return text_in(obj_, name, required, label.empty() ? name : label);
    }

    std::string text_in(const json::Value& from, std::string_view name, bool required, std::string_view label) {
        const json::Value* v = member(from, name);
        if (!v) {
            if (required) fail("argument \"" + std::string(label) + "\" is missing");
            return {};
        }
        if (!v->is_string()) {
            fail("argument \"" + std::string(label) + "\" must be text, not " + json::type_name(*v));
            return {};
        }
        return v->get<std::string>();
    }

    bool flag_in(const json::Value& from, std::string_view name, std::string_view label) {
        const json::Value* v = member(from, name);
        if (!v) return false;
        if (!v->is_boolean()) {
            fail("argument \"" + std::string(label) + "\" must be a boolean, not " + json::type_name(*v));
            return false;
        }
        return v->get<bool>();
    }

    const json::Value& obj() const { return obj_; }

private:
    const json::Value& obj_;
    std::string where_;
    std::string error_;
};

Checked refuse(std::string text) { return Checked::failure(std::move(text)); }

Checked accept(Task task) {
    Checked c;
    c.value = std::move(task);
    return c;
}

// A file the user opened with Velmora: read by the absolute path the host
// gave the page, by operations granted opened files only.
Checked check_opened_file(const Host& host, const ops::Operation& grant, const std::string& path,
                          const std::string& where) {
    if (std::find(grant.folders.begin(), grant.folders.end(), paths::Folder::Opened) == grant.folders.end())
        return refuse(where + " refused: files opened with " + config::kProductName + " are only read whole (" +
                      ops::full_name(ops::Op::ReadFile) + ")");
    const auto found = host.opened.find(path);
    if (found == host.opened.end())
        return refuse(where + " refused: " + quote(path) + " is not a file opened with " + config::kProductName);
    FileTask task;
    task.op = grant.op;
    task.base = paths::Folder::Opened;
    task.full_path = path;
    task.opened_real = found->second;
    task.grant = grant.folders;
    return accept(std::move(task));
}

// The relative path and base folder of a file call, joined and checked.
Checked check_file_call(const Host& host, const ops::Operation& grant, Call& call, const std::string& where) {
    Reader r(call.args, where);
    FileTask task;
    task.op = grant.op;

    std::string path = r.text("path", true);
    if (r.failed()) return refuse(r.error());

    const json::Value* options = json::find(call.args, "options");
    if (options && !options->is_null() && !options->is_object())
        return refuse(where + ": argument \"options\" must be an object, not " + json::type_name(*options));
    const json::Value* base = options ? json::find(*options, "baseDir") : nullptr;
    if (!base || base->is_null())
        return refuse(where + ": options.baseDir is missing; paths are taken relative to a base-directory code");
    if (!base->is_number()) return refuse(where + ": options.baseDir must be a number, not " + json::type_name(*base));
    double code = base->get<double>();
    if (!std::isfinite(code) || code != std::floor(code) || std::fabs(code) > 1e9)
        return refuse(where + ": options.baseDir " + json::serialize(*base) + " is not a whole number");
    const paths::BaseDirCode* entry = paths::find_code(static_cast<int>(code));
    if (!entry) return refuse(where + ": unknown base-directory code " + std::to_string(static_cast<long long>(code)));
    if (entry->folder == paths::Folder::Opened) return check_opened_file(host, grant, path, where);
    const std::string& base_folder = host.folders.get(entry->folder);
    if (base_folder.empty())
        return refuse(where + ": the " + entry->name + " folder (base-directory code " + std::to_string(entry->code) +
                      ") is not known on this system");

    switch (grant.shape) {
        case ops::Shape::Folder:
            task.recursive = r.flag_in(*options, "recursive", "options.recursive");
            break;
        case ops::Shape::FileText: {
            json::Value* c = json::find(call.args, "contents");
            if (!c || c->is_null()) return refuse(where + ": argument \"contents\" is missing");
            if (!c->is_string())
                return refuse(where + ": argument \"contents\" must be text, not " + json::type_name(*c));
            task.contents = std::move(*c);
            break;
        }
        case ops::Shape::FileBytes: {
            json::Value* c = json::find(call.args, "contents");
            if (!c || c->is_null()) return refuse(where + ": argument \"contents\" is missing");
            const bool latin1 = std::find(call.latin1.begin(), call.latin1.end(), "contents") != call.latin1.end();
            if (latin1 && c->is_string()) {
                task.contents = std::move(*c);
                task.contents_latin1 = true;
            } else if (c->is_array()) {
                json::Bytes bytes;
                bytes.reserve(c->size());
                for (const auto& item : *c) {
                    const double n = item.is_number() ? item.get<double>() : -1;
                    if (n < 0 || n > 255 || n != std::floor(n))
                        return refuse(where + ": argument \"contents\" must hold bytes (whole numbers 0 to 255)");
                    bytes.push_back(static_cast<std::uint8_t>(n));
                }
                task.contents = json::bytes(std::move(bytes));
            } else if (c->is_binary()) {
                task.contents = std::move(*c);
            } else {
                return refuse(where + ": argument \"contents\" must be a Uint8Array or an array of bytes, not " +
                              json::type_name(*c));
            }
            break;
        }
        case ops::Shape::File:
        case ops::Shape::MessageBox:
        case ops::Shape::FileChooser:
        case ops::Shape::Url:
        case ops::Shape::AbsolutePath:
        case ops::Shape::Appearance:
            break;
    }
    if (r.failed()) return refuse(r.error());

    if (path.empty()) return refuse(where + ": argument \"path\" is empty");
    paths::Joined joined = paths::join_relative(base_folder, path);
    if (!joined.error.empty()) return refuse(where + ": " + joined.error);
    task.full_path = std::move(joined.path);
    task.base = entry->folder;
    task.grant = grant.folders;
    task.folders = host.folders;

    const bool any_allowed = std::any_of(grant.folders.begin(), grant.folders.end(),
                                         [&](paths::Folder f) { return !host.folders.get(f).empty(); });
    if (!any_allowed)
        return refuse(where + " refused: " + task.full_path +
                      " is outside the folders allowed for this operation (none)");
    return accept(std::move(task));
}

Checked check_dialog_call(const ops::Operation& grant, const Call& call, const std::string& where) {
    Reader r(call.args, where);
    DialogTask task;
    task.op = grant.op;
    const json::Value& a = call.args;
    const bool boxed = grant.shape == ops::Shape::MessageBox;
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
        if (task.op == ops::Op::OpenDialog) {
            task.multiple = r.flag_in(a, "multiple", "multiple");
            task.directory = r.flag_in(a, "directory", "directory");
        }
        if (const json::Value* filters = json::find(a, "filters"); filters && !filters->is_null()) {
            if (!filters->is_array()) {
                r.fail("argument \"filters\" must be an array, not " + std::string(json::type_name(*filters)));
            } else {
                for (const auto& f : *filters) {
                    if (!f.is_object()) {
                        r.fail("each filter must be an object with \"name\" and \"extensions\"");
                        break;
                    }
                    FileFilter filter;
                    filter.name = r.text_in(f, "name", true, "filters[].name");
                    const json::Value* ext = json::find(f, "extensions");
                    if (!ext || !ext->is_array()) {
                        r.fail("argument \"filters[].extensions\" must be an array of text");
                        break;
                    }
                    for (const auto& e : *ext) {
                        if (!e.is_string()) {
                            r.fail("argument \"filters[].extensions\" must be an array of text");
                            break;
                        }
                        filter.extensions.push_back(e.get<std::string>());
                    }
                    filter.name = utf8::sanitize(filter.name);
                    task.filters.push_back(std::move(filter));
                }
            }
        }
    }
    if (r.failed()) return refuse(r.error());
    // A dialog shows what fits on a screen; longer texts are cut before
    // anything else looks at them.
    task.title = utf8::sanitize(utf8::cut(task.title, kDialogLabelMax));
    task.message = utf8::sanitize(utf8::cut(task.message, kDialogMessageMax));
    task.ok_label = utf8::sanitize(utf8::cut(task.ok_label, kDialogLabelMax));
    task.cancel_label = utf8::sanitize(utf8::cut(task.cancel_label, kDialogLabelMax));
    task.default_path = utf8::cut(task.default_path, 4096);
    if (task.filters.size() > 50) task.filters.resize(50);
    for (auto& f : task.filters) {
        f.name = utf8::sanitize(utf8::cut(f.name, kDialogLabelMax));
        if (f.extensions.size() > 50) f.extensions.resize(50);
        for (auto& e : f.extensions) e = utf8::cut(e, 40);
    }
    return accept(std::move(task));
}

// The real location of a path to reveal, which must lie in the grant's folders.
Checked check_reveal_call(const Host& host, const ops::Operation& grant, const Call& call, const std::string& where) {
    Reader r(call.args, where);
    OpenTask task;
    task.op = grant.op;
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
    std::string refusal = placement_refusal(granted_now(host.folders, grant.folders), real.path, quote(path));
    if (!refusal.empty()) return refuse(where + " refused: " + refusal);
    task.target = real.path;
    return accept(std::move(task));
}

Checked check_url_call(const ops::Operation& grant, const Call& call, const std::string& where) {
    Reader r(call.args, where);
    OpenTask task;
    task.op = grant.op;
    task.target = r.text("url", true);
    if (r.failed()) return refuse(r.error());
    std::string why = url_policy::check(task.target, grant.url_schemes);
    if (!why.empty()) return refuse(where + ": " + why);
    return accept(std::move(task));
}

// The menu's texts: an object of known keys, each a text; cut to a
// label's length, made valid UTF-8 and kept to one line.
Checked check_appearance_call(const Call& call, const std::string& where) {
    Reader r(call.args, where);
    AppearanceTask task;
    task.dark = r.flag_in(call.args, "dark", "dark");
    if (const json::Value* labels = Reader::member(call.args, "labels")) {
        if (!labels->is_object()) {
            r.fail("argument \"labels\" must be an object, not " + std::string(json::type_name(*labels)));
        } else {
            for (const auto& [key, value] : labels->items()) {
                const std::optional<std::size_t> at = menu::index_of(key);
                if (!at) {
                    r.fail("argument \"labels\" has an unknown key " + quote(key));
                    break;
                }
                std::string text = r.text_in(*labels, key, true, "labels." + key);
                if (r.failed()) break;
                text = utf8::sanitize(utf8::cut(text, menu::kLabelMax));
                for (char& c : text)
                    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
                if (text.find_first_not_of(' ') == std::string::npos) {
                    r.fail("argument \"labels." + key + "\" is empty");
                    break;
                }
                task.labels.text[*at] = std::move(text);
            }
        }
    }
    if (r.failed()) return refuse(r.error());
    return accept(std::move(task));
}

}  // namespace

void grant_opened_file(Host& host, const std::string& path) { host.opened[path] = paths::resolve_real(path).path; }

std::string check_caller(const Host& host, const Caller& caller) {
    if (caller.window != config::kMainWindowLabel)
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
        if (!ops::service_known(call.service)) return refuse("call refused: unknown service " + quote(call.service));
        const ops::Operation* grant = ops::find(call.service, call.operation);
        if (!grant) return refuse("call refused: the operation " + quote(where) + " is not granted");
        if (!call.args.is_object())
            return refuse(where + ": the arguments must be an object, not " + json::type_name(call.args));
        // Bytes sent for anything but a file's contents are decoded here (they are small).
        const auto is_file_contents = [&](const std::string& name) {
            return grant->shape == ops::Shape::FileBytes && name == "contents";
        };
        for (const auto& name : call.latin1) {
            if (is_file_contents(name)) continue;
            json::Value* member = json::find(call.args, name);
            if (!member || !member->is_string()) continue;
            auto bytes = utf8::bytes_from_latin1(member->get_ref<const std::string&>());
            *member = bytes ? json::bytes(std::move(*bytes)) : json::Value(json::Object{});
        }
        std::erase_if(call.latin1, [&](const std::string& n) { return !is_file_contents(n); });

        switch (grant->shape) {
            case ops::Shape::File:
            case ops::Shape::FileText:
            case ops::Shape::FileBytes:
            case ops::Shape::Folder:
                return check_file_call(host, *grant, call, where);
            case ops::Shape::MessageBox:
            case ops::Shape::FileChooser:
                return check_dialog_call(*grant, call, where);
            case ops::Shape::Url:
                return check_url_call(*grant, call, where);
            case ops::Shape::AbsolutePath:
                return check_reveal_call(host, *grant, call, where);
            case ops::Shape::Appearance:
                return check_appearance_call(call, where);
        }
        return refuse("call refused: " + quote(where) + " has no handler");
    } catch (const std::exception& e) {
        return refuse(std::string("call refused: ") + e.what());
    } catch (...) {
        return refuse("call refused: internal error");
    }
}

}  // namespace velmora::bridge
