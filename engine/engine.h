#pragma once

#include <cstdint>

// The engine's public face. One run at a time per process: an entry made while
// another runs is refused with status 70.

// Runs the engine on a command line; argv[0] is the command name. A path, when given,
// is the file to download and takes the place of the argument of -D.
int dfumain_with_file(int argc, char** argv, const char* path);

int dfumain(int argc, char** argv);

// Receives every drawing of the progress bar: what is being done, bytes done, bytes
// expected (never 0, never below done). The description is valid only during the call.
using progress_function = void (*)(const char* description, std::uint64_t done, std::uint64_t total);

// Installs the progress hook; nullptr removes it. The hook runs on the engine's thread.
void set_progress_callback(progress_function callback);
