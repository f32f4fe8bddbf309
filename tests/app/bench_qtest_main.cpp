/*
 * Settles the process before the application object exists: preload first, then a platform plugin
 * where none is chosen.
 */
#include "bench_qtest_main.h"

#ifdef TESSARO_TEST_BENCH
#include "umockdev_preload.h"
#endif

void prepareBenchProcess([[maybe_unused]] char** argv)
{
#ifdef TESSARO_TEST_BENCH
    emulator::ensure_umockdev_preload(argv);
    emulator::reduce_timer_slack();
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
