#include "app/strings.h"

#include <nlohmann/json.hpp>

#include <array>
#include <atomic>

#include "app/constants.h"
#include "app/strings_data.h"
#include "cloud/client_identity.h"

namespace korvi {

namespace {

struct Tables {
    QStringList languages;
    std::array<StringTable, 2> tables;  // same order as `languages`
};

StringTable english_table() {
    StringTable t;
    for (const auto &e : detail::english_string_entries()) {
        const QString key = QString::fromUtf8(e.key);
        t.keys.append(key);
        t.texts.insert(key, QString::fromUtf8(e.text));
    }
    return t;
}

// The Myanmar table keeps the member order of its JSON file. A damaged file
// gives an empty table, so every lookup falls back to English.
StringTable myanmar_table() {
    StringTable t;
    const auto doc = nlohmann::ordered_json::parse(detail::myanmar_strings_json(), nullptr, false);
    if (!doc.is_object()) return t;
    for (const auto &[key, value] : doc.items()) {
        if (!value.is_string()) continue;
        const QString k = QString::fromStdString(key);
        if (!t.texts.contains(k)) t.keys.append(k);
        t.texts.insert(k, QString::fromStdString(value.get<std::string>()));
    }
    return t;
}

const Tables &tables() {
    static const Tables all{{QStringLiteral("en"), QStringLiteral("my")},
                            {english_table(), myanmar_table()}};
    return all;
}

const StringTable &english() { return tables().tables[0]; }

// The language holder: an index into tables().languages. Written on the
// interface thread, read by background work building messages.
struct LanguageState {
    std::atomic<int> index{0};
};
LanguageState _lang_state;

}  // namespace

QStringList UiStrings::languages() const { return tables().languages; }

const StringTable *UiStrings::table(const QString &lang) const {
    const qsizetype i = tables().languages.indexOf(lang);
    return i < 0 ? nullptr : &tables().tables[static_cast<std::size_t>(i)];
}

const QStringList &ui_string_keys(const QString &lang) {
    static const QStringList none;
    const StringTable *t = UI_STRINGS.table(lang);
    return t ? t->keys : none;
}

QString ui_string(const QString &lang, const QString &key) {
    const StringTable *t = UI_STRINGS.table(lang);
    return t ? t->texts.value(key) : QString();
}

void set_app_lang(const QString &lang) {
    const qsizetype i = tables().languages.indexOf(lang);
    _lang_state.index.store(i < 0 ? 0 : static_cast<int>(i), std::memory_order_relaxed);
}

QString app_lang() {
    return tables().languages.at(_lang_state.index.load(std::memory_order_relaxed));
}

QString resolve_text(const StringTable *table, const StringTable *fallback, const QString &key) {
    for (const StringTable *t : {table, fallback}) {
        if (!t) continue;
        const auto it = t->texts.constFind(key);
        if (it != t->texts.cend()) return *it;
    }
    return key;
}

QString tr(const QString &key) {
    const auto &all = tables();
    const int i = _lang_state.index.load(std::memory_order_relaxed);
    return resolve_text(&all.tables[static_cast<std::size_t>(i)], &english(), key);
}

QString tr(const QString &key, const TrArgs &values) {
    const QString text = tr(key);
    if (values.values().isEmpty()) return text;
    return format_named(text, values.values());
}

QString format_named(const QString &text, const QHash<QString, QString> &values) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'}') {
            if (i + 1 < n && text.at(i + 1) == u'}') {
                out += u'}';
                ++i;
                continue;
            }
            return text;  // a lone closing brace
        }
        if (c != u'{') {
            out += c;
            continue;
        }
        if (i + 1 < n && text.at(i + 1) == u'{') {
            out += u'{';
            ++i;
            continue;
        }
        const qsizetype close = text.indexOf(u'}', i + 1);
        if (close < 0) return text;
        const QStringView name = QStringView(text).sliced(i + 1, close - i - 1);
        if (name.isEmpty() || name.front().isDigit() || name.contains(u'{')) return text;
        const auto it = values.constFind(name.toString());
        if (it == values.cend()) return text;
        out += *it;
        i = close;
    }
    return out;
}

}  // namespace korvi

namespace korvi {

namespace {
// The cloud layer sits below the strings table: its errors carry texts of the
// current language through this translator, and its requests the program's
// version. Installed whenever the shell is linked in.
std::string cloud_translation(const char *key, const char *) { return tr(QString::fromUtf8(key)).toStdString(); }
[[maybe_unused]] const bool cloud_hooks_installed =
    (set_cloud_text_translator(&cloud_translation), set_cloud_app_version(APP_VERSION), true);
}  // namespace

}  // namespace korvi
