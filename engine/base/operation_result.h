#pragma once

#include "engine.h"

#include <string>

namespace vornix {

// What a transfer or an operation below the front came to: the exit status a failure
// gives the run (0 when it succeeded), why it failed, libusb's error code when a libusb
// call caused it, and the text of its report. Exit statuses, unlike negative counts,
// cannot be mistaken for libusb's error codes. A failure is reported once, by
// report_failure (diagnostics.h); until then its caller may report it or tell it in its
// own words.
struct [[nodiscard]] operation_result {
    int status = 0;
    engine_failure_kind kind = engine_failure_kind::none;
    int libusb_code = 0;
    std::string text;  // without its line end; "" for a failure its caller tells in its own words

    bool ok() const { return status == 0; }

    static operation_result success() { return {}; }
};

}  // namespace vornix
