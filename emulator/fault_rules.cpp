#include "fault_rules.h"

#include <algorithm>

#include "option_list.h"

namespace emulator {

namespace {

struct action_name {
    const char* name;
    fault_action action;
    bool takes_value;
};

const action_name actions[] = {
    {"stall", fault_action::stall, false},         {"short", fault_action::short_reply, true},
    {"status", fault_action::status, true},        {"drop", fault_action::drop_before, false},
    {"drop-before", fault_action::drop_before, false}, {"drop-after", fault_action::drop_after, false},
    {"delay", fault_action::delay, true},          {"hang", fault_action::hang, false},
    {"ignore", fault_action::ignore, false},       {"poll", fault_action::poll, true},
    {"busy", fault_action::busy, false},
    {"reply-status", fault_action::reply_status, true},
};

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
    if (known->takes_value != value.has_value())
        throw description_error(known->takes_value ? "fault " + action + " needs a value (" + action + "=N)"
                                                   : "fault " + action + " takes no value");
    rule.action = known->action;
    const bool takes_status = rule.action == fault_action::status || rule.action == fault_action::reply_status;
    if (value)
        rule.value = parse_number(*value, takes_status ? 0xFF : 0xFFFFFF, text);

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
    if (target.empty())
        throw description_error("fault \"" + text + "\" names no request kind");
    rule.kind = target;
    return rule;
}

std::optional<fault_rule> match_fault(std::vector<fault_rule>& rules, const std::vector<std::string>& kinds)
{
    std::optional<fault_rule> fired;
    for (fault_rule& rule : rules) {
        const bool matches = rule.kind == "any" || std::find(kinds.begin(), kinds.end(), rule.kind) != kinds.end();
        if (!matches)
            continue;
        ++rule.seen;
        const bool fires = rule.seen == rule.nth || (rule.onwards && rule.seen > rule.nth);
        if (fires && !fired)
            fired = rule;
    }
    return fired;
}

}  // namespace emulator
