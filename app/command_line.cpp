/*
 * Answers --help and --version from the raw argv without any Qt object, returning the text and
 * exit code for the caller to print.
 */
#include "app/command_line.h"

#include <string_view>

#include "app/constants.h"

namespace korvi {

namespace {

constexpr std::string_view HELP = R"(Usage: korviwallet [--help | --version]

KorviWallet keeps your incomes, expenses, transfers between your own wallets,
budgets and debts. Started without options, it opens its window on your
ledger.

Options:
  -h, --help     print this help and exit
      --version  print the version and exit

The window also takes the Qt toolkit's own options, such as -platform and
-style.

Environment:
  APPDATA, XDG_DATA_HOME  the ledger lives in $APPDATA/KorviWallet when APPDATA
                          is set, else in $XDG_DATA_HOME/KorviWallet (by default
                          ~/.local/share/KorviWallet)
  KORVIWALLET_PORT        loopback port that keeps a second copy from starting
                          (default 47391)
  KORVI_SERVICE_ORIGIN    a cloud service on this machine to use instead of the
                          built-in one (loopback addresses only)
)";

}  // namespace

std::optional<CommandLineAnswer> answer_command_line(int argc, const char *const *argv) {
    // Scans from argv[1] in order, and the first recognised flag wins: "korviwallet --version -h"
    // prints the version. Unknown arguments are skipped rather than rejected, so toolkit options
    // such as -style pass through untouched.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") return CommandLineAnswer{0, std::string(HELP)};
        if (arg == "--version")
            return CommandLineAnswer{0, std::string("KorviWallet ") + APP_BUILD_LABEL + "\n"};
    }
    // No flag was found, which includes an argc of 0 or 1, so the caller starts as usual.
    return std::nullopt;
}

}  // namespace korvi
