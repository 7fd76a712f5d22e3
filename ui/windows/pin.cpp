#include "ui/windows/pin.h"

#include <QCryptographicHash>

#include "store/settings.h"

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

QString stored_pin_hash() { return QString::fromStdString(get_setting("pin_hash", "").value_or("")); }

}  // namespace korvi
