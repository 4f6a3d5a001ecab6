// A preload library for runs of the worker whose tools cannot be started:
// posix_spawnp fails with EAGAIN, as when no process is left, for every
// command one of whose arguments holds the text of SPAWNFAIL_MATCH, and
// starts the others. At load it takes LD_PRELOAD and SPAWNFAIL_MATCH out of
// the environment, so that the processes the worker starts never load it.
#include <dlfcn.h>
#include <spawn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using SpawnFunction = int (*)(pid_t *, const char *, const posix_spawn_file_actions_t *,
                              const posix_spawnattr_t *, char *const[], char *const[]);

char g_match[4096];

__attribute__((constructor)) void takeTheMatch()
{
    const char *match = std::getenv("SPAWNFAIL_MATCH");
    if (match)
        std::strncpy(g_match, match, sizeof g_match - 1);
    ::unsetenv("SPAWNFAIL_MATCH");
    ::unsetenv("LD_PRELOAD");
}

} // namespace

extern "C" int posix_spawnp(pid_t *pid, const char *file,
                            const posix_spawn_file_actions_t *actions,
                            const posix_spawnattr_t *attributes, char *const argv[],
                            char *const envp[])
{
    static const SpawnFunction real =
        reinterpret_cast<SpawnFunction>(::dlsym(RTLD_NEXT, "posix_spawnp"));
    for (int i = 0; g_match[0] != '\0' && argv[i] != nullptr; ++i) {
        if (std::strstr(argv[i], g_match) != nullptr)
            return EAGAIN;
    }
    return real ? real(pid, file, actions, attributes, argv, envp) : ENOSYS;
}
