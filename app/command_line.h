#pragma once
// The program's own command-line flags. --help and --version are answered
// before the application object exists: no window, no display, no ledger and
// no single-instance lock. Every other argument is left to the toolkit.

#include <optional>
#include <string>

namespace korvi {

struct CommandLineAnswer {
    int exit_code = 0;
    std::string text;  // for standard output
};

// The answer to the first of -h/--help or --version, or nothing when the
// program should start as usual.
std::optional<CommandLineAnswer> answer_command_line(int argc, const char *const *argv);

}  // namespace korvi
