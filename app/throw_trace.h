#pragma once
// The chain of calls that led to a throw, for the crash record and the
// callback error report. By the time a handler runs the stack is unwound, so
// the frames are taken at the throw itself and kept beside the exception
// object's address. Empty where the platform gives none.

#include <QStringList>

namespace korvi {

// One line per frame, the innermost call first: "korvi::init_db() +0x2c (korviwallet)".
// `object` is the address of the whole exception object (dynamic_cast<const void *>
// of what a catch by reference binds to).
QStringList throw_trace(const void *object);

}  // namespace korvi
