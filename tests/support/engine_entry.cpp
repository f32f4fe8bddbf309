#include "engine_entry.h"

#include "captured_streams.h"
#include "engine.h"
#include "process_context.h"

using namespace vornix;

namespace {

template <typename Entry>
entry_result enter_through(std::vector<std::string> arguments, Entry&& entry)
{
    arguments.insert(arguments.begin(), "vornix");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Capture starts once argv is ready, and streams.out() ends it after the entry has returned.
    captured_streams streams;
    const int status = entry(static_cast<int>(argv.size() - 1), argv.data());
    return {status, streams.out(), streams.err()};
}

}  // namespace

entry_result enter(std::vector<std::string> arguments, const char* path)
{
    return enter_through(std::move(arguments),
                         [path](int argc, char** argv) { return dfumain_with_file(argc, argv, path); });
}

entry_result enter_with_hooks(std::vector<std::string> arguments, const engine_hooks& hooks)
{
    return enter_through(std::move(arguments), [&hooks](int argc, char** argv) {
        return engine_main_with_hooks(argc, argv, nullptr, &hooks);
    });
}

std::string last_error_line(const std::string& err)
{
    const std::size_t end = err.find_last_not_of('\n');
    if (end == std::string::npos)
        return {};
    // For "a\nb\n\n", end is 2 and the line feed before it is at 1, so the result is "b". Text of
    // line feeds alone gives an empty string.
    const std::size_t start = err.rfind('\n', end);
    return err.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
}

void reset_process_settings()
{
    this_process().filters = device_filters{};
    this_process().verbose_level = 0;
}
