#pragma once

#ifdef TESSARO_TEST_BENCH
#include "usb_bench.h"
#endif

// The bus of tests that need no instrument. Where the emulator exists (Linux) it is the
// emulated one with nothing attached, so that no device of the machine takes part; under
// Wine no USB device reaches a program at all.
class EmptyBus {
#ifdef TESSARO_TEST_BENCH
    emulator::usb_bench bench{"zero"};
#endif
};
