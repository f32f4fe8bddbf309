/*
 * Runs a command line under the device emulator and collects what the run leaves behind.
 * run_vornix points the emulator's log, flash dump and state file into a scratch directory, then
 * reads them back into the result before that directory is deleted on return. log_from then lets a
 * test look at the request log from a chosen point on.
 */
#include "vornix_run.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>

scratch_directory::scratch_directory()
{
    // mkdtemp writes the generated name over the X's, so this must be a writable array.
    char name[] = "/tmp/dfuse-XXXXXX";
    if (mkdtemp(name) == nullptr)
        throw std::runtime_error("cannot create a scratch directory");
    path_ = name;
}

scratch_directory::~scratch_directory()
{
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string scratch_directory::write(const std::string& name, const std::vector<std::uint8_t>& content) const
{
    std::ofstream file(path(name), std::ios::binary);
    file.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return path(name);
}

std::vector<std::uint8_t> scratch_directory::read(const std::string& name) const
{
    std::ifstream file(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> vornix_run::log_from(const std::string& kind) const
{
    // The added space stops a kind from matching a longer word that begins with it.
    for (auto line = log.begin(); line != log.end(); ++line)
        if (line->rfind(kind + " ", 0) == 0)
            return {line, log.end()};
    return {};
}

vornix_run run_vornix(const std::string& device, const std::vector<std::string>& arguments)
{
    const scratch_directory files;
    // The device text is joined straight to the state path, so a non-empty one must begin with a
    // comma.
    std::vector<std::string> argv = {DFU_EMULATOR, "--timing", "zero", "--device",
                                     "tessaro,log=" + files.path("log") + ",dump=" + files.path("flash") +
                                         ",state=" + files.path("state") + device,
                                     "--", VORNIX_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    vornix_run run;
    run.result = run_command(argv);
    std::ifstream log(files.path("log"));
    for (std::string line; std::getline(log, line);)
        run.log.push_back(line);
    run.flash = files.read("flash");
    std::ifstream state(files.path("state"));
    std::stringstream text;
    text << state.rdbuf();
    run.state = text.str();
    return run;
}
