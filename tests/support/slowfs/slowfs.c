// A preloaded shim that makes some paths as slow as a sleeping disk or a dead network share, for
// tests and benchmarks that must show the program never waits for storage on its GUI thread.
//
// A path is slow when one of its components is named "slowfs-<N>ms": every call that names it, and
// every call on a descriptor or directory stream opened through it, sleeps N milliseconds first. A
// component named "slowfs-hang" makes those calls never return, until the process ends.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

// NotSlow must be 0: the static table below starts zeroed, so a descriptor that was not opened
// through these wrappers counts as fast. Positive values are milliseconds, which leaves -1 free
// for Hang.
enum { NotSlow = 0, Hang = -1, MaxFd = 65536 };

// The delay of each open descriptor, from the path it was opened through.
static _Atomic int fdDelay[MaxFd];

// Judges a path by its text alone, without touching the file system: "/tmp/slowfs-250ms/a.bmp"
// gives 250 and "/tmp/a.bmp" gives NotSlow. A link with a plain name that leads into a slow folder
// is therefore not slow when named by the link.
static int delayOfPath(const char* path)
{
    // A null path goes on to the real function, which gives its own answer; strstr must not see
    // it.
    if (!path)
        return NotSlow;
    // The first component that matches decides: "/slowfs-20ms/slowfs-hang/x" sleeps 20 ms and does
    // not hang. After a failed match the search resumes one character on, so a later component
    // still gets its turn.
    for (const char* at = strstr(path, "slowfs-"); at; at = strstr(at + 1, "slowfs-")) {
        // The marker has to begin a component, so "/my-slowfs-20ms/x" is not slow.
        if (at != path && at[-1] != '/')
            continue;
        const char* rest = at + strlen("slowfs-");
        if (strncmp(rest, "hang", 4) == 0 && (rest[4] == '/' || rest[4] == '\0'))
            return Hang;
        char* end = NULL;
        const long ms = strtol(rest, &end, 10);
        // Digits must have been read, the number must lie between 1 and INT_MAX - 1, and "ms" must
        // end the component: "slowfs-0ms" and "slowfs-20msx" are not slow. A number too large for
        // long comes back as LONG_MAX, which the upper bound rejects too, so the cast to int loses
        // nothing.
        if (end != rest && ms > 0 && ms < INT_MAX && strncmp(end, "ms", 2) == 0
            && (end[2] == '/' || end[2] == '\0'))
            return (int)ms;
    }
    return NotSlow;
}

static int delayOfFd(int fd)
{
    // A number outside the table is not slow, rather than a read past the array. That covers the
    // -1 that mmap is given for anonymous memory.
    return fd >= 0 && fd < MaxFd ? atomic_load(&fdDelay[fd]) : NotSlow;
}

// Ignores numbers outside the table, so a wrapper can pass on the -1 of a failed open without
// checking it. A descriptor of 65536 or more keeps no delay.
static void setFdDelay(int fd, int delay)
{
    if (fd >= 0 && fd < MaxFd)
        atomic_store(&fdDelay[fd], delay);
}

// Blocks the calling thread alone; the other threads run on, so a test can tell which thread had
// to wait.
static void stall(int delay)
{
    if (delay == NotSlow)
        return;
    if (delay == Hang) {
        // pause returns once a signal handler has run, so without the loop the first handled
        // signal would end the hang.
        for (;;)
            pause();
    }
    // nanosleep rejects a nanosecond field of a full second or more, hence the split: 1500 becomes
    // 1 s and 500000000 ns.
    struct timespec left = { delay / 1000, (long)(delay % 1000) * 1000000L };
    // When a signal cuts the sleep short, nanosleep writes the time still due into left, and the
    // next round sleeps just that rest.
    while (nanosleep(&left, &left) != 0) { }
}

// A path relative to a slow folder's descriptor is slow too.
static int delayAt(int dirfd, const char* path)
{
    // The path's own marker goes before the folder's: "slowfs-20ms/x" under a folder of 100 ms
    // gives 20. An absolute path makes the real calls ignore dirfd, so it is ignored here too, and
    // a null path returns before path[0] is read.
    const int own = delayOfPath(path);
    if (own != NotSlow || !path || path[0] == '/')
        return own;
    // An empty path also gets here, so a statx of the descriptor itself, with AT_EMPTY_PATH, takes
    // that descriptor's delay. AT_FDCWD is no real descriptor and has no entry in the table.
    return dirfd == AT_FDCWD ? NotSlow : delayOfFd(dirfd);
}

