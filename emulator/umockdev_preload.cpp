/*
 * Restarts the process with the umockdev preload library in LD_PRELOAD when the library is not yet
 * loaded, and lowers the calling thread's timer slack. The restart begins again at main with the
 * given arguments, so it belongs ahead of work that must not happen twice.
 */
#include "umockdev_preload.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include <dlfcn.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace emulator {

void ensure_umockdev_preload(char** argv)
{
    const char* preload = "libumockdev-preload.so.0";
    // RTLD_NOLOAD asks whether the library is already mapped; a hit still takes a reference, which
    // dlclose gives back.
    if (void* loaded = dlopen(preload, RTLD_LAZY | RTLD_NOLOAD)) {
        dlclose(loaded);
        return;
    }
    const char* current = std::getenv("LD_PRELOAD");
    // Without this check, a library the loader cannot load would make the program execute itself
    // again without end.
    if (current != nullptr && std::strstr(current, "libumockdev-preload") != nullptr)
        throw std::runtime_error("libumockdev-preload is in LD_PRELOAD but not active");
    std::string libraries = current != nullptr && *current != '\0' ? std::string(current) + ":" + preload : preload;
    setenv("LD_PRELOAD", libraries.c_str(), 1);
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asan_options = asan != nullptr ? asan : "";
    if (asan_options.find("verify_asan_link_order") == std::string::npos) {
        asan_options += (asan_options.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
        setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
    }
    // execv returns only on failure, so reaching the throw means errno is set.
    execv("/proc/self/exe", argv);
    throw std::runtime_error(std::string("cannot run again under libumockdev-preload: ") + std::strerror(errno));
}

void reduce_timer_slack()
{
    // The unit is nanoseconds; 0 would restore the default slack instead of removing it.
    prctl(PR_SET_TIMERSLACK, 1UL);
}

}  // namespace emulator
