/*
 * Builds DfuSe containers in memory and checks what the container reader prints, returns and
 * refuses. Elements are packed into targets and targets into a container, which is wrapped with an
 * optional prefix and a 16-byte suffix as a loaded dfu_file. The reader runs under capture, so
 * output, status and image table can still be compared after an error has ended the run. The
 * corrupt cases alter a byte, a count or the length of one good container. Their offsets follow
 * from the packing: 11 bytes of container header, 274 in front of a target's elements, 8 in front
 * of an element's data.
 */
#include "dfuse_container.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vornix;

namespace {

void append_le32(bytes& data, std::uint32_t value)
{
    // Low byte first, whatever the host's byte order: 0x08004000 becomes 00 40 00 08.
    for (int shift = 0; shift < 32; shift += 8)
        data.push_back(static_cast<std::uint8_t>(value >> shift));
}

bytes element(std::uint32_t address, const bytes& data)
{
    bytes result;
    append_le32(result, address);
    append_le32(result, static_cast<std::uint32_t>(data.size()));
    result.insert(result.end(), data.begin(), data.end());
    return result;
}

struct image_spec {
    std::uint8_t alternate_setting;
    std::vector<bytes> elements;
    std::string name;     // empty: not named
    std::uint8_t named;  // first byte of bTargetNamed when there is a name
};

bytes target(const image_spec& image)
{
    bytes body;
    for (const bytes& one : image.elements)
        body.insert(body.end(), one.begin(), one.end());
    bytes result = text_bytes("Target");
    result.push_back(image.alternate_setting);
    // An image without a name gets a zero flag whatever named holds; otherwise named is the low
    // byte and the other three are zero.
    append_le32(result, image.name.empty() ? 0 : image.named);
    bytes name = text_bytes(image.name);
    // The field has a fixed width: a shorter name is filled up with zero bytes, a longer one would
    // be cut.
    name.resize(255);
    result.insert(result.end(), name.begin(), name.end());
    // Counts the elements with their 8-byte headers but not the 274 bytes in front: 8 + 300 + 8 +
    // 6 = 322 for the first image of the table test.
    append_le32(result, static_cast<std::uint32_t>(body.size()));
    append_le32(result, static_cast<std::uint32_t>(image.elements.size()));
    result.insert(result.end(), body.begin(), body.end());
    return result;
}

// A negative target_count writes the real number of targets; any other value lets the header
// announce more or fewer than follow.
bytes container(const std::vector<bytes>& targets, int target_count = -1, std::uint8_t version = 1)
{
    bytes result = text_bytes("DfuSe");
    result.push_back(version);
    append_le32(result, 0);
    result.push_back(static_cast<std::uint8_t>(target_count < 0 ? targets.size() : target_count));
    for (const bytes& one : targets)
        result.insert(result.end(), one.begin(), one.end());
    return result;
}

// A dfu_file record as the loader leaves it: the container with an optional prefix in
// front and a suffix behind.
dfu_file file_holding(const bytes& body, std::int32_t prefix_length = 0)
{
    bytes content(static_cast<std::size_t>(prefix_length), 0x5A);
    content.insert(content.end(), body.begin(), body.end());
    content = with_suffix(content, 0x0483, 0xDF11, 0x011A);
    dfu_file file;
    file.data.reset(static_cast<std::uint8_t*>(std::malloc(content.size())));
    std::memcpy(file.data.get(), content.data(), content.size());
    file.total_size = static_cast<std::int32_t>(content.size());
    file.prefix_length = prefix_length;
    // Keeps the suffix out of the body: the "from 0 bytes" messages below do not count these 16
    // bytes.
    file.suffix_length = 16;
    return file;
}

struct read_result {
    outcome output;
    std::vector<dfuse_image> images;
};

// The returned elements point into the buffer of file, so a caller that looks at their bytes must
// keep file alive. When the reader ends the run, the assignment never happens and images stays
// empty.
read_result read(const dfu_file& file)
{
    read_result result;
    result.output = capture([&] { result.images = dfuse_read_container(file); });
    return result;
}

TEST(DfuseContainer, TableOfImagesAndElementsPointsIntoTheFile)
{
    const bytes first = pattern(300);
    const bytes second = text_bytes("second");
    const bytes option_bytes = text_bytes("opt");
    const dfu_file file = file_holding(
        container({target({0, {element(0x08000000, first), element(0x08004000, second)}, "ST...", 1}),
                   target({1, {element(0x1FFF7800, option_bytes)}, "", 0})}),
        8);
    const read_result result = read(file);
    EXPECT_EQ(result.output.status, 0);
    EXPECT_EQ(result.output.err, "");
    EXPECT_EQ(result.output.out, "File contains 2 DFU images\n"
                                 "Parsing DFU image 1\n"
                                 "Target name: ST...\n"
                                 "Image for alternate setting 0, (2 elements, total size = 322)\n"
                                 "Parsing element 1, address = 0x08000000, size = 300\n"
                                 "Parsing element 2, address = 0x08004000, size = 6\n"
                                 "Parsing DFU image 2\n"
                                 "No target name\n"
                                 "Image for alternate setting 1, (1 elements, total size = 11)\n"
                                 "Parsing element 1, address = 0x1fff7800, size = 3\n");
    ASSERT_EQ(result.images.size(), 2U);
    ASSERT_EQ(result.images[0].elements.size(), 2U);
    ASSERT_EQ(result.images[1].elements.size(), 1U);
    EXPECT_EQ(result.images[1].alternate_setting, 1);

    const std::uint8_t* data_start = file.data.get();
    const std::uint8_t* data_end = data_start + file.total_size;
    // One flat list in file order: index runs on from the first image to the second, and the size
    // checks above keep it below 3.
    const std::vector<std::pair<std::uint32_t, bytes>> expected = {
        {0x08000000, first}, {0x08004000, second}, {0x1FFF7800, option_bytes}};
    std::size_t index = 0;
    for (const dfuse_image& image : result.images) {
        for (const dfuse_element& one : image.elements) {
            EXPECT_EQ(one.address, expected[index].first);
            EXPECT_TRUE(one.data > data_start && one.data + one.size < data_end);
            EXPECT_EQ(bytes(one.data, one.data + one.size), expected[index].second);
            ++index;
        }
    }
}

TEST(DfuseContainer, NoImagesInTheSmallestBodyLeavesTheRestOver)
{
    bytes body = container({}, 0);
    // 293 is 11 + 274 + 8, the smallest size accepted; 292 is the too_small case. With no targets
    // announced only the 11 header bytes are used, which leaves 282.
    body.resize(293);
    const read_result result = read(file_holding(body));
    EXPECT_EQ(result.output.status, 0);
    EXPECT_EQ(result.output.out, "File contains 0 DFU images\n");
    EXPECT_EQ(result.output.err, "282 bytes leftover\n");
    EXPECT_TRUE(result.images.empty());
}

TEST(DfuseContainer, NamedFlagIsItsFirstByte)
{
    // Both containers hold the text "Flash", so the flag alone decides whether the name is shown.
    const read_result result = read(file_holding(container({target({0, {element(0, {})}, "Flash", 0x00})})));
    EXPECT_NE(result.output.out.find("No target name\n"), std::string::npos);
    const read_result named = read(file_holding(container({target({0, {element(0, {})}, "Flash", 0x01})})));
    EXPECT_NE(named.output.out.find("Target name: Flash\n"), std::string::npos);
}

struct corrupt_case {
    const char* name;
    bytes body;
    int status;
    const char* err;
};

class CorruptContainer : public testing::TestWithParam<corrupt_case> {};

TEST_P(CorruptContainer, EndsTheRunWithItsMessage)
{
    const read_result result = read(file_holding(GetParam().body));
    EXPECT_EQ(result.output.status, GetParam().status);
    EXPECT_EQ(result.output.err, GetParam().err);
}

const bytes one_image = container({target({0, {element(0x08000000, pattern(16))}, "", 0})});

bytes changed(bytes data, std::size_t offset, std::uint8_t value)
{
    data.at(offset) = value;
    return data;
}

bytes cut(bytes data, std::size_t count)
{
    data.resize(data.size() - count);
    return data;
}

bytes with_element_count(std::uint32_t count)
{
    bytes body = one_image;
    // The element count is the last field before the elements, 6 + 1 + 4 + 255 + 4 = 270 bytes
    // into the target.
    for (int byte = 0; byte < 4; ++byte)
        body[11 + 270 + byte] = static_cast<std::uint8_t>(count >> (8 * byte));
    return body;
}

// Wrong contents end with 65, reads past the end with 66. The counts 3 and 0xFFFFFFFF fail alike
// at the second element's header, because nothing follows the first element. Cutting 2 bytes
// leaves 14 of the 16 declared. A top size byte of 0x80 turns 16 into 0x80000010, which the
// message prints as the signed value -2147483632.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptContainer,
    testing::Values(
        corrupt_case{"too_small", bytes(one_image.begin(), one_image.begin() + 292), 65,
                     "File too small for a DfuSe file\n"},
        corrupt_case{"signature", changed(one_image, 4, 'E'), 65, "No valid DfuSe signature\n"},
        corrupt_case{"version_2", changed(one_image, 5, 2), 65, "DFU format revision 2 not supported\n"},
        corrupt_case{"missing_image", changed(one_image, 10, 2), 66,
                     "Corrupt DfuSe file: Cannot read 274 bytes from 0 bytes\n"},
        corrupt_case{"target_signature", changed(one_image, 11 + 5, 'X'), 65, "No valid target signature\n"},
        corrupt_case{"element_header", with_element_count(3), 66,
                     "Corrupt DfuSe file: Cannot read 8 bytes from 0 bytes\n"},
        corrupt_case{"element_count_beyond_any_body", with_element_count(0xFFFFFFFF), 66,
                     "Corrupt DfuSe file: Cannot read 8 bytes from 0 bytes\n"},
        corrupt_case{"element_data", cut(one_image, 2), 66, "Corrupt DfuSe file: Cannot read 16 bytes from 14 bytes\n"},
        corrupt_case{"element_size_above_int", changed(one_image, 11 + 274 + 7, 0x80), 66,
                     "Corrupt DfuSe file: Cannot read -2147483632 bytes from 16 bytes\n"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(CorruptContainer, LaterImageIsFoundBeforeAnyTableIsHandedOut)
{
    // The first image is complete; the second is a bare 274-byte target cut to 273. The good image
    // must not be returned on its own.
    const bytes body =
        container({target({0, {element(0x08000000, pattern(64))}, "", 0}), cut(target({1, {}, "", 0}), 1)});
    const read_result result = read(file_holding(body));
    EXPECT_EQ(result.output.status, 66);
    EXPECT_EQ(result.output.err, "Corrupt DfuSe file: Cannot read 274 bytes from 273 bytes\n");
    EXPECT_TRUE(result.images.empty());
}

}  // namespace
