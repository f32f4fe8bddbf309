/*
 * Creates the bench on first use, so a test that asks for none starts none.
 */
#include "bench_fixture.h"

emulator::usb_bench& emulated_usb_test::bench()
{
    if (!bench_)
        bench_ = std::make_unique<emulator::usb_bench>("zero");
    return *bench_;
}

emulator::emulated_device& emulated_usb_test::add_device(const std::string& description)
{
    return bench().add(description);
}

void emulated_usb_test::TearDown()
{
    bench_.reset();
}
