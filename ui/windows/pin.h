#pragma once
// The PIN: its hash, the rule for a new one, and the one on file.

#include <QString>

namespace korvi {

// SHA-256 of the UTF-8 text, 64 lower-case hex characters.
QString hash_pin(const QString &pin);

// After trimming: exactly four decimal digits of any script.
bool is_valid_pin(const QString &pin);

// The stored hash; empty when no PIN is set.
QString stored_pin_hash();

}  // namespace korvi
