#pragma once

#include <cstddef>
#include <cstdint>

// The engine's public face. One run at a time per process: an entry made while
// another runs is refused with status 70, and leaves that run alone.
//
// Every printed text stays as documented; the typed values below stand beside it, so
// that a caller never has to read the engine's words to know what happened.

// Runs the engine on a command line; argv[0] is the command name. A path, when given,
// is the file to download and takes the place of the argument of -D.
int dfumain_with_file(int argc, char** argv, const char* path);

int dfumain(int argc, char** argv);

// Receives every drawing of the progress bar: what is being done, bytes done, bytes
// expected (never 0, never below done). The description is valid only during the call.
using engine_progress_function = void (*)(const char* description, std::uint64_t done, std::uint64_t total);

// Published interface, kept for the embedding programs of the plain entries; a run's own
// hooks come with engine_main_with_hooks and live in that run alone.
// Installs the process-wide progress hook; nullptr removes it. The entries of dfumain and
// dfumain_with_file call it, on the engine's thread; an entry of engine_main_with_hooks calls
// only its own hooks. Install it between runs. It also receives the engine's failure
// notices ("FAIL ..." at 50 of 100), which the typed hook never does.
void set_progress_callback(engine_progress_function callback);

enum class engine_output_stream { standard_output, standard_error };

// What a piece of the engine's output is, for a caller that shows some of it: ordinary
// output, or the warning that a file to download has no DFU suffix ("Warning: Invalid DFU
// suffix signature" and "A valid DFU suffix will be required in a future vornix
// release"), which every raw image draws.
enum class engine_output_kind { ordinary, missing_suffix_warning };

// What part of the work a progress report measures.
enum class engine_stage { erasing, programming, verifying, writing_flag, reading, comparing, other };

// One progress report. done and total measure the current stage (total never 0, never
// below done); overall is the fraction of the whole run done so far, from 0 to 1, and
// never goes back within a run. It moves with the time each step is expected to take:
// from typical figures at first, then from the waits the part itself asks for.
//
// While the engine waits on the part for a second or more at once (a mass erase), it
// reports every half second: wait_ms is then the whole wait, done of total the
// milliseconds of it gone by, and overall moves on towards, never to, the end of the
// step's share. wait_ms is 0 in every other report.
struct engine_progress {
    const char* description;  // the printed words; valid only during the call
    std::uint64_t done;
    std::uint64_t total;
    engine_stage stage;
    double overall;
    std::uint32_t wait_ms = 0;
};

enum class engine_device_mode { runtime, dfu };

// One DFU interface alternate setting of a listing (-l). Texts are valid only during
// the call.
struct engine_listed_interface {
    std::uint16_t vendor_id;
    std::uint16_t product_id;
    engine_device_mode mode;
    const char* path;  // bus and ports, "1-2.3"
    unsigned interface_number;
    unsigned alt_setting;
    const char* serial;
    // Counted from 0 in the order of the listing; the interfaces of one instrument share it.
    unsigned instrument;
};

// Receives a copy of every byte the engine writes to its standard streams, as it is
// written. The text is valid only during the call.
using engine_output_function = void (*)(engine_output_stream stream, const char* text, std::size_t length);

// Published interface, as set_progress_callback.
// Installs the process-wide output hook; nullptr removes it. Called as the progress hook
// of set_progress_callback is: by the entries of dfumain and dfumain_with_file.
void set_output_callback(engine_output_function callback);

// Hooks of one entry, with the caller's own context. They run on the entry's thread,
// and only for an entry that the one-run guard admitted.
// Of the layout pages a changed-only download's image touches, how many it rewrites: the
// differing ones after the comparison, or all of them when it updates in full.
struct engine_page_count {
    std::uint64_t pages;
    std::uint64_t rewritten;
};

// A part said it is still at work, and the engine waits this long before it asks again:
// the part's poll timeout, capped, or longer where the engine stretches it (after a mass
// erase). A caller that sees nothing for much longer than this knows the part is late.
struct engine_device_wait {
    std::uint32_t granted_ms;
};

struct engine_hooks {
    void* context = nullptr;
    void (*progress)(void* context, const engine_progress& report) = nullptr;
    void (*output)(void* context, engine_output_stream stream, engine_output_kind kind, const char* text,
                   std::size_t length) = nullptr;
    void (*listed)(void* context, const engine_listed_interface& entry) = nullptr;
    // A changed-only download knows how many pages it rewrites.
    void (*pages)(void* context, const engine_page_count& count) = nullptr;
    // Each wait on a part that is still at work, before the engine sleeps through it.
    void (*waiting)(void* context, const engine_device_wait& wait) = nullptr;
};

// dfumain_with_file with hooks for this entry alone; hooks may be null.
int engine_main_with_hooks(int argc, char** argv, const char* path, const engine_hooks* hooks);

// The first error the most recent entry to end reported, without its line end; "" when
// it reported none. A later failure in the same run (a leave or a reset after it) is
// written but does not take its place. On a thread whose own last entry was refused,
// that refusal. Valid on the calling thread until it calls this again or enters the
// engine again.
const char* engine_last_error();

// Why the most recent entry's last error happened, so that a caller can give advice in
// its own words; the engine's text stays in engine_last_error().
enum class engine_failure_kind {
    none,                // no error was reported
    device_access_denied,  // a DFU device is attached but this user may not open it
    device_busy,         // a DFU device is attached but another program holds it
    device_unopenable,   // a DFU device is attached but cannot be opened for another reason
    no_device,           // no DFU device matched
    several_devices,     // more than one DFU device matched
    file,                // the firmware file could not be read, or its contents were refused
    device_stopped_answering,  // the device kept saying it was at work far past what it asked for
    other,
};

// The kind of the error engine_last_error() returns; other for a refused entry.
engine_failure_kind engine_last_failure_kind();

// The kind of the last error and, when a libusb call caused it, libusb's error code
// (0 otherwise) and its name ("LIBUSB_ERROR_ACCESS"; "" without a code).
// device_changed is true once the run sent the device an erase or a write: a failure
// after that may have left the memory part written.
// cause is why the run failed as the part said it, when it answered with an error status
// ("Program memory function failed", the DFU status's text), and otherwise the last
// error's own text; "" when there was none. It stays valid as engine_last_error()'s text.
struct engine_failure {
    engine_failure_kind kind;
    int libusb_code;
    const char* libusb_name;
    bool device_changed;
    const char* cause;
};

engine_failure engine_last_failure();
