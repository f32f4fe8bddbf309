// Parses arbitrary text as a DfuSe target string: it either fills a target or
// fails with the usage status.

#include "dfuse_target.h"
#include "diagnostics.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vornix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(input), strnlen(reinterpret_cast<const char*>(input), size));
    dfuse_target target;
    try {
        dfuse_parse_target(target, text.c_str());
        if (!text.starts_with(':') && target.address_present != 1)
            std::abort();
    } catch (const engine_exit& exit) {
        if (exit.status != status_usage)
            std::abort();
    }
    return 0;
}
