#pragma once
// Interface texts in English and Myanmar, looked up by key through tr().
//
// Inside a QObject subclass an unqualified tr() means QObject::tr: call
// korvi::tr(...) there.

#include <QHash>
#include <QString>
#include <QStringList>

#include <concepts>
#include <initializer_list>
#include <utility>

namespace korvi {

// One language's texts: the keys in display order and the text of each.
struct StringTable {
    QStringList keys;
    QHash<QString, QString> texts;
};

// UI_STRINGS: language code -> table, "en" (English) and "my" (Myanmar).
// Both tables hold the same keys in the same order. Built on first use and
// read-only afterwards, so any thread may read them.
class UiStrings {
public:
    QStringList languages() const;                        // {"en", "my"}
    const StringTable *table(const QString &lang) const;  // nullptr: no such language
    bool contains(const QString &lang) const { return table(lang) != nullptr; }
};
inline constexpr UiStrings UI_STRINGS{};

// Keys of one language's table in order; empty for an unknown language.
const QStringList &ui_string_keys(const QString &lang = QStringLiteral("en"));
// The text of `key` in `lang` exactly as stored; a null QString when missing.
QString ui_string(const QString &lang, const QString &key);

// Current interface language. A code without a table (or empty) selects "en".
// Written on the interface thread, read from any thread.
void set_app_lang(const QString &lang);
QString app_lang();

// One named value for tr(): a text, or a whole number written in decimal.
struct TrValue {
    TrValue(const QString &s) : text(s) {}
    TrValue(const char *s) : text(QString::fromUtf8(s)) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    TrValue(T n) : text(QString::number(n)) {}
    QString text;
};

// Named values for tr(): tr("toast_deleted", {{"n", 3}}).
class TrArgs {
public:
    TrArgs() = default;
    TrArgs(std::initializer_list<std::pair<QString, TrValue>> values) {
        for (const auto &[name, value] : values) values_.insert(name, value.text);
    }
    TrArgs(const QHash<QString, QString> &values) : values_(values) {}
    const QHash<QString, QString> &values() const { return values_; }

private:
    QHash<QString, QString> values_;
};

// The text of `key` in the current language, else in English, else the key
// itself. Without values (or with none) the text comes back unchanged, braces
// included; with values the named placeholders are filled (see format_named).
QString tr(const QString &key);
QString tr(const QString &key, const TrArgs &values);

// Fills each {name} in `text` from `values` ("{{" and "}}" stand for single
// braces); extra values are ignored. When a placeholder has no value, is
// positional ("{}", "{0}") or the braces are unbalanced, returns `text` as it
// was. Values are inserted as they are, never scanned for placeholders.
QString format_named(const QString &text, const QHash<QString, QString> &values);

// The lookup order of tr(): `table` (may be null), then `fallback` (may be
// null), then the key itself.
QString resolve_text(const StringTable *table, const StringTable *fallback, const QString &key);

}  // namespace korvi
