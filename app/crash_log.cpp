/*
 * Builds and writes crash records. crash_record formats a header of build label, local time and
 * system; describe_exception turns an exception_ptr into a traceback plus type and message.
 * append_crash_record tries the executable's folder first, then the application-data folder. Type
 * names are demangled through the C++ ABI, with the raw name as fallback.
 */
#include "app/crash_log.h"

#include <cxxabi.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <memory>
#include <typeinfo>

#include "app/constants.h"
#include "app/throw_trace.h"
#include "store/paths.h"

namespace korvi {

QString crash_record(const QDateTime &at, const QString &os_name, const QString &os_release,
                     const QString &description) {
    const QString sep = QStringLiteral("  \u00b7  ");
    return "\n" + QString(60, '=') + "\n" + "KorviWallet " + APP_BUILD_LABEL + sep +
           at.toString("yyyy-MM-dd HH:mm:ss") + sep + os_name + " " + os_release + "\n" + QString(60, '-') + "\n" +
           description;
}

namespace {

QString type_name(const std::type_info *t) {
    if (!t) return "unknown error";
    int status = 0;
    // __cxa_demangle allocates with malloc, so the buffer is released with std::free. Status 0
    // means success.
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(t->name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? QString::fromUtf8(name.get()) : QString::fromUtf8(t->name());
}

bool append_to(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (!f.open(QIODevice::Append)) return false;
    // A short write or a failed flush counts as failure, so the caller moves on to the next
    // folder.
    return f.write(bytes) == bytes.size() && f.flush();
}

}  // namespace

QString describe_exception(std::exception_ptr e) {
    // For std::exception, dynamic_cast to const void* passes the address of the most-derived
    // exception object; any other exception passes null.
    auto traced = [](const void *object) {
        QString text = "Traceback: raised during start-up\n";
        for (const QString &frame : throw_trace(object)) text += "  at " + frame + "\n";
        return text;
    };
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return traced(dynamic_cast<const void *>(&ex)) + type_name(&typeid(ex)) + ": " + QString::fromUtf8(ex.what()) + "\n";
    } catch (...) {
        return traced(nullptr) + type_name(abi::__cxa_current_exception_type()) + "\n";
    }
}

QString os_name() {
#ifdef Q_OS_WIN
    return QStringLiteral("Windows");
#else
    QString k = QSysInfo::kernelType();
    return k.isEmpty() ? QSysInfo::productType() : k.left(1).toUpper() + k.mid(1);
#endif
}

QString os_release() {
#ifdef Q_OS_WIN
    return QSysInfo::productVersion();
#else
    return QSysInfo::kernelVersion();
#endif
}

QString append_crash_record(const QString &description, const QString &exe_dir) {
    QByteArray record = crash_record(QDateTime::currentDateTime(), os_name(), os_release(), description).toUtf8();
    // Stops at the first folder that accepts the whole record, so each record lands in one file
    // only.
    for (const QString &dir : {exe_dir, app_data_dir()}) {
        QString path = QDir(dir).absoluteFilePath("crash_log.txt");
        if (append_to(path, record)) return QDir::toNativeSeparators(path);
    }
    return {};
}

}  // namespace korvi
