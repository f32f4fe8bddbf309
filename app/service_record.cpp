/*
 * Keeps the update record as a CSV file and holds rows in memory while they cannot be written.
 * append queues a row, turns the whole queue into text through fieldsOf and csvLine, and empties
 * the queue only after a complete write. saveCopy works from the file alone, so rows still queued
 * are not in the copy.
 */
#include "service_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace {

// The texts are looked up in the context BenchMode, which the catalogues must use too.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(BenchMode)
};

QString writeError(const QString& path, const QFileDevice& file)
{
    return Texts::tr("The service record %1 could not be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
}

}  // namespace

// The order must match fieldsOf, value for value. The header goes only into an empty file, so a
// changed list does not reach existing records.
const QStringList ServiceRecord::columns{
    QStringLiteral("time"),          QStringLiteral("serial"),          QStringLiteral("result"),
    QStringLiteral("error code"),    QStringLiteral("firmware file"),   QStringLiteral("firmware SHA-256"),
    QStringLiteral("pages rewritten"), QStringLiteral("duration (s)"),  QStringLiteral("program version")};

const QString ServiceRecord::no_serial = QStringLiteral("(none)");

ServiceRecord::ServiceRecord(const QString& path) : filePath(path) {}

// Quotes only where needed and doubles inner quotes: a"b becomes "a""b", while plain text is
// returned unchanged.
QString ServiceRecord::csvField(const QString& text)
{
    static const QString special = QStringLiteral(",\"\r\n");
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); }))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

// =1+1 becomes '=1+1, and a harmless -5 gets the apostrophe too. Emptiness is tested first because
// front() needs a character.
QString ServiceRecord::spreadsheetText(const QString& text)
{
    static const QString formula_starts = QStringLiteral("=+-@\t\r");
    if (text.isEmpty() || !formula_starts.contains(text.front()))
        return text;
    return QLatin1Char('\'') + text;
}

QString ServiceRecord::csvLine(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& field : fields)
        quoted << csvField(field);
    return quoted.join(QLatin1Char(',')) + QLatin1String("\r\n");
}

// An uncounted -1 becomes an empty field, distinct from a real 0, and 12340 ms becomes 12.3.
QStringList ServiceRecord::fieldsOf(const ServiceRecordRow& row)
{
    // With the offset from UTC, so that records from machines in other zones compare.
    return {row.time.toOffsetFromUtc(row.time.offsetFromUtc()).toString(Qt::ISODate),
            row.serial.isEmpty() ? no_serial : spreadsheetText(row.serial),
            row.result,
            QString::number(row.errorCode),
            spreadsheetText(row.firmwareName),
            row.firmwareSha256,
            row.pagesRewritten < 0 ? QString() : QString::number(row.pagesRewritten),
            QString::number(static_cast<double>(row.durationMs) / 1000.0, 'f', 1),
            row.programVersion};
}

bool ServiceRecord::append(const ServiceRecordRow& row)
{
    // Queued before anything can fail, so each early return below keeps the row for the next call.
    unwritten.append(row);
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath())) {
        lastError = Texts::tr("The service record %1 could not be written: its folder cannot be made.")
                        .arg(QDir::toNativeSeparators(filePath));
        return false;
    }
    QFile file(filePath);
    // Unbuffered, so that a failed write can be taken back before anything else is.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        lastError = writeError(filePath, file);
        return false;
    }
    // Decides whether a header is due and is the length to return to after a failed write.
    const qint64 sizeBefore = file.size();
    QByteArray text;
    if (sizeBefore == 0)
        text += csvLine(columns).toUtf8();
    for (const ServiceRecordRow& kept : unwritten)
        text += csvLine(fieldsOf(kept)).toUtf8();
    // A short write would leave part of a line for the next append to run into.
    if (file.write(text) != text.size()) {
        // The error text is taken before resize, which can replace it. Cutting the file back also
        // keeps the retry from duplicating rows that did get through.
        lastError = writeError(filePath, file);
        file.resize(sizeBefore);
        return false;
    }
    file.close();
    unwritten.clear();
    lastError.clear();
    return true;
}

QString ServiceRecord::saveCopy(const QString& destination) const
{
    QFile source(filePath);
    if (!source.open(QIODevice::ReadOnly))
        return Texts::tr("The service record %1 could not be read: %2").arg(QDir::toNativeSeparators(filePath), source.errorString());
    const QByteArray bytes = source.readAll();
    // QSaveFile replaces the destination only on commit, which is reached only after a full write,
    // so a failure leaves an existing file there intact.
    QSaveFile copy(destination);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit())
        return Texts::tr("The record could not be saved as %1: %2").arg(QDir::toNativeSeparators(destination), copy.errorString());
    return {};
}
