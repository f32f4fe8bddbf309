#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// The checked bytes in a file of their own for the engine, which reads its image from a
// path. Only this user can reach it (its directory has mode 0700, the file 0600), so
// what the engine writes is what the window checked and showed, whatever happens to the
// chosen file meanwhile. The directory and the file go with the copy.
class PrivateFirmwareCopy {
public:
    explicit PrivateFirmwareCopy(const QByteArray& bytes);

    bool made() const { return problem.isEmpty(); }
    QString path() const { return filePath; }
    // Why the copy could not be made; empty when it was.
    QString error() const { return problem; }

private:
    QTemporaryDir directory;
    QString filePath;
    QString problem;
};
