#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// How long the thread's event loop went without turning: a timer asks to run every few milliseconds,
// and the longest gap between its runs, less that interval, is the longest the window stood frozen.
class StallMeter : public QObject
{
public:
    explicit StallMeter(QObject* parent = nullptr)
        : QObject(parent)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(IntervalMs);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }

    void start()
    {
        longest_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }

    // Counts the time since the last turn too: a stall that lasts until the end is a stall.
    void stop()
    {
        tick();
        timer_.stop();
    }

    qint64 longestStallMs() const { return longest_; }

private:
    static constexpr int IntervalMs = 5;

    void tick()
    {
        const qint64 now = clock_.elapsed();
        longest_ = qMax(longest_, now - last_ - IntervalMs);
        last_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};
