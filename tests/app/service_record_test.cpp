// The service record on its own: the CSV's quoting, the header, the rows, and records
// that cannot be written. They run on Linux and, cross-built, under Wine.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

#include "bench_qtest_main.h"
#include "service_record.h"

namespace {

ServiceRecordRow rowFor(const QString& serial, const QString& firmwareName = QStringLiteral("firmware.bin"))
{
    ServiceRecordRow row;
    row.time = QDateTime(QDate(2027, 1, 2), QTime(9, 30, 5), Qt::OffsetFromUTC, 3600);
    row.serial = serial;
    row.result = QStringLiteral("updated");
    row.firmwareName = firmwareName;
    row.firmwareSha256 = QString(64, QLatin1Char('a'));
    row.pagesRewritten = 12;
    row.durationMs = 4250;
    row.programVersion = QStringLiteral("0.1.3");
    return row;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray header = "time,serial,result,error code,firmware file,firmware SHA-256,pages rewritten,duration (s),"
                          "program version\r\n";

}  // namespace

class ServiceRecordTest : public QObject {
    Q_OBJECT

private slots:
    void quoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "firmware.bin" << "firmware.bin";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("spaces and non-ASCII") << "fw 2 Müller.bin" << "fw 2 Müller.bin";
        QTest::newRow("comma") << "fw,2.bin" << "\"fw,2.bin\"";
        QTest::newRow("quotes") << "the \"new\" one.bin" << "\"the \"\"new\"\" one.bin\"";
        QTest::newRow("only a quote") << "\"" << "\"\"\"\"";
        QTest::newRow("line feed") << "a\nb" << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
    }

    void quoting()
    {
        QFETCH(QString, text);
        QTEST(ServiceRecord::csvField(text), "field");
    }

    // A serial or file name that a spreadsheet would run as a formula stays text.
    void formulaLikeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain serial") << "3478396B3532" << "3478396B3532";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("equals") << "=HYPERLINK(\"http://x\")" << "'=HYPERLINK(\"http://x\")";
        QTest::newRow("plus") << "+1+2" << "'+1+2";
        QTest::newRow("minus") << "-2+3" << "'-2+3";
        QTest::newRow("at") << "@SUM(A1)" << "'@SUM(A1)";
        QTest::newRow("tab") << "\t=1" << "'\t=1";
        QTest::newRow("inside") << "fw=1.bin" << "fw=1.bin";
    }

    void formulaLikeText()
    {
        QFETCH(QString, text);
        QTEST(ServiceRecord::spreadsheetText(text), "kept");
    }

    // The header once, then one line per row, each field in its column; an instrument
    // without a serial says so, an uncounted page number is an empty field.
    void appendsRowsUnderOneHeader()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("data/service-record.csv");
        ServiceRecord record(path);
        QVERIFY(record.append(rowFor("TS0001", "fw, \"beta\".bin")));
        ServiceRecordRow failed = rowFor("");
        failed.result = "failed";
        failed.errorCode = 74;
        failed.pagesRewritten = -1;
        QVERIFY(record.append(failed));
        QCOMPARE(record.error(), QString());
        QCOMPARE(contents(path),
                 header +
                     "2027-01-02T09:30:05+01:00,TS0001,updated,0,\"fw, \"\"beta\"\".bin\"," + QByteArray(64, 'a') +
                     ",12,4.3,0.1.3\r\n"
                     "2027-01-02T09:30:05+01:00,(none),failed,74,firmware.bin," + QByteArray(64, 'a') + ",,4.3,0.1.3\r\n");

        // Another session appends to the same file without a second header.
        ServiceRecord later(path);
        QVERIFY(later.append(rowFor("TS0002")));
        QCOMPARE(contents(path).count("time,serial"), 1);
        QCOMPARE(contents(path).count("\r\n"), 4);

        // A serial and a file name that a spreadsheet would run stay text.
        QVERIFY(later.append(rowFor("=1+1", "@x.bin")));
        QVERIFY(contents(path).endsWith("2027-01-02T09:30:05+01:00,'=1+1,updated,0,'@x.bin," + QByteArray(64, 'a') +
                                        ",12,4.3,0.1.3\r\n"));
    }

    // A record that cannot be written says why and keeps the row, which goes in with
    // the next one once the file can be written again.
    void unwritableRecordKeepsItsRows()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("service-record.csv");
        QVERIFY(QDir().mkdir(path));  // a folder where the file should be
        ServiceRecord record(path);
        QVERIFY(!record.append(rowFor("TS0001")));
        QVERIFY2(record.error().startsWith("The service record " + QDir::toNativeSeparators(path) +
                                           " could not be written: "),
                 qPrintable(record.error()));
        QCOMPARE(record.unwrittenRows(), 1);

        QVERIFY(QDir().rmdir(path));
        QVERIFY(record.append(rowFor("TS0002")));
        QCOMPARE(record.error(), QString());
        QCOMPARE(record.unwrittenRows(), 0);
        const QByteArray written = contents(path);
        QVERIFY(written.startsWith(header));
        QVERIFY(written.indexOf(",TS0001,") < written.indexOf(",TS0002,"));
        QCOMPARE(written.count("\r\n"), 3);
    }

#ifdef Q_OS_LINUX
    // A full disk takes the bytes and refuses them at the flush.
    void fullDiskIsReported()
    {
        ServiceRecord record("/dev/full");
        QVERIFY(!record.append(rowFor("TS0001")));
        QVERIFY2(record.error().contains("could not be written"), qPrintable(record.error()));
        QCOMPARE(record.unwrittenRows(), 1);
    }

    // A disk that fills part way through a row: the part is taken back, so that the
    // row, written later, is whole and alone on its line.
    void partlyWrittenRowIsTakenBack()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("service-record.csv");
        ServiceRecord record(path);
        QVERIFY(record.append(rowFor("TS0001")));
        const QByteArray before = contents(path);
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = saved;
        tight.rlim_cur = static_cast<rlim_t>(before.size() + 40);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &tight) == 0);
        const bool appended = record.append(rowFor("TS0002"));
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!appended);
        QCOMPARE(contents(path), before);

        QVERIFY(record.append(rowFor("TS0003")));
        const QList<QByteArray> lines = contents(path).split('\n');
        QCOMPARE(lines.size(), 5);  // header, three rows, and the empty rest
        QVERIFY(lines[2].contains(",TS0002,") && lines[3].contains(",TS0003,"));
    }
#endif

    void savesACopy()
    {
        QTemporaryDir folder;
        ServiceRecord record(folder.filePath("service-record.csv"));
        QVERIFY(record.append(rowFor("TS0001")));
        const QString copy = folder.filePath("copy.csv");
        QCOMPARE(record.saveCopy(copy), QString());
        QCOMPARE(contents(copy), contents(record.path()));
        QVERIFY(!record.saveCopy(folder.filePath("missing/copy.csv")).isEmpty());
    }
};

BENCH_QTEST_MAIN(ServiceRecordTest)

#include "service_record_test.moc"
