#pragma once

#include <string>
#include <vector>

struct command_result {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// Runs a program with the given arguments (argv[0] is the program's path), standard
// input from /dev/null or from input, both output streams captured separately.
// extra_environment holds "NAME=value" entries added to the current environment. On
// Windows the CR LF line ends of a text-mode stream arrive as LF, the only difference
// the command line has there (scripts/windows.sh compares the raw bytes).
command_result run_command(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extra_environment = {},
                           const std::string* input = nullptr);
