#include "silence_watch.h"

#include <QTimer>
#include <algorithm>

namespace {

// On top of the part's own wait: a working part's blocks, and the engine's pauses
// between its steps, come well within it.
constexpr qint64 graceMs = 5000;
constexpr int lookInterval = 250;

}  // namespace

SilenceWatch::SilenceWatch(QObject* parent) : QObject(parent), ticker(new QTimer(this))
{
    ticker->setInterval(lookInterval);
    connect(ticker, &QTimer::timeout, this, &SilenceWatch::look);
}

void SilenceWatch::start()
{
    progressed();
    ticker->start();
}

void SilenceWatch::progressed()
{
    sinceProgress.start();
    longestWait = 0;
    setSeconds(0);
}

void SilenceWatch::waitGranted(quint32 milliseconds)
{
    longestWait = std::max<qint64>(longestWait, milliseconds);
}

void SilenceWatch::stop()
{
    ticker->stop();
    setSeconds(0);
}

void SilenceWatch::look()
{
    const qint64 silent = sinceProgress.elapsed();
    setSeconds(silent >= longestWait + graceMs ? static_cast<int>(silent / 1000) : 0);
}

void SilenceWatch::setSeconds(int seconds)
{
    if (seconds == lateSeconds)
        return;
    lateSeconds = seconds;
    emit secondsChanged();
}
