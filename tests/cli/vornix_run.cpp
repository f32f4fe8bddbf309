#include "vornix_run.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>

std::vector<std::string> vornix_run::log_from(const std::string& kind) const
{
    for (auto line = log.begin(); line != log.end(); ++line)
        if (line->rfind(kind + " ", 0) == 0)
            return {line, log.end()};
    return {};
}

vornix_run run_vornix(const std::string& device, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& launcher)
{
    const scratch_folder files;
    std::vector<std::string> argv = {DFU_EMULATOR, "--timing", "zero", "--device",
                                     "tessaro,log=" + files.file("log") + ",dump=" + files.file("flash") +
                                         ",state=" + files.file("state") + device,
                                     "--"};
    argv.insert(argv.end(), launcher.begin(), launcher.end());
    argv.push_back(VORNIX_BINARY);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    vornix_run run;
    run.result = run_command(argv);
    std::ifstream log(files.file("log"));
    for (std::string line; std::getline(log, line);)
        run.log.push_back(line);
    run.flash = files.read("flash");
    std::ifstream state(files.file("state"));
    std::stringstream text;
    text << state.rdbuf();
    run.state = text.str();
    return run;
}
