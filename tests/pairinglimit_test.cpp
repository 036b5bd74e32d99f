// The pairing rate limit on a clock of the test's own: the growing wait per
// address, the pause, the total over all addresses, the refund of a right
// guess, and the time an attacker needs for a four-digit code.

#include "platform/tethering/pairinglimit.h"
#include "testsupport.h"

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kHour = 3600 * kSecond;

struct FakeClock
{
    qint64 now = 1'000'000;
    PairingLimiter::Clock clock()
    {
        return [this] { return now; };
    }
};

QHostAddress address(int n)
{
    return QHostAddress(QStringLiteral("10.0.%1.%2").arg(n / 250).arg(n % 250 + 1));
}

} // namespace

class PairingLimitTest : public QObject
{
    Q_OBJECT

private slots:
    void waitGrowsPerAddress_data();
    void waitGrowsPerAddress();
    void rightGuessClearsItsAddress();
    void totalLimitHoldsAcrossAddresses();
    void burstDelaysAnAddressWithoutFailuresByMinutes();
    void fourDigitCodeTakesLongerThanAWorkingDay_data();
    void fourDigitCodeTakesLongerThanAWorkingDay();
};

void PairingLimitTest::waitGrowsPerAddress_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("wait");
    QTest::newRow("none") << 0 << qint64(0);
    QTest::newRow("three are free") << 3 << qint64(0);
    QTest::newRow("fourth") << 4 << 2 * kSecond;
    QTest::newRow("fifth") << 5 << 4 * kSecond;
    QTest::newRow("ninth") << 9 << 64 * kSecond;
    QTest::newRow("tenth pauses") << 10 << kHour;
}

void PairingLimitTest::waitGrowsPerAddress()
{
    QFETCH(int, failures);
    QFETCH(qint64, wait);
    FakeClock time;
    PairingLimiter limiter(time.clock());
    for (int i = 0; i < failures; ++i)
        limiter.charge(address(0));
    QCOMPARE(limiter.waitFor(address(0)), wait);
    QCOMPARE(limiter.waitFor(address(1)), qint64(0)); // others are not held up
    time.now += wait;
    QCOMPARE(limiter.waitFor(address(0)), qint64(0));
}

void PairingLimitTest::rightGuessClearsItsAddress()
{
    FakeClock time;
    PairingLimiter limiter(time.clock());
    for (int i = 0; i < 5; ++i)
        limiter.charge(address(0));
    QVERIFY(limiter.waitFor(address(0)) > 0);
    limiter.refund(address(0));
    QCOMPARE(limiter.waitFor(address(0)), qint64(0));
}

void PairingLimitTest::totalLimitHoldsAcrossAddresses()
{
    FakeClock time;
    PairingLimiter limiter(time.clock());
    for (int i = 0; i < PairingLimiter::kTotalPerHour; ++i) {
        QCOMPARE(limiter.waitFor(address(i)), qint64(0));
        limiter.charge(address(i));
        time.now += kSecond;
    }
    // An address that failed waits until the oldest failure is an hour old.
    QCOMPARE(limiter.waitFor(address(0)), kHour - PairingLimiter::kTotalPerHour * kSecond);
    time.now += kHour;
    QCOMPARE(limiter.waitFor(address(0)), qint64(0));
}

// A real partner pairing right after a burst of wrong guesses from other
// addresses waits minutes, not the hour the guessers wait; and each address
// that comes in that way uses the spacing up for the next.
void PairingLimitTest::burstDelaysAnAddressWithoutFailuresByMinutes()
{
    FakeClock time;
    PairingLimiter limiter(time.clock());
    for (int i = 0; i < PairingLimiter::kTotalPerHour; ++i) {
        limiter.charge(address(i));
        time.now += kSecond;
    }
    const qint64 spacing = PairingLimiter::kSpacingMs;
    QVERIFY(spacing <= 2 * 60 * kSecond);
    QCOMPARE(limiter.waitFor(address(999)), spacing - kSecond);
    QVERIFY(limiter.waitFor(address(1)) > 50 * 60 * kSecond);
    time.now += spacing;
    QCOMPARE(limiter.waitFor(address(999)), qint64(0));
    limiter.charge(address(999)); // a guesser after all
    QCOMPARE(limiter.waitFor(address(998)), spacing);
    QVERIFY(limiter.waitFor(address(999)) > 50 * 60 * kSecond);
}

void PairingLimitTest::fourDigitCodeTakesLongerThanAWorkingDay_data()
{
    QTest::addColumn<int>("addresses");
    QTest::newRow("one address") << 1;
    QTest::newRow("a thousand addresses") << 1000;
}

// An attacker guesses whenever some address may; with 10,000 codes it needs
// 5,000 guesses on average. That must take more than a working day of 8 hours
// (it takes far longer).
void PairingLimitTest::fourDigitCodeTakesLongerThanAWorkingDay()
{
    QFETCH(int, addresses);
    FakeClock time;
    PairingLimiter limiter(time.clock());
    const qint64 start = time.now;
    constexpr qint64 kWorkingDay = 8 * kHour;
    int guesses = 0;
    while (guesses < 5000 && time.now - start <= kWorkingDay) {
        qint64 soonest = std::numeric_limits<qint64>::max();
        bool guessed = false;
        for (int i = 0; i < addresses && !guessed; ++i) {
            const qint64 wait = limiter.waitFor(address(i));
            if (wait == 0) {
                limiter.charge(address(i));
                ++guesses;
                guessed = true;
            }
            soonest = std::min(soonest, wait);
        }
        if (!guessed)
            time.now += soonest;
    }
    QVERIFY2(time.now - start > kWorkingDay,
        qPrintable(
            QStringLiteral("%1 guesses in %2 s").arg(guesses).arg((time.now - start) / 1000)));
    QVERIFY(guesses < 300); // in a working day: 3 % of the codes at most
}

LEDGER_TEST_MAIN(PairingLimitTest)
#include "pairinglimit_test.moc"
