#pragma once

#include <string>
#include <utility>

namespace vornix {

// What a transfer or an operation came to: the exit status it gives the run, 0 when it
// succeeded, and for a failure the text that says why (reported where it happened).
// Exit statuses, unlike negative counts, cannot be mistaken for libusb's error codes.
struct operation_result {
    int status = 0;
    std::string text;

    bool ok() const { return status == 0; }

    static operation_result success() { return {}; }
    static operation_result failure(int status, std::string text) { return {status, std::move(text)}; }
};

}  // namespace vornix
