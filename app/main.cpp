#include <QApplication>

#include "application.h"

// A QApplication rather than a QGuiApplication: without a desktop's dialog service the
// file dialog falls back to Qt Widgets, which need one.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    return runApplication(application);
}
