#include "private_firmware_copy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// The texts' context, declared so that lupdate finds them.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(PrivateFirmwareCopy)
};

QString copyProblem(const QString& cause)
{
    return Texts::tr("The firmware could not be copied for the engine: %1").arg(cause);
}

}  // namespace

PrivateFirmwareCopy::PrivateFirmwareCopy(const QByteArray& bytes)
    : directory(QDir::tempPath() + QStringLiteral("/TessaroUpdate-XXXXXX"))
{
    if (!directory.isValid()) {
        problem = copyProblem(directory.errorString());
        return;
    }
    QFile file(directory.filePath(QStringLiteral("firmware.bin")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        problem = copyProblem(file.errorString());
        return;
    }
    file.close();
    filePath = file.fileName();
}
