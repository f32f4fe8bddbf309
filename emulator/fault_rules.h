#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device_model.h"

namespace emulator {

enum class fault_action {
    stall,        // the request is stalled and the device never sees it
    short_reply,  // only the first `value` bytes of the answer arrive
    status,       // the device reports DFU status `value` (dfuERROR)
    drop_before,  // the device drops off the bus instead of answering
    drop_after,   // the device answers, then drops off the bus
    delay,        // the answer comes `value` ms later
    hang,         // no answer at all; the host's timeout ends the request
    ignore,       // the request is acknowledged, but the device never sees it
    undone,       // the operation the request starts is reported done, but not carried out
    poll,         // a GETSTATUS reply says `value` ms as its poll timeout
    busy,         // a GETSTATUS reply says dfuDNBUSY (and `value` ms, when given); on any
                  // other request: every later GETSTATUS reply does
    sync,         // the same as busy, with dfuDNLOAD-SYNC in place of dfuDNBUSY
    reply_status, // a GETSTATUS reply says DFU status `value`; the device's state is unchanged
    wrong,        // every byte of the answer's data is `value`, its length unchanged
    stale,        // an UPLOAD is answered with the bytes of the UPLOAD answered before it
};


// "ACTION[=VALUE]@KIND[:ADDRESS][#N[+]]": the N-th request of KIND (1 when not given),
// or with "+" the N-th and every later one. KIND is a request name as the log shows it
// ("getstatus", "dnload", "set-address", "erase", "string", ...) or "any"; with an
// ADDRESS only the requests whose memory holds it count ("wrong=0@read:0x08000800#1+":
// every read of that byte).
struct fault_rule {
    fault_action action = fault_action::stall;
    uint32_t value = 0;
    bool value_given = false;
    std::string kind;
    std::optional<uint32_t> address;
    uint32_t nth = 1;
    bool onwards = false;
    uint32_t seen = 0;

    static fault_rule parse(const std::string& text);
};

// Counts every rule whose kind matches one of the request's kinds (and whose address
// lies in the request's memory, when it names one) and returns the first rule that
// fires for this request.
std::optional<fault_rule> match_fault(std::vector<fault_rule>& rules, const std::vector<std::string>& kinds,
                                      const std::optional<memory_span>& memory = std::nullopt);

// A device's fault rules and what they left behind: a busy or sync rule that fired on a
// request other than GETSTATUS keeps the device in its state for every later GETSTATUS.
class fault_plan {
public:
    fault_plan() = default;
    explicit fault_plan(std::vector<fault_rule> rules);

    // Counts the request (named by its kinds, most general first, with the memory it
    // touches) against the rules; the rule that fires for it, if any.
    std::optional<fault_rule> fire(const std::vector<std::string>& kinds,
                                   const std::optional<memory_span>& memory = std::nullopt);
    // The busy or sync rule that rewrites every GETSTATUS reply, once one has fired.
    const std::optional<fault_rule>& lasting_state() const { return lasting_state_; }

    // The bytes an UPLOAD answer brings the host: the reply, or with a stale rule the
    // bytes of the UPLOAD answered before (cut to wLength), as a part whose reply
    // buffer was not refilled sends them.
    std::vector<uint8_t> upload_answer(std::vector<uint8_t> reply, uint16_t length, bool stale);

private:
    std::vector<fault_rule> rules_;
    std::optional<fault_rule> lasting_state_;
    std::vector<uint8_t> previous_upload_;
};

}  // namespace emulator
