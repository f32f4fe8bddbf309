/*
 * Builds the bytes of USB device, configuration and string descriptors from the plain fields of a
 * descriptor_set, and reads interface numbers back out of such bytes. String indexes are not
 * stored: each builder works them out again from the current fields, so the numbers in the
 * descriptors agree with the strings served as long as the fields do not change in between.
 * Requested string faults are applied while a string descriptor is being answered.
 */
#include "usb_descriptors.h"

#include <algorithm>

namespace emulator {

namespace {

constexpr size_t most_string_units = 126;  // what a 255-byte descriptor can carry

void append_le16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Decodes UTF-8 by taking the payload bits of the lead byte and adding six bits per following
// byte: E2 82 AC gives 2, then 0x82, then 0x20AC. Input is not validated; a sequence cut off by
// the end of the text yields the bits read so far.
std::vector<uint16_t> utf16_units(const std::string& text)
{
    std::vector<uint16_t> units;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        uint32_t code = lead;
        size_t follow = 0;
        if (lead >= 0xF0) {
            code = lead & 0x07;
            follow = 3;
        } else if (lead >= 0xE0) {
            code = lead & 0x0F;
            follow = 2;
        } else if (lead >= 0xC0) {
            code = lead & 0x1F;
            follow = 1;
        }
        ++i;
        for (; follow > 0 && i < text.size(); --follow, ++i)
            code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        // Code points above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose
        // upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 | (code >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 | (code & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(code));
        }
    }
    return units;
}

}  // namespace

std::vector<uint8_t> string_descriptor_for(const std::string& text)
{
    std::vector<uint16_t> units = utf16_units(text);
    // The cut keeps the length byte in range: 126 units make 2 + 252 = 254, while 127 would make
    // 256 and wrap to 0.
    if (units.size() > most_string_units)
        units.resize(most_string_units);
    std::vector<uint8_t> out{static_cast<uint8_t>(2 + 2 * units.size()), descriptor_string};
    for (uint16_t unit : units)
        append_le16(out, unit);
    return out;
}

std::vector<uint8_t> raw_string_descriptor_for(const std::string& text)
{
    // With the two header bytes, 253 bytes of text reach 255, the largest value the length byte
    // can hold.
    const size_t length = std::min<size_t>(text.size(), 253);
    std::vector<uint8_t> out(2 + length);
    out[0] = static_cast<uint8_t>(out.size());
    out[1] = descriptor_string;
    std::copy_n(text.begin(), length, out.begin() + 2);
    return out;
}

std::vector<uint8_t> dfu_functional_descriptor(uint8_t attributes, uint16_t detach_timeout,
                                               uint16_t transfer_size, uint16_t dfu_version,
                                               uint8_t length)
{
    std::vector<uint8_t> full{9, descriptor_dfu_functional, attributes};
    append_le16(full, detach_timeout);
    append_le16(full, transfer_size);
    append_le16(full, dfu_version);
    // Cuts or pads the nine bytes built above; a length of 7 drops the version field. At least the
    // two header bytes remain, so that full[0] exists, while bLength reports the requested length
    // even if it is 0 or 1.
    full.resize(std::max<size_t>(length, 2), 0);
    full[0] = length;
    return full;
}

// Numbers the non-empty strings from 1, since index 0 means "no string" in a descriptor. Without a
// manufacturer, the product gets 1 and the serial number 2. Equal texts are not merged. The
// settings lists mirror configurations and their settings position by position, which
// configuration_descriptor relies on.
descriptor_set::string_indexes descriptor_set::indexes() const
{
    string_indexes result;
    auto give = [&result](const std::string& text) -> uint8_t {
        if (text.empty())
            return 0;
        result.texts.push_back(text);
        return static_cast<uint8_t>(result.texts.size());
    };
    result.manufacturer = give(manufacturer);
    result.product = give(product_name);
    result.serial = give(serial);
    for (const configuration& config : configurations) {
        result.settings.emplace_back();
        for (const interface_setting& setting : config.settings)
            result.settings.back().push_back(give(setting.name));
    }
    return result;
}

std::vector<uint8_t> descriptor_set::device_descriptor() const
{
    const string_indexes strings = indexes();
    // The length is written up front, so the fields appended below must add up to 18 bytes in this
    // order.
    std::vector<uint8_t> out{18, descriptor_device};
    append_le16(out, usb_version);
    out.push_back(device_class);
    out.push_back(device_subclass);
    out.push_back(device_protocol);
    out.push_back(max_packet_size0);
    append_le16(out, vendor);
    append_le16(out, product);
    append_le16(out, release);
    out.push_back(strings.manufacturer);
    out.push_back(strings.product);
    out.push_back(strings.serial);
    out.push_back(static_cast<uint8_t>(configurations.size()));
    return out;
}

