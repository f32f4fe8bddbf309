#pragma once

#include <QApplication>
#include <QTest>

// Qt Test programs that host emulated devices run themselves again under the umockdev
// preload library (the engine's libusb must see the testbed), before Qt starts.
void prepareBenchProcess(char** argv);

#define BENCH_QTEST_MAIN(TestClass)                     \
    int main(int argc, char** argv)                     \
    {                                                   \
        prepareBenchProcess(argv);                      \
        QApplication application(argc, argv);           \
        TestClass tests;                                \
        return QTest::qExec(&tests, argc, argv);        \
    }
