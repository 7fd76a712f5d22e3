#include "store/settings.h"

#include "store/db.h"
#include "store/money.h"
#include "store/rates.h"
#include "store/store_error.h"

namespace korvi {

std::optional<std::string> get_setting(const std::string &key, std::optional<std::string> default_value) {
    Db db;
    auto st = db.prepare("SELECT value FROM settings WHERE key = ?");
    st.bind(1, key);
    if (st.step()) return st.opt_text(0);
    return default_value;
}

void set_setting(const std::string &key, const std::string &value) {
    // A rate that is not a number is kept and read as the default; one that is
    // a number must be one the ledger can hold.
    if (is_rate_setting_key(key)) {
        auto rate = parse_number(value);
        if (rate && !within_ledger_limit(*rate)) throw StoreError("Exchange rate is too large");
    }
    {
        Db db;
        db.prepare(
              "INSERT INTO settings (key, value) VALUES (?, ?) "
              "ON CONFLICT(key) DO UPDATE SET value = excluded.value")
            .bind_all(key, value)
            .run();
    }
    if (is_rate_setting_key(key)) clear_rate_cache();
}

}  // namespace korvi
