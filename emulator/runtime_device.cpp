/*
 * Emulates one instrument as two device models behind a single face: a nested application model
 * with a DFU run-time interface, and a boot loader model chosen by the description. Bus calls go
 * to whichever model is current. The bus changes in the answers of control() and reset() decide
 * which model comes up next, and restarted() then makes the switch. Both models are built once and
 * kept, so each holds its own state while the other is on the bus.
 */
#include "runtime_device.h"

#include "dfu_protocol.h"
#include "dfuse_bootloader.h"
#include "plain_dfu_device.h"

namespace emulator {

// The run-time half. Standard requests are answered by the base class from descriptors_, so only
// the DFU class requests and the detach state are handled here.
class runtime_device::application : public standard_device {
public:
    // The values set here are defaults that the description's options may override. The
    // descriptors are built last, from the function and identity that result.
    application(option_list& options, const timing_profile& timing) : timing_(timing)
    {
        dfu_function defaults;
        defaults.interface_number = 1;
        defaults.protocol = 1;
        defaults.attributes = dfu_can_download | dfu_can_upload;
        if (options.take_flag("will-detach"))
            defaults.attributes |= dfu_will_detach;
        defaults.detach_timeout = 1000;
        defaults.transfer_size = 2048;
        defaults.version = 0x011A;
        defaults.names = {"TessaroStation Firmware Upgrade"};
        function_ = read_dfu_function(options, defaults, defaults.names);
        getstatus_stalls_ = options.take_flag("no-getstatus");

        read_identity(options, descriptors_, {0x0483, 0x5740, 0x0100, "Tessaro", "TessaroStation PRO", "3478396B3532"});
        // Its number stays at the default 0, which leaves 1 for the DFU interface.
        interface_setting instrument;
        instrument.class_code = 0xFF;
        instrument.name = "TessaroStation PRO";
        add_dfu_configurations(descriptors_, function_, {instrument});
        restart_configuration();
    }

    std::string model_name() const override { return "runtime"; }

    bus_change reset(bench_clock::time_point now) override
    {
        restart_configuration();
        // Must be worked out before state_ is cleared below. A reset exactly at the deadline still
        // counts as in time.
        const bool detached = state_ == state_app_detach && now <= detach_deadline_;
        state_ = state_app_idle;
        if (!detached)
            return {};
        return {bus_move::reenumerate, milliseconds(0), timing_.reenumerate};
    }

    // Clears the appDETACH that remains when the application left the bus by itself, without a
    // reset, so that it comes back in appIDLE.
    void restart()
    {
        restart_configuration();
        state_ = state_app_idle;
    }

