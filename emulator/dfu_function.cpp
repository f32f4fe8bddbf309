/*
 * Turns the options of a device description into the USB descriptors of a DFU device.
 * read_dfu_function and read_identity lay the given options over a model's defaults, and
 * add_dfu_configurations then builds the configurations from the resulting dfu_function. The place
 * chosen there decides whether the functional descriptor sits inside a configuration, is left to a
 * separate request or is absent. Values refused here throw description_error.
 */
#include "dfu_function.h"

namespace emulator {

namespace {

constexpr uint8_t class_application_specific = 0xFE;
constexpr uint8_t subclass_dfu = 0x01;
constexpr uint8_t class_vendor = 0xFF;

functional_place place_named(const std::string& name)
{
    if (name == "interface")
        return functional_place::interface;
    if (name == "configuration")
        return functional_place::configuration;
    if (name == "request")
        return functional_place::request;
    if (name == "none")
        return functional_place::none;
    if (name == "behind-zero")
        return functional_place::behind_zero;
    throw description_error("funcdesc must be interface, configuration, request, none or behind-zero, not \"" +
                            name + "\"");
}

}  // namespace

std::vector<uint8_t> dfu_function::functional_descriptor() const
{
    return dfu_functional_descriptor(attributes, detach_timeout, transfer_size, version, functional_length);
}

bool dfu_function::serves_interface(uint16_t number) const
{
    // Compares the whole wIndex with a half-open range: interface_number 1 and interface_count 2
    // serve 1 and 2, but not 3.
    return number >= interface_number && number < interface_number + interface_count;
}

dfu_function read_dfu_function(option_list& options, dfu_function defaults,
                               const std::vector<std::string>& alternate_names)
{
    // Starts from the model's values; an option that is not given leaves its default in place.
    dfu_function function = std::move(defaults);
    if (auto value = options.take_number("protocol", 0xFF))
        function.protocol = static_cast<uint8_t>(*value);
    if (auto value = options.take_number("attributes", 0xFF))
        function.attributes = static_cast<uint8_t>(*value);
    if (auto value = options.take_number("detach-timeout", 0xFFFF))
        function.detach_timeout = static_cast<uint16_t>(*value);
    if (auto value = options.take_number("transfer", 0xFFFF))
        function.transfer_size = static_cast<uint16_t>(*value);
    if (auto value = options.take_hex16("dfu-version"))
        function.version = *value;
    if (auto value = options.take_number("funcdesc-length", 0xFF)) {
        // A descriptor's first two bytes are its length and type, so a shorter one could not hold
        // its own header.
        if (*value < 2)
            throw description_error("funcdesc-length must be 2 or more");
        function.functional_length = static_cast<uint8_t>(*value);
    }
    if (auto value = options.take("funcdesc"))
        function.place = place_named(*value);
    if (auto value = options.take_number("configs", 2)) {
        if (*value == 0)
            throw description_error("configs must be 1 or 2");
        // configs=2 moves the DFU interfaces into a second configuration, behind one that has
        // none.
        function.behind_other_configuration = *value == 2;
    }

    if (auto count = options.take_number("interfaces", 2)) {
        if (*count == 0)
            throw description_error("interfaces must be 1 or 2");
        function.interface_count = static_cast<uint8_t>(*count);
    }

    // The number of names the model offers is passed as the limit, because begin() + *count must
    // stay inside alternate_names. With three names, alts=2 keeps the first two.
    if (auto count = options.take_number("alts", static_cast<uint32_t>(alternate_names.size()))) {
        if (*count == 0)
            throw description_error("alts must be 1 or more");
        function.names.assign(alternate_names.begin(), alternate_names.begin() + *count);
    }
    // Runs after alts has set the list's length, so only alternates that exist look for a name.
    // The keys are name, name1, name2 and so on.
    for (size_t alternate = 0; alternate < function.names.size(); ++alternate) {
        const std::string key = alternate == 0 ? "name" : "name" + std::to_string(alternate);
        if (auto name = options.take(key))
            function.names[alternate] = *name;
    }
    return function;
}

void read_identity(option_list& options, descriptor_set& descriptors, const device_ids& defaults)
{
    // Assigns just the device_ids base of the set; what descriptor_set adds to it keeps its value.
    static_cast<device_ids&>(descriptors) = defaults;
    if (auto value = options.take_hex16("vid"))
        descriptors.vendor = *value;
    if (auto value = options.take_hex16("pid"))
        descriptors.product = *value;
    if (auto value = options.take_hex16("release"))
        descriptors.release = *value;
    if (auto value = options.take("serial"))
        descriptors.serial = *value;
    if (auto value = options.take("manufacturer"))
        descriptors.manufacturer = *value;
    if (auto value = options.take("product"))
        descriptors.product_name = *value;
    if (auto value = options.take_number("mps0", 0xFF))
        descriptors.max_packet_size0 = static_cast<uint8_t>(*value);
    // The option can be given more than once, and the faults add up.
    for (const std::string& fault : options.take_all("strings")) {
        if (fault == "short-langid")
            descriptors.faults.short_langid = true;
        else if (fault == "wrong-type")
            descriptors.faults.wrong_type = true;
        else if (fault == "long-length")
            descriptors.faults.long_length = true;
        else if (fault == "raw-utf8")
            descriptors.faults.raw_utf8 = true;
        else
            throw description_error("strings must be short-langid, wrong-type, long-length or raw-utf8, not \"" +
                                    fault + "\"");
    }
}

void add_dfu_configurations(descriptor_set& descriptors, const dfu_function& function,
                            const std::vector<interface_setting>& leading)
{
    configuration dfu_configuration;
    // The application configuration is pushed first with value 1 and the DFU one follows with
    // value 2, since a host selects a configuration by its value and the two must differ.
    if (function.behind_other_configuration) {
        configuration first;
        first.value = 1;
        interface_setting application;
        application.class_code = class_vendor;
        application.name = "Application";
        first.settings.push_back(application);
        descriptors.configurations.push_back(first);
        dfu_configuration.value = 2;
    }
    dfu_configuration.settings = leading;
    // Each interface repeats the full list of alternates. With interface_number 0, two interfaces
    // and two names, the settings are 0/0, 0/1, 1/0 and 1/1, as interface/alternate.
    for (uint8_t copy = 0; copy < function.interface_count; ++copy) {
        for (size_t alternate = 0; alternate < function.names.size(); ++alternate) {
            interface_setting setting;
            setting.number = static_cast<uint8_t>(function.interface_number + copy);
            setting.alternate = static_cast<uint8_t>(alternate);
            setting.class_code = class_application_specific;
            setting.subclass = subclass_dfu;
            setting.protocol = function.protocol;
            setting.name = function.names[alternate];
            dfu_configuration.settings.push_back(setting);
        }
    }

    const std::vector<uint8_t> functional = function.functional_descriptor();
    // Needs at least one setting, from leading or from the loop above. The reference points into
    // the settings vector, so adding a setting after this line could leave it dangling.
    std::vector<uint8_t>& last_extra = dfu_configuration.settings.back().extra;
    switch (function.place) {
    case functional_place::interface:
        last_extra = functional;
        break;
    case functional_place::configuration:
        dfu_configuration.extra = functional;
        break;
    // Puts an entry with a zero length byte before the functional descriptor. A parser that steps
    // by the length byte makes no progress there and has to cope with that to reach the real one.
    case functional_place::behind_zero:
        last_extra = {0x00, 0x24};
        last_extra.insert(last_extra.end(), functional.begin(), functional.end());
        break;
    // Neither place puts the descriptor into the configuration. With request,
    // dfu_device::other_descriptor hands it out when asked; with none, that returns nothing.
    case functional_place::request:
    case functional_place::none:
        break;
    }
    // Stores a copy, so the functional descriptor has to be in place before this.
    descriptors.configurations.push_back(dfu_configuration);
}

}  // namespace emulator
