// Connection handling of the tethering manager: admission, frames, time-outs,
// refusals; the messages themselves go to the pairing and stream handlers.

#include "platform/tethering/tetheringimpl.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace TetheringWire;
using namespace TetheringCheck;

namespace {

// Connections that have not proven themselves (no pairing yet, no stream of
// a paired manager) may be this many per address and this many in total; a
// paired manager's address has its own allowance, so strangers cannot crowd
// out the copies already paired.
constexpr int kMaxUnprovenPerAddress = 4;
constexpr int kMaxUnproven = 16;
// What Qt buffers per connection; the rest waits in the kernel.
constexpr qint64 kReadBufferBytes = 256 * 1024;

} // namespace

TetheringManager::Impl::Conn *TetheringManager::Impl::addConn(QTcpSocket *socket, Conn::Kind kind)
{
    auto *c = new Conn;
    c->setParent(q);
    c->socket = socket;
    c->kind = kind;
    socket->setParent(q);
    socket->setReadBufferSize(kReadBufferBytes);
    c->timer = new QTimer(socket);
    c->timer->setSingleShot(true);
    c->timer->setInterval(config.handshakeDeadlineMs);
    QPointer<Conn> guard(c);
    QObject::connect(c->timer, &QTimer::timeout, q, [this, guard] {
        if (!guard || guard->dead)
            return;
        // Holding a slot past the deadline counts against the address, but
        // it tested no guess, so it does not use up the total.
        if (!guard->proven && guard->incoming() && !guard->charged)
            limiter.chargeAddressOnly(guard->address);
        lost(guard);
    });
    QObject::connect(socket, &QTcpSocket::connected, q, [this, guard] {
        if (guard && !guard->dead)
            connected(guard);
    });
    QObject::connect(socket, &QTcpSocket::readyRead, q, [this, guard] {
        if (guard && !guard->dead)
            readFrames(guard);
    });
    QObject::connect(socket, &QTcpSocket::bytesWritten, q, [guard] {
        if (guard && !guard->dead && guard->proven && guard->timer->isActive())
            guard->timer->start();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, q, [this, guard] {
        if (guard && !guard->dead)
            lost(guard);
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, q, [this, guard] {
        if (guard && !guard->dead)
            lost(guard);
    });
    conns.append(c);
    c->timer->start();
    return c;
}

void TetheringManager::Impl::send(Conn *c, const QString &type, const QCborMap &fields)
{
    sendBytes(c, encodeMessage(type, fields));
}

void TetheringManager::Impl::sendBytes(Conn *c, const QByteArray &payload)
{
    c->socket->write(frame(c->sealOut.isSet() ? c->sealOut.seal(payload) : payload));
}

void TetheringManager::Impl::drop(Conn *c, const QByteArray &lastMessage, bool graceful)
{
    if (c->dead)
        return;
    c->dead = true;
    conns.removeAll(c);
    // No peer keeps a channel that is going away.
    for (Peer &peer : peers)
        peer.channels.removeAll(c);
    // The initiator of a wrong guess just goes: its charged attempt shows here.
    if (c->kind == Conn::Kind::PairIn && c->charged)
        reportRefused(c->address, TetheringManager::tr("wrong password"));
    if (activeStream == c)
        activeStream = nullptr;
    c->file.reset(); // an unfinished stream leaves no file behind
    c->timer->stop();
    QTcpSocket *socket = c->socket;
    QObject::disconnect(socket, nullptr, q, nullptr);
    if (graceful && socket->state() == QAbstractSocket::ConnectedState) {
        if (!lastMessage.isEmpty())
            sendBytes(c, lastMessage);
        socket->flush();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
        else
            QTimer::singleShot(config.ioTimeoutMs, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
    } else {
        socket->abort();
        socket->deleteLater();
    }
    c->deleteLater();
}

bool TetheringManager::Impl::admit(const QHostAddress &address)
{
    // Still in its handshake, and no guess made on it yet.
    const auto unproven = [](const Conn *c) { return c->incoming() && !c->proven && !c->charged; };
    if (!allowed(address))
        return false;
    const bool peerAddress = isPeerAddress(address);
    if (!peerAddress && limiter.addressWaitFor(address) > 0) {
        reportRefused(address, TetheringManager::tr("too many failed attempts, refused for now"));
        return false;
    }
    QHash<QHostAddress, int> perAddress;
    int strangers = 0;
    for (const Conn *c : conns) {
        if (!unproven(c))
            continue;
        ++perAddress[c->address];
        if (!isPeerAddress(c->address))
            ++strangers;
    }
    const int own = perAddress.value(address);
    if (own >= kMaxUnprovenPerAddress) {
        reportRefused(address, TetheringManager::tr("too many connections at once"));
        return false;
    }
    if (peerAddress || strangers < kMaxUnproven)
        return true;
    // Full: the newcomer takes the place of the oldest connection of the
    // address that holds the most, if that is more than the newcomer holds,
    // so that no address can keep another out. A newcomer holding none
    // always finds one: every stranger counted holds at least one.
    Conn *evict = nullptr;
    int most = own;
    for (Conn *c : conns) {
        if (!unproven(c) || isPeerAddress(c->address))
            continue;
        const int count = perAddress.value(c->address);
        if (count > most) {
            most = count;
            evict = c;
        }
    }
    if (!evict) {
        reportRefused(address, TetheringManager::tr("too many connections at once"));
        return false;
    }
    lost(evict);
    return true;
}

void TetheringManager::Impl::acceptConnections()
{
    while (server && server->hasPendingConnections()) {
        QTcpSocket *socket = server->nextPendingConnection();
        const QHostAddress address = plainAddress(socket->peerAddress());
        if (!admit(address)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Conn *c = addConn(socket, Conn::Kind::Incoming);
        c->address = address;
        if (socket->bytesAvailable() > 0)
            readFrames(c);
    }
}

void TetheringManager::Impl::connected(Conn *c)
{
    if (c->kind == Conn::Kind::PairOut) {
        startPairing(c);
    } else if (c->kind == Conn::Kind::StreamOut) {
        c->ownNonce = newNonce();
        QCborMap hello;
        hello.insert(kId, id);
        hello.insert(QStringLiteral("key"), keyId(c->sharedKey));
        hello.insert(QStringLiteral("nonce"), c->ownNonce);
        send(c, QStringLiteral("shello"), hello);
        c->step = Conn::Step::AwaitStreamChallenge;
    }
}

// From now on the connection lives on activity, not on its first deadline.
void TetheringManager::Impl::prove(Conn *c)
{
    c->proven = true;
    c->timer->setInterval(config.ioTimeoutMs);
    c->timer->start();
}

void TetheringManager::Impl::readFrames(Conn *c)
{
    if (c->proven && c->timer->isActive())
        c->timer->start();
    QPointer<Conn> guard(c);
    while (guard && !c->dead) {
        const qint64 body = c->step == Conn::Step::AwaitData ? kChunkBytes : kMaxMessageBytes;
        QByteArray payload;
        const FrameStatus status
            = takeFrame(c->socket, body + (c->sealIn.isSet() ? kTagBytes : 0), &payload);
        if (status == FrameStatus::Incomplete)
            return;
        if (status == FrameStatus::Oversized
            || (c->sealIn.isSet() && !c->sealIn.open(payload, &payload))) {
            refuse(c);
            return;
        }
        if (c->step == Conn::Step::AwaitData) {
            onStreamData(c, payload);
            continue;
        }
        QCborMap message;
        if (!takeMessage(c, payload, &message))
            return;
        handle(c, message);
    }
}

bool TetheringManager::Impl::takeMessage(Conn *c, const QByteArray &payload, QCborMap *message)
{
    *message = decodeMessage(payload);
    if (!message->isEmpty())
        return true;
    const int version = messageVersion(payload);
    if (version >= 0 && version != kProtocolVersion && !c->sealIn.isSet())
        refuseOldVersion(c, version);
    else
        refuse(c);
    return false;
}

void TetheringManager::Impl::handle(Conn *c, const QCborMap &message)
{
    const QString type = messageType(message);
    using Step = Conn::Step;
    switch (c->step) {
    case Step::Start:
        if (c->kind != Conn::Kind::Incoming)
            refuse(c);
        else if (type == QLatin1String("hello"))
            onHello(c, message);
        else if (type == QLatin1String("shello"))
            onStreamHello(c, message);
        else
            refuse(c);
        return;
    case Step::Handshake:
        onHandshake(c, type, message);
        return;
    case Step::AwaitScalar:
        refuse(c); // nothing is due from the other side now
        return;
    case Step::AwaitWelcome:
    case Step::AwaitProfiles:
        onProfiles(c, type, message);
        return;
    case Step::Paired:
        onChannel(c, type);
        return;
    case Step::AwaitStreamChallenge:
        onStreamChallenge(c, type, message);
        return;
    case Step::AwaitHeader:
        onStreamHeader(c, type, message);
        return;
    case Step::AwaitAck:
        onStreamAck(c, type);
        return;
    case Step::AwaitData:
        refuse(c);
        return;
    }
}

void TetheringManager::Impl::refuse(Conn *c)
{
    const bool pairing = c->kind == Conn::Kind::PairIn || c->kind == Conn::Kind::PairOut;
    const bool wasActiveStream = activeStream == c;
    const QString peer = c->peerId;
    // A paired manager that sends a bad frame is no longer trusted at all.
    if (c->step == Conn::Step::Paired && findPeer(peer)) {
        removePeer(peer, encodeMessage(QStringLiteral("refused"), {}));
        drop(c, {}, false);
        emit q->RemoteManagerShutdown(peer);
        return;
    }
    drop(c, encodeMessage(QStringLiteral("refused"), {}));
    if (wasActiveStream)
        finishStream(false);
    else if (pairing && !peer.isEmpty())
        emit q->PairingFailed(peer);
}

// A copy of another protocol version learns of the refusal in its own
// version's terms, and the user of this copy learns why.
void TetheringManager::Impl::refuseOldVersion(Conn *c, int version)
{
    reportRefused(c->address,
        TetheringManager::tr("the other copy runs another version of Ledgerwind (protocol %1, "
                             "this copy %2); install the same version on both")
            .arg(version)
            .arg(kProtocolVersion));
    if (c->kind != Conn::Kind::Incoming) {
        refuse(c);
        return;
    }
    drop(c, encodeMessage(QStringLiteral("refused"), {}, version));
}

void TetheringManager::Impl::lost(Conn *c)
{
    const QString peerId = c->peerId;
    if (c->step == Conn::Step::Paired) {
        drop(c, {}, false);
        Peer *peer = findPeer(peerId);
        if (!peer)
            return;
        peer->channels.removeAll(c);
        if (!peer->channels.isEmpty())
            return;
        removePeer(peerId, {});
        emit q->RemoteManagerShutdown(peerId);
        return;
    }
    if (activeStream == c) {
        drop(c, {}, false);
        finishStream(false);
        return;
    }
    const bool pairing = c->kind == Conn::Kind::PairIn || c->kind == Conn::Kind::PairOut;
    drop(c, {}, false);
    if (pairing && !peerId.isEmpty())
        emit q->PairingFailed(peerId);
}

void TetheringManager::Impl::reportRefused(const QHostAddress &address, const QString &reason)
{
    emit q->PairingRefused(address.toString(), reason);
}
