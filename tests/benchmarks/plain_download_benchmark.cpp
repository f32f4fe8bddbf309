// Host time of a plain DFU download of 492 000 bytes in blocks of 2048, against a plain
// device hosted in this process. On the zero timing profile the time is the host's own
// (engine, libusb, the bench's round trips) plus the fixed second the engine waits in
// dfuMANIFEST, the median of 5 runs unless told; on the realistic profile it is compared
// with the waits the device asks for in its GETSTATUS replies. Read by hand:
//     build/tests/benchmarks/plain_download_benchmark [--runs=N]
// It exits with 1 when a download failed; CTest runs it with one zero run only so that it
// keeps working.

#include "engine.h"
#include "request_log.h"
#include "scratch_folder.h"
#include "usb_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t image_size = 492000;
constexpr double manifestation_wait_ms = 1000;

// The run's lines (the missing suffix warning too) go to /dev/null while it is timed.
class silenced_output {
public:
    silenced_output() : saved_out_(dup(STDOUT_FILENO)), saved_err_(dup(STDERR_FILENO))
    {
        std::fflush(stdout);
        const int null_device = open("/dev/null", O_WRONLY);
        dup2(null_device, STDOUT_FILENO);
        dup2(null_device, STDERR_FILENO);
        close(null_device);
    }
    ~silenced_output()
    {
        std::fflush(stdout);
        dup2(saved_out_, STDOUT_FILENO);
        dup2(saved_err_, STDERR_FILENO);
        close(saved_out_);
        close(saved_err_);
    }
    silenced_output(const silenced_output&) = delete;
    silenced_output& operator=(const silenced_output&) = delete;

private:
    int saved_out_;
    int saved_err_;
};

struct measurement {
    int status = 0;
    double wall_ms = 0;
    std::size_t requests = 0;
    double device_waits_ms = 0;  // poll timeouts of the GETSTATUS replies
    std::size_t manifestation_waits = 0;
};

measurement download(const std::string& timing, const std::string& image_path)
{
    emulator::usb_bench bench(timing);
    emulator::emulated_device& device = bench.add("dfu,transfer=2048,size=524288");
    std::vector<std::string> arguments = {"vornix", "-D", image_path};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    measurement result;
    const auto start = std::chrono::steady_clock::now();
    {
        silenced_output silenced;
        result.status = dfumain(static_cast<int>(argv.size() - 1), argv.data());
    }
    result.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (const emulator::logged_request& request : device.requests()) {
        if (!request.on_wire || request.kind == "get-descriptor" || request.kind == "string" ||
            request.kind == "get-configuration" || request.kind == "get-status")
            continue;
        ++result.requests;
        if (request.kind == "getstatus" && request.data.size() == 6) {
            result.device_waits_ms += request.data[1] | request.data[2] << 8 | request.data[3] << 16;
            if (request.data[4] == 6 || request.data[4] == 7)
                ++result.manifestation_waits;
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    emulator::ensure_umockdev_preload(argv);
    int runs = 5;
    const std::string runs_option = "--runs=";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        char* end = nullptr;
        if (argument.rfind(runs_option, 0) == 0)
            runs = static_cast<int>(std::strtol(argument.c_str() + runs_option.size(), &end, 10));
        if (!end || *end != '\0' || runs < 1) {
            std::fprintf(stderr, "usage: plain_download_benchmark [--runs=N]\n");
            return 64;
        }
    }
    const scratch_folder folder;
    const std::string image_path = folder.file("image.bin");
    {
        std::ofstream image(image_path, std::ios::binary);
        for (std::size_t index = 0; index < image_size; ++index)
            image.put(static_cast<char>(index * 7 + 3));
    }

    std::vector<measurement> zero;
    for (int run = 0; run < runs; ++run)
        zero.push_back(download("zero", image_path));
    std::sort(zero.begin(), zero.end(), [](const measurement& a, const measurement& b) { return a.wall_ms < b.wall_ms; });
    const measurement& median = zero[zero.size() / 2];
    const double host_ms = median.wall_ms - manifestation_wait_ms * static_cast<double>(median.manifestation_waits);
    std::printf("zero timing, median of %zu runs: status %d, %.1f ms wall, %zu DFU requests, %zu manifestation "
                "waits of 1000 ms; without them %.1f ms, %.1f us per request\n",
                zero.size(), median.status, median.wall_ms, median.requests, median.manifestation_waits, host_ms,
                1000 * host_ms / static_cast<double>(median.requests));

    const measurement realistic = download("realistic", image_path);
    const double imposed_ms =
        realistic.device_waits_ms + manifestation_wait_ms * static_cast<double>(realistic.manifestation_waits);
    std::printf("realistic timing: status %d, %.1f ms wall, %zu DFU requests; the device asked for %.0f ms of "
                "waits (ratio %.3f), %.0f ms with the manifestation waits (ratio %.3f)\n",
                realistic.status, realistic.wall_ms, realistic.requests, realistic.device_waits_ms,
                realistic.wall_ms / realistic.device_waits_ms, imposed_ms, realistic.wall_ms / imposed_ms);
    const bool failed = realistic.status != 0 || std::any_of(zero.begin(), zero.end(), [](const measurement& run) {
                            return run.status != 0;
                        });
    if (failed)
        std::fprintf(stderr, "a download failed\n");
    return failed ? 1 : 0;
}
