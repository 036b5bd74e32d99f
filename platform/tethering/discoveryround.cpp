/*
 * Decides which answers to a search for other managers count. start() opens a round with a fresh
 * secret, and nonceFor() ties each request's nonce to its destination. answer() sorts each reply
 * into take, probe or drop, recording the managers found and the senders probed.
 */
#include "platform/tethering/discoveryround.h"

#include "platform/pake/spake2.h"
#include "platform/tethering/tetheringimpl.h"
#include "platform/tethering/wire.h"

#include <algorithm>

void DiscoveryRound::start()
{
    m_active = true;
    // A fresh secret makes nonces from earlier rounds fail to match.
    m_secret = TetheringWire::newNonce();
    m_sent.clear();
    m_probed.clear();
    m_found.clear();
}

void DiscoveryRound::stop()
{
    m_active = false;
}

QByteArray DiscoveryRound::nonceOf(const QHostAddress &address) const
{
    const QHostAddress plain = TetheringCheck::plainAddress(address);
    // The first 16 bytes of HMAC-SHA256(secret, address text): a sender can echo it only after
    // receiving a request sent to that address.
    return hmacSha256(m_secret, plain.toString().toUtf8()).left(16);
}

QByteArray DiscoveryRound::nonceFor(const QHostAddress &address)
{
    const QByteArray nonce = nonceOf(address);
    if (!m_sent.contains(nonce))
        m_sent.append(nonce);
    return nonce;
}

DiscoveryRound::Verdict DiscoveryRound::answer(const QHostAddress &from, quint16 fromPort,
    const QByteArray &echo, const TetheringManagerInfo &manager)
{
    if (!m_active || echo.isEmpty() || !m_sent.contains(echo))
        return Verdict::Drop;
    const QHostAddress address = TetheringCheck::plainAddress(from);
    if (echo != nonceOf(address)) {
        // It answers a request sent elsewhere (a broadcast): its sender must
        // show that it is there before its answer counts.
        const QPair<QHostAddress, quint16> source { address, fromPort };
        if (m_probed.contains(source) || m_probed.size() >= kMaxProbes)
            return Verdict::Drop;
        m_probed.append(source);
        return Verdict::Probe;
    }
    // A manager counts once, matched by identifier or by address and port.
    const bool known = std::any_of(m_found.begin(), m_found.end(), [&](const auto &m) {
        return m.ManagerIdentifier == manager.ManagerIdentifier
            || (m.Address == address && m.Port == manager.Port);
    });
    if (known || m_found.size() >= kMaxManagers)
        return Verdict::Drop;
    TetheringManagerInfo taken = manager;
    // The recorded address is the datagram's source, not anything the answer itself claimed.
    taken.Address = address;
    m_found.append(taken);
    return Verdict::Take;
}