std::vector<uint8_t> descriptor_set::configuration_descriptor(size_t index) const
{
    const string_indexes strings = indexes();
    // at() throws std::out_of_range for an index past the last configuration.
    const configuration& config = configurations.at(index);
    uint8_t interface_count = 0;
    // Alternate settings share an interface number, so counting settings would give too many: 0/0,
    // 0/1 and 1/0 are three settings but two interfaces.
    for (const interface_setting& setting : config.settings)
        interface_count = std::max<uint8_t>(interface_count, static_cast<uint8_t>(setting.number + 1));

    // The two zeros after the type hold the place of the total length, which is not known until
    // everything has been appended.
    std::vector<uint8_t> out{9, descriptor_configuration, 0, 0, interface_count, config.value, 0,
                             config.attributes, config.max_power};
    out.insert(out.end(), config.extra.begin(), config.extra.end());
    for (size_t i = 0; i < config.settings.size(); ++i) {
        const interface_setting& setting = config.settings[i];
        // The endpoint count comes from the byte count, so endpoints must hold whole 7-byte
        // descriptors: 14 bytes mean two.
        out.insert(out.end(), {9, descriptor_interface, setting.number, setting.alternate,
                               static_cast<uint8_t>(setting.endpoints.size() / 7), setting.class_code,
                               setting.subclass, setting.protocol, strings.settings[index][i]});
        out.insert(out.end(), setting.extra.begin(), setting.extra.end());
        out.insert(out.end(), setting.endpoints.begin(), setting.endpoints.end());
    }
    // Covers the configuration with all that follows it, low byte first: 9 + 9 + 7 = 25 bytes are
    // stored as 19 00.
    out[2] = static_cast<uint8_t>(out.size() & 0xFF);
    out[3] = static_cast<uint8_t>(out.size() >> 8);
    return out;
}

std::vector<uint8_t> descriptor_set::all_descriptors() const
{
    std::vector<uint8_t> out = device_descriptor();
    for (size_t i = 0; i < configurations.size(); ++i) {
        const std::vector<uint8_t> config = configuration_descriptor(i);
        out.insert(out.end(), config.begin(), config.end());
    }
    return out;
}

std::optional<std::vector<uint8_t>> descriptor_set::string_descriptor(uint8_t index) const
{
    if (index == 0) {
        if (faults.short_langid)
            return std::vector<uint8_t>{2, descriptor_string};
        std::vector<uint8_t> out{4, descriptor_string};
        append_le16(out, language);
        return out;
    }
    const string_indexes strings = indexes();
    // Indexes start at 1, so one equal to the number of texts is still valid and refers to the
    // last text.
    if (index > strings.texts.size())
        return std::nullopt;
    const std::string& text = strings.texts[index - 1];
    std::vector<uint8_t> out = faults.raw_utf8 ? raw_string_descriptor_for(text) : string_descriptor_for(text);
    // These faults change just the header of a finished descriptor and can be combined. "Test"
    // takes 10 bytes; with long_length its first byte says 20 while 10 bytes are returned. The
    // claim is capped at 255 to fit the byte.
    if (faults.wrong_type)
        out[1] = descriptor_configuration;
    if (faults.long_length)
        out[0] = static_cast<uint8_t>(std::min<size_t>(out[0] + 10u, 255));
    return out;
}

// Returns the first match, or nullptr. The pointer refers into configurations and is good until
// that vector changes.
const configuration* descriptor_set::find_configuration(uint8_t value) const
{
    for (const configuration& config : configurations)
        if (config.value == value)
            return &config;
    return nullptr;
}

const interface_setting* descriptor_set::find_setting(uint8_t configuration_value, uint8_t interface,
                                                      uint8_t alternate) const
{
    const configuration* config = find_configuration(configuration_value);
    if (config == nullptr)
        return nullptr;
    for (const interface_setting& setting : config->settings)
        if (setting.number == interface && setting.alternate == alternate)
            return &setting;
    return nullptr;
}

// Steps from descriptor to descriptor by their length bytes. A length below 2 ends the walk, since
// 0 would keep it on the same spot forever. Each configuration descriptor switches inside on or
// off, so interfaces count for the configuration they follow. The set folds alternate settings
// into one number.
std::set<uint8_t> interfaces_of(const std::vector<uint8_t>& descriptors, uint8_t configuration_value)
{
    std::set<uint8_t> numbers;
    bool inside = false;
    for (size_t offset = 0; offset + 1 < descriptors.size() && descriptors[offset] >= 2;
         offset += descriptors[offset]) {
        const uint8_t type = descriptors[offset + 1];
        if (type == descriptor_configuration && offset + 5 < descriptors.size())
            inside = descriptors[offset + 5] == configuration_value;
        else if (type == descriptor_interface && inside && offset + 2 < descriptors.size())
            numbers.insert(descriptors[offset + 2]);
    }
    return numbers;
}

}  // namespace emulator
