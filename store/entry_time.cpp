#include "store/entry_time.h"

#include <QTimeZone>

#include "store/dates.h"
#include "store/store_mode.h"

namespace korvi {

std::optional<QDateTime> _created_at_for_display(const std::string &created_at) {
    auto ts = parse_timestamp(created_at);
    if (!ts) return std::nullopt;
    QDate d(ts->date.year, ts->date.month, ts->date.day);
    QTime t(ts->hour, ts->minute, ts->second);
    // The stamp's form lets a second of 60 or 61 through; no clock shows it.
    if (!t.isValid()) return std::nullopt;
    if (!store_is_cloud_mode()) return QDateTime(d, t);
    // The service stamps entries in UTC.
    static const QTimeZone yangon("Asia/Yangon");
    return QDateTime(d, t, Qt::UTC).toTimeZone(yangon);
}

std::string format_entry_time_12h(const std::optional<std::string> &created_at) {
    static const std::string dash = "\u2014";
    if (!created_at || created_at->empty()) return dash;
    auto shown = _created_at_for_display(*created_at);
    if (!shown) return dash;
    return format_clock_12h(shown->time().hour(), shown->time().minute());
}

}  // namespace korvi
