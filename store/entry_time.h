#pragma once
// Entry timestamps as the transaction list shows them.

#include <QDateTime>
#include <optional>
#include <string>

namespace korvi {

// The clock time of a "YYYY-MM-DD HH:MM:SS" stamp: local time as written in
// local mode, UTC converted to Asia/Yangon in cloud mode. No value when the
// text is not exactly in that form or names no clock time (second 60 or 61).
std::optional<QDateTime> _created_at_for_display(const std::string &created_at);

// "2:30 PM", or "—" when there is no usable stamp.
std::string format_entry_time_12h(const std::optional<std::string> &created_at);

}  // namespace korvi
