#pragma once

#include <QDir>
#include <QString>
#include <functional>

// What the screenshot programs share: they run under X (Xvfb), in the user's interface
// language with the catalogue the application would install.

bool waitFor(const std::function<bool()>& condition, int timeout = 120000);
// Says on standard output whether the picture at path was made.
bool reportPicture(const QString& path, int status);
// The X screen, which shows only the window, as name.png in output.
bool shoot(const QDir& output, const QString& name);

// The program's main after prepareBenchProcess: the application, the catalogue and the
// output folder of the command line, then take. Returns 0 when take made every picture,
// 1 when not, 64 for a command line without the one folder.
int runScreenshots(int argc, char** argv, const char* program, const std::function<bool(const QDir& output)>& take);
