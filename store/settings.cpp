#include "store/settings.h"

#include "store/db.h"
#include "store/money.h"
#include "store/rates.h"

namespace korvi {

std::optional<std::string> get_setting(const std::string &key, std::optional<std::string> default_value) {
    Db db;
    auto st = db.prepare("SELECT value FROM settings WHERE key = ?");
    st.bind(1, key);
    if (st.step()) return st.opt_text(0);
    return default_value;
}

void set_setting(const std::string &key, const std::string &value) {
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