// The real function, looked up on first use. The pointer is atomic: threads may race to the first
// call, and each then stores the same address, where a plain pointer would be a data race.
#define REAL(name)                                                                                           \
    static __typeof__(name)* _Atomic real_##name##_slot;                                                     \
    __typeof__(name)* real_##name = atomic_load_explicit(&real_##name##_slot, memory_order_acquire);        \
    if (!real_##name) {                                                                                      \
        real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name);                                            \
        atomic_store_explicit(&real_##name##_slot, real_##name, memory_order_release);                       \
    }

// Callers pass a mode only with flags that can create a file. Reading an argument that was not
// passed is undefined, so the other cases yield 0.
static mode_t modeArgument(int flags, va_list args)
{
    // O_TMPFILE contains the O_DIRECTORY bit, so the whole pattern is compared: a test for any
    // shared bit would also pass for a plain O_DIRECTORY open, which brings no mode.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

// The wrapper waits, opens, then files the delay under the new descriptor, where later calls such
// as read and fstat find it. NotSlow is stored as well, which overwrites whatever an earlier file
// left under a reused number. The real function always gets a mode, but looks at it only when the
// flags call for one.
#define OPEN_LIKE(name)                                                                                      \
    int name(const char* path, int flags, ...)                                                               \
    {                                                                                                        \
        REAL(name)                                                                                           \
        va_list args;                                                                                        \
        va_start(args, flags);                                                                               \
        const mode_t mode = modeArgument(flags, args);                                                       \
        va_end(args);                                                                                        \
        const int delay = delayOfPath(path);                                                                 \
        stall(delay);                                                                                        \
        const int fd = real_##name(path, flags, mode);                                                       \
        setFdDelay(fd, delay);                                                                               \
        return fd;                                                                                           \
    }
// glibc exports open64 beside open, and programs built for large files call that one. A name
// without a wrapper would go straight to the real function, with no delay.
OPEN_LIKE(open)
OPEN_LIKE(open64)

#define OPENAT_LIKE(name)                                                                                    \
    int name(int dirfd, const char* path, int flags, ...)                                                    \
    {                                                                                                        \
        REAL(name)                                                                                           \
        va_list args;                                                                                        \
        va_start(args, flags);                                                                               \
        const mode_t mode = modeArgument(flags, args);                                                       \
        va_end(args);                                                                                        \
        const int delay = delayAt(dirfd, path);                                                              \
        stall(delay);                                                                                        \
        const int fd = real_##name(dirfd, path, flags, mode);                                                \
        setFdDelay(fd, delay);                                                                               \
        return fd;                                                                                           \
    }
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

// The fortified forms that _FORTIFY_SOURCE compiles open() into.
#define OPEN_2(name)                                                                                         \
    int name(const char* path, int flags)                                                                    \
    {                                                                                                        \
        REAL(name)                                                                                           \
        const int delay = delayOfPath(path);                                                                 \
        stall(delay);                                                                                        \
        const int fd = real_##name(path, flags);                                                             \
        setFdDelay(fd, delay);                                                                               \
        return fd;                                                                                           \
    }
OPEN_2(__open_2)
OPEN_2(__open64_2)

int close(int fd)
{
    REAL(close)
    setFdDelay(fd, NotSlow);
    // The entry is cleared before this call, not after: once the number is free, another thread's
    // open may receive it, and a late clearing would wipe out the new file's delay.
    return real_close(fd);
}

// params and args arrive with their own brackets, so they paste in as the parameter list and as
// the call; path says which parameter to judge. Nothing runs after the real function, so its
// result and errno reach the caller unchanged.
#define PATH_CALL(name, ret, params, args, path)                                                             \
    ret name params                                                                                          \
    {                                                                                                        \
        REAL(name)                                                                                           \
        stall(delayOfPath(path));                                                                            \
        return real_##name args;                                                                             \
    }
// With p = "/mnt/slowfs-50ms/a" this sleeps 50 ms, then returns what the real stat returns. The
// calls in this group give out no descriptor, so no delay is filed.
PATH_CALL(stat, int, (const char* p, struct stat* s), (p, s), p)
PATH_CALL(stat64, int, (const char* p, struct stat64* s), (p, s), p)
PATH_CALL(lstat, int, (const char* p, struct stat* s), (p, s), p)
PATH_CALL(lstat64, int, (const char* p, struct stat64* s), (p, s), p)
PATH_CALL(access, int, (const char* p, int m), (p, m), p)
PATH_CALL(euidaccess, int, (const char* p, int m), (p, m), p)
PATH_CALL(readlink, ssize_t, (const char* p, char* b, size_t n), (p, b, n), p)
PATH_CALL(realpath, char*, (const char* p, char* r), (p, r), p)
PATH_CALL(canonicalize_file_name, char*, (const char* p), (p), p)
PATH_CALL(truncate, int, (const char* p, off_t n), (p, n), p)

#define PATH_AT_CALL(name, ret, params, args, dirfd, path)                                                   \
    ret name params                                                                                          \
    {                                                                                                        \
        REAL(name)                                                                                           \
        stall(delayAt(dirfd, path));                                                                         \
        return real_##name args;                                                                             \
    }
PATH_AT_CALL(fstatat, int, (int d, const char* p, struct stat* s, int f), (d, p, s, f), d, p)
PATH_AT_CALL(fstatat64, int, (int d, const char* p, struct stat64* s, int f), (d, p, s, f), d, p)
PATH_AT_CALL(statx, int, (int d, const char* p, int f, unsigned m, struct statx* s), (d, p, f, m, s), d, p)
PATH_AT_CALL(faccessat, int, (int d, const char* p, int m, int f), (d, p, m, f), d, p)
PATH_AT_CALL(readlinkat, ssize_t, (int d, const char* p, char* b, size_t n), (d, p, b, n), d, p)

#define FD_CALL(name, ret, params, args, fd)                                                                 \
    ret name params                                                                                          \
    {                                                                                                        \
        REAL(name)                                                                                           \
        stall(delayOfFd(fd));                                                                                \
        return real_##name args;                                                                             \
    }
FD_CALL(read, ssize_t, (int fd, void* b, size_t n), (fd, b, n), fd)
FD_CALL(__read_chk, ssize_t, (int fd, void* b, size_t n, size_t l), (fd, b, n, l), fd)
FD_CALL(pread, ssize_t, (int fd, void* b, size_t n, off_t o), (fd, b, n, o), fd)
FD_CALL(pread64, ssize_t, (int fd, void* b, size_t n, off64_t o), (fd, b, n, o), fd)
FD_CALL(readv, ssize_t, (int fd, const struct iovec* v, int n), (fd, v, n), fd)
FD_CALL(preadv, ssize_t, (int fd, const struct iovec* v, int n, off_t o), (fd, v, n, o), fd)
FD_CALL(preadv64, ssize_t, (int fd, const struct iovec* v, int n, off64_t o), (fd, v, n, o), fd)
FD_CALL(fstat, int, (int fd, struct stat* s), (fd, s), fd)
FD_CALL(fstat64, int, (int fd, struct stat64* s), (fd, s), fd)
FD_CALL(lseek, off_t, (int fd, off_t o, int w), (fd, o, w), fd)
FD_CALL(lseek64, off64_t, (int fd, off64_t o, int w), (fd, o, w), fd)
FD_CALL(posix_fadvise, int, (int fd, off_t o, off_t n, int a), (fd, o, n, a), fd)
FD_CALL(mmap, void*, (void* a, size_t n, int p, int f, int fd, off_t o), (a, n, p, f, fd, o), fd)
FD_CALL(mmap64, void*, (void* a, size_t n, int p, int f, int fd, off64_t o), (a, n, p, f, fd, o), fd)
FD_CALL(getdents64, ssize_t, (int fd, void* b, size_t n), (fd, b, n), fd)

DIR* opendir(const char* path)
{
    // The delay is filed under the descriptor inside the stream, so one table serves the readdir
    // wrappers, closedir and an openat relative to dirfd(dir).
    REAL(opendir)
    const int delay = delayOfPath(path);
    // The wait comes first, so for a hung folder the real opendir is never reached.
    stall(delay);
    DIR* dir = real_opendir(path);
    // A failed opendir returns null, which has no descriptor to file a delay under.
    if ((void*)dir != NULL)
        setFdDelay(dirfd(dir), delay);
    return dir;
}

int closedir(DIR* dir)
{
    // The descriptor has to be asked for while the stream still exists, as the real closedir frees
    // it.
    REAL(closedir)
    if ((void*)dir != NULL)
        setFdDelay(dirfd(dir), NotSlow);
    // Last for the same reason as in close: the number can be handed out again as soon as this has
    // run.
    return real_closedir(dir);
}

// The wait is for each call, not for each block read from the disk: a listing that takes 102 calls
// in a "slowfs-20ms" folder spends 2040 ms here. A null stream skips the wait, since dirfd needs a
// real one.
#define DIR_CALL(name, ret, params, args, dir)                                                               \
    ret name params                                                                                          \
    {                                                                                                        \
        REAL(name)                                                                                           \
        if ((void*)dir != NULL)                                                                              \
            stall(delayOfFd(dirfd(dir)));                                                                    \
        return real_##name args;                                                                             \
    }
DIR_CALL(readdir, struct dirent*, (DIR * d), (d), d)
DIR_CALL(readdir64, struct dirent64*, (DIR * d), (d), d)
