#pragma once
// Myanmar text as the ledger keeps it: Unicode, never the legacy Zawgyi
// encoding, with the marks of each syllable in one order, so that what was
// typed, pasted, restored or fetched compares and sorts alike.

#include <optional>
#include <string>
#include <string_view>

namespace korvi {

// Whether `word` carries a mark that only Zawgyi produces: a vowel sign E or
// a medial RA stored before its consonant, a medial right after the vowel
// sign E, a killer that stacks nothing, an asat before a vowel sign; or, when
// nothing in it is Unicode-only, one of the code points Zawgyi uses for its
// stacked and variant glyphs. A word in Unicode or without Myanmar letters
// never counts.
bool looks_like_zawgyi(std::u32string_view word);

// Whether `text` holds any character of the Myanmar block.
bool has_myanmar_text(std::string_view text);

// `text` with each Zawgyi word (a run between white space) converted to
// Unicode and the marks of every syllable put in one canonical order. Text
// without Myanmar letters comes back unchanged.
std::string unicode_myanmar(std::string_view text);

// The same in place, and without a copy for text that has no Myanmar letter.
void keep_in_unicode(std::string &text);
void keep_in_unicode(std::optional<std::string> &text);

}  // namespace korvi
