/*
 * Decides what each timer tick does to the window's three counters, reading seconds of the day
 * from a replaceable clock. A tick marks a fresh start, reports waiting, or, once more than
 * interval seconds have passed, restarts the timing and reports a due or skipped run.
 */
#include "quotes/autoquote.h"

#include <QDateTime>
#include <QTime>

AutoQuoteTiming::AutoQuoteTiming()
    : m_clock(&AutoQuoteTiming::systemSecondsOfDay)
{
}

int AutoQuoteTiming::systemSecondsOfDay()
{
    return QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay() / 1000;
}

AutoQuoteTiming::Outcome AutoQuoteTiming::tick(
    int &time1, int &time2, int &accum, bool useTimer, int interval, bool runInProgress) const
{
    if (!useTimer)
        return Outcome::Off;
    const int t = m_clock();
    time2 = t;
    if (accum == 0) {
        time1 = t;
        accum = kJustStarted;
        return Outcome::Started;
    }
    // Started at 86390 and now at 20: the difference is -86370, and adding 86400 gives 30 seconds.
    int elapsed = time2 - time1;
    if (elapsed < 0) // the clock passed midnight since the timing started
        elapsed += kSecondsPerDay;
    accum = elapsed;
    if (accum <= interval)
        return Outcome::Waiting;
    time1 = m_clock();
    accum = 0;
    return runInProgress ? Outcome::SkippedBusy : Outcome::RunDue;
}
