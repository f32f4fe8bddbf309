#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One update's result as the service record keeps it.
struct ServiceRecordRow {
    QDateTime time;
    QString serial;  // empty when the instrument has none
    QString result;  // "updated", "already up to date" or "failed"
    int errorCode = 0;
    QString firmwareName;
    QString firmwareSha256;
    int pagesRewritten = -1;  // -1 when the update did not count them (an erase-all update)
    qint64 durationMs = 0;
    QString programVersion;
};

// The technicians' record of every update: a CSV file (RFC 4180: commas, quotes and line
// breaks quoted, lines ended by CR LF) with a header row once, appended one row per
// result. A row that cannot be appended is kept and written before the next one, and the
// reason is kept until it is.
class ServiceRecord {
public:
    explicit ServiceRecord(const QString& path);

    QString path() const { return filePath; }
    // Appends the row and any kept before it; false when they could not all be written.
    bool append(const ServiceRecordRow& row);
    // Why the last append failed; empty once every row is in the file.
    QString error() const { return lastError; }
    int unwrittenRows() const { return static_cast<int>(unwritten.size()); }
    // Copies the record to destination, replacing a file there; the reason when it fails.
    QString saveCopy(const QString& destination) const;

    static const QStringList columns;
    // What an instrument without a serial is recorded as.
    static const QString no_serial;
    static QString csvField(const QString& text);
    // Text from outside (the instrument's serial, the file's name) that a spreadsheet would
    // run as a formula, kept as text by a leading apostrophe.
    static QString spreadsheetText(const QString& text);
    static QString csvLine(const QStringList& fields);
    static QStringList fieldsOf(const ServiceRecordRow& row);

private:
    QString filePath;
    QList<ServiceRecordRow> unwritten;
    QString lastError;
};
