#include "engine_entry.h"

#include "captured_streams.h"
#include "engine.h"
#include "process_context.h"

using namespace vornix;

entry_result enter(std::vector<std::string> arguments, const char* path)
{
    arguments.insert(arguments.begin(), "vornix");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    captured_streams streams;
    const int status = dfumain_with_file(static_cast<int>(argv.size() - 1), argv.data(), path);
    return {status, streams.out(), streams.err()};
}

void reset_process_settings()
{
    this_process().filters = device_filters{};
    this_process().verbose_level = 0;
}
