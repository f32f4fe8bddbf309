#include "engine.h"

#include "diagnostics.h"

#include <libusb.h>

// Here rather than beside engine_last_error: the base layer knows no libusb, and the
// code's name is libusb's own.
engine_failure engine_last_failure()
{
    engine_failure failure = vornix::published_failure();
    failure.libusb_name = failure.libusb_code != 0 ? libusb_error_name(failure.libusb_code) : "";
    return failure;
}
