// Parses arbitrary text as a DfuSe target string: it either fills dfuse_options or
// fails with the usage status.

#include "dfuse_target.h"
#include "diagnostics.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(input), strnlen(reinterpret_cast<const char*>(input), size));
    dfuse_options = dfuse_target{};
    try {
        dfuse_parse_target(text.c_str());
        if (!text.starts_with(':') && dfuse_options.address_present != 1)
            std::abort();
    } catch (const engine_exit& exit) {
        if (exit.status != status_usage)
            std::abort();
    }
    return 0;
}
