#pragma once
// The record appended to crash_log.txt when the start-up sequence fails.

#include <QDateTime>
#include <QString>
#include <exception>

namespace korvi {

// "\n====…\nKorviWallet 6.0.6 (Pelorin)  ·  2024-03-07 14:30:05  ·  Linux 6.1\n----…\n{description}"
QString crash_record(const QDateTime &at, const QString &os_name, const QString &os_release,
                     const QString &description);

// The system's name and release, as "Windows" "10" or "Linux" "6.1.0" (the
// crash record's header and the usage ping's `os`).
QString os_name();
QString os_release();

// The type and message of the exception in flight.
QString describe_exception(std::exception_ptr e);

// Appends one record beside the executable, or in the application-data folder
// when that folder is not writable. Returns the path written (empty if none).
QString append_crash_record(const QString &description, const QString &exe_dir);

}  // namespace korvi
