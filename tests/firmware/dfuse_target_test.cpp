/*
 * Checks how a target string, an address followed by modifiers separated by colons, is turned into
 * the fields of a dfuse_target. Accepted strings are compared with a complete expected target,
 * built from at() or an empty target and changed by with(), so a field set by mistake fails as
 * well as one left out. Refused strings must end with status 64 and a message that quotes the part
 * at fault. The last tests cover state: the parser adds to the target it is given, and options of
 * one context must not turn up in a new one.
 */
#include "dfuse_target.h"
#include "engine_entry.h"
#include "run_context.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vornix;

// Found by argument-dependent lookup, so in the type's own namespace.
namespace vornix {

// A field missing from this comparison would go unchecked in every test that compares targets, so
// a new option has to be added here and to the printer below.
bool operator==(const dfuse_target& left, const dfuse_target& right)
{
    return left.address == right.address && left.address_present == right.address_present &&
           left.length == right.length && left.force == right.force && left.leave == right.leave &&
           left.unprotect == right.unprotect && left.mass_erase == right.mass_erase &&
           left.will_reset == right.will_reset && left.fast == right.fast && left.reverse_erase == right.reverse_erase &&
           left.verify == right.verify && left.changed_only == right.changed_only;
}

std::ostream& operator<<(std::ostream& stream, const dfuse_target& target)
{
    // std::hex stays in force on a stream, so std::dec has to follow the address or the length
    // would print in hexadecimal too.
    return stream << "address " << std::hex << target.address << std::dec << " present " << target.address_present
                  << " length " << target.length << " force " << target.force << " leave " << target.leave
                  << " unprotect " << target.unprotect << " mass_erase " << target.mass_erase << " will_reset "
                  << target.will_reset << " fast " << target.fast << " reverse_erase " << target.reverse_erase
                  << " verify " << target.verify << " changed_only " << target.changed_only;
}

}  // namespace vornix

namespace {

outcome parse(dfuse_target& target, const char* text)
{
    // The parser adds to what the target already holds, so each case has to start from an empty
    // one.
    target = dfuse_target{};
    return capture([&] { dfuse_parse_target(target, text); });
}

dfuse_target at(std::uint32_t address)
{
    dfuse_target target;
    target.address = address;
    target.address_present = 1;
    return target;
}

template <typename Change>
dfuse_target with(dfuse_target target, Change change)
{
    change(target);
    return target;
}

struct target_case {
    const char* text;
    dfuse_target expected;
};

class TargetString : public testing::TestWithParam<target_case> {};

TEST_P(TargetString, FillsTheOptions)
{
    dfuse_target target;
    const outcome result = parse(target, GetParam().text);
    EXPECT_EQ(result.status, 0) << result.err;
    // An accepted string prints nothing; joining the two streams checks both at once.
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(target, GetParam().expected) << GetParam().text;
}

// Numbers follow C notation: 0x is hexadecimal and a leading 0 octal, so "010" is address 8.
// Values above 32 bits stop at 0xFFFFFFFF, while negative ones wrap, "-5" giving 0xFFFFFFFB. An
// empty string counts as address 0 being present; a string that starts with a colon leaves the
// address absent. When two lengths are given the last one stays, so "0:1024:0x800" ends with 2048.
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetString,
    testing::Values(
        target_case{"0x08000000:492000:reverse-erase", with(at(0x08000000), [](auto& fields) {
                        fields.length = 492000;
                        fields.reverse_erase = 1;
                    })},
        target_case{"0x08000000:492000:mass-erase:force", with(at(0x08000000), [](auto& fields) {
                        fields.length = 492000;
                        fields.mass_erase = 1;
                        fields.force = 1;
                    })},
        target_case{"0x08000000:mass-erase", with(at(0x08000000), [](auto& fields) { fields.mass_erase = 1; })},
        target_case{"0x08000000:492000:reverse-erase:verify", with(at(0x08000000), [](auto& fields) {
                        fields.length = 492000;
                        fields.reverse_erase = 1;
                        fields.verify = 1;
                    })},
        target_case{":v", with(dfuse_target{}, [](auto& fields) { fields.verify = 1; })},
        target_case{"0x08000000:492000:reverse-erase:changed-only", with(at(0x08000000), [](auto& fields) {
                        fields.length = 492000;
                        fields.reverse_erase = 1;
                        fields.changed_only = 1;
                    })},
        // Nothing else starts with "c", so its shortest prefix names it alone.
        target_case{":c", with(dfuse_target{}, [](auto& fields) { fields.changed_only = 1; })},
        target_case{"0x8000000", at(0x08000000)}, target_case{"134217728", at(0x08000000)},
        target_case{"010", at(8)}, target_case{"", at(0)}, target_case{":", dfuse_target{}},
        target_case{":leave", with(dfuse_target{}, [](auto& fields) { fields.leave = 1; })},
        target_case{"1::f:forc:fa:m:r:u:w:l", with(at(1), [](auto& fields) {
                        // "f" and "forc" both mean force, which counts up instead of being set,
                        // hence 2. Fast therefore needs at least "fa". The empty piece between the
                        // two colons is skipped.
                        fields.force = 2;
                        fields.fast = 1;
                        fields.mass_erase = 1;
                        fields.reverse_erase = 1;
                        fields.unprotect = 1;
                        fields.will_reset = 1;
                        fields.leave = 1;
                    })},
        target_case{"0:1024:0x800", with(at(0), [](auto& fields) { fields.length = 2048; })},
        target_case{"4294967295", at(0xFFFFFFFF)}, target_case{"4294967296", at(0xFFFFFFFF)},
        target_case{"99999999999999999999999", at(0xFFFFFFFF)}, target_case{"-1", at(0xFFFFFFFF)},
        target_case{"-5", at(0xFFFFFFFB)}, target_case{" +7", at(7)}));

