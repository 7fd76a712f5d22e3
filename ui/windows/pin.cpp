/*
 * Hashes, checks and looks up the PIN. hash_pin is SHA-256 hex of the UTF-8 text, and
 * normalized_pin passes trimmed text through ascii_digits before hashing. pin_matches tries the
 * normalised hash first, then every mix of ASCII and Myanmar digits so that older stored hashes
 * still match.
 */
#include "ui/windows/pin.h"

#include <QCryptographicHash>
#include <QList>

#include "store/settings.h"
#include "store/text.h"

namespace korvi {

QString hash_pin(const QString &pin) {
    return QString::fromLatin1(QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool is_valid_pin(const QString &pin) {
    QString t = pin.trimmed();
    // Digits outside the BMP do not occur in any keyboard's digit row.
    if (t.size() != 4) return false;
    for (QChar ch : t)
        if (ch.category() != QChar::Number_DecimalDigit) return false;
    return true;
}

QString normalized_pin(const QString &typed) {
    return QString::fromStdString(ascii_digits(typed.trimmed().toStdString()));
}

bool pin_matches(const QString &typed, const QString &stored_hash, bool *stored_earlier_form) {
    if (stored_earlier_form) *stored_earlier_form = false;
    const QString pin = normalized_pin(typed);
    if (hash_pin(pin) == stored_hash) return true;
    // Every mix of 0-9 and ၀-၉ over the digits: sixteen hashes for four.
    QList<int> digits;
    for (QChar ch : pin) {
        // Only 0-9 has a Myanmar counterpart here, so any other character after normalising ends
        // the search.
        if (ch < u'0' || ch > u'9') return false;
        digits << ch.unicode() - u'0';
    }
    // Caps the search at 255 masks, for eight digits.
    if (digits.size() > 8) return false;
    // Mask 0, all ASCII, was already tried above. Bit i set makes digit i Myanmar (U+1040 plus the
    // digit): for 1234, mask 0b0101 gives ၁2၃4.
    for (int mask = 1; mask < (1 << digits.size()); ++mask) {
        QString form;
        for (int i = 0; i < digits.size(); ++i)
            form += QChar(char16_t((mask >> i & 1 ? 0x1040 : u'0') + digits[i]));
        if (hash_pin(form) == stored_hash) {
            if (stored_earlier_form) *stored_earlier_form = true;
            return true;
        }
    }
    return false;
}

QString stored_pin_hash() { return QString::fromStdString(get_setting("pin_hash", "").value_or("")); }

}  // namespace korvi
