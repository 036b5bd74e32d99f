#pragma once

#include "platform/tethering/tethering.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>

// One search for other managers: which answers count.
//
// Each request carries a nonce made for the address it is sent to, and an
// answer counts only when it echoes the nonce made for the address it came
// from: so only a machine that received a request sent to its own address can
// name a pairing port, and a datagram with a forged sender address leads
// nowhere. An answer to a broadcast echoes the broadcast's nonce; its sender
// is asked again, directly, once per round. A round takes at most
// kMaxManagers answers, one per identifier and one per address and port.
class DiscoveryRound
{
public:
    static constexpr int kMaxManagers = 16;
    static constexpr int kMaxProbes = 32;

    void start(); // a new round: new secret, nothing found, nothing asked
    void stop();
    bool active() const { return m_active; }

    // The nonce of the request sent to this address; remembered as sent.
    QByteArray nonceFor(const QHostAddress &address);

    enum class Verdict { Take, Probe, Drop };
    // An answer from `from` (its source address) echoing `echo`. Probe: ask
    // `from` directly with nonceFor(from) before anything it says counts.
    Verdict answer(const QHostAddress &from, quint16 fromPort, const QByteArray &echo,
        const TetheringManagerInfo &manager);

    TetheringManagerInfoList managers() const { return m_found; }

private:
    QByteArray nonceOf(const QHostAddress &address) const;

    bool m_active = false;
    QByteArray m_secret;
    QList<QByteArray> m_sent;
    QList<QPair<QHostAddress, quint16>> m_probed;
    TetheringManagerInfoList m_found;
};
