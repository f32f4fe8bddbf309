#include "dfuse_target.h"

#include "diagnostics.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace vornix {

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

// Names held in place rather than pointed to, so that the table needs no relocation.
constexpr char modifier_names[][14] = {
    "force", "leave", "unprotect", "mass-erase", "will-reset", "fast", "reverse-erase", "verify", "changed-only",
};

// The index in modifier_names of the first modifier that the field is a non-empty
// prefix of, or nothing.
std::optional<std::size_t> matching_modifier(std::string_view field)
{
    for (std::size_t index = 0; index < std::size(modifier_names); ++index) {
        if (std::string_view(modifier_names[index]).starts_with(field))
            return index;
    }
    return std::nullopt;
}

// Sets the flag of the modifier at index, or counts it for "force" (index 0).
void apply_modifier(dfuse_target& target, std::size_t index)
{
    bool* const flags[] = {
        &target.leave,      &target.unprotect,     &target.mass_erase, &target.will_reset,
        &target.fast,       &target.reverse_erase, &target.verify,     &target.changed_only,
    };
    static_assert(std::size(flags) + 1 == std::size(modifier_names));
    if (index == 0)
        ++target.force;
    else
        *flags[index - 1] = true;
}

}  // namespace

void dfuse_parse_target(dfuse_target& target, const char* text)
{
    const char* at = text;
    if (*at != ':') {
        const char* field_end = at + std::strcspn(at, ":");
        std::uint32_t address = 0;
        if (read_unsigned_32(at, address) != field_end)
            fatal_error(status_usage, "Invalid dfuse address: %s", text);
        target.address = address;
        target.address_present = true;
        at = field_end;
    }
    while (*at != '\0') {
        if (*at == ':') {
            ++at;
            continue;
        }
        const std::string_view field(at, std::strcspn(at, ":"));
        if (const std::optional<std::size_t> modifier = matching_modifier(field)) {
            apply_modifier(target, *modifier);
        } else {
            std::uint32_t length = 0;
            if (read_unsigned_32(at, length) != at + field.size())
                fatal_error(status_usage, "Invalid dfuse modifier: %s", at);
            target.length = length;
        }
        at += field.size();
    }
}

dfuse_target dfuse_target_of(const char* text)
{
    dfuse_target target;
    dfuse_parse_target(target, text);
    return target;
}

}  // namespace vornix
