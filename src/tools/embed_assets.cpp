// Build tool: compresses every file below a folder with Brotli (quality 11,
// window 2^22) and writes a C++ source holding the streams and a perfect
// hash over their keys ("/builder.html", "/vendor/pdf.min.js", ...).
//
//   velmora-embed-assets DIR OUT.cpp FUNCTION
//
// FUNCTION is the name, inside namespace velmora, of the generated
// `const AssetTable& FUNCTION()`. OUT.cpp is rewritten only when its text
// changes.
//
// The table also carries the content-security policy that the pages
// declare in their meta element (the page build writes it, with the hashes
// of the page's inline scripts), so that the host can send it with every
// answer. Every page must declare one and all must agree: a page without it
// fails the build rather than being served without a policy.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>

#include "core/perfect_hash.h"
#include "tools/read_file.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string key;
    std::string original;
    std::string compressed;
};

using velmora::tools::read_file;

bool is_text(const std::string& key) {
    for (const char* ext : {".html", ".js", ".mjs", ".css", ".json", ".svg", ".txt", ".map"}) {
        const std::string e = ext;
        if (key.size() >= e.size() && key.compare(key.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

std::string compress(const std::string& data, bool text) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
    std::size_t out_size = out.size();
    if (!BrotliEncoderCompress(11, 22, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const std::uint8_t*>(data.data()), &out_size,
                               reinterpret_cast<std::uint8_t*>(out.data()))) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(out_size);
    return out;
}

// A C++ string literal for arbitrary bytes, split into lines.
void write_literal(std::ostream& out, const std::string& bytes) {
    std::size_t column = 0;
    out << "    \"";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (column >= 100) {
            out << "\"\n    \"";
            column = 0;
        }
        if (c == '"' || c == '\\') {
            out << '\\' << c;
            column += 2;
        } else if (c >= 0x20 && c < 0x7f && c != '?') {
            out << c;
            column += 1;
        } else {
            // Always three octal digits, so a following digit never joins the escape.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out << escape;
            column += 4;
        }
    }
    out << "\"";
}

std::string escape_key(const std::string& key) {
    std::string out;
    for (unsigned char c : key) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f || c == '?') {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool is_page(const std::string& key) { return key.size() >= 5 && key.compare(key.size() - 5, 5, ".html") == 0; }

// The policy of the page's `<meta http-equiv="Content-Security-Policy" content="...">`
// as the page build writes it: the value unescaped, holding no quote, "&", "<" or ">".
std::string declared_policy(const Entry& page) {
    static const std::string kOpen = "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    const std::size_t at = page.original.find(kOpen);
    if (at == std::string::npos) throw std::runtime_error(page.key + " declares no content-security policy");
    const std::size_t start = at + kOpen.size();
    const std::size_t end = page.original.find('"', start);
    if (end == std::string::npos || end == start)
        throw std::runtime_error(page.key + ": the content-security policy meta element is malformed");
    return page.original.substr(start, end - start);
}

std::string origin_policy(const std::vector<Entry>& entries) {
    std::string policy;
    for (const auto& entry : entries) {
        if (!is_page(entry.key)) continue;
        std::string declared = declared_policy(entry);
        if (!policy.empty() && declared != policy)
            throw std::runtime_error(entry.key + " declares another content-security policy than the other pages");
        policy = std::move(declared);
    }
    return policy;
}

std::string generate(const std::vector<Entry>& entries, const velmora::PerfectHashLayout& layout,
                     const std::string& policy, const std::string& function) {
    std::ostringstream out;
    out << "// Generated by velmora-embed-assets. Do not edit.\n"
        << "#include \"core/asset_table.h\"\n\n"
        << "namespace {\n\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out << "// " << escape_key(entries[i].key) << ": " << entries[i].original.size() << " -> "
            << entries[i].compressed.size() << " bytes\n"
            << "const char kAsset" << i << "[] =\n";
        write_literal(out, entries[i].compressed);
        out << ";\n\n";
    }
    out << "constexpr velmora::StoredAsset kAssets[] = {\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out << "    {\"" << escape_key(entries[i].key) << "\", kAsset" << i << ", " << entries[i].compressed.size()
            << ", " << entries[i].original.size() << "},\n";
    }
    out << "};\n\nconstexpr std::int32_t kSlots[] = {";
    for (std::size_t i = 0; i < layout.slots.size(); ++i) out << (i ? ", " : "") << layout.slots[i];
    out << "};\n\nconstexpr char kPolicy[] =\n";
    write_literal(out, policy);
    out << ";\n\n}  // namespace\n\n"
        << "namespace velmora {\n\n"
        << "const AssetTable& " << function << "() {\n"
        << "    static constexpr AssetTable table{kAssets, kSlots, " << layout.seed << "ull, kPolicy};\n"
        << "    return table;\n"
        << "}\n\n"
        << "}  // namespace velmora\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: velmora-embed-assets DIR OUT.cpp FUNCTION\n";
        return 2;
    }
    try {
        const fs::path root = argv[1];
        const fs::path output = argv[2];
        std::vector<Entry> entries;
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            if (!item.is_regular_file()) continue;
            Entry entry;
            entry.key = "/" + item.path().lexically_relative(root).generic_string();
            entry.original = read_file(item.path());
            entries.push_back(std::move(entry));
        }
        if (entries.empty()) throw std::runtime_error("no files below " + root.string());
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
        for (auto& entry : entries) entry.compressed = compress(entry.original, is_text(entry.key));

        std::vector<std::string> keys;
        for (const auto& entry : entries) keys.push_back(entry.key);
        const auto layout = velmora::build_perfect_hash(keys);
        if (!layout) throw std::runtime_error("duplicate asset keys");

        const std::string text = generate(entries, *layout, origin_policy(entries), argv[3]);
        std::error_code ignored;
        if (fs::exists(output, ignored) && read_file(output) == text) return 0;
        const fs::path temporary = output.string() + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << text;
            if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
        }
        fs::rename(temporary, output);
    } catch (const std::exception& e) {
        std::cerr << "velmora-embed-assets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
