// Preloaded into a process, makes flock() fail on the lock files of the
// run folders (any file whose name starts with ".lock"), as on a file system
// whose locks do not work: -1 with errno FLOCK_FAILS_WITH (a number; ENOLCK
// when unset). Every other flock is the system's. Only the process started
// with it is changed: the processes it starts get neither the preload nor
// the variable.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int s_error = ENOLCK;

__attribute__((constructor)) void takeSettings()
{
    const char *number = std::getenv("FLOCK_FAILS_WITH");
    if (number && *number)
        s_error = std::atoi(number);
    ::unsetenv("FLOCK_FAILS_WITH");
    ::unsetenv("LD_PRELOAD");
}

} // namespace

extern "C" int flock(int fd, int operation)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t size = ::readlink(link, target, sizeof target - 1);
    if (size > 0) {
        target[size] = '\0';
        const char *slash = std::strrchr(target, '/');
        const char *name = slash ? slash + 1 : target;
        if (std::strncmp(name, ".lock", 5) == 0) {
            errno = s_error;
            return -1;
        }
    }
    return int(::syscall(SYS_flock, fd, operation));
}
