#include "engine_call.h"

#include <QByteArray>
#include <vector>

#include "engine.h"

int runEngine(const QStringList& arguments, const QString* path)
{
    const int argc = static_cast<int>(arguments.size());
    std::vector<QByteArray> texts;
    std::vector<char*> argv;
    texts.reserve(arguments.size());
    argv.reserve(arguments.size());
    for (const QString& argument : arguments) {
        texts.push_back(argument.toLocal8Bit());
        argv.push_back(texts.back().data());
    }
    if (!path)
        return dfumain(argc, argv.data());
    QByteArray localPath = path->toLocal8Bit();
    return dfumain_with_file(argc, argv.data(), localPath.constData());
}
