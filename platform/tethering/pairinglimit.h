#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <functional>

// How often pairings may fail, per remote address and in total, so that a
// short password cannot be guessed online in any useful time.
//
// Per address: three failures cost nothing, each further one doubles a wait
// (2 s, 4 s, ... 64 s), and from the tenth on the address waits an hour. In
// total: at most kTotalPerHour failures from all addresses together in any
// hour. At that rate the 10,000 four-digit codes take more than 300 hours.
// A guess is charged when it is made and refunded when the pairing succeeds.
class PairingLimiter
{
public:
    using Clock = std::function<qint64()>; // milliseconds, never going back

    static constexpr int kFreeFailures = 3;
    static constexpr int kPauseAfter = 10;
    static constexpr qint64 kPauseMs = 60 * 60 * 1000;
    static constexpr int kTotalPerHour = 30;
    static constexpr qint64 kForgetMs = 24 * 60 * 60 * 1000;
    static constexpr int kMaxAddresses = 4096;

    explicit PairingLimiter(Clock clock = {});
    void setClock(Clock clock);
    qint64 now() const;

    // 0 when a pairing with the address may go ahead now, else how many
    // milliseconds it has to wait.
    qint64 waitFor(const QHostAddress &address) const;
    void charge(const QHostAddress &address); // a guess was made
    void refund(const QHostAddress &address); // ... and it was right

private:
    struct Record
    {
        int failures = 0;
        qint64 last = 0;
        qint64 until = 0;
    };
    void forgetOld();

    Clock m_clock;
    QHash<QHostAddress, Record> m_addresses;
    QList<qint64> m_recent; // times of the failures of the last hour, oldest first
};