struct refused_case {
    const char* text;
    const char* err;
};

class RefusedTargetString : public testing::TestWithParam<refused_case> {};

TEST_P(RefusedTargetString, IsAUsageError)
{
    dfuse_target target;
    const outcome result = parse(target, GetParam().text);
    EXPECT_EQ(result.status, 64);
    EXPECT_EQ(result.err, GetParam().err);
}

// A number must end at a colon or at the end of the string. "0x:leave" fails because no digit
// follows the 0x, and an address error quotes the whole string. Modifiers may be shortened but not
// lengthened, and case matters. "12ab:leave" starts as a length and stops at the "a", so the
// message quotes everything from there back to its first digit and on to the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTargetString,
    testing::Values(refused_case{"0x08000000x", "Invalid dfuse address: 0x08000000x\n"},
                    refused_case{"0x:leave", "Invalid dfuse address: 0x:leave\n"},
                    refused_case{"x8", "Invalid dfuse address: x8\n"},
                    refused_case{"0x08000000:forcex", "Invalid dfuse modifier: forcex\n"},
                    refused_case{"0x08000000:FORCE", "Invalid dfuse modifier: FORCE\n"},
                    refused_case{"0x08000000:changed-onlyx", "Invalid dfuse modifier: changed-onlyx\n"},
                    refused_case{"0x08000000:12ab:leave", "Invalid dfuse modifier: 12ab:leave\n"},
                    refused_case{":leave: ", "Invalid dfuse modifier:  \n"}));

TEST(TargetStringParse, AddsToWhatIsThere)
{
    dfuse_target target;
    parse(target, "0x100:force");
    // Calls the parser directly, because parse() would clear the target first. The empty address
    // leaves 0x100 in place, and force goes from 1 to 2.
    capture([&] { dfuse_parse_target(target, ":force:leave"); });
    EXPECT_EQ(target, with(at(0x100), [](auto& fields) {
                  fields.force = 2;
                  fields.leave = 1;
              }));
}

TEST(TargetStringParse, EveryEntryStartsWithoutOptions)
{
    // Sets nearly all options in one context, then enters the program once; a context made
    // afterwards must still hold the defaults.
    run_context earlier;
    parse(earlier.target, "0x08000000:492000:mass-erase:force:reverse-erase:leave:unprotect:will-reset:fast:verify:changed-only");
    EXPECT_EQ(enter({"-V"}).status, 0);
    EXPECT_EQ(run_context{}.target, dfuse_target{});
}

}  // namespace
