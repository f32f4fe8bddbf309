// main() of test programs that host emulated devices in-process.

#include <gtest/gtest.h>

#include "umockdev_preload.h"

int main(int argc, char** argv)
{
    emulator::ensure_umockdev_preload(argv);
    emulator::reduce_timer_slack();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
