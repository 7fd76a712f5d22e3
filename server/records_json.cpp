/*
 * Builds JSON object text for transaction and debt rows by appending literal keys and converted
 * values, reading columns by position in the TX_COLUMNS and DEBT_COLUMNS order. Strings and
 * numbers go through the JSON writer helpers. The transaction date and the debt's due and start
 * dates go through to_cloud_date. A null transaction note, transaction created_at, due date, start
 * date or settled transaction id is written as JSON null.
 */
#include "server/records_json.h"

#include <charconv>

#include "server/json_writer.h"
#include "store/dates.h"

namespace korvi::cloud {

namespace {
// Writes a comma unless first is set, then the quoted name and a colon; key(out, "id", true) gives
// "id": with no comma. The name is not escaped, so only plain literals may be passed.
void key(std::string &out, const char *k, bool first = false) {
    if (!first) out.push_back(',');
    out.push_back('"');
    out += k;
    out += "\":";
}

void opt_date(std::string &out, const SqlResult &r, size_t i, size_t c) {
    if (r.is_null(i, c))
        out += "null";
    else
        append_json_string(out, to_cloud_date(r.text(i, c)));
}
}  // namespace

// Member names with their separators, written as one piece each.
void append_tx_json(std::string &out, const SqlRow &row) {
    // 24 characters hold any int64 in decimal, which takes at most 20 including the sign.
    char num[24];
    auto res = std::to_chars(num, num + sizeof num, row.integer(0));
    out += "{\"id\":";
    out.append(num, res.ptr);
    out += ",\"date\":";
    append_json_string(out, to_cloud_date(row.text(1)));
    out += ",\"type\":";
    append_json_string(out, row.text(2));
    out += ",\"category\":";
    append_json_string(out, row.text(3));
    out += ",\"wallet\":";
    append_json_string(out, row.text(4));
    out += ",\"amount\":";
    append_json_number(out, row.real(5));
    out += ",\"note\":";
    // The note column may be NULL, and that is written as JSON null rather than an empty string.
    if (row.is_null(6))
        out += "null";
    else
        append_json_string(out, row.text(6));
    out += ",\"currency\":";
    append_json_string(out, row.text(7));
    out += ",\"created_at\":";
    if (row.is_null(8))
        out += "null";
    else
        append_json_string(out, row.text(8));
    out.push_back('}');
}

std::string debt_json_text(const SqlResult &r, size_t i) {
    std::string out = "{";
    key(out, "id", true);
    out += std::to_string(r.integer(i, 0));
    key(out, "person");
    append_json_string(out, r.text(i, 1));
    key(out, "direction");
    append_json_string(out, r.text(i, 2));
    key(out, "amount");
    append_json_number(out, r.real(i, 3));
    key(out, "currency");
    append_json_string(out, r.text(i, 4));
    key(out, "due_date");
    opt_date(out, r, i, 5);
    key(out, "note");
    append_json_opt_string(out, r.opt_text(i, 6));
    key(out, "status");
    append_json_string(out, r.text(i, 7));
    key(out, "wallet");
    append_json_opt_string(out, r.opt_text(i, 8));
    key(out, "settled_tx_id");
    // settled_tx_id stays NULL until the debt is settled.
    out += r.is_null(i, 9) ? "null" : std::to_string(r.integer(i, 9));
    key(out, "created_at");
    append_json_opt_string(out, r.opt_text(i, 10));
    key(out, "interest_rate");
    append_json_number(out, r.real(i, 11));
    key(out, "start_date");
    opt_date(out, r, i, 12);
    out.push_back('}');
    return out;
}

}  // namespace korvi::cloud
