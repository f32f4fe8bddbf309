#pragma once

#include <QElapsedTimer>
#include <QObject>

class QTimer;

// How long a running update's instrument has been silent beyond what it asked for. A
// working part moves the progress on at each block, and asks for a wait where it needs
// one; one that does neither for longer than the longest wait it was granted and a grace
// on top has most likely stopped answering. The engine gives up on it only at its own
// bound, much later, and meanwhile the window says so, so that nobody takes it for frozen.
class SilenceWatch : public QObject {
    Q_OBJECT

public:
    explicit SilenceWatch(QObject* parent = nullptr);

    // Whole seconds since the last progress, once they are past what the part asked for;
    // 0 while it answers and outside an update.
    int seconds() const { return lateSeconds; }

    void start();
    void progressed();
    void waitGranted(quint32 milliseconds);
    void stop();

signals:
    void secondsChanged();

private:
    void look();
    void setSeconds(int seconds);

    QTimer* const ticker;
    QElapsedTimer sinceProgress;
    qint64 longestWait = 0;
    int lateSeconds = 0;
};
