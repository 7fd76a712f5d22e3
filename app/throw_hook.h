#pragma once
// Where the platform allows it, every throw notes its call chain (see
// throw_hook.cpp); throw_trace.h turns a noted chain into text.

#include <cstdlib>  // defines __GLIBC__ where it applies

// Sanitizer runtimes hook the same entry and print traces of their own.
#if defined(__GLIBC__) && defined(__GXX_ABI_VERSION) && !defined(__SANITIZE_ADDRESS__)
#define KORVI_THROW_HOOK 1
#else
#define KORVI_THROW_HOOK 0
#endif

namespace korvi::detail {

inline constexpr int MAX_THROW_FRAMES = 48;

// Copies the frames noted when `object` was thrown (innermost first) into
// `frames` (room for MAX_THROW_FRAMES); their number, 0 when none were noted.
int recorded_throw(const void *object, void **frames);

}  // namespace korvi::detail
