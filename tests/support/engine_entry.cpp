#include "engine_entry.h"

#include "captured_streams.h"
#include "device_filters.h"
#include "diagnostics.h"
#include "engine.h"
#include "options.h"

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

void reset_engine_settings()
{
    engine_settings = engine_options{};
    probe_filters = device_filters{};
    verbose_level = 0;
}
