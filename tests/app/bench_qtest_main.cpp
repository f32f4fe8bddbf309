/*
 * Prepares a test process for emulated USB devices before Qt reads its environment.
 */
#include "bench_qtest_main.h"

#include "umockdev_preload.h"

void prepareBenchProcess(char** argv)
{
    emulator::ensure_umockdev_preload(argv);
    emulator::reduce_timer_slack();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
