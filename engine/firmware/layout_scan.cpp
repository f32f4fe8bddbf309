#include "layout_scan.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace vornix {

namespace {

bool is_blank(char character)
{
    return std::isspace(static_cast<unsigned char>(character)) != 0;
}

int digit_value(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    return 99;
}

// A number of "%d" (base 10) or "%x" (base 16): blanks, a sign, for base 16 an optional
// "0x" right after a leading zero, then digits; the leading zero alone counts as one.
// The magnitude saturates at LLONG_MAX. Returns the position behind it, or nullptr.
const char* scan_number(const char* at, int base, long long& value)
{
    while (is_blank(*at))
        ++at;
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+')
        ++at;
    long long magnitude = 0;
    bool any_digit = false;
    if (base == 16 && at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) {
        at += 2;
        any_digit = true;
    }
    for (int digit; (digit = digit_value(*at)) < base; ++at) {
        any_digit = true;
        magnitude = magnitude > (LLONG_MAX - digit) / base ? LLONG_MAX : magnitude * base + digit;
    }
    if (!any_digit)
        return nullptr;
    value = negative ? -magnitude : magnitude;
    return at;
}

}  // namespace

int scan_layout_name(const char* text, std::string_view& name)
{
    if (text[0] == '\0')
        return -1;
    if (text[0] != '@')
        return 0;
    if (text[1] == '\0')
        return -1;
    const std::size_t length = std::strcspn(text + 1, "/");
    if (length == 0)
        return 0;
    name = std::string_view(text + 1, length);
    return 1;
}

const char* scan_zone_start(const char* at, std::uint32_t& address)
{
    if (std::strncmp(at, "/0x", 3) != 0)
        return nullptr;
    long long value = 0;
    at = scan_number(at + 3, 16, value);
    if (at == nullptr || *at != '/')
        return nullptr;
    // As a 32-bit strtoul: too large saturates, negative wraps around.
    address = value > UINT32_MAX || value < -static_cast<long long>(UINT32_MAX) ? UINT32_MAX
                                                                              : static_cast<std::uint32_t>(value);
    return at + 1;
}

const char* scan_layout_entry(const char* at, layout_entry& entry)
{
    at = scan_number(at, 10, entry.count);
    if (at == nullptr || *at != '*')
        return nullptr;
    at = scan_number(at + 1, 10, entry.size);
    if (at == nullptr || *at == '\0')
        return nullptr;
    entry.multiplier = *at++;
    entry.type = std::string_view(at, std::strcspn(at, ",/"));
    return at + entry.type.size();
}

}  // namespace vornix
