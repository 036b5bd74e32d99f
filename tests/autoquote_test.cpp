/*
 * Drives AutoQuoteTiming::tick against an injected clock that counts seconds since midnight,
 * checking both the Outcome it returns and the three counters it updates through its reference
 * arguments. Each test passes the same time1, time2 and accum variables into successive ticks,
 * because the timing keeps its progress in them between calls. The tests establish when a run
 * becomes due, including across midnight. They also check that a disabled timing leaves the
 * counters alone, that a due run while busy is dropped, and that every run is followed by a fresh
 * start.
 */
#include "quotes/autoquote.h"
#include "testsupport.h"

namespace {
// Returns seconds since midnight, the unit the injected clock uses; for example, hms(10, 59, 50)
// is 39590.
int hms(int h, int m, int s)
{
    return h * 3600 + m * 60 + s;
}
} // namespace

class AutoQuoteTest : public QObject
{
    Q_OBJECT

private slots:
    void firstRunAfterInterval_data();
    void firstRunAfterInterval();
    void offLeavesCountersAlone();
    void runDueWhileBusyIsSkipped();
    void timingRestartsAfterRun();
};

void AutoQuoteTest::firstRunAfterInterval_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("expectedRun");
    QTest::newRow("interval 30") << hms(10, 0, 0) << 30 << hms(10, 0, 31);
    QTest::newRow("across the hour") << hms(10, 59, 50) << 30 << hms(11, 0, 21);
    // 23:59:50 plus 31 seconds is 86421, which the loop wraps to 21, i.e. 00:00:21, so the elapsed
    // time must be counted across the wrap.
    QTest::newRow("across midnight") << hms(23, 59, 50) << 30 << hms(0, 0, 21);
    // 23:50:00 plus the 1201 seconds needed to exceed 1200 wraps to 00:10:01.
    QTest::newRow("20 minutes across midnight") << hms(23, 50, 0) << 1200 << hms(0, 10, 1);
}

// Ticks once a second from the start; the run must come at the first tick
// more than the interval after the timing started, never earlier or later.
void AutoQuoteTest::firstRunAfterInterval()
{
    QFETCH(int, start);
    QFETCH(int, interval);
    QFETCH(int, expectedRun);
    int clock = start;
    AutoQuoteTiming timing;
    // The lambda captures clock by reference, so each later assignment to clock is what the next
    // tick reads as the current time.
    timing.setClock([&clock] { return clock; });
    int time1 = 0, time2 = 0, accum = 0;

    // The first enabled tick only records the start in time1 and marks accum with kJustStarted.
    QCOMPARE(
        timing.tick(time1, time2, accum, true, interval, false), AutoQuoteTiming::Outcome::Started);
    QCOMPARE(time1, start);
    QCOMPARE(accum, AutoQuoteTiming::kJustStarted);

    int ranAt = -1;
    // The interval + 5 bound ends the loop even if no run comes, which leaves ranAt at -1 so that
    // the compare below fails.
    for (int i = 1; i <= interval + 5 && ranAt < 0; ++i) {
        clock = (start + i) % AutoQuoteTiming::kSecondsPerDay;
        const auto outcome = timing.tick(time1, time2, accum, true, interval, false);
        if (outcome == AutoQuoteTiming::Outcome::RunDue)
            ranAt = clock;
        else
            QCOMPARE(outcome, AutoQuoteTiming::Outcome::Waiting);
        QVERIFY(accum >= 0);
    }
    QCOMPARE(ranAt, expectedRun);
    // A run resets accum to 0 and stores the run time in time2.
    QCOMPARE(accum, 0);
    QCOMPARE(time2, expectedRun);
}

void AutoQuoteTest::offLeavesCountersAlone()
{
    AutoQuoteTiming timing;
    timing.setClock([] { return 500; });
    int time1 = 7, time2 = 8, accum = 9;
    // With enabled false the tick returns Off and writes no counter, so the arbitrary values 7, 8
    // and 9 survive.
    QCOMPARE(timing.tick(time1, time2, accum, false, 30, false), AutoQuoteTiming::Outcome::Off);
    QCOMPARE(time1, 7);
    QCOMPARE(time2, 8);
    QCOMPARE(accum, 9);
}

void AutoQuoteTest::runDueWhileBusyIsSkipped()
{
    int clock = hms(9, 0, 0);
    AutoQuoteTiming timing;
    timing.setClock([&clock] { return clock; });
    int time1 = 0, time2 = 0, accum = 0;
    timing.tick(time1, time2, accum, true, 30, true);
    clock += 31;
    // After 31 seconds the run would be due, but the busy flag turns it into SkippedBusy.
    QCOMPARE(
        timing.tick(time1, time2, accum, true, 30, true), AutoQuoteTiming::Outcome::SkippedBusy);
    QCOMPARE(accum, 0); // timing restarts: the next run comes a full interval later
    clock += 1;
    // Because the skip reset accum, this tick starts a new timing rather than running.
    QCOMPARE(timing.tick(time1, time2, accum, true, 30, false), AutoQuoteTiming::Outcome::Started);
}

// After a run the next tick restarts the timing, and the following run again
// needs more than the interval.
void AutoQuoteTest::timingRestartsAfterRun()
{
    int clock = hms(12, 0, 0);
    AutoQuoteTiming timing;
    timing.setClock([&clock] { return clock; });
    int time1 = 0, time2 = 0, accum = 0;
    timing.tick(time1, time2, accum, true, 60, false);
    clock += 61;
    QCOMPARE(timing.tick(time1, time2, accum, true, 60, false), AutoQuoteTiming::Outcome::RunDue);
    clock += 1;
    // The tick after a run starts a new timing from the current time, here 12:01:02.
    QCOMPARE(timing.tick(time1, time2, accum, true, 60, false), AutoQuoteTiming::Outcome::Started);
    QCOMPARE(time1, clock);
    clock += 60;
    QCOMPARE(timing.tick(time1, time2, accum, true, 60, false), AutoQuoteTiming::Outcome::Waiting);
    // Exactly 60 seconds is not more than the interval, so the tick waits, and accum holds the 60
    // elapsed seconds.
    QCOMPARE(accum, 60);
    clock += 1;
    QCOMPARE(timing.tick(time1, time2, accum, true, 60, false), AutoQuoteTiming::Outcome::RunDue);
}

LEDGER_TEST_MAIN(AutoQuoteTest)
#include "autoquote_test.moc"
