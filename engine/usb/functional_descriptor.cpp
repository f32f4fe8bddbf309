/*
 * Finds the DFU functional descriptor among concatenated USB descriptors and turns its raw bytes
 * into numeric fields. The search and the decoder share only the 9-byte array, so bytes requested
 * from the device decode the same way as bytes found in a list.
 */
#include "functional_descriptor.h"

#include "diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vornix {

bool find_functional_descriptor(const unsigned char* list, int length, functional_descriptor_bytes& bytes)
{
    // Both the length byte and the type byte must lie inside the list.
    for (int offset = 0; offset + 1 < length;) {
        const int descriptor_length = list[offset];
        // A zero length would never advance the offset and would loop forever.
        if (descriptor_length == 0) {
            report_error("Invalid descriptor list");
            return false;
        }
        if (list[offset + 1] == functional_descriptor_type) {
            // Limited by the descriptor, the array and the bytes left; a 7-byte descriptor leaves
            // the last two array bytes as the caller set them.
            const auto copied = std::min({static_cast<std::size_t>(descriptor_length), functional_descriptor_size,
                                          static_cast<std::size_t>(length - offset)});
            std::memcpy(bytes.data(), list + offset, copied);
            return true;
        }
        offset += descriptor_length;
    }
    return false;
}

dfu_functional_descriptor decode_functional_descriptor(const functional_descriptor_bytes& bytes)
{
    dfu_functional_descriptor descriptor;
    descriptor.bLength = bytes[0];
    descriptor.bDescriptorType = bytes[1];
    descriptor.bmAttributes = bytes[2];
    // Words arrive low byte first: 0x1A, 0x01 in bytes 7 and 8 give version 0x011A.
    descriptor.wDetachTimeOut = static_cast<std::uint16_t>(bytes[3] | bytes[4] << 8);
    descriptor.wTransferSize = static_cast<std::uint16_t>(bytes[5] | bytes[6] << 8);
    descriptor.bcdDFUVersion = static_cast<std::uint16_t>(bytes[7] | bytes[8] << 8);

    if (descriptor.bLength == 7) {
        out_printf("Deducing device DFU version from functional descriptor length\n");
        descriptor.bcdDFUVersion = dfu_version_1_0;
    } else if (descriptor.bLength < functional_descriptor_size) {
        out_printf("Error obtaining DFU functional descriptor\n");
        out_printf("Please report this as a bug!\n");
        out_printf("Warning: Assuming DFU version 1.0\n");
        descriptor.bcdDFUVersion = dfu_version_1_0;
        out_printf("Warning: Transfer size can not be detected\n");
        descriptor.wTransferSize = 0;
    }
    return descriptor;
}

}  // namespace vornix
