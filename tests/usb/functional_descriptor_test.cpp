/*
 * Tests two steps on the DFU functional descriptor: finding it in a raw descriptor list and
 * copying it to a 9-byte buffer, and decoding such a buffer into fields. Each step has a table of
 * cases behind one parameterized test. The tests also compare the text written to both streams, so
 * the exact messages are part of the expected behaviour.
 */
#include "captured_streams.h"
#include "functional_descriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vornix;

namespace {

using bytes = std::vector<unsigned char>;

struct search_case {
    const char* title;
    bytes list;
    bool found;
    bytes copied;  // the 9-byte buffer afterwards (it starts as zeros)
    std::string err;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// search_case. It makes a failing case show its title.
void PrintTo(const search_case& given, std::ostream* out)
{
    *out << given.title;
}

class FunctionalDescriptorSearch : public testing::TestWithParam<search_case> {};

TEST_P(FunctionalDescriptorSearch, FindsAndCopies)
{
    const search_case& given = GetParam();
    functional_descriptor_bytes buffer{};
    captured_streams streams;
    EXPECT_EQ(find_functional_descriptor(given.list.data(), static_cast<int>(given.list.size()), buffer), given.found);
    EXPECT_EQ(bytes(buffer.begin(), buffer.end()), given.copied);
    EXPECT_EQ(streams.err(), given.err);
    EXPECT_EQ(streams.out(), "");
}

// Length 9, type 0x21, attributes 0x0B, then three little-endian words: 0x00FF, 0x0800 and 0x011A.
const bytes dfuse = {9, 0x21, 0x0B, 0xFF, 0x00, 0x00, 0x08, 0x1A, 0x01};

// The bytes copied are the least of the length byte, what is left of the list, and 9; the rest of
// the buffer stays zero. Length 7 therefore leaves out the 0xEE bytes, and length 9 with five
// bytes present copies five. A zero length byte gives no way forward, so the search stops with a
// message even when a good descriptor follows. A list that just runs out, or a lone byte without a
// type, fails silently.
INSTANTIATE_TEST_SUITE_P(
    Lists, FunctionalDescriptorSearch,
    testing::Values(
        search_case{"alone", dfuse, true, dfuse, ""},
        search_case{"behind another descriptor", {4, 0x24, 1, 2, 9, 0x21, 0x0B, 0xFF, 0, 0, 8, 0x1A, 1}, true, dfuse,
                    ""},
        search_case{"DFU 1.0 form of 7 bytes", {7, 0x21, 1, 2, 3, 4, 5, 0xEE, 0xEE}, true,
                    {7, 0x21, 1, 2, 3, 4, 5, 0, 0}, ""},
        search_case{"longer than 9 bytes", {12, 0x21, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true,
                    {12, 0x21, 1, 2, 3, 4, 5, 6, 7}, ""},
        search_case{"cut short by the end of the list", {9, 0x21, 1, 2, 3}, true, {9, 0x21, 1, 2, 3, 0, 0, 0, 0}, ""},
        search_case{"zero length byte first", {0, 0x21, 1, 2, 3, 4, 5, 6, 7}, false, bytes(9, 0),
                    "Invalid descriptor list\n"},
        search_case{"zero length byte before it", {3, 0x24, 0, 0, 0x21, 9, 0x21, 1, 2, 3, 4, 5, 6, 7}, false,
                    bytes(9, 0), "Invalid descriptor list\n"},
        search_case{"other descriptors only", {3, 0x24, 0, 4, 0x05, 1, 2}, false, bytes(9, 0), ""},
        search_case{"one byte", {9}, false, bytes(9, 0), ""},
        search_case{"empty", {}, false, bytes(9, 0), ""}));

struct decoding_case {
    const char* title;
    functional_descriptor_bytes wire;
    dfu_functional_descriptor decoded;
    std::string out;
};

void PrintTo(const decoding_case& given, std::ostream* out)
{
    *out << given.title;
}

class FunctionalDescriptorDecoding : public testing::TestWithParam<decoding_case> {};

TEST_P(FunctionalDescriptorDecoding, DecodesAndRepairsShortForms)
{
    const decoding_case& given = GetParam();
    captured_streams streams;
    const dfu_functional_descriptor decoded = decode_functional_descriptor(given.wire);
    EXPECT_EQ(decoded.bLength, given.decoded.bLength);
    EXPECT_EQ(decoded.bDescriptorType, given.decoded.bDescriptorType);
    EXPECT_EQ(decoded.bmAttributes, given.decoded.bmAttributes);
    EXPECT_EQ(decoded.wDetachTimeOut, given.decoded.wDetachTimeOut);
    EXPECT_EQ(decoded.wTransferSize, given.decoded.wTransferSize);
    EXPECT_EQ(decoded.bcdDFUVersion, given.decoded.bcdDFUVersion);
    EXPECT_EQ(streams.out(), given.out);
    EXPECT_EQ(streams.err(), "");
}

// Expected for the lengths 0, 5 and 8 below: anything under 9 except the 7-byte form.
const std::string short_form_messages = "Error obtaining DFU functional descriptor\n"
                                        "Please report this as a bug!\n"
                                        "Warning: Assuming DFU version 1.0\n"
                                        "Warning: Transfer size can not be detected\n";

// In the 7-byte case 0xE8 0x03 is 0x03E8 = 1000 and 0x00 0x04 is 0x0400 = 1024, while the version,
// which that form lacks, becomes 0x0100. With 5 bytes the timeout of 1000 stays but the transfer
// size becomes 0, although the buffer holds bytes in its place. Length 8 is treated as a short
// form too, so its partial version is replaced. Length 12 is kept in bLength and the fields are
// read as usual.
INSTANTIATE_TEST_SUITE_P(
    Lengths, FunctionalDescriptorDecoding,
    testing::Values(
        decoding_case{"DfuSe, little-endian fields", {9, 0x21, 0x0B, 0xFF, 0x00, 0x00, 0x08, 0x1A, 0x01},
                      {9, 0x21, 0x0B, 0x00FF, 0x0800, 0x011A}, ""},
        decoding_case{"12 bytes taken as read", {12, 0x21, 0x0F, 0x34, 0x12, 0x40, 0x00, 0x10, 0x01},
                      {12, 0x21, 0x0F, 0x1234, 0x0040, 0x0110}, ""},
        decoding_case{"7 bytes keep the transfer size", {7, 0x21, 0x03, 0xE8, 0x03, 0x00, 0x04, 0, 0},
                      {7, 0x21, 0x03, 1000, 1024, 0x0100},
                      "Deducing device DFU version from functional descriptor length\n"},
        decoding_case{"5 bytes lose the transfer size", {5, 0x21, 0x03, 0xE8, 0x03, 0x00, 0x04, 0x1A, 0x01},
                      {5, 0x21, 0x03, 1000, 0, 0x0100}, short_form_messages},
        decoding_case{"8 bytes", {8, 0x21, 0x03, 0, 0, 0x00, 0x04, 0x1A, 0}, {8, 0x21, 0x03, 0, 0, 0x0100},
                      short_form_messages},
        decoding_case{"nothing received", {}, {0, 0, 0, 0, 0, 0x0100}, short_form_messages}));

}  // namespace
