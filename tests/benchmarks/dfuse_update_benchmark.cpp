// The desktop update (a 492000-byte raw image, "0x08000000:492000:reverse-erase") run
// by the real vornix binary against the emulated boot loader hosted here, once per
// timing profile: wall time, vornix's CPU time and peak memory, the control requests,
// the waits the device asked for and the time its flash was really busy. --verify adds
// the read-back before the flag, --both runs each profile without and with it.
// --changed-only instead compares, per profile, the full update with verify over another
// firmware against changed-only updates over the same firmware, over it with four pages
// altered, and over another firmware (every page differs); each instrument starts with
// its firmware's success flag; with --backup each of those runs again with --backup, and
// its cost is given against the same run without. Run by hand:
//     build/tests/benchmarks/dfuse_update_benchmark [zero|realistic|rom]... [--fast]
//         [--verify|--both|--changed-only [--backup]]
// Not a test: CTest runs it once on the zero profile only so that it keeps working, and
// it exits with 1 when any update it ran failed.

#include "scratch_folder.h"
#include "usb_bench.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::size_t image_size = 492000;
constexpr std::size_t flag_offset = 0x7C000;
constexpr std::size_t page_size = 2048;

std::vector<char> firmware(unsigned char variant)
{
    std::vector<char> image(image_size);
    for (std::size_t i = 0; i < image_size; ++i)
        image[i] = static_cast<char>(((i * 7 + i / 256) & 0xFF) ^ variant);
    return image;
}

