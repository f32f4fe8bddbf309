#pragma once

#include <QGuiApplication>
#include <QTest>

// Qt Test programs of the window. Where the emulator exists (Linux) they run themselves
// again under the umockdev preload library before Qt starts, so that the engine's libusb
// sees the testbed and never the machine's own bus; under Wine no USB device reaches a
// program. Both draw offscreen unless told otherwise.
void prepareBenchProcess(char** argv);

#define BENCH_QTEST_MAIN(TestClass)                     \
    int main(int argc, char** argv)                     \
    {                                                   \
        prepareBenchProcess(argv);                      \
        QGuiApplication application(argc, argv);        \
        TestClass tests;                                \
        return QTest::qExec(&tests, argc, argv);        \
    }
