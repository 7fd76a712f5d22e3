#pragma once
// The service's config file: `key = value` lines holding the serve options
// without their leading dashes. Read on its own, without starting anything,
// so that a bad file stops the service before it opens a database or a socket.

#include <string>
#include <vector>

namespace korvi::cloud {

struct ConfigEntry {
    std::string key;    // e.g. "listen"
    std::string value;  // blanks around it trimmed; a '#' inside is kept
    int line = 0;
};

struct ConfigFile {
    std::vector<ConfigEntry> entries;  // in file order, each key at most once
    std::string error;                 // "FILE:LINE: what" or "FILE: what"; empty when read
};

// The keys a config file may hold. The fixed-clock test switches are not among them.
const std::vector<std::string> &config_keys();

// Parses `text`; `name` is the file name used in the messages.
ConfigFile parse_config(const std::string &text, const std::string &name);
ConfigFile read_config(const std::string &path);

}  // namespace korvi::cloud
