// Only in the ThreadSanitizer build of the tests. Qt starts a process with clone(CLONE_VM |
// CLONE_VFORK): until the exec, the child runs in the parent's memory, in the parent thread's
// ThreadSanitizer state, and leaves that state so that the sanitizer misses every later lock of
// the parent thread and reports races that are none. Here such a clone copies the memory as a
// fork does; QProcess works the same with that (the child tells of its start through a pipe).
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list rest;
    va_start(rest, arg);
    auto* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return next(fn, stack, flags & ~(CLONE_VM | CLONE_VFORK), arg, parentTid, tls, childTid);
}
