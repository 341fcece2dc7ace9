// An interposer of the tests' own, loaded into velmora-cli with LD_PRELOAD: it passes fdatasync,
// fsync, syncfs and rename on to the C library and writes one line for each that succeeded to the
// file named by VELMORA_CALL_LOG, with the paths of the files they were made on:
//   fdatasync PATH | fsync PATH | syncfs PATH | rename FROM TO
// (a descriptor's path as the system resolves it; rename's as given). With VELMORA_SLOW_SYNC_MS
// set, every fdatasync first waits that many milliseconds, as a slow disk's does. With
// VELMORA_SHORT_WRITES set to N, a write to a run's temporary (".velmora-….tmp") takes N bytes at
// most, as the system may when a signal comes or the disk is nearly full.
// Linux only (it names a descriptor's file through /proc/self/fd).
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

pthread_mutex_t logLock = PTHREAD_MUTEX_INITIALIZER;

void logLine(const char *call, const char *first, const char *second)
{
    const char *name = std::getenv("VELMORA_CALL_LOG");
    if (!name)
        return;
    char line[8192];
    const int n = snprintf(line, sizeof line, "%s %s%s%s\n", call, first, second ? " " : "",
                           second ? second : "");
    if (n <= 0 || size_t(n) >= sizeof line)
        return;
    pthread_mutex_lock(&logLock);
    const int fd = open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (write(fd, line, size_t(n)) != n) {
            // A line lost shows as a call missing: the test fails, as it should.
        }
        close(fd);
    }
    pthread_mutex_unlock(&logLock);
}

void logDescriptor(const char *call, int fd)
{
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0)
        return;
    path[n] = '\0';
    logLine(call, path, nullptr);
}

template <class Function> Function *next(const char *name)
{
    return reinterpret_cast<Function *>(dlsym(RTLD_NEXT, name));
}

// Whether fd is a run's temporary file.
bool isTemporary(int fd)
{
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0)
        return false;
    path[n] = '\0';
    const size_t length = size_t(n);
    return std::strstr(path, "/.velmora-") != nullptr && length > 4 &&
           std::strcmp(path + length - 4, ".tmp") == 0;
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *bytes, size_t count)
{
    if (const char *most = std::getenv("VELMORA_SHORT_WRITES")) {
        const auto limit = size_t(std::atoi(most));
        if (limit > 0 && count > limit && isTemporary(fd))
            count = limit;
    }
    return next<ssize_t(int, const void *, size_t)>("write")(fd, bytes, count);
}

int fdatasync(int fd)
{
    if (const char *slow = std::getenv("VELMORA_SLOW_SYNC_MS"))
        usleep(useconds_t(std::atoi(slow)) * 1000);
    const int result = next<int(int)>("fdatasync")(fd);
    if (result == 0)
        logDescriptor("fdatasync", fd);
    return result;
}

int fsync(int fd)
{
    const int result = next<int(int)>("fsync")(fd);
    if (result == 0)
        logDescriptor("fsync", fd);
    return result;
}

int syncfs(int fd)
{
    const int result = next<int(int)>("syncfs")(fd);
    if (result == 0)
        logDescriptor("syncfs", fd);
    return result;
}

int rename(const char *from, const char *to)
{
    const int result = next<int(const char *, const char *)>("rename")(from, to);
    if (result == 0)
        logLine("rename", from, to);
    return result;
}

} // extern "C"
