#pragma once
// The PIN: its hash, the rule for a new one, and the one on file.

#include <QString>

namespace korvi {

// SHA-256 of the UTF-8 text, 64 lower-case hex characters.
QString hash_pin(const QString &pin);

// After trimming: exactly four decimal digits of any script.
bool is_valid_pin(const QString &pin);

// The PIN as it is hashed: trimmed, Myanmar digits as 0-9, so a PIN typed on
// either keyboard layout is the same PIN.
QString normalized_pin(const QString &typed);

// Whether `typed` unlocks `stored_hash`. Hashes stored before PINs were
// normalised may hold Myanmar digits (or a mix): those match too, and
// `*stored_earlier_form` is then set so the caller can store the normalised hash.
bool pin_matches(const QString &typed, const QString &stored_hash, bool *stored_earlier_form = nullptr);

// The stored hash; empty when no PIN is set.
QString stored_pin_hash();

}  // namespace korvi
