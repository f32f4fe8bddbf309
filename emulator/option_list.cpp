/*
 * Splits a device description into a model name and options, then hands the options out by key.
 * The constructor fills options_ and taken_ with matching indexes, and the take functions mark
 * what they return. finish has to come last, since it refuses each option still unmarked. Text
 * that cannot be used ends in a description_error.
 */
#include "option_list.h"

#include <cerrno>
#include <cstdlib>

namespace emulator {

namespace {

std::vector<std::string> split_fields(const std::string& text)
{
    // Starting with one empty field keeps back() valid here, and front() valid in the constructor
    // even for empty text.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < text.size(); ++i) {
        // "a\,b,c" gives the fields "a,b" and "c". A backslash at the very end has nothing to
        // escape and is kept.
        if (text[i] == '\\' && i + 1 < text.size())
            fields.back() += text[++i];
        else if (text[i] == ',')
            fields.emplace_back();
        else
            fields.back() += text[i];
    }
    return fields;
}

uint32_t parse_with_base(const std::string& text, int base, uint32_t most, const std::string& what)
{
    // strtoul itself accepts a sign and would wrap "-1" round to a huge number.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        throw description_error("bad number for " + what + ": \"" + text + "\"");
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for a failure here.
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || value > most)
        throw description_error("bad number for " + what + ": \"" + text + "\"");
    return static_cast<uint32_t>(value);
}

}  // namespace

uint32_t parse_number(const std::string& text, uint32_t most, const std::string& what)
{
    // Leading zeros do not mean octal: "010" is 10. A bare "0x" is read as decimal and refused at
    // the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return parse_with_base(text.substr(2), 16, most, what);
    return parse_with_base(text, 10, most, what);
}

option_list::option_list(const std::string& description)
{
    std::vector<std::string> fields = split_fields(description);
    model_ = fields.front();
    if (model_.empty())
        throw description_error("device description \"" + description + "\" names no model");
    for (size_t i = 1; i < fields.size(); ++i) {
        const std::string& field = fields[i];
        if (field.empty())
            continue;
        // Only the first equals sign splits, so a value may contain more of them. "key=" stores an
        // empty value while "key" stores none, and take_all and take_flag rely on that difference.
        const size_t equals = field.find('=');
        if (equals == std::string::npos)
            options_.emplace_back(field, std::nullopt);
        else
            options_.emplace_back(field.substr(0, equals), field.substr(equals + 1));
    }
    taken_.assign(options_.size(), false);
}

// Returns the values in the order given, or nothing when the key is absent.
std::vector<std::string> option_list::take_all(const std::string& key)
{
    std::vector<std::string> values;
    for (size_t i = 0; i < options_.size(); ++i) {
        if (options_[i].first != key)
            continue;
        if (!options_[i].second)
            throw description_error("option " + key + " needs a value (" + key + "=...)");
        values.push_back(*options_[i].second);
        taken_[i] = true;
    }
    return values;
}

std::optional<std::string> option_list::take(const std::string& key)
{
    std::vector<std::string> values = take_all(key);
    if (values.empty())
        return std::nullopt;
    if (values.size() > 1)
        throw description_error("option " + key + " is given more than once");
    return values.front();
}

// Repeating a flag is harmless, unlike repeating a key read through take.
bool option_list::take_flag(const std::string& key)
{
    bool found = false;
    for (size_t i = 0; i < options_.size(); ++i) {
        if (options_[i].first != key)
            continue;
        if (options_[i].second)
            throw description_error("option " + key + " takes no value");
        taken_[i] = true;
        found = true;
    }
    return found;
}

std::optional<uint32_t> option_list::take_number(const std::string& key, uint32_t most)
{
    if (auto text = take(key))
        return parse_number(*text, most, key);
    return std::nullopt;
}

std::optional<uint16_t> option_list::take_hex16(const std::string& key)
{
    auto text = take(key);
    if (!text)
        return std::nullopt;
    std::string digits = *text;
    // "1209" and "0x1209" both give 0x1209, whereas parse_number would read the first as decimal.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    return static_cast<uint16_t>(parse_with_base(digits, 16, 0xFFFF, key));
}

void option_list::finish() const
{
    for (size_t i = 0; i < options_.size(); ++i)
        if (!taken_[i])
            throw description_error("model " + model_ + " has no option " + options_[i].first);
}

}  // namespace emulator
