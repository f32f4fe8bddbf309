// The process entry: translation walk, resources, the window's load and its closing.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>

#include "application.h"
#include "bench_qtest_main.h"
#include "translation.h"
#include "window_harness.h"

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
    // A style the environment asks for, before the first window loads the controls.
    void initTestCase() { qputenv("QT_QUICK_CONTROLS_STYLE", "Material"); }

    // A row's window is the real one, built after the walk: its button comes from the
    // window document, its status line from the controller.
    void translationWalk_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("installerNotice");
        QTest::addColumn<QString>("fileDialogAnswers");
        QTest::newRow("German then American English")
            << QStringList{"de-DE", "en-US"} << "de" << "firmware.bin auswählen" << "DFU-Gerät: Nicht erkannt"
            << "Treiberinstallationsprogramm nicht gefunden" << "Öffnen · Abbrechen";
        QTest::newRow("American English first")
            << QStringList{"en-US", "de-DE"} << "en" << "Locate firmware.bin" << "DFU Device: Not Detected"
            << "Driver installer not found" << "Open · Cancel";
        QTest::newRow("Austrian German") << QStringList{"de-AT"} << "de" << "firmware.bin auswählen"
                                         << "DFU-Gerät: Nicht erkannt"
            << "Treiberinstallationsprogramm nicht gefunden" << "Öffnen · Abbrechen";
        QTest::newRow("Canadian French") << QStringList{"fr-CA"} << "fr" << "Choisir le fichier firmware.bin"
                                         << "Périphérique DFU\u00a0: non détecté"
            << "Programme d’installation du pilote introuvable" << "Ouvrir · Annuler";
        QTest::newRow("Mexican Spanish") << QStringList{"es-MX"} << "es" << "Seleccionar firmware.bin"
                                         << "Dispositivo DFU: no detectado"
            << "No se encontró el instalador del controlador" << "Abrir · Cancelar";
        QTest::newRow("Japanese") << QStringList{"ja-JP"} << "ja" << "firmware.bin を選択" << "DFU デバイス: 未検出"
            << "ドライバーのインストーラーが見つかりません" << "開く · キャンセル";
        QTest::newRow("Simplified Chinese")
            << QStringList{"zh-Hans-CN"} << "zh_CN" << "选择 firmware.bin" << "DFU 设备：未检测到"
            << "未找到驱动程序安装程序" << "打开 · 取消";
        QTest::newRow("Traditional Chinese, then French")
            << QStringList{"zh-TW", "fr-FR"} << "fr" << "Choisir le fichier firmware.bin" << "Périphérique DFU\u00a0: non détecté"
            << "Programme d’installation du pilote introuvable" << "Ouvrir · Annuler";
        QTest::newRow("British English then German")
            << QStringList{"en-GB", "de-DE"} << "en" << "Locate firmware.bin" << "DFU Device: Not Detected"
            << "Driver installer not found" << "Open · Cancel";
        QTest::newRow("British English only")
            << QStringList{"en-GB"} << "en" << "Locate firmware.bin" << "DFU Device: Not Detected"
            << "Driver installer not found" << "Open · Cancel";
        QTest::newRow("none") << QStringList{} << QString() << "Locate firmware.bin" << "DFU Device: Not Detected"
            << "Driver installer not found" << "Open · Cancel";
    }

    void translationWalk()
    {
        QFETCH(QStringList, languages);
        QFETCH(QString, catalogue);
        QFETCH(QString, button);
        QFETCH(QString, status);
        QFETCH(QString, installerNotice);
        Translators translators;
        QCOMPARE(installTranslation(*qApp, translators, languages), !catalogue.isEmpty());
        QCOMPARE(translators.window.filePath(), catalogue.isEmpty() ? QString() : ":/i18n/TessaroUpdate_" + catalogue + ".qm");
        QCOMPARE(translators.window.language(), catalogue);
        {
            Window window;
            QCOMPARE(window.button(), button);
            QCOMPARE(window.status(), status);
            // The missing installer's message, with what it fills in: the folder and the
            // device identifier, in every catalogue.
            QCOMPARE(window.root->findChild<QObject*>("installerNotice")->property("title").toString(), installerNotice);
            const QString notice = window.text("installerNoticeText");
            QVERIFY2(notice.contains(QDir::toNativeSeparators(QCoreApplication::applicationDirPath())), qPrintable(notice));
            QVERIFY2(notice.contains("USB\\VID_0483&PID_DF11"), qPrintable(notice));
            QVERIFY2(!notice.contains('%'), qPrintable(notice));
#ifndef Q_OS_WIN
            // Qt's own words in the file dialog it draws, in the same language. Windows has
            // a dialog of its own, in the system's language.
            QVERIFY(window.click("updateButton"));
            QVERIFY(QTest::qWaitFor([&window] { return window.fileDialogPopup() != nullptr; }, 5000));
            QTEST(window.fileDialogAnswers().join(" · "), "fileDialogAnswers");
#endif
        }
        QCoreApplication::removeTranslator(&translators.window);
        QCoreApplication::removeTranslator(&translators.qt);
    }

    void resourcesResolveWithoutFiles()
    {
        const QImage picture(":/Images/tessarostation.jpg");
        QCOMPARE(picture.size(), QSize(2292, 522));
        QVERIFY(QFile::exists(":/TessaroUpdate/main.qml"));
        QVERIFY(!QFile::exists("Images/tessarostation.jpg"));
    }

    // The window's own backgrounds need a style that allows them: its controls are
    // Fusion's whatever the environment asks for. The details dialog keeps the style's
    // own background, so it shows which style was taken.
    void controlsKeepTheirStyle()
    {
        const Window window;
        const QObject* details = window.root->findChild<QObject*>("detailsDialog");
        QVERIFY(details);
        const QObject* background = details->property("background").value<QObject*>();
        QVERIFY(background);
        const QString style = qmlContext(background)->baseUrl().toString();
        QVERIFY2(style.contains("/Controls/Fusion/"), qPrintable(style));
    }

    // The driver installer is a Windows program: the window offers it there only.
    void hardwareMenuOnWindowsOnly()
    {
        const Window window;
        const auto* bar = window.root->property("menuBar").value<QObject*>();
#ifdef Q_OS_WIN
        QVERIFY(bar);
        QCOMPARE(window.root->findChild<QObject*>("hardwareMenu")->property("title").toString(), QString("Hardware"));
        QCOMPARE(window.text("installDriverItem"), QString("Install Driver"));
#else
        QVERIFY(!bar);
#endif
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
