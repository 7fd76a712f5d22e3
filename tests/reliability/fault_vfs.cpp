/*
 * Wraps SQLite's "unix" file layer in one that can make chosen reads, writes, truncates, syncs or
 * deletes fail on demand. FaultVfs registers the wrapper as the default, so connections opened
 * while it lives go through it. Each open file carries the real file object right behind its own
 * header, and every method forwards to the real one unless should_fail says this call fails. The
 * failure plan lives in the one FaultVfs that g_current points at, set with fail_after and
 * switched off with clear.
 */
#include "tests/reliability/fault_vfs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <memory>

namespace korvi::testing {

namespace {

// At most one FaultVfs exists at a time; the constructor aborts if one is already set.
FaultVfs *g_current = nullptr;
sqlite3_vfs *g_base = nullptr;

// Our file: the platform's file object follows this header in the same block.
struct FaultFile {
    sqlite3_file base;
    // Valid because szOsFile is raised by sizeof(FaultFile), so SQLite allocates room for the real
    // file right after base.
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

FaultFile *ff(sqlite3_file *f) { return reinterpret_cast<FaultFile *>(f); }

// With no live FaultVfs nothing fails and every call passes through.
bool failing(IoCall call) { return g_current && g_current->should_fail(call); }

int x_close(sqlite3_file *f) {
    auto *r = ff(f)->real();
    // The real file's pMethods is null when its open failed, and then there is nothing to close.
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int x_read(sqlite3_file *f, void *buf, int amt, sqlite3_int64 off) {
    if (failing(IoCall::read)) return SQLITE_IOERR_READ;
    auto *r = ff(f)->real();
    return r->pMethods->xRead(r, buf, amt, off);
}
int x_write(sqlite3_file *f, const void *buf, int amt, sqlite3_int64 off) {
    if (failing(IoCall::write)) return SQLITE_IOERR_WRITE;
    auto *r = ff(f)->real();
    return r->pMethods->xWrite(r, buf, amt, off);
}
int x_truncate(sqlite3_file *f, sqlite3_int64 size) {
    // Truncation counts as a write, so fail_after(IoCall::write, n) counts truncates too.
    if (failing(IoCall::write)) return SQLITE_IOERR_TRUNCATE;
    auto *r = ff(f)->real();
    return r->pMethods->xTruncate(r, size);
}
int x_sync(sqlite3_file *f, int flags) {
    if (failing(IoCall::sync)) return SQLITE_IOERR_FSYNC;
    auto *r = ff(f)->real();
    return r->pMethods->xSync(r, flags);
}
int x_file_size(sqlite3_file *f, sqlite3_int64 *size) {
    auto *r = ff(f)->real();
    return r->pMethods->xFileSize(r, size);
}
int x_lock(sqlite3_file *f, int lock) {
    auto *r = ff(f)->real();
    return r->pMethods->xLock(r, lock);
}
int x_unlock(sqlite3_file *f, int lock) {
    auto *r = ff(f)->real();
    return r->pMethods->xUnlock(r, lock);
}
int x_check_reserved(sqlite3_file *f, int *out) {
    auto *r = ff(f)->real();
    return r->pMethods->xCheckReservedLock(r, out);
}
int x_file_control(sqlite3_file *f, int op, void *arg) {
    auto *r = ff(f)->real();
    return r->pMethods->xFileControl(r, op, arg);
}
int x_sector_size(sqlite3_file *f) {
    auto *r = ff(f)->real();
    return r->pMethods->xSectorSize(r);
}
int x_device_chars(sqlite3_file *f) {
    auto *r = ff(f)->real();
    return r->pMethods->xDeviceCharacteristics(r);
}
int x_shm_map(sqlite3_file *f, int pg, int pgsz, int extend, void volatile **pp) {
    auto *r = ff(f)->real();
    return r->pMethods->xShmMap(r, pg, pgsz, extend, pp);
}
int x_shm_lock(sqlite3_file *f, int offset, int n, int flags) {
    auto *r = ff(f)->real();
    return r->pMethods->xShmLock(r, offset, n, flags);
}
void x_shm_barrier(sqlite3_file *f) {
    auto *r = ff(f)->real();
    r->pMethods->xShmBarrier(r);
}
int x_shm_unmap(sqlite3_file *f, int del) {
    auto *r = ff(f)->real();
    return r->pMethods->xShmUnmap(r, del);
}
int x_fetch(sqlite3_file *f, sqlite3_int64 off, int amt, void **pp) {
    // No memory-mapped reads: every read goes through x_read and can fail.
    (void)f, (void)off, (void)amt;
    *pp = nullptr;
    return SQLITE_OK;
}
int x_unfetch(sqlite3_file *f, sqlite3_int64 off, void *p) {
    (void)f, (void)off, (void)p;
    return SQLITE_OK;
}

// Version 3 includes the shared-memory, fetch and unfetch entries; the order follows
// sqlite3_io_methods.
const sqlite3_io_methods FAULT_METHODS = {
    3,           x_close,       x_read,         x_write,        x_truncate, x_sync,
    x_file_size, x_lock,        x_unlock,       x_check_reserved, x_file_control, x_sector_size,
    x_device_chars, x_shm_map,  x_shm_lock,     x_shm_barrier,  x_shm_unmap, x_fetch,
    x_unfetch,
};

int v_open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *out_flags) {
    auto *file = ff(f);
    // SQLite skips xClose when pMethods is null after a failed open, so the wrapper's methods are
    // set only once the real open succeeds.
    file->base.pMethods = nullptr;
    int rc = g_base->xOpen(g_base, name, file->real(), flags, out_flags);
    if (rc == SQLITE_OK) file->base.pMethods = &FAULT_METHODS;
    return rc;
}
int v_delete(sqlite3_vfs *, const char *name, int sync_dir) {
    // Deleting journals and other files can fail too, under IoCall::remove.
    if (failing(IoCall::remove)) return SQLITE_IOERR_DELETE;
    return g_base->xDelete(g_base, name, sync_dir);
}
int v_access(sqlite3_vfs *, const char *name, int flags, int *out) { return g_base->xAccess(g_base, name, flags, out); }
int v_full_pathname(sqlite3_vfs *, const char *name, int n, char *out) {
    return g_base->xFullPathname(g_base, name, n, out);
}
void *v_dl_open(sqlite3_vfs *, const char *name) { return g_base->xDlOpen(g_base, name); }
void v_dl_error(sqlite3_vfs *, int n, char *msg) { g_base->xDlError(g_base, n, msg); }
void (*v_dl_sym(sqlite3_vfs *, void *h, const char *sym))(void) { return g_base->xDlSym(g_base, h, sym); }
void v_dl_close(sqlite3_vfs *, void *h) { g_base->xDlClose(g_base, h); }
int v_randomness(sqlite3_vfs *, int n, char *out) { return g_base->xRandomness(g_base, n, out); }
int v_sleep(sqlite3_vfs *, int us) { return g_base->xSleep(g_base, us); }
int v_current_time(sqlite3_vfs *, double *out) { return g_base->xCurrentTime(g_base, out); }
int v_last_error(sqlite3_vfs *, int n, char *out) { return g_base->xGetLastError(g_base, n, out); }
int v_current_time64(sqlite3_vfs *, sqlite3_int64 *out) { return g_base->xCurrentTimeInt64(g_base, out); }

}  // namespace

const char *io_call_name(IoCall call) {
    switch (call) {
    case IoCall::read: return "read";
    case IoCall::write: return "write";
    case IoCall::sync: return "sync";
    case IoCall::remove: return "remove";
    }
    // For a value outside the four enumerators.
    return "?";
}

FaultVfs::FaultVfs() : m_vfs(std::make_unique<sqlite3_vfs>()) {
    sqlite3_initialize();
    // sqlite3_initialize runs first so the built-in VFS list exists to search.
    g_base = sqlite3_vfs_find("unix");
    if (!g_base || g_current) std::abort();
    *m_vfs = *g_base;
    m_vfs->szOsFile = static_cast<int>(sizeof(FaultFile)) + g_base->szOsFile;
    m_vfs->zName = "korvi-fault";
    m_vfs->pNext = nullptr;
    m_vfs->xOpen = v_open;
    m_vfs->xDelete = v_delete;
    m_vfs->xAccess = v_access;
    m_vfs->xFullPathname = v_full_pathname;
    m_vfs->xDlOpen = v_dl_open;
    m_vfs->xDlError = v_dl_error;
    m_vfs->xDlSym = v_dl_sym;
    m_vfs->xDlClose = v_dl_close;
    m_vfs->xRandomness = v_randomness;
    m_vfs->xSleep = v_sleep;
    m_vfs->xCurrentTime = v_current_time;
    m_vfs->xGetLastError = v_last_error;
    m_vfs->xCurrentTimeInt64 = v_current_time64;
    // System call overrides are not offered through the wrapper.
    m_vfs->xSetSystemCall = nullptr;
    m_vfs->xGetSystemCall = nullptr;
    m_vfs->xNextSystemCall = nullptr;
    g_current = this;
    // The second argument makes the wrapper the default VFS.
    sqlite3_vfs_register(m_vfs.get(), 1);
}

FaultVfs::~FaultVfs() {
    sqlite3_vfs_unregister(m_vfs.get());
    // The base becomes the default again.
    sqlite3_vfs_register(g_base, 1);
    g_current = nullptr;
}

FaultVfs *FaultVfs::current() { return g_current; }

void FaultVfs::fail_after(IoCall call, int n) {
    m_fired = false;
    // Each call resets m_fired and the count, and sets m_kind last.
    m_left = n;
    m_kind = static_cast<int>(call);
}

// Only m_kind changes; no call type matches -1, so nothing more fails.
void FaultVfs::clear() { m_kind = -1; }

bool FaultVfs::should_fail(IoCall call) {
    if (m_kind.load() != static_cast<int>(call)) return false;
    // fetch_sub returns the count before the decrement, so the first n matching calls pass and
    // every later one fails until clear: fail_after(IoCall::write, 2) lets two writes through and
    // fails the third and all after it.
    if (m_left.fetch_sub(1) > 0) return false;
    m_fired = true;
    return true;
}

}  // namespace korvi::testing
