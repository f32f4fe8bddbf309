#include "dfuse_target.h"

#include "diagnostics.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

dfuse_target dfuse_options;

namespace {

// Reads a number the way a 32-bit strtoul with base 0 does: a value that does not fit
// saturates to 0xFFFFFFFF, a negative one wraps around. Returns the end of the number,
// or text when there is none.
const char* read_unsigned_32(const char* text, std::uint32_t& value)
{
    const char* at = text;
    while (std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    const bool negative = *at == '-';
    errno = 0;
    char* end = nullptr;
    const unsigned long long wide = std::strtoull(text, &end, 0);
    const unsigned long long magnitude = negative ? 0 - wide : wide;
    if (errno == ERANGE || magnitude > 0xFFFFFFFFULL)
        value = 0xFFFFFFFFU;
    else
        value = static_cast<std::uint32_t>(wide);
    return end;
}

constexpr std::string_view modifier_names[] = {
    "force", "leave", "unprotect", "mass-erase", "will-reset", "fast", "reverse-erase", "verify",
};

// The first modifier that the field is a non-empty prefix of, or nullptr.
int* matching_modifier(std::string_view field)
{
    int* const flags[] = {
        &dfuse_options.force,      &dfuse_options.leave, &dfuse_options.unprotect,    &dfuse_options.mass_erase,
        &dfuse_options.will_reset, &dfuse_options.fast,  &dfuse_options.reverse_erase, &dfuse_options.verify,
    };
    for (std::size_t index = 0; index < std::size(modifier_names); ++index) {
        if (modifier_names[index].starts_with(field))
            return flags[index];
    }
    return nullptr;
}

}  // namespace

void dfuse_parse_target(const char* text)
{
    const char* at = text;
    if (*at != ':') {
        const char* field_end = at + std::strcspn(at, ":");
        std::uint32_t address = 0;
        if (read_unsigned_32(at, address) != field_end)
            fatal_error(status_usage, "Invalid dfuse address: %s", text);
        dfuse_options.address = address;
        dfuse_options.address_present = 1;
        at = field_end;
    }
    while (*at != '\0') {
        if (*at == ':') {
            ++at;
            continue;
        }
        const std::string_view field(at, std::strcspn(at, ":"));
        if (int* modifier = matching_modifier(field)) {
            if (modifier == &dfuse_options.force)
                ++*modifier;
            else
                *modifier = 1;
        } else {
            std::uint32_t length = 0;
            if (read_unsigned_32(at, length) != at + field.size())
                fatal_error(status_usage, "Invalid dfuse modifier: %s", at);
            dfuse_options.length = length;
        }
        at += field.size();
    }
}
