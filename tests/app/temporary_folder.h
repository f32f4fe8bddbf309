#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Where QDir::tempPath() points, and so where the controller makes its private copies,
// for the length of one scope.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const QString& path) : saved(qgetenv(variable)) { qputenv(variable, path.toLocal8Bit()); }
    ~TemporaryFolder() { saved.isNull() ? qunsetenv(variable) : qputenv(variable, saved); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
#ifdef Q_OS_WIN
    static constexpr const char* variable = "TMP";  // GetTempPath's first choice
#else
    static constexpr const char* variable = "TMPDIR";
#endif
    QByteArray saved;
};