    const std::string& serial() const { return descriptors_.serial; }
    uint8_t state() const { return state_; }

protected:
    control_answer class_request(const setup_packet& setup, std::span<const uint8_t>,
                                 bench_clock::time_point now) override
    {
        // Masking the direction bit lets one test accept both directions: 0x21 as it is, and 0xA1
        // & 0x7F = 0x21.
        if ((setup.request_type & 0x7F) != 0x21 || !function_.serves_interface(setup.index))
            return stall_answer();
        switch (setup.request) {
        case dfu_getstatus:
            if (getstatus_stalls_)
                return stall_answer();
            // Status, three bytes of poll timeout (0), the state and the string index.
            return data_answer({status_ok, 0, 0, 0, state_, 0});
        case dfu_getstate:
            return data_answer({state_});
        case dfu_detach: {
            if (setup.device_to_host())
                return stall_answer();
            state_ = state_app_detach;
            // The host's wValue can shorten the wait but not extend it: with a detach_timeout of
            // 1000, a wValue of 5000 gives 1000 ms and 200 gives 200 ms.
            detach_deadline_ = now + milliseconds(std::min(setup.value, function_.detach_timeout));
            control_answer answer;
            if ((function_.attributes & dfu_will_detach) != 0)
                answer.then = {bus_move::reenumerate, timing_.self_detach, timing_.reenumerate};
            return answer;
        }
        default:
            return stall_answer();
        }
    }

private:
    timing_profile timing_;
    dfu_function function_;
    bool getstatus_stalls_ = false;
    uint8_t state_ = state_app_idle;
    bench_clock::time_point detach_deadline_{};
};

runtime_device::runtime_device(option_list& options, const timing_profile& timing) : timing_(timing)
{
    const std::string loader = options.take("loader").value_or("tessaro");
    const std::optional<std::string> loader_image = options.take("loader-image");
    // Built before the loader, whose description needs the serial number that the application has
    // read from the options.
    application_ = std::make_unique<application>(options, timing);
    // Puts a backslash before commas and backslashes, so that option_list reads the value back
    // unchanged: "A,1" becomes "A\,1" instead of ending the option after "A".
    const auto escaped = [](const std::string& value) {
        std::string text;
        for (char c : value)
            text += (c == ',' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        return text;
    };
    // The boot loader is the same chip: it reports the same serial number.
    std::string loader_description = loader + ",serial=" + escaped(application_->serial());
    if (loader_image)
        loader_description += ",image=" + escaped(*loader_image);
    option_list loader_options(loader_description);
    if (loader == "tessaro")
        loader_ = std::make_unique<dfuse_bootloader>(loader_options, timing);
    else if (loader == "dfu")
        loader_ = std::make_unique<plain_dfu_device>(loader_options, timing);
    else
        throw description_error("loader must be tessaro or dfu, not \"" + loader + "\"");
}

// Defined here because unique_ptr needs the complete application class to delete it, and the
// header only declares that class.
runtime_device::~runtime_device() = default;

// Follows in_loader_, not next_in_loader_, so the old model goes on answering until restarted() is
// called.
device_model& runtime_device::current() const
{
    if (in_loader_)
        return *loader_;
    return *application_;
}

std::string runtime_device::model_name() const
{
    return "runtime";
}

std::vector<uint8_t> runtime_device::descriptors() const
{
    return current().descriptors();
}

device_identity runtime_device::identity() const
{
    return current().identity();
}

uint8_t runtime_device::active_configuration() const
{
    return current().active_configuration();
}

// Passes the request on and reads the bus change in the answer to choose the model for the next
// start. When the application re-enumerates, the loader is next.
control_answer runtime_device::control(const setup_packet& setup, std::span<const uint8_t> data,
                                       bench_clock::time_point now)
{
    control_answer answer = current().control(setup, data, now);
    if (!in_loader_) {
        if (answer.then.move == bus_move::reenumerate)
            next_in_loader_ = true;
        return answer;
    }
    // The boot loader leaving DFU mode starts the application again.
    if (answer.then.move == bus_move::leave) {
        // Only the kind of move and the time until the return are replaced; the rest of the
        // loader's bus change stays as it was.
        answer.then.move = bus_move::reenumerate;
        answer.then.back_after = timing_.reenumerate;
        next_in_loader_ = false;
    } else if (answer.then.move == bus_move::reenumerate) {
        // A loader that re-enumerates without leaving DFU mode comes back as the loader.
        next_in_loader_ = true;
    }
    return answer;
}

bus_change runtime_device::reset(bench_clock::time_point now)
{
    const bus_change change = current().reset(now);
    // Holds for both models: a detached application goes to the loader, and a loader that
    // re-enumerates on reset stays the loader.
    if (change.move == bus_move::reenumerate)
        next_in_loader_ = true;
    return change;
}

// The one place where the models change over. A restart with no new choice made brings back the
// same model, because next_in_loader_ keeps its value.
void runtime_device::restarted()
{
    in_loader_ = next_in_loader_;
    if (in_loader_)
        loader_->restarted();
    else
        application_->restart();
}

std::string runtime_device::request_detail(const setup_packet& setup, std::span<const uint8_t> data) const
{
    return current().request_detail(setup, data);
}

void runtime_device::inject_error(uint8_t status)
{
    current().inject_error(status);
}

std::vector<uint8_t> runtime_device::memory() const
{
    // Read from the loader in either mode, so the stored contents can also be inspected while the
    // application runs.
    return loader_->memory();
}

void runtime_device::write_state(std::ostream& out) const
{
    out << "mode: " << (in_loader_ ? "boot loader" : "application") << "\n";
    if (in_loader_)
        loader_->write_state(out);
    else
        out << "dfu-state: " << dfu_state_text(application_->state()) << "\n";
}

}  // namespace emulator
