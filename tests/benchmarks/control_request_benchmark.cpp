// Host time of the bench itself: one emulated control request, and the requests of a
// whole 492 KB update, against the boot loader with the zero timing profile. Read by
// hand (build/tests/benchmarks/emulator_benchmark); CTest runs it once to keep it working.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "benchmark_exit_status.h"
#include "dfu_link.h"
#include "umockdev_preload.h"
#include "usb_bench.h"

namespace {

double median_microseconds(std::vector<double>& samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
}

void control_request(benchmark::State& state)
{
    emulator::usb_bench bench("zero");
    bench.add("tessaro");
    dfu_link link(0x0483, 0xDF11);
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const dfu_link::status status = link.getstatus();
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (status.result != 6)
            state.SkipWithError("GETSTATUS failed");
    }
    state.counters["median_us"] = median_microseconds(samples);
}
BENCHMARK(control_request)->Iterations(3000);

// The floor under every request: one ioctl that the bench answers without touching the
// caller's memory, a single round trip through umockdev's socket.
void bare_ioctl(benchmark::State& state)
{
    emulator::usb_bench bench("zero");
    emulator::emulated_device& loader = bench.add("tessaro");
    const std::string node = "/dev/bus/usb/001/" + std::string(loader.address() < 10 ? "00" : "0") +
                             std::to_string(loader.address());
    const int fd = open(node.c_str(), O_RDWR | O_CLOEXEC);
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int speed = ioctl(fd, USBDEVFS_GET_SPEED);
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (speed < 0)
            state.SkipWithError("GET_SPEED failed");
    }
    close(fd);
    state.counters["median_us"] = median_microseconds(samples);
}
BENCHMARK(bare_ioctl)->Iterations(3000);

// The erase and program requests of the desktop application's update: the flag page
// and 241 pages erased from the top down, then 241 chunks programmed.
void full_update(benchmark::State& state)
{
    constexpr uint32_t size = 492000;
    const std::vector<uint8_t> chunk(2048, 0x5A);
    size_t requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        emulator::usb_bench bench("zero");
        emulator::emulated_device& loader = bench.add("tessaro");
        dfu_link link(0x0483, 0xDF11);
        state.ResumeTiming();
        constexpr uint32_t pages = (size + 2047) / 2048;
        link.erase_page(0x0807C000);
        for (uint32_t page = pages; page >= 1; --page)
            link.erase_page(0x08000000 + (page - 1) * 2048);
        for (uint32_t page = 0; page < pages; ++page) {
            const uint32_t length = std::min<uint32_t>(2048, size - page * 2048);
            link.set_address(0x08000000 + page * 2048);
            if (link.download_block(2, std::span(chunk.data(), length)).code != 0)
                state.SkipWithError("programming failed");
        }
        state.PauseTiming();
        requests = loader.requests().size();
        state.ResumeTiming();
    }
    state.counters["requests"] = static_cast<double>(requests);
}
BENCHMARK(full_update)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    emulator::ensure_umockdev_preload(argv);
    emulator::reduce_timer_slack();
    return run_benchmarks(argc, argv);
}
