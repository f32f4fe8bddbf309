/*
 * Creates the application object first; runApplication's result becomes the exit code.
 */
#include <QGuiApplication>

#include "application.h"

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    return runApplication(application);
}
