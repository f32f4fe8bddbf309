/*
 * Answers standard USB requests from a descriptor set and hands class and vendor requests to a
 * virtual hook. control() looks at the type bits first; standard_request() then reads or changes
 * the active configuration and the alternate settings, which are the state shared by these
 * methods. Requests that cannot be met come back as a stall, with that state unchanged. Derived
 * classes fill descriptors_ and then call restart_configuration() so that the active configuration
 * matches it.
 */
#include "standard_device.h"

namespace emulator {

namespace {

constexpr uint8_t request_get_status = 0;
constexpr uint8_t request_clear_feature = 1;
constexpr uint8_t request_set_feature = 3;
constexpr uint8_t request_get_descriptor = 6;
constexpr uint8_t request_get_configuration = 8;
constexpr uint8_t request_set_configuration = 9;
constexpr uint8_t request_get_interface = 10;
constexpr uint8_t request_set_interface = 11;

constexpr uint8_t recipient_mask = 0x1F;
constexpr uint8_t recipient_device = 0;
constexpr uint8_t recipient_interface = 1;
constexpr uint8_t type_mask = 0x60;
constexpr uint8_t type_standard = 0;

}  // namespace

control_answer stall_answer()
{
    control_answer answer;
    answer.stall = true;
    return answer;
}

control_answer data_answer(std::vector<uint8_t> data)
{
    control_answer answer;
    answer.data = std::move(data);
    return answer;
}

std::vector<uint8_t> standard_device::descriptors() const
{
    return descriptors_.all_descriptors();
}

device_identity standard_device::identity() const
{
    return {descriptors_.manufacturer, descriptors_.product_name, descriptors_.serial, speed_mbps_,
            hub_ports_};
}

uint8_t standard_device::active_configuration() const
{
    return configuration_;
}

control_answer standard_device::control(const setup_packet& setup, std::span<const uint8_t> data,
                                        bench_clock::time_point now)
{
    // Only the type bits decide, so direction and recipient are left to the handlers.
    if ((setup.request_type & type_mask) == type_standard)
        return standard_request(setup);
    return class_request(setup, data, now);
}

control_answer standard_device::class_request(const setup_packet&, std::span<const uint8_t>,
                                              bench_clock::time_point)
{
    // A device with no requests of its own can keep this default, which refuses them all.
    return stall_answer();
}

std::optional<std::vector<uint8_t>> standard_device::other_descriptor(uint8_t, uint8_t) const
{
    return std::nullopt;
}

void standard_device::alternate_selected(uint8_t, uint8_t) {}

void standard_device::restart_configuration()
{
    // The configuration value comes from the descriptor and need not be 1; 0 stands for
    // unconfigured when the set is empty.
    configuration_ = descriptors_.configurations.empty() ? 0 : descriptors_.configurations.front().value;
    // An interface missing from the map is at alternate setting 0, so clearing resets them all.
    // alternate_selected is not called for this.
    alternates_.clear();
}

control_answer standard_device::get_descriptor(const setup_packet& setup) const
{
    // The high byte of the value is the type and the low byte the index: 0x0302 asks for string 2.
    // The answer holds the whole descriptor, as setup.length plays no part in this method.
    const auto type = static_cast<uint8_t>(setup.value >> 8);
    const auto index = static_cast<uint8_t>(setup.value & 0xFF);
    switch (type) {
    case descriptor_device:
        return data_answer(descriptors_.device_descriptor());
    case descriptor_configuration:
        if (index >= descriptors_.configurations.size())
            return stall_answer();
        return data_answer(descriptors_.configuration_descriptor(index));
    case descriptor_string:
        if (auto text = descriptors_.string_descriptor(index))
            return data_answer(std::move(*text));
        return stall_answer();
    default:
        // Types unknown here are offered to the derived class, and nullopt turns into a stall.
        if (auto other = other_descriptor(type, index))
            return data_answer(std::move(*other));
        return stall_answer();
    }
}

control_answer standard_device::standard_request(const setup_packet& setup)
{
    const uint8_t recipient = setup.request_type & recipient_mask;
    switch (setup.request) {
    case request_get_descriptor:
        if (!setup.device_to_host())
            return stall_answer();
        return get_descriptor(setup);
    case request_get_status: {
        const configuration* config = descriptors_.find_configuration(configuration_);
        // Bit 0x40 of the configuration's attributes marks self power, so 0xC0 answers 1 0 and
        // 0x80 answers 0 0. Interfaces, endpoints and a device with no configuration found get
        // zeros.
        const bool self_powered = recipient == recipient_device && config != nullptr &&
                                  (config->attributes & 0x40) != 0;
        return data_answer({static_cast<uint8_t>(self_powered ? 1 : 0), 0});
    }
    case request_clear_feature:
    case request_set_feature:
        // Accepted with an empty answer for any recipient, and no feature is remembered.
        return {};
    case request_get_configuration:
        return data_answer({configuration_});
    case request_set_configuration: {
        const auto value = static_cast<uint8_t>(setup.value);
        // Value 0 needs no descriptor: it puts the device in the unconfigured state.
        if (value != 0 && descriptors_.find_configuration(value) == nullptr)
            return stall_answer();
        configuration_ = value;
        // Even selecting the current configuration again returns its interfaces to alternate
        // setting 0.
        alternates_.clear();
        return {};
    }
    case request_get_interface: {
        const auto interface = static_cast<uint8_t>(setup.index);
        // Looking up setting 0 tests whether the interface exists in the active configuration.
        if (recipient != recipient_interface ||
            descriptors_.find_setting(configuration_, interface, 0) == nullptr)
            return stall_answer();
        // For an interface never switched, the map lookup inserts and returns 0, the right answer.
        return data_answer({alternates_[interface]});
    }
    case request_set_interface: {
        const auto interface = static_cast<uint8_t>(setup.index);
        const auto alternate = static_cast<uint8_t>(setup.value);
        if (recipient != recipient_interface ||
            descriptors_.find_setting(configuration_, interface, alternate) == nullptr)
            return stall_answer();
        alternates_[interface] = alternate;
        // Called after the new setting is stored, so an override sees the updated state.
        alternate_selected(interface, alternate);
        return {};
    }
    default:
        return stall_answer();
    }
}

}  // namespace emulator
