// Time and peak memory of loading a 64 MiB image from a named file and from standard
// input (a pipe), with and without a DFU suffix. Peak memory is the growth of the
// process's resident high-water mark over its size before the load (Linux only): a
// loader that holds the image once stays near 64 MiB. It exits with 1 when an image was
// not loaded whole.

#include "benchmark_exit_status.h"
#include "firmware_file.h"
#include "scratch_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace vornix;

namespace {

constexpr std::size_t image_size = 64 * 1024 * 1024;
constexpr double mebibyte = 1024.0 * 1024.0;

std::vector<std::uint8_t> make_image(bool suffix)
{
    std::vector<std::uint8_t> image(image_size);
    for (std::size_t index = 0; index < image.size(); ++index)
        image[index] = static_cast<std::uint8_t>(index * 131 + index / 4093);
    if (suffix) {
        const std::uint8_t fields[12] = {0x00, 0x02, 0x11, 0xDF, 0x83, 0x04, 0x00, 0x01, 'U', 'F', 'D', 16};
        std::copy(std::begin(fields), std::end(fields), image.end() - 16);
        const std::uint32_t crc = dfu_file_crc(image.data(), image.size() - 4);
        for (int byte = 0; byte < 4; ++byte)
            image[image.size() - 4 + byte] = static_cast<std::uint8_t>(crc >> (8 * byte));
    }
    return image;
}

const std::vector<std::uint8_t>& image(bool suffix)
{
    static const std::vector<std::uint8_t> with = make_image(true);
    static const std::vector<std::uint8_t> without = make_image(false);
    return suffix ? with : without;
}

// Resident kilobytes from /proc/self/status: "VmRSS" now or "VmHWM" at the peak.
long status_kilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::string(field).size() + 1, nullptr, 10);
    }
    return 0;
}

// Sets the high-water mark back to the current resident size.
void reset_peak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

class image_file {
public:
    explicit image_file(const std::vector<std::uint8_t>& content) : path_(folder_.write("image.bin", content)) {}
    const char* path() const { return path_.c_str(); }

private:
    scratch_folder folder_;
    std::string path_;
};

// Loads once per iteration; the load itself is timed, its peak memory reported.
template <typename Load>
void measure(benchmark::State& state, Load load)
{
    double peak_growth = 0;
    for (auto _ : state) {
        dfu_file file;
        const long before = status_kilobytes("VmRSS:");
        reset_peak();
        load(file);
        peak_growth = std::max(peak_growth, static_cast<double>(status_kilobytes("VmHWM:") - before) / 1024.0);
        if (file.total_size != static_cast<std::int32_t>(image_size))
            state.SkipWithError("image not loaded whole");
    }
    state.counters["peak_growth_MiB"] = peak_growth;
    state.counters["image_MiB"] = static_cast<double>(image_size) / mebibyte;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image_size));
}

void load_from_file(benchmark::State& state)
{
    const image_file source(image(state.range(0) != 0));
    measure(state, [&](dfu_file& file) {
        file.path = source.path();
        load_firmware_file(file, SUFFIX_OPTIONAL, PREFIX_OPTIONAL);
    });
}

void load_from_standard_input(benchmark::State& state)
{
    const std::vector<std::uint8_t>& content = image(state.range(0) != 0);
    const int saved_input = dup(0);
    measure(state, [&](dfu_file& file) {
        int ends[2];
        if (pipe(ends) != 0)
            std::abort();
        dup2(ends[0], 0);
        close(ends[0]);
        std::thread writer([&] {
            for (std::size_t done = 0; done < content.size();) {
                const ssize_t count = write(ends[1], content.data() + done, content.size() - done);
                if (count <= 0)
                    break;
                done += static_cast<std::size_t>(count);
            }
            close(ends[1]);
        });
        file.path = "-";
        load_firmware_file(file, SUFFIX_OPTIONAL, PREFIX_OPTIONAL);
        writer.join();
    });
    dup2(saved_input, 0);
    close(saved_input);
}

}  // namespace

// Argument: 1 with a DFU suffix (its CRC is checked), 0 a raw image.
BENCHMARK(load_from_file)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(load_from_standard_input)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return run_benchmarks(argc, argv);
}
