#include "screenshot_support.h"

#include <QApplication>
#include <QLocale>
#include <QProcess>
#include <QTest>
#include <QTranslator>
#include <cstdio>

#include "translation.h"

bool waitFor(const std::function<bool()>& condition, int timeout)
{
    return QTest::qWaitFor(condition, timeout);
}

bool reportPicture(const QString& path, int status)
{
    std::printf("%s: %s\n", qPrintable(path), status == 0 ? "taken" : "failed");
    return status == 0;
}

// ImageMagick's import.
bool shoot(const QDir& output, const QString& name)
{
    QTest::qWait(400);
    const QString path = output.filePath(name + ".png");
    return reportPicture(path, QProcess::execute("import", {"-window", "root", path}));
}

int runScreenshots(int argc, char** argv, const char* program, const std::function<bool(const QDir& output)>& take)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", program);
        return 64;
    }
    QTranslator translator;
    installTranslation(application, translator, QLocale::system().uiLanguages());
    return take(QDir(QString::fromLocal8Bit(argv[1]))) ? 0 : 1;
}
