#pragma once

#include <functional>

// The timing of automatic quote runs, kept apart from the window so it can be
// driven by a test clock. The three counters are the window's TIME1, TIME2
// and TIME_ACCUM; this class only decides what one timer tick does to them.
class AutoQuoteTiming
{
public:
    // Seconds since midnight. The default reads the UTC clock, so a change
    // to or from summer time does not make the elapsed time jump.
    using Clock = std::function<int()>;

    static constexpr int kSecondsPerDay = 24 * 60 * 60;
    static constexpr int kJustStarted = 1000; // TIME_ACCUM's mark: timing has just started

    enum class Outcome {
        Off, // automatic quotes are off; the counters are left as they are
        Started, // the timing (re)started at this tick
        Waiting, // the interval has not passed yet
        RunDue, // start a quote run now
        SkippedBusy, // a run came due while one is still going: skipped, timing restarts
    };

    AutoQuoteTiming();
    void setClock(Clock clock) { m_clock = std::move(clock); }
    int now() const { return m_clock(); }

    static int systemSecondsOfDay();

    // One tick. The elapsed time wraps at midnight instead of going negative.
    Outcome tick(
        int &time1, int &time2, int &accum, bool useTimer, int interval, bool runInProgress) const;

private:
    Clock m_clock;
};
