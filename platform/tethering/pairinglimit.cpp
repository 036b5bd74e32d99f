/*
 * Keeps a record of failures per address and a list of recent failure times, which
 * PairingLimiter's wait rules read against the clock. charge, chargeAddressOnly and refund change
 * them; waitFor and addressWaitFor only read them.
 */
#include "platform/tethering/pairinglimit.h"

#include <QDeadlineTimer>

#include <algorithm>

PairingLimiter::PairingLimiter(Clock clock)
{
    setClock(std::move(clock));
}

void PairingLimiter::setClock(Clock clock)
{
    // An empty clock falls back to Qt's monotonic clock in milliseconds, so now() always has
    // something to call.
    m_clock = clock ? std::move(clock)
                    : Clock([] { return QDeadlineTimer::current(Qt::PreciseTimer).deadline(); });
}

qint64 PairingLimiter::now() const
{
    return m_clock();
}

qint64 PairingLimiter::addressWaitFor(const QHostAddress &address) const
{
    const auto found = m_addresses.constFind(address);
    // An unknown address, or one whose wait has run out, gets 0.
    return found == m_addresses.constEnd() ? 0 : std::max<qint64>(0, found->until - now());
}

qint64 PairingLimiter::waitFor(const QHostAddress &address) const
{
    const qint64 t = now();
    const qint64 wait = addressWaitFor(address);
    const qsizetype inLastHour = std::count_if(
        m_recent.begin(), m_recent.end(), [&](qint64 at) { return at > t - kPauseMs; });
    // Below the total cap, only the address's own wait counts.
    if (inLastHour < kTotalPerHour)
        return wait;
    if (!m_addresses.contains(address))
        return std::max(wait, m_recent.last() + kSpacingMs - t);
    // m_recent holds at most kTotalPerHour times, so this picks the oldest of the last 30; the
    // wait ends an hour after it, when it leaves the window.
    return std::max(wait, m_recent.at(m_recent.size() - kTotalPerHour) + kPauseMs - t);
}

void PairingLimiter::countFailure(const QHostAddress &address)
{
    const qint64 t = now();
    forgetOld();
    Record &record = m_addresses[address];
    ++record.failures;
    record.last = t;
    // For example, failure 4 waits 1000 << 1 = 2 s, failure 9 waits 1000 << 6 = 64 s, and from
    // failure 10 on the address waits an hour.
    if (record.failures >= kPauseAfter)
        record.until = t + kPauseMs;
    else if (record.failures > kFreeFailures)
        record.until = t + (qint64(1000) << (record.failures - kFreeFailures));
}

void PairingLimiter::charge(const QHostAddress &address)
{
    countFailure(address);
    m_recent.append(now());
    // Trims the list to the newest kTotalPerHour entries, which is all waitFor needs.
    while (m_recent.size() > kTotalPerHour)
        m_recent.removeFirst();
}

void PairingLimiter::chargeAddressOnly(const QHostAddress &address)
{
    countFailure(address);
}

void PairingLimiter::refund(const QHostAddress &address)
{
    // A right guess clears the address's whole record and drops the newest time from the total.
    m_addresses.remove(address);
    if (!m_recent.isEmpty())
        m_recent.removeLast();
}

void PairingLimiter::forgetOld()
{
    const qint64 t = now();
    m_addresses.removeIf([&](const auto &entry) { return entry.value().last < t - kForgetMs; });
    // An address flood must not grow the table without end: the oldest go
    // first, and their failures still count in the total.
    while (m_addresses.size() >= kMaxAddresses) {
        auto oldest = std::min_element(m_addresses.begin(), m_addresses.end(),
            [](const Record &a, const Record &b) { return a.last < b.last; });
        m_addresses.erase(oldest);
    }
}
