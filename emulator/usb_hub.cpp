/*
 * Models a high-speed hub, either the root hub of a bus or one plugged into a port. The
 * constructor fills in the descriptors, the bench reports arrivals and departures through
 * set_port_connected, and class requests are answered from the resulting set of occupied ports. No
 * port feature is stored, so a port's status depends solely on whether a device is there.
 */
#include "usb_hub.h"

#include <cstdio>

namespace emulator {

namespace {

constexpr uint8_t class_hub = 9;
constexpr uint16_t port_connection = 0x0001;
constexpr uint16_t port_enable = 0x0002;
constexpr uint16_t port_power = 0x0100;
constexpr uint16_t port_high_speed = 0x0400;

}  // namespace

usb_hub::usb_hub(unsigned bus, bool root, unsigned ports) : root_(root)
{
    descriptors_.device_class = class_hub;
    descriptors_.device_protocol = 1;
    if (root) {
        descriptors_.vendor = 0x1D6B;
        descriptors_.product = 0x0002;
        descriptors_.release = 0x0601;
        descriptors_.manufacturer = "Linux 6.1.0 ehci_hcd";
        descriptors_.product_name = "EHCI Host Controller";
        char controller[16];
        // Gives each bus its own serial: bus 1 becomes 0000:00:11.0 and bus 127 becomes
        // 0000:00:8f.0, which fits the 16 bytes.
        std::snprintf(controller, sizeof controller, "0000:00:%02x.0", 0x10 + bus);
        descriptors_.serial = controller;
    } else {
        descriptors_.vendor = 0x05E3;
        descriptors_.product = 0x0608;
        descriptors_.release = 0x6070;
        descriptors_.product_name = "USB2.0 Hub";
    }
    configuration config;
    config.attributes = 0xE0;
    config.max_power = 0;
    interface_setting hub_interface;
    hub_interface.class_code = class_hub;
    // One descriptor of seven bytes, the size by which configuration_descriptor counts endpoints.
    hub_interface.endpoints = {7, descriptor_endpoint, 0x81, 0x03, 4, 0, 12};
    config.settings.push_back(hub_interface);
    descriptors_.configurations.push_back(config);
    restart_configuration();
    speed_mbps_ = 480;
    hub_ports_ = ports;
}

std::string usb_hub::model_name() const
{
    return root_ ? "root-hub" : "hub";
}

// Leaves connected_ports_ alone, as the bench updates it when devices come and go.
bus_change usb_hub::reset(bench_clock::time_point)
{
    restart_configuration();
    return {};
}

// Reporting the same state twice changes nothing, because the ports form a set.
void usb_hub::set_port_connected(unsigned port, bool connected)
{
    if (connected)
        connected_ports_.insert(port);
    else
        connected_ports_.erase(port);
}

std::vector<uint8_t> usb_hub::hub_descriptor() const
{
    // bNbrPorts, wHubCharacteristics (per-port power, individual over-current),
    // bPwrOn2PwrGood, bHubContrCurrent, DeviceRemovable, PortPwrCtrlMask.
    return {9, descriptor_hub, static_cast<uint8_t>(hub_ports_), 0x09, 0x00, 10, 0, 0x00, 0xFF};
}

// Answers in order: hub descriptor, device status, port status. Requests towards the device are
// accepted, and remaining reads are stalled.
control_answer usb_hub::class_request(const setup_packet& setup, std::span<const uint8_t>,
                                      bench_clock::time_point)
{
    // The low five bits name the recipient; 0 is the hub itself, and a status request for another
    // recipient is treated as one for a port.
    const uint8_t recipient = setup.request_type & 0x1F;
    constexpr uint8_t get_status = 0;
    constexpr uint8_t get_descriptor = 6;
    // The descriptor type is the high byte of the value: 0x2900 asks for type 0x29.
    if (setup.device_to_host() && setup.request == get_descriptor && (setup.value >> 8) == descriptor_hub)
        return data_answer(hub_descriptor());
    if (setup.device_to_host() && setup.request == get_status) {
        if (recipient == 0)
            return data_answer({0, 0, 0, 0});
        // The index is the port number. An occupied port has 0x0001 + 0x0002 + 0x0100 + 0x0400 =
        // 0x0503, sent as 03 05 00 00; an empty one sends 00 01 00 00. The last two bytes, the
        // change bits, stay zero.
        const uint16_t status = connected_ports_.count(setup.index) != 0
                                    ? port_connection | port_enable | port_power | port_high_speed
                                    : port_power;
        return data_answer({static_cast<uint8_t>(status & 0xFF), static_cast<uint8_t>(status >> 8), 0, 0});
    }
    if (!setup.device_to_host())
        return {};  // SET_FEATURE and CLEAR_FEATURE of ports are taken without effect
    return stall_answer();
}

}  // namespace emulator
