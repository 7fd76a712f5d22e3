/*
 * Turns the return addresses noted at a throw into text lines. recorded_throw copies the frames
 * kept for the exception's address, and each frame is resolved with dladdr to symbol, offset and
 * module file name, with C++ names demangled. Without the hook every trace is empty.
 */
#include "app/throw_trace.h"

#include <QFileInfo>
#include <QString>

#include "app/throw_hook.h"

#if KORVI_THROW_HOOK
#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#endif

namespace korvi {

#if KORVI_THROW_HOOK

namespace {

QString demangled(const char *name) {
    int status = 0;
    // The buffer from __cxa_demangle is released with std::free; on a nonzero status the mangled
    // name is kept as it is.
    std::unique_ptr<char, void (*)(void *)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? QString::fromUtf8(out.get()) : QString::fromUtf8(name);
}

QString describe_frame(void *address) {
    Dl_info info{};
    // An address in no known module prints raw. A module without a symbol prints the offset from
    // its load base instead.
    if (!dladdr(address, &info)) return QStringLiteral("?? [0x%1]").arg(quintptr(address), 0, 16);
    QString module = info.dli_fname ? QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName() : QString("??");
    if (!info.dli_sname)
        return QStringLiteral("?? +0x%1 (%2)").arg(quintptr(address) - quintptr(info.dli_fbase), 0, 16).arg(module);
    return QStringLiteral("%1 +0x%2 (%3)")
        .arg(demangled(info.dli_sname))
        .arg(quintptr(address) - quintptr(info.dli_saddr), 0, 16)
        .arg(module);
}

}  // namespace

QStringList throw_trace(const void *object) {
    void *frames[detail::MAX_THROW_FRAMES];
    int n = detail::recorded_throw(object, frames);
    QStringList lines;
    for (int i = 0; i < n; ++i) lines << describe_frame(frames[i]);
    return lines;
}

#else

QStringList throw_trace(const void *) { return {}; }

#endif

}  // namespace korvi
