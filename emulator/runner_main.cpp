// dfu-emulator: runs a command with emulated USB devices attached.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <getopt.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "option_list.h"
#include "umockdev_preload.h"
#include "usb_bench.h"

extern char** environ;

namespace {

constexpr int status_usage = 64;
constexpr int status_software = 70;
constexpr int status_not_found = 127;

const char usage_text[] =
    "Usage: dfu-emulator [--timing zero|realistic|rom] [--device DESCRIPTION]... [--] COMMAND [ARGUMENT]...\n"
    "Runs COMMAND with emulated USB devices attached and exits with its status.\n"
    "\n"
    "  -d, --device DESCRIPTION  plug a device: MODEL[,OPTION[=VALUE]]...\n"
    "                            (default: one \"tessaro\", the TessaroStation PRO boot loader)\n"
    "  -t, --timing PROFILE      poll timeouts and busy times of devices that name none:\n"
    "                            \"realistic\" (default), \"rom\" or \"zero\"\n"
    "  -h, --help                show this text\n"
    "\n"
    "Models: tessaro, dfu, runtime. Per-device options log=FILE, dump=FILE and state=FILE\n"
    "write the request log, the memory image and the final state when COMMAND has ended.\n"
    "See emulator/README.md for every option and the fault rules.\n";

// Shared with the signal handler, hence the volatile sig_atomic_t; 0 means there is no command to
// signal.
volatile sig_atomic_t command_pid = 0;

void forward_signal(int signal_number)
{
    // The check matters because kill with pid 0 would signal the runner's whole process group.
    if (command_pid > 0)
        kill(command_pid, signal_number);
}

// Maps a wait status as shells do: a normal exit keeps its code, and death by signal gives 128
// plus the signal number, so SIGTERM (15) becomes 143.
int exit_status_of(int wait_status)
{
    if (WIFEXITED(wait_status))
        return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status))
        return 128 + WTERMSIG(wait_status);
    return status_software;
}

int run_command(char** command)
{
    pid_t child = 0;
    // posix_spawnp searches PATH and returns the error number itself, so errno is not consulted.
    // The command inherits the runner's environment as it stands at this point.
    const int error = posix_spawnp(&child, command[0], nullptr, nullptr, command, environ);
    if (error != 0) {
        std::fprintf(stderr, "dfu-emulator: cannot run %s: %s\n", command[0], std::strerror(error));
        return status_not_found;
    }
    // Set before the handlers are installed, so the first signal they catch already has a target.
    command_pid = child;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal_number, forward_signal);
    int wait_status = 0;
    // A forwarded signal can interrupt the wait with EINTR. The loop then waits again, because the
    // runner must outlive the command to write its outputs.
    while (waitpid(child, &wait_status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("dfu-emulator: waitpid");
            return status_software;
        }
    }
    // Once reaped, the pid may be given to another process. With 0 here the handlers do nothing,
    // so a late signal neither hits a stranger nor cuts off the writing of outputs.
    command_pid = 0;
    return exit_status_of(wait_status);
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        emulator::ensure_umockdev_preload(argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "dfu-emulator: %s\n", failure.what());
        return status_software;
    }

    static const option long_options[] = {
        {"device", required_argument, nullptr, 'd'},
        {"timing", required_argument, nullptr, 't'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    std::vector<std::string> descriptions;
    std::string timing = "realistic";
    int option = 0;
    // The leading "+" stops parsing at the first non-option, leaving the command's own options
    // alone: with "-t zero ls -l", optind ends at "ls" and "-l" is not read here.
    while ((option = getopt_long(argc, argv, "+d:t:h", long_options, nullptr)) != -1) {
        switch (option) {
        case 'd':
            descriptions.emplace_back(optarg);
            break;
        case 't':
            timing = optarg;
            break;
        case 'h':
            std::fputs(usage_text, stdout);
            return 0;
        default:
            std::fputs(usage_text, stderr);
            return status_usage;
        }
    }
    if (optind >= argc) {
        std::fputs("dfu-emulator: no command given\n", stderr);
        std::fputs(usage_text, stderr);
        return status_usage;
    }
    if (descriptions.empty())
        descriptions.emplace_back("tessaro");

    try {
        emulator::usb_bench bench(timing);
        for (const std::string& description : descriptions)
            bench.add(description);
        emulator::reduce_timer_slack();
        // argv ends with a null pointer, so the tail from optind is already a complete argument
        // vector for the command.
        const int status = run_command(argv + optind);
        // Runs whatever status the command ended with, while the bench still exists. An exception
        // here replaces that status with 64 or 70.
        bench.write_outputs();
        return status;
    } catch (const emulator::description_error& failure) {
        std::fprintf(stderr, "dfu-emulator: %s\n", failure.what());
        return status_usage;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "dfu-emulator: %s\n", failure.what());
        return status_software;
    }
}
