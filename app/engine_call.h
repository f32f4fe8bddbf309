#pragma once

#include <QStringList>

// One engine run on the calling thread. The engine reads argv as a C command line in
// the local 8-bit encoding; path, when not null, is the file to download.
int runEngine(const QStringList& arguments, const QString* path = nullptr);
