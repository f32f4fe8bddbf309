// The window's QML components under Qt Quick Test: the tst_*.qml files of components/.

#include <QQmlEngine>
#include <QtQuickTest>

class ComponentsSetup : public QObject {
    Q_OBJECT

public slots:
    // The components are compiled into the resources, at qrc:/TessaroUpdate/.
    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ComponentsSetup setup;
    return quick_test_main_with_setup(argc, argv, "components", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "components_test.moc"
