// Host time of the desktop application's device poll: one list-mode engine entry
// against the emulated instrument, hosted in this process.

#include "benchmark_exit_status.h"
#include "engine.h"
#include "usb_bench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <libusb.h>

namespace {

// Takes a copy of the arguments because argv points into these strings and the engine gets them
// writable; the caller's list stays the same for the next call.
int enter(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The closing null is not counted: four arguments make five pointers and an argc of 4.
    return dfumain(static_cast<int>(argv.size() - 1), argv.data());
}

// The list lines go to /dev/null while the benchmark runs.
class silenced_output {
public:
    silenced_output() : saved_(dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int null_device = open("/dev/null", O_WRONLY);
        dup2(null_device, STDOUT_FILENO);
        close(null_device);
    }
    ~silenced_output()
    {
        // List lines still buffered must leave while the descriptor points to /dev/null; after the
        // dup2 they would show up on the real output.
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    silenced_output(const silenced_output&) = delete;
    silenced_output& operator=(const silenced_output&) = delete;

private:
    int saved_;
};

void poll(benchmark::State& state, const std::string& device, bool quiet)
{
    emulator::usb_bench bench("zero");
    bench.add(device);
    std::vector<std::string> arguments = {"vornix", "-d", "0483:df11", "-l"};
    if (quiet)
        arguments.push_back("-q");
    // Lasts until poll returns, so the library's result line, printed after that, still reaches
    // the console.
    silenced_output silenced;
    // This untimed entry sets the value that each timed one must return, and that is reported as
    // the interface count.
    const int expected = enter(arguments);
    for (auto _ : state) {
        if (enter(arguments) != expected) {
            state.SkipWithError("the poll found a different number of interfaces");
            break;
        }
    }
    state.counters["interfaces"] = expected;
}

void BM_DesktopPollQuiet(benchmark::State& state)
{
    poll(state, "tessaro", true);
}

void BM_DesktopPollListing(benchmark::State& state)
{
    poll(state, "tessaro", false);
}

// Quiet like BM_DesktopPollQuiet, so the two differ only in the device's alts=4 option.
void BM_DesktopPollFourAlternateSettings(benchmark::State& state)
{
    poll(state, "tessaro,alts=4", true);
}

// The floor under every poll: starting and ending a libusb context on the same bus.
void BM_LibusbContextOnly(benchmark::State& state)
{
    emulator::usb_bench bench("zero");
    bench.add("tessaro");
    for (auto _ : state) {
        libusb_context* context = nullptr;
        if (libusb_init(&context) != 0) {
            state.SkipWithError("libusb_init failed");
            break;
        }
        libusb_exit(context);
    }
}

BENCHMARK(BM_LibusbContextOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopPollQuiet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopPollListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopPollFourAlternateSettings)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Gets argv while it is still whole, since the library later removes its own flags from it.
    emulator::ensure_umockdev_preload(argv);
    return run_benchmarks(argc, argv);
}
