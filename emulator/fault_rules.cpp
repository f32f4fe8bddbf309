#include "fault_rules.h"

#include <algorithm>
#include <utility>

#include "option_list.h"

namespace emulator {

namespace {

enum class value_use { none, required, optional };

struct action_name {
    const char* name;
    fault_action action;
    value_use value;
};

const action_name actions[] = {
    {"stall", fault_action::stall, value_use::none},
    {"short", fault_action::short_reply, value_use::required},
    {"status", fault_action::status, value_use::required},
    {"drop", fault_action::drop_before, value_use::none},
    {"drop-before", fault_action::drop_before, value_use::none},
    {"drop-after", fault_action::drop_after, value_use::none},
    {"delay", fault_action::delay, value_use::required},
    {"hang", fault_action::hang, value_use::none},
    {"ignore", fault_action::ignore, value_use::none},
    {"undone", fault_action::undone, value_use::none},
    {"poll", fault_action::poll, value_use::required},
    {"busy", fault_action::busy, value_use::optional},
    {"sync", fault_action::sync, value_use::optional},
    {"reply-status", fault_action::reply_status, value_use::required},
    {"wrong", fault_action::wrong, value_use::required},
    {"stale", fault_action::stale, value_use::none},
};

bool is_getstatus(const std::vector<std::string>& kinds)
{
    return !kinds.empty() && kinds.front() == "getstatus";
}

}  // namespace

fault_rule fault_rule::parse(const std::string& text)
{
    const size_t at = text.find('@');
    if (at == std::string::npos)
        throw description_error("fault \"" + text + "\" has no @KIND");
    std::string action = text.substr(0, at);
    std::string target = text.substr(at + 1);

    fault_rule rule;
    std::optional<std::string> value;
    if (const size_t equals = action.find('='); equals != std::string::npos) {
        value = action.substr(equals + 1);
        action.resize(equals);
    }
    const auto known = std::find_if(std::begin(actions), std::end(actions),
                                     [&](const action_name& entry) { return action == entry.name; });
    if (known == std::end(actions))
        throw description_error("unknown fault action \"" + action + "\" in \"" + text + "\"");
    if (known->value == value_use::required && !value)
        throw description_error("fault " + action + " needs a value (" + action + "=N)");
    if (known->value == value_use::none && value)
        throw description_error("fault " + action + " takes no value");
    rule.action = known->action;
    const bool takes_byte = rule.action == fault_action::status || rule.action == fault_action::reply_status ||
                            rule.action == fault_action::wrong;
    if (value) {
        rule.value = parse_number(*value, takes_byte ? 0xFF : 0xFFFFFF, text);
        rule.value_given = true;
    }

    if (const size_t hash = target.find('#'); hash != std::string::npos) {
        std::string count = target.substr(hash + 1);
        target.resize(hash);
        if (!count.empty() && count.back() == '+') {
            rule.onwards = true;
            count.pop_back();
        }
        rule.nth = parse_number(count, 0xFFFFFFFF, text);
        if (rule.nth == 0)
            throw description_error("fault \"" + text + "\": requests are counted from 1");
    }
    if (const size_t colon = target.find(':'); colon != std::string::npos) {
        rule.address = parse_number(target.substr(colon + 1), 0xFFFFFFFF, text);
        target.resize(colon);
    }
    if (target.empty())
        throw description_error("fault \"" + text + "\" names no request kind");
    rule.kind = target;
    return rule;
}

std::optional<fault_rule> match_fault(std::vector<fault_rule>& rules, const std::vector<std::string>& kinds,
                                      const std::optional<memory_span>& memory)
{
    std::optional<fault_rule> fired;
    for (fault_rule& rule : rules) {
        const bool matches = rule.kind == "any" || std::find(kinds.begin(), kinds.end(), rule.kind) != kinds.end();
        if (!matches || (rule.address && !(memory && memory->holds(*rule.address))))
            continue;
        ++rule.seen;
        const bool fires = rule.seen == rule.nth || (rule.onwards && rule.seen > rule.nth);
        if (fires && !fired)
            fired = rule;
    }
    return fired;
}

fault_plan::fault_plan(std::vector<fault_rule> rules) : rules_(std::move(rules)) {}

std::optional<fault_rule> fault_plan::fire(const std::vector<std::string>& kinds,
                                           const std::optional<memory_span>& memory)
{
    std::optional<fault_rule> fired = match_fault(rules_, kinds, memory);
    const bool keeps_state = fired && (fired->action == fault_action::busy || fired->action == fault_action::sync);
    if (keeps_state && !is_getstatus(kinds))
        lasting_state_ = fired;
    return fired;
}

std::vector<uint8_t> fault_plan::upload_answer(std::vector<uint8_t> reply, uint16_t length, bool stale)
{
    if (stale) {
        reply = previous_upload_;
        if (reply.size() > length)
            reply.resize(length);
    }
    previous_upload_ = reply;
    return reply;
}

}  // namespace emulator
