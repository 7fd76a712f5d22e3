#pragma once
// The writes of the crash trials: drawn at random from the ledger's current
// state, written as one line each, and applied through the store operations.
// The writer applies them until it is killed; the checker applies the ones
// the writer reported done to a fresh ledger and compares.

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace korvi::testing {

struct CrashOp {
    std::string kind;                 // add, edit, transfer, delete, add_debt, settle, rename_wallet, ...
    std::vector<std::string> fields;  // its arguments, as text
};

std::string to_line(const CrashOp &op);              // tab-separated, no newline
std::optional<CrashOp> from_line(const std::string &line);

// A write that makes sense on the ledger as it is now (reads it through the
// store operations).
CrashOp draw_op(std::mt19937 &rng);

// Applies `op`; answers its result ("id 12", "refused: ...", "ok").
std::string apply_op(const CrashOp &op);

}  // namespace korvi::testing
