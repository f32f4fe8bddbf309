/*
 * Checks utf16_to_ascii by turning UTF-16 literals into raw bytes, converting them into a
 * prefilled buffer, and comparing the returned count with the text and bytes produced.
 */
#include "string_descriptors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vornix;

namespace {

struct narrowed {
    int count;
    std::string text;  // up to the terminator
    std::string bytes;  // every byte produced, terminator included
};

narrowed narrow(const std::vector<unsigned char>& source)
{
    char destination[string_text_size];
    // The filler makes a missing terminator visible: bytes would then end in '#' instead of a
    // null.
    std::fill(std::begin(destination), std::end(destination), '#');
    const int count = utf16_to_ascii(source.data(), static_cast<int>(source.size()), destination);
    return {count, destination, std::string(destination, static_cast<std::size_t>(count) + 1)};
}

std::vector<unsigned char> units(const std::u16string& text)
{
    std::vector<unsigned char> bytes;
    for (const char16_t unit : text) {
        // Low byte goes first, so U+20AC becomes AC 20.
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return bytes;
}

TEST(Utf16ToAscii, LatinOnePassesThroughAndEverythingElseIsAQuestionMark)
{
    const narrowed result = narrow(units(u"caf\u00e9 \u20ac1\u0001"));
    EXPECT_EQ(result.count, 8);
    EXPECT_EQ(result.text, "caf\xe9 ?1\x01");
}

TEST(Utf16ToAscii, OddFinalByteIsIgnoredAndEmptyInputGivesEmptyText)
{
    EXPECT_EQ(narrow({'A', 0, 'B'}).bytes, std::string("A\0", 2));
    EXPECT_EQ(narrow({'A', 0, 'B'}).count, 1);
    EXPECT_EQ(narrow({}).count, 0);
    EXPECT_EQ(narrow({}).bytes, std::string(1, '\0'));
}

TEST(Utf16ToAscii, NullUnitEndsTheText)
{
    // The explicit length keeps the embedded null and the units after it. The count still covers
    // all five, while text, read as a C string, stops at "AB".
    const narrowed result = narrow(units(std::u16string(u"AB\0CD", 5)));
    EXPECT_EQ(result.text, "AB");
    EXPECT_EQ(result.count, 5);
}

TEST(Utf16ToAscii, StopsAt254Characters)
{
    // 300 units give 600 source bytes, well past the 254-character cap.
    const narrowed full = narrow(units(std::u16string(300, u'x')));
    EXPECT_EQ(full.count, 254);
    EXPECT_EQ(full.text, std::string(254, 'x'));
}

}  // namespace
