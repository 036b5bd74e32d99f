#pragma once

// What the window benchmarks share: timing an action, letting the window
// settle after it, and the result table they print: per operation the figure
// measured before the speed work, the goal, the figure of this run and the
// peer measured in the same run.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>

// Lets the window handle what the action queued, painting included.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

template <typename F> double timeMs(F &&f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1e6;
}

inline QString ms(double value)
{
    return value >= 10000 ? QStringLiteral("%1 s").arg(value / 1000, 0, 'f', 1)
                          : QStringLiteral("%1 ms").arg(value, 0, 'f', value < 10 ? 1 : 0);
}

inline void printHeader()
{
    std::printf(
        "%-58s %-18s %-22s %-10s %s\n", "operation", "before", "goal", "now", "peer (same run)");
}

inline void printRow(const QString &operation, const QString &before, const QString &goal,
    double now, const QString &peer = {})
{
    std::printf("%-58s %-18s %-22s %-10s %s\n", qPrintable(operation), qPrintable(before),
        qPrintable(goal), qPrintable(ms(now)), qPrintable(peer));
    std::fflush(stdout);
}
