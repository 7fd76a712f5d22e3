/*
 * Parses a page body with a SAX handler that appends rows straight into the caller's vector. It
 * accepts only a top-level array of flat objects whose known members have the expected kinds. On
 * any other shape the handler stops and flags the page unusual; read_tx_page then drops the rows
 * it appended and reads the full document instead, mapping each item through _cloud_tx_row_tuple.
 * A syntax error sets the broken flag instead, which ends the read as not_json with no second
 * parse.
 */
#include "cloud/tx_page.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <string_view>

#include "cloud/cloud_backend.h"
#include "store/dates.h"

namespace korvi {

namespace {

using SaxJson = nlohmann::json;

// Reads a list of flat transaction objects; anything else is "unusual" and
// left to the document reader.
class PageSax : public nlohmann::json_sax<SaxJson> {
public:
    explicit PageSax(std::vector<TransactionRow> &out) : m_out(out) {}

    bool unusual() const { return m_unusual; }
    bool broken() const { return m_broken; }
    std::size_t items() const { return m_items; }

    // Outside a record this returns false without flagging unusual; the failed parse still sends
    // read_tx_page to the document path.
    bool null() override { return in_record() && set_text(std::nullopt) && set_number_null(); }
    bool boolean(bool) override { return scalar_elsewhere(); }
    bool number_integer(number_integer_t v) override { return number(static_cast<double>(v), v); }
    bool number_unsigned(number_unsigned_t v) override {
        // An unsigned value above INT64_MAX cannot become an id, so the page goes to the document
        // reader.
        if (v > static_cast<number_unsigned_t>(INT64_MAX)) return give_up();
        return number(static_cast<double>(v), static_cast<std::int64_t>(v));
    }
    bool number_float(number_float_t v, const string_t &) override {
        // A float is taken only as the amount; anywhere else it is allowed just for unknown
        // members.
        if (m_field == Field::amount && in_record()) {
            m_amount = v;
            return true;
        }
        return scalar_elsewhere();
    }
    bool string(string_t &v) override {
        // Text where id or amount belongs, or any text outside a record, is a shape this handler
        // does not map.
        if (!in_record() || m_field == Field::id || m_field == Field::amount) return scalar_elsewhere();
        return set_text(std::move(v));
    }
    bool binary(binary_t &) override { return give_up(); }
    bool start_object(std::size_t) override {
        // Objects are allowed only as items of the top array; a top-level or nested object gives
        // up. The per-record state is reset here because a new record begins.
        if (m_depth != 1) return give_up();
        m_depth = 2;
        m_row = {};
        m_amount = std::nullopt;
        m_date.reset();
        m_currency.reset();
        return true;
    }
    bool key(string_t &k) override {
        // The field stays set until the next key; unknown keys map to other, whose scalar values
        // are ignored.
        m_field = field_of(k);
        return true;
    }
    bool end_object() override {
        m_depth = 1;
        // Absent members take defaults: amount 0.0, and the date as given (empty when absent) when
        // normalize_date_to_iso cannot read it.
        m_row.amount = m_amount.value_or(0.0);
        const std::string date = m_date.value_or("");
        m_row.date = normalize_date_to_iso(date).value_or(date);
        // A currency that is absent, null or empty becomes "Ks".
        m_row.currency = m_currency && !m_currency->empty() ? std::move(*m_currency) : std::string("Ks");
        m_out.push_back(std::move(m_row));
        ++m_items;
        return true;
    }
    bool start_array(std::size_t) override {
        // Only the top level may hold an array; an array inside the array or inside a record gives
        // up.
        if (m_depth != 0) return give_up();
        m_depth = 1;
        return true;
    }
    bool end_array() override {
        m_depth = 0;
        return true;
    }
    // Marking broken lets read_tx_page report not_json without parsing the body a second time.
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override {
        m_broken = true;
        return false;
    }

private:
    enum class Field { id, date, type, category, wallet, amount, note, currency, created_at, other };

    static Field field_of(std::string_view k) {
        static constexpr std::pair<std::string_view, Field> fields[] = {
            {"id", Field::id},         {"date", Field::date},     {"type", Field::type},
            {"category", Field::category}, {"wallet", Field::wallet}, {"amount", Field::amount},
            {"note", Field::note},     {"currency", Field::currency}, {"created_at", Field::created_at}};
        for (const auto &[name, f] : fields)
            if (k == name) return f;
        return Field::other;
    }

    bool in_record() const { return m_depth == 2; }
    bool give_up() {
        m_unusual = true;
        return false;
    }
    // A value other than text where the record reads text, or a scalar
    // outside a record: read through the document.
    bool scalar_elsewhere() { return in_record() && m_field == Field::other ? true : give_up(); }

    // Integers fill id (as int64) or amount (as double); a number for any other known field, such
    // as date, gives up.
    bool number(double as_real, std::int64_t as_int) {
        if (!in_record()) return give_up();
        if (m_field == Field::id) m_row.id = as_int;
        else if (m_field == Field::amount) m_amount = as_real;
        else if (m_field != Field::other) return give_up();
        return true;
    }
    bool set_number_null() {
        if (m_field == Field::id) m_row.id = 0;
        if (m_field == Field::amount) m_amount = std::nullopt;
        return true;
    }
    // Members that hold optional text keep a null as nullopt, while type, category and wallet turn
    // it into empty text.
    bool set_text(std::optional<std::string> v) {
        switch (m_field) {
        case Field::date: m_date = std::move(v); break;
        case Field::type: m_row.type = v.value_or(""); break;
        case Field::category: m_row.category = v.value_or(""); break;
        case Field::wallet: m_row.wallet = v.value_or(""); break;
        case Field::note: m_row.note = std::move(v); break;
        case Field::currency: m_currency = std::move(v); break;
        case Field::created_at: m_row.created_at = std::move(v); break;
        case Field::id:
        case Field::amount:
        case Field::other: break;
        }
        return true;
    }

    std::vector<TransactionRow> &m_out;
    int m_depth = 0;
    Field m_field = Field::other;
    TransactionRow m_row;
    std::optional<double> m_amount;
    std::optional<std::string> m_date, m_currency;
    std::size_t m_items = 0;
    bool m_unusual = false, m_broken = false;
};

}  // namespace

TxPageRead read_tx_page(const std::string &body, std::vector<TransactionRow> &out, std::size_t &count) {
    if (body.empty()) return TxPageRead::not_a_list;  // an empty answer reads as an empty object
    // The size before reading lets a failed fast read be undone by truncating back to it.
    const std::size_t before = out.size();
    PageSax sax(out);
    // The final true makes the parse strict, so anything after the closing bracket is an error.
    const bool read = SaxJson::sax_parse(body, &sax, nlohmann::detail::input_format_t::json, true);
    if (read && !sax.unusual()) {
        count = sax.items();
        return TxPageRead::rows;
    }
    // The partial rows are dropped before both the failure returns and the fallback, so `out` ends
    // as it began.
    out.resize(before);
    if (sax.broken()) return TxPageRead::not_json;
    // The document reader accepts any shape, so a page that was only unusual to the handler still
    // yields its rows here.
    const Json page = Json::parse(body, nullptr, false);
    if (page.is_discarded()) return TxPageRead::not_json;
    if (!page.is_array()) return TxPageRead::not_a_list;
    out.reserve(before + page.size());
    for (const Json &tx : page) out.push_back(_cloud_tx_row_tuple(tx));
    // Here count is the array's length, each item having been mapped.
    count = page.size();
    return TxPageRead::rows;
}

}  // namespace korvi
