/*
 * Reads and checks a config file of `key = value` lines. read_config loads the whole file and
 * hands the text to parse_config. parse_config stops at the first bad line and returns an error
 * with no entries, so a caller only needs to test `error`.
 */
#include "server/serve_config.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "store/text.h"

namespace korvi::cloud {

const std::vector<std::string> &config_keys() {
    static const std::vector<std::string> keys = {"listen",   "db",      "tls-cert", "tls-key",
                                                  "manifest", "package", "threads",  "db-connections"};
    return keys;
}

ConfigFile parse_config(const std::string &text, const std::string &name) {
    ConfigFile out;
    // A failure drops the entries gathered so far, so the caller never gets a partial list.
    auto fail = [&](int line, const std::string &what) {
        out.entries.clear();
        out.error = name + ":" + std::to_string(line) + ": " + what;
        return out;
    };
    // Only a byte order mark at the very start is stripped; elsewhere those bytes remain part of
    // the line.
    std::istringstream in(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);  // a BOM from an editor
    std::string raw;
    for (int line = 1; std::getline(in, raw); ++line) {
        std::string s = trim(raw);
        // A line is a comment only when '#' is its first non-blank character.
        if (s.empty() || s.front() == '#') continue;
        // The split is at the first '=', so the value may itself contain '='. For example, "listen
        // = x=y" gives the key "listen" and the value "x=y".
        size_t eq = s.find('=');
        if (eq == std::string::npos) return fail(line, "expected key = value");
        ConfigEntry e{trim(s.substr(0, eq)), trim(s.substr(eq + 1)), line};
        const auto &keys = config_keys();
        if (std::find(keys.begin(), keys.end(), e.key) == keys.end()) return fail(line, "unknown key \"" + e.key + "\"");
        if (e.value.empty()) return fail(line, "no value for " + e.key);
        // Each new key is compared with those already accepted, and the message points back to the
        // first occurrence.
        for (const auto &seen : out.entries)
            if (seen.key == e.key)
                return fail(line, e.key + " given twice (first on line " + std::to_string(seen.line) + ")");
        out.entries.push_back(std::move(e));
    }
    return out;
}

ConfigFile read_config(const std::string &path) {
    ConfigFile out;
    std::error_code ec;
    // Errors are reported in `ec` rather than thrown. An unreadable or missing path therefore
    // reads as not a folder and fails at the open below instead.
    if (std::filesystem::is_directory(path, ec)) {
        out.error = path + ": cannot read: it is a folder";
        return out;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        out.error = path + ": cannot read: " + std::strerror(errno);
        return out;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only bad() counts as a failure; reaching the end of the file sets eof and fail, which is
    // expected.
    if (in.bad()) {
        out.error = path + ": cannot read";
        return out;
    }
    return parse_config(text, path);
}

}  // namespace korvi::cloud
