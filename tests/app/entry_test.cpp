// The process entry: translation walk, resources, the window's load and its closing.

#include <QFile>
#include <QImage>
#include <QQuickWindow>
#include <QTimer>
#include <QTranslator>

#include "application.h"
#include "bench_qtest_main.h"
#include "translation.h"

namespace {

// Runs the entry's event loop; once the window shows, closes it.
int runAndCloseWindow()
{
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&closer] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (auto* quickWindow = qobject_cast<QQuickWindow*>(window); quickWindow && quickWindow->isVisible()) {
                closer.stop();
                quickWindow->close();
            }
        }
    });
    closer.start(50);
    return runApplication(*qApp);
}

}  // namespace

class EntryTest : public QObject {
    Q_OBJECT

private slots:
    void translationWalk_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<bool>("installed");
        QTest::newRow("German then American English") << QStringList{"de-DE", "en-US"} << true;
        QTest::newRow("American English first") << QStringList{"en-US", "de-DE"} << true;
        QTest::newRow("British English only") << QStringList{"en-GB"} << false;
        QTest::newRow("German only") << QStringList{"de-DE"} << false;
        QTest::newRow("none") << QStringList{} << false;
    }

    void translationWalk()
    {
        QFETCH(QStringList, languages);
        QFETCH(bool, installed);
        QTranslator translator;
        QCOMPARE(installTranslation(*qApp, translator, languages), installed);
        QCOMPARE(translator.filePath(), installed ? QString(":/i18n/TessaroUpdate_en_US.qm") : QString());
        if (installed) {
            QCOMPARE(translator.language(), QString("en_US"));
            QCOMPARE(QCoreApplication::translate("main", "TessaroStation PRO Firmware Updater v0.1.3"),
                     QString("TessaroStation PRO Firmware Updater v0.1.3"));
            QVERIFY(QCoreApplication::removeTranslator(&translator));
        }
    }

    void resourcesResolveWithoutFiles()
    {
        const QImage picture(":/Images/tessarostation.jpg");
        QCOMPARE(picture.size(), QSize(2292, 522));
        QVERIFY(QFile::exists(":/TessaroUpdate/main.qml"));
        QVERIFY(!QFile::exists("Images/tessarostation.jpg"));
    }

    void windowThatFailsToLoadExitsWithMinusOne()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("missing\\.qml"));
        QCOMPARE(runApplication(*qApp, QUrl("qrc:/TessaroUpdate/missing.qml")), -1);
    }

    void closingTheWindowExitsWithZero()
    {
        QCOMPARE(runAndCloseWindow(), 0);
    }
};

BENCH_QTEST_MAIN(EntryTest)

#include "entry_test.moc"
