#pragma once

#include <cstddef>
#include <cstdint>

// The engine's public face. One run at a time per process: an entry made while
// another runs is refused with status 70, and leaves that run alone.

// Runs the engine on a command line; argv[0] is the command name. A path, when given,
// is the file to download and takes the place of the argument of -D.
int dfumain_with_file(int argc, char** argv, const char* path);

int dfumain(int argc, char** argv);

// Receives every drawing of the progress bar: what is being done, bytes done, bytes
// expected (never 0, never below done). The description is valid only during the call.
using progress_function = void (*)(const char* description, std::uint64_t done, std::uint64_t total);

// Installs the progress hook; nullptr removes it. The hook runs on the engine's thread.
void set_progress_callback(progress_function callback);

enum class output_stream { standard_output, standard_error };

// Receives a copy of every byte the engine writes to its standard streams, as it is
// written. The text is valid only during the call.
using output_function = void (*)(output_stream stream, const char* text, std::size_t length);

// Installs the output hook; nullptr removes it. The hook runs on the engine's thread.
void set_output_callback(output_function callback);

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
    other,
};

// The kind of the error engine_last_error() returns; other for a refused entry.
engine_failure_kind engine_last_failure_kind();
