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
// total: once kTotalPerHour failures from all addresses together fall in the
// last hour, an address with failures of its own waits until they do not,
// and an address without any waits until kSpacingMs after the newest failure.
// So a burst of guesses from many addresses delays a real partner's first
// attempt by minutes, not an hour, while guesses keep to kTotalPerHour an
// hour: the 10,000 four-digit codes take more than 300 hours.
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
    static constexpr qint64 kSpacingMs = kPauseMs / kTotalPerHour;

    explicit PairingLimiter(Clock clock = {});
    void setClock(Clock clock);
    qint64 now() const;

    // 0 when a pairing with the address may go ahead now, else how many
    // milliseconds it has to wait.
    qint64 waitFor(const QHostAddress &address) const;
    qint64 addressWaitFor(const QHostAddress &address) const; // the address's own wait only
    void charge(const QHostAddress &address); // a guess was made
    // Not a guess, but held against the address (a slot held past its deadline).
    void chargeAddressOnly(const QHostAddress &address);
    void refund(const QHostAddress &address); // ... and it was right

private:
    struct Record
    {
        int failures = 0;
        qint64 last = 0;
        qint64 until = 0;
    };
    void forgetOld();
    void countFailure(const QHostAddress &address);

    Clock m_clock;
    QHash<QHostAddress, Record> m_addresses;
    QList<qint64> m_recent; // times of the failures of the last hour, oldest first
};