void write_file(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The flash after a finished update to image: erased around it, its flag in place.
std::vector<char> flash_holding(std::vector<char> image)
{
    image.resize(flag_offset, static_cast<char>(0xFF));
    static constexpr unsigned char flag[] = {0xEF, 0xBE, 0xAD, 0xDE};
    for (const unsigned char flag_byte : flag)
        image.push_back(static_cast<char>(flag_byte));
    return image;
}

struct run_figures {
    int exit_status = -1;
    double wall_seconds = 0;
    double cpu_seconds = 0;
    long peak_kib = 0;
};

run_figures run_vornix(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null_output = open("/dev/null", O_WRONLY);
        dup2(null_output, STDOUT_FILENO);
        dup2(null_output, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run_figures figures;
    figures.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    figures.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    figures.peak_kib = usage.ru_maxrss;
    return figures;
}

std::uint32_t poll_timeout_of(const emulator::logged_request& reply)
{
    return static_cast<std::uint32_t>(reply.data[1] | reply.data[2] << 8 | reply.data[3] << 16);
}

struct log_figures {
    std::size_t requests = 0;
    std::size_t payload_bytes = 0;  // data stages of UPLOAD and DNLOAD
    double asked_seconds = 0;  // busy replies' poll timeouts after erases and writes
    double flash_seconds = 0;  // what the profile says the flash really needed
};

log_figures read_log(const emulator::emulated_device& loader, const emulator::timing_profile& timing)
{
    log_figures figures;
    std::string last_command;
    for (const emulator::logged_request& request : loader.requests()) {
        if (!request.on_wire)
            continue;
        ++figures.requests;
        const bool class_request = (request.setup.request_type & 0x60) == 0x20;
        if (class_request && (request.setup.request == 1 || request.setup.request == 2))
            figures.payload_bytes += request.setup.length;
        if (request.kind == "erase") {
            figures.flash_seconds += std::chrono::duration<double>(timing.erase_busy).count();
        } else if (request.kind == "write") {
            figures.flash_seconds +=
                std::chrono::duration<double>(timing.program_per_halfword * ((request.setup.length + 1) / 2)).count();
        }
        if (request.kind == "erase" || request.kind == "write" || request.kind == "set-address")
            last_command = request.kind;
        // The engine never waits after SET_ADDRESS, whatever the device asks.
        const bool busy_reply = request.kind == "getstatus" && request.data.size() == 6 && request.data[4] == 4;
        if (busy_reply && last_command != "set-address")
            figures.asked_seconds += poll_timeout_of(request) / 1000.0;
    }
    return figures;
}

// A full-speed bus answers about one control request per millisecond frame and carries a
// control data stage at roughly 800 kB/s; the device's asked waits come on top.
double real_bus_estimate(const log_figures& log)
{
    return log.asked_seconds + static_cast<double>(log.requests) * 0.001 +
           static_cast<double>(log.payload_bytes) / 800000.0;
}

struct case_figures {
    run_figures run;
    log_figures log;
};

// backup_path: where --backup saves the flash, or empty for none.
case_figures run_case(const std::string& vornix, const std::string& image_path, const std::string& profile,
                      const std::string& target, const std::string& flash_path, const std::string& backup_path)
{
    emulator::usb_bench bench(profile);
    const emulator::emulated_device& loader = bench.add("tessaro,image=" + flash_path);
    std::vector<std::string> arguments = {vornix, "-a", "0", "-d", "0483:df11", "--dfuse-address", target};
    if (!backup_path.empty())
        arguments.insert(arguments.end(), {"--backup", backup_path});
    arguments.insert(arguments.end(), {"-D", image_path});
    const run_figures run = run_vornix(arguments);
    std::remove(backup_path.c_str());
    return {run, read_log(loader, emulator::timing_named(profile))};
}

// Returns whether every update ended with status 0. With backup, each case runs again
// with --backup and its cost is given against the same case without.
bool compare_changed_only(const std::string& vornix, const std::string& image_path, const std::string& profile,
                          bool backup)
{
    const std::vector<char> image = firmware(0);
    std::vector<char> four_pages_altered = image;
    for (const std::size_t page : {3, 60, 120, 200})
        four_pages_altered[page * page_size + 17] ^= 0x01;
    const struct {
        const char* name;
        const char* target;
        std::vector<char> flash;
    } cases[] = {
        {"full", "0x08000000:492000:reverse-erase:verify", flash_holding(firmware(0x5A))},
        {"same", "0x08000000:492000:reverse-erase:verify:changed-only", flash_holding(image)},
        {"4 pages", "0x08000000:492000:reverse-erase:verify:changed-only", flash_holding(four_pages_altered)},
        {"all pages", "0x08000000:492000:reverse-erase:verify:changed-only", flash_holding(firmware(0x5A))},
    };
    const std::string flash_path = image_path + ".flash";
    case_figures full;
    bool all_succeeded = true;
    for (const auto& each : cases) {
        write_file(flash_path, each.flash);
        const case_figures figures = run_case(vornix, image_path, profile, each.target, flash_path, "");
        if (std::strcmp(each.name, "full") == 0)
            full = figures;
        all_succeeded = all_succeeded && figures.run.exit_status == 0;
        std::printf("%-10s %-9s exit %d  wall %8.3f s (%5.1f %%)  requests %5zu (%5.1f %%)  device asked %7.3f s  "
                    "real bus estimate %7.3f s (%5.1f %%)\n",
                    profile.c_str(), each.name, figures.run.exit_status, figures.run.wall_seconds,
                    100 * figures.run.wall_seconds / full.run.wall_seconds, figures.log.requests,
                    100.0 * static_cast<double>(figures.log.requests) / static_cast<double>(full.log.requests),
                    figures.log.asked_seconds, real_bus_estimate(figures.log),
                    100 * real_bus_estimate(figures.log) / real_bus_estimate(full.log));
        if (!backup)
            continue;
        const case_figures backed_up =
            run_case(vornix, image_path, profile, each.target, flash_path, image_path + ".backup");
        all_succeeded = all_succeeded && backed_up.run.exit_status == 0;
        std::printf("%-10s %-9s exit %d  wall %8.3f s (%+5.1f %%)  requests %5zu (%+5.1f %%)  with --backup  "
                    "real bus estimate %7.3f s (%+5.1f %%)\n",
                    profile.c_str(), "+ backup", backed_up.run.exit_status, backed_up.run.wall_seconds,
                    100 * (backed_up.run.wall_seconds / figures.run.wall_seconds - 1), backed_up.log.requests,
                    100.0 * (static_cast<double>(backed_up.log.requests) / static_cast<double>(figures.log.requests) - 1),
                    real_bus_estimate(backed_up.log),
                    100 * (real_bus_estimate(backed_up.log) / real_bus_estimate(figures.log) - 1));
    }
    std::remove(flash_path.c_str());
    return all_succeeded;
}

// Returns whether the update ended with status 0.
bool measure(const std::string& vornix, const std::string& image_path, const std::string& profile, bool fast,
             bool verify)
{
    emulator::usb_bench bench(profile);
    const emulator::emulated_device& loader = bench.add("tessaro");
    const std::string target =
        std::string("0x08000000:492000:reverse-erase") + (fast ? ":fast" : "") + (verify ? ":verify" : "");
    const run_figures run = run_vornix({vornix, "-a", "0", "-d", "0483:df11", "--dfuse-address", target, "-D", image_path});
    const log_figures log = read_log(loader, emulator::timing_named(profile));
    std::printf("%-10s %-5s %-6s exit %d  wall %8.3f s  vornix cpu %6.3f s  peak %6ld KiB  requests %5zu  "
                "device asked %7.3f s  flash busy %7.3f s  wall/asked %s\n",
                profile.c_str(), fast ? "fast" : "", verify ? "verify" : "", run.exit_status, run.wall_seconds,
                run.cpu_seconds, run.peak_kib, log.requests, log.asked_seconds, log.flash_seconds,
                log.asked_seconds > 0 ? std::to_string(run.wall_seconds / log.asked_seconds).c_str() : "-");
    return run.exit_status == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    emulator::ensure_umockdev_preload(argv);
    emulator::reduce_timer_slack();

    // A folder of its own: runs side by side must not share, or remove, each other's files.
    const scratch_folder folder;
    const std::string image_path = folder.file("image.bin");
    write_file(image_path, firmware(0));
    bool fast = false;
    bool changed_only = false;
    bool backup = false;
    std::vector<bool> verify_runs = {false};
    std::vector<std::string> profiles;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fast") == 0)
            fast = true;
        else if (std::strcmp(argv[i], "--verify") == 0)
            verify_runs = {true};
        else if (std::strcmp(argv[i], "--both") == 0)
            verify_runs = {false, true};
        else if (std::strcmp(argv[i], "--changed-only") == 0)
            changed_only = true;
        else if (std::strcmp(argv[i], "--backup") == 0)
            backup = true;
        else
            profiles.push_back(argv[i]);
    }
    if (profiles.empty())
        profiles = changed_only ? std::vector<std::string>{"realistic", "rom"} : std::vector<std::string>{"zero", "realistic"};
    bool all_succeeded = true;
    for (const std::string& profile : profiles) {
        if (changed_only) {
            all_succeeded = compare_changed_only(VORNIX_BINARY, image_path, profile, backup) && all_succeeded;
            continue;
        }
        for (const bool verify : verify_runs)
            all_succeeded = measure(VORNIX_BINARY, image_path, profile, fast, verify) && all_succeeded;
    }
    return all_succeeded ? 0 : 1;
}
