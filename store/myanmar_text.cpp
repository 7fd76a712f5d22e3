#include "store/myanmar_text.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "store/text.h"

namespace korvi {

namespace {

bool is_consonant(char32_t c) { return c >= 0x1000 && c <= 0x1021; }
bool is_myanmar(char32_t c) { return c >= 0x1000 && c <= 0x109F; }

// The canonical position of a syllable mark: medials, then the vowel signs
// (E first, as Unicode stores it), anusvara, dot below, asat, visarga. The
// killer U+1039 is not reordered: it binds to the consonant that follows.
int mark_rank(char32_t c) {
    switch (c) {
    case 0x103B: return 1;  // medial ya
    case 0x103C: return 2;  // medial ra
    case 0x103D: return 3;  // medial wa
    case 0x103E: return 4;  // medial ha
    case 0x1031: return 5;  // vowel sign e
    case 0x102B: case 0x102C: return 6;  // aa
    case 0x102D: case 0x102E: case 0x1032: return 7;  // i, ii, ai
    case 0x102F: case 0x1030: return 8;  // u, uu
    case 0x1036: return 9;   // anusvara
    case 0x1037: return 10;  // dot below
    case 0x103A: return 11;  // asat
    case 0x1038: return 12;  // visarga
    default: return 0;
    }
}

// One converter per thread: ICU transliterators are costly to build and are
// not shared between threads.
const icu::Transliterator *zawgyi_converter() {
    thread_local std::unique_ptr<icu::Transliterator> converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance(icu::UnicodeString(u"Zawgyi-my"), UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(t) : nullptr;
    }();
    return converter.get();
}

std::u32string to_u32(const icu::UnicodeString &s) {
    std::u32string out;
    out.reserve(static_cast<size_t>(s.length()));
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) out += static_cast<char32_t>(s.char32At(i));
    return out;
}

void put_marks_in_order(std::u32string &s) {
    size_t i = 0;
    while (i < s.size()) {
        if (!mark_rank(s[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < s.size() && mark_rank(s[j])) {
            // An asat followed by a vowel sign ends a contracted syllable
            // (ကျွန်ုပ်): what follows is a syllable of its own.
            if (s[j] == 0x103A && j + 1 < s.size() && mark_rank(s[j + 1]) >= 5 && mark_rank(s[j + 1]) <= 9) {
                ++j;
                break;
            }
            ++j;
        }
        std::stable_sort(s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(j),
                         [](char32_t a, char32_t b) { return mark_rank(a) < mark_rank(b); });
        i = j;
    }
}

}  // namespace

bool has_myanmar_text(std::string_view s) {
    // U+1000..U+109F is E1 80 80 .. E1 82 9F in UTF-8.
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) == 0xE1 && (static_cast<unsigned char>(s[i + 1]) & 0xFC) == 0x80) return true;
    return false;
}

bool looks_like_zawgyi(std::u32string_view w) {
    bool zawgyi_glyph = false, unicode_only = false;
    for (size_t i = 0; i < w.size(); ++i) {
        const char32_t c = w[i];
        const char32_t prev = i ? w[i - 1] : 0;
        const char32_t next = i + 1 < w.size() ? w[i + 1] : 0;
        const bool starts_syllable_cluster = !is_myanmar(prev) || prev == 0x1031;
        if ((c == 0x1031 || c == 0x103B) && starts_syllable_cluster && (is_consonant(next) || next == 0x103B))
            return true;  // written before its consonant
        if (c == 0x1031 && next >= 0x103B && next <= 0x103E) return true;
        if (c == 0x1039 && !is_consonant(next)) return true;  // Zawgyi's asat
        if (c == 0x103A && ((next >= 0x102B && next <= 0x102E) || next == 0x1030 || next == 0x1032 || next == 0x1036))
            return true;  // Zawgyi's medial ya before a vowel sign
        if (c == 0x103E || (c == 0x1004 && next == 0x103A && i + 2 < w.size() && w[i + 2] == 0x1039))
            unicode_only = true;  // medial ha, kinzi
        if (c == 0x1033 || c == 0x1034 || c == 0x105A || (c >= 0x1060 && c <= 0x1097)) zawgyi_glyph = true;
    }
    return zawgyi_glyph && !unicode_only;
}

std::string unicode_myanmar(std::string_view text) {
    if (!has_myanmar_text(text)) return std::string(text);
    const icu::UnicodeString whole = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string round_trip;
    whole.toUTF8String(round_trip);
    if (round_trip != text) return std::string(text);  // not UTF-8: kept byte for byte
    std::u32string out;
    std::u32string word;
    auto flush = [&] {
        if (word.empty()) return;
        if (const auto *converter = zawgyi_converter(); converter && looks_like_zawgyi(word)) {
            icu::UnicodeString u = icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32 *>(word.data()),
                                                                 static_cast<int32_t>(word.size()));
            converter->transliterate(u);
            word = to_u32(u);
        }
        put_marks_in_order(word);
        out += word;
        word.clear();
    };
    for (char32_t c : to_u32(whole)) {
        if (is_white_space(c)) {
            flush();
            out += c;
        } else {
            word += c;
        }
    }
    flush();
    std::string result;
    icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32 *>(out.data()), static_cast<int32_t>(out.size()))
        .toUTF8String(result);
    return result;
}

void keep_in_unicode(std::string &text) {
    if (has_myanmar_text(text)) text = unicode_myanmar(text);
}

void keep_in_unicode(std::optional<std::string> &text) {
    if (text) keep_in_unicode(*text);
}

}  // namespace korvi
