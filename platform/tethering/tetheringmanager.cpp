#include "platform/tethering/tethering.h"
#include "platform/tethering/tetheringimpl.h"
#include "platform/tethering/wire.h"

#include <QCborArray>
#include <QCryptographicHash>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QUuid>
#include <algorithm>

using namespace TetheringWire;

namespace {

const QString kNetwork = QStringLiteral("Network");
const QString kNetworkV4 = QStringLiteral("Network_V4");
const QString kNetworkV6 = QStringLiteral("Network_V6");

// Connections that have not finished their handshake yet; more are turned away.
constexpr int kMaxOpenHandshakes = 32;

const QString kId = QStringLiteral("id");
const QString kText = QStringLiteral("text");
const QString kPort = QStringLiteral("port");
const QString kNonce = QStringLiteral("nonce");
const QString kMac = QStringLiteral("mac");
const QString kProfiles = QStringLiteral("profiles");
const QString kProfile = QStringLiteral("profile");
const QString kFrom = QStringLiteral("from");
const QString kDesc = QStringLiteral("desc");
const QString kSize = QStringLiteral("size");
const QString kSha = QStringLiteral("sha");

QHostAddress plainAddress(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4) : address;
}

bool validId(const QString &id)
{
    return !id.isEmpty() && id.size() <= 64;
}

bool validNonce(const QByteArray &nonce)
{
    return nonce.size() == kNonceBytes;
}

quint16 validPort(const QCborMap &message)
{
    const qint64 port = message.value(kPort).toInteger(0);
    return port > 0 && port <= 65535 ? quint16(port) : 0;
}

QString boundedText(const QCborMap &message, const QString &key)
{
    return message.value(key).toString().left(kMaxTextChars);
}

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool sameProfile(const TetheringProfileInfo &a, const TetheringProfileInfo &b)
{
    return a.ManagerIdentifier == b.ManagerIdentifier && a.ProfileIdentifier == b.ProfileIdentifier;
}

} // namespace

// --- Impl: set-up ------------------------------------------------------------------

TetheringManager::Impl::Impl(TetheringManager *owner, const TetheringConfig &cfg)
    : q(owner)
    , config(cfg)
    , id(newIdentifier())
{
    discoveryTimer.setSingleShot(true);
    QObject::connect(&discoveryTimer, &QTimer::timeout, q, [this] {
        discovering = false;
        const TetheringManagerInfoList result = found;
        emit q->EndManagersDiscovery(result);
    });
}

QHostAddress TetheringManager::Impl::bindAddress() const
{
    if (config.loopbackOnly)
        return adapters == kNetworkV6 ? QHostAddress(QHostAddress::LocalHostIPv6)
                                      : QHostAddress(QHostAddress::LocalHost);
    if (adapters == kNetworkV4)
        return QHostAddress(QHostAddress::AnyIPv4);
    if (adapters == kNetworkV6)
        return QHostAddress(QHostAddress::AnyIPv6);
    return QHostAddress(QHostAddress::Any);
}

bool TetheringManager::Impl::allowed(const QHostAddress &address) const
{
    if (adapters == kNetworkV4)
        return address.protocol() == QAbstractSocket::IPv4Protocol;
    if (adapters == kNetworkV6)
        return address.protocol() == QAbstractSocket::IPv6Protocol;
    return true;
}

QList<TetheringTarget> TetheringManager::Impl::targets() const
{
    QList<TetheringTarget> result;
    if (!config.discoveryTargets.isEmpty()) {
        for (const TetheringTarget &target : config.discoveryTargets)
            if (allowed(target.address))
                result.append(target);
        return result;
    }
    if (config.loopbackOnly)
        return result;
    const quint16 port
        = config.discoveryPort ? config.discoveryPort : TetheringConfig::kDefaultDiscoveryPort;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        if (adapters != kNetworkV6) {
            for (const QNetworkAddressEntry &entry : iface.addressEntries())
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol
                    && !entry.broadcast().isNull())
                    result.append({ entry.broadcast(), port });
        }
        if (adapters != kNetworkV4 && (flags & QNetworkInterface::CanMulticast)) {
            QHostAddress allNodes(QStringLiteral("ff02::1"));
            allNodes.setScopeId(iface.name());
            result.append({ allNodes, port });
        }
    }
    return result;
}

void TetheringManager::Impl::open()
{
    const QHostAddress address = bindAddress();
    server = new QTcpServer(q);
    if (!server->listen(address, 0))
        qWarning("tethering: cannot open the pairing port: %s", qPrintable(server->errorString()));
    QObject::connect(server, &QTcpServer::newConnection, q, [this] { acceptConnections(); });

    listenSocket = new QUdpSocket(q);
    const auto mode = config.discoveryPort ? QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint
                                           : QUdpSocket::DefaultForPlatform;
    if (!listenSocket->bind(address, config.discoveryPort, mode))
        qWarning("tethering: cannot open the discovery port %u: %s", config.discoveryPort,
            qPrintable(listenSocket->errorString()));
    QObject::connect(listenSocket, &QUdpSocket::readyRead, q, [this] { readDiscoveryRequests(); });

    // Requests leave from a port of their own, so that the answers reach this
    // copy even when several copies share the discovery port.
    querySocket = new QUdpSocket(q);
    querySocket->bind(address, 0);
    QObject::connect(querySocket, &QUdpSocket::readyRead, q, [this] { readDiscoveryAnswers(); });
}

void TetheringManager::Impl::close(bool notify)
{
    discoveryTimer.stop();
    discovering = false;
    found.clear();
    QList<OutStream> failed = queue;
    queue.clear();
    if (activeStream) {
        failed.prepend(active);
        activeStream = nullptr;
        active = {};
    }
    const QList<Peer> gone = peers;
    peers.clear();
    for (const Peer &peer : gone)
        for (Conn *channel : peer.channels)
            drop(channel, encodeMessage(QStringLiteral("bye"), {}));
    const QList<Conn *> open = conns;
    for (Conn *c : open)
        drop(c, {}, false);
    delete server;
    server = nullptr;
    delete listenSocket;
    listenSocket = nullptr;
    delete querySocket;
    querySocket = nullptr;
    if (notify)
        for (const OutStream &stream : failed)
            reportSent(stream, false);
}

// --- Discovery -----------------------------------------------------------------------

void TetheringManager::Impl::readDiscoveryRequests()
{
    while (listenSocket && listenSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = listenSocket->receiveDatagram(kMaxDatagramBytes);
        const QCborMap message = decodeMessage(datagram.data());
        if (messageType(message) != QLatin1String("disc"))
            continue;
        const QString from = message.value(kId).toString();
        if (!validId(from) || from == id || !server || datagram.senderPort() <= 0)
            continue;
        QCborMap answer;
        answer.insert(kId, id);
        answer.insert(kText, text);
        answer.insert(kPort, server->serverPort());
        listenSocket->writeDatagram(encodeMessage(QStringLiteral("ann"), answer),
            datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

void TetheringManager::Impl::readDiscoveryAnswers()
{
    while (querySocket && querySocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = querySocket->receiveDatagram(kMaxDatagramBytes);
        const QCborMap message = decodeMessage(datagram.data());
        if (!discovering || messageType(message) != QLatin1String("ann"))
            continue;
        TetheringManagerInfo info;
        info.ManagerIdentifier = message.value(kId).toString();
        info.ManagerText = boundedText(message, kText);
        // The answer's own sender address, never one it names: an answer
        // cannot point this copy at a third machine.
        info.Address = plainAddress(datagram.senderAddress());
        info.Port = validPort(message);
        if (!validId(info.ManagerIdentifier) || info.ManagerIdentifier == id || info.Port == 0)
            continue;
        auto known = std::find_if(found.begin(), found.end(),
            [&](const auto &m) { return m.ManagerIdentifier == info.ManagerIdentifier; });
        if (known != found.end())
            *known = info;
        else
            found.append(info);
    }
}

// --- Connections ----------------------------------------------------------------------

TetheringManager::Impl::Conn *TetheringManager::Impl::addConn(QTcpSocket *socket, Conn::Kind kind)
{
    auto *c = new Conn;
    c->setParent(q);
    c->socket = socket;
    c->kind = kind;
    socket->setParent(q);
    c->timer = new QTimer(socket);
    c->timer->setSingleShot(true);
    c->timer->setInterval(config.ioTimeoutMs);
    QPointer<Conn> guard(c);
    QObject::connect(c->timer, &QTimer::timeout, q, [this, guard] {
        if (guard && !guard->dead)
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
        if (guard && !guard->dead && guard->timer->isActive())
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
    c->socket->write(frame(encodeMessage(type, fields)));
}

void TetheringManager::Impl::drop(Conn *c, const QByteArray &lastMessage, bool graceful)
{
    if (c->dead)
        return;
    c->dead = true;
    conns.removeAll(c);
    if (activeStream == c)
        activeStream = nullptr;
    c->timer->stop();
    QTcpSocket *socket = c->socket;
    QObject::disconnect(socket, nullptr, q, nullptr);
    if (graceful && socket->state() == QAbstractSocket::ConnectedState) {
        if (!lastMessage.isEmpty())
            socket->write(frame(lastMessage));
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

void TetheringManager::Impl::acceptConnections()
{
    while (server && server->hasPendingConnections()) {
        QTcpSocket *socket = server->nextPendingConnection();
        const auto handshakes = std::count_if(
            conns.begin(), conns.end(), [](Conn *c) { return c->step != Conn::Step::Paired; });
        if (handshakes >= kMaxOpenHandshakes || !allowed(plainAddress(socket->peerAddress()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Conn *c = addConn(socket, Conn::Kind::Incoming);
        if (socket->bytesAvailable() > 0)
            readFrames(c);
    }
}

void TetheringManager::Impl::connected(Conn *c)
{
    c->ownNonce = newNonce();
    QCborMap hello;
    hello.insert(kId, id);
    hello.insert(kNonce, c->ownNonce);
    if (c->kind == Conn::Kind::PairOut) {
        hello.insert(kText, text);
        hello.insert(kPort, server ? server->serverPort() : 0);
        send(c, QStringLiteral("hello"), hello);
        c->step = Conn::Step::AwaitChallenge;
    } else if (c->kind == Conn::Kind::StreamOut) {
        send(c, QStringLiteral("shello"), hello);
        c->step = Conn::Step::AwaitStreamChallenge;
    }
}

void TetheringManager::Impl::readFrames(Conn *c)
{
    if (c->timer->isActive())
        c->timer->start();
    QPointer<Conn> guard(c);
    while (guard && !c->dead) {
        const qint64 limit = c->step == Conn::Step::AwaitData ? c->size : kMaxMessageBytes;
        QByteArray payload;
        const FrameStatus status = takeFrame(c->socket, limit, &payload);
        if (status == FrameStatus::Incomplete)
            return;
        if (status == FrameStatus::Oversized) {
            refuse(c);
            return;
        }
        if (c->step == Conn::Step::AwaitData) {
            receiveData(c, payload);
            return;
        }
        const QCborMap message = decodeMessage(payload);
        if (message.isEmpty()) {
            refuse(c);
            return;
        }
        handle(c, message);
    }
}

void TetheringManager::Impl::refuse(Conn *c)
{
    const bool pairing = c->kind == Conn::Kind::PairIn || c->kind == Conn::Kind::PairOut;
    const bool wasActiveStream = activeStream == c;
    const QString peer = c->peerId;
    drop(c, encodeMessage(QStringLiteral("refused"), {}));
    if (wasActiveStream)
        finishStream(false);
    else if (pairing && !peer.isEmpty())
        emit q->PairingFailed(peer);
}

void TetheringManager::Impl::lost(Conn *c)
{
    const QString peerId = c->peerId;
    switch (c->step) {
    case Conn::Step::Paired: {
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
    default:
        break;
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

TetheringManager::Impl::Peer *TetheringManager::Impl::findPeer(const QString &peerId)
{
    for (Peer &peer : peers)
        if (peer.info.ManagerIdentifier == peerId)
            return &peer;
    return nullptr;
}

void TetheringManager::Impl::removePeer(const QString &peerId, const QByteArray &lastMessage)
{
    for (qsizetype i = 0; i < peers.size(); ++i) {
        if (peers[i].info.ManagerIdentifier != peerId)
            continue;
        const Peer peer = peers.takeAt(i);
        for (Conn *channel : peer.channels)
            drop(channel, lastMessage);
        return;
    }
}

QCborArray TetheringManager::Impl::localProfiles() const
{
    QCborArray list;
    for (const auto &profile : profiles) {
        if (!profile)
            continue;
        QCborMap entry;
        entry.insert(kId, profile->Identifier());
        entry.insert(kText, profile->Text().left(kMaxTextChars));
        list.append(entry);
    }
    return list;
}

TetheringProfileInfoList TetheringManager::Impl::parseProfiles(
    const QCborMap &message, const QString &peerId)
{
    TetheringProfileInfoList result;
    const QCborArray list = message.value(kProfiles).toArray();
    for (const QCborValue &value : list) {
        if (result.size() >= kMaxProfiles)
            break;
        const QCborMap entry = value.toMap();
        TetheringProfileInfo info;
        info.ManagerIdentifier = peerId;
        info.ProfileIdentifier = entry.value(kId).toString();
        info.ProfileText = boundedText(entry, kText);
        if (validId(info.ProfileIdentifier))
            result.append(info);
    }
    return result;
}

void TetheringManager::Impl::paired(
    Conn *c, const TetheringProfileInfoList &remote, const QString &password)
{
    c->step = Conn::Step::Paired;
    c->timer->stop();
    TetheringManagerInfo info;
    info.ManagerIdentifier = c->peerId;
    info.ManagerText = c->peerText;
    info.Address = plainAddress(c->socket->peerAddress());
    info.Port = c->peerPort;
    if (Peer *peer = findPeer(c->peerId)) {
        peer->info = info;
        peer->profiles = remote;
        peer->password = password;
        peer->channels.append(c);
    } else {
        peers.append({ info, remote, password, { c } });
    }
    emit q->EndProfilesDiscovery(remote);
}

// The pairing proofs bind both nonces and both identifiers, initiator first.
static QByteArray pairingMac(const QString &password, const char *role,
    const QByteArray &initiatorNonce, const QByteArray &responderNonce, const QString &initiator,
    const QString &responder)
{
    return mac(password,
        { QByteArray(role), initiatorNonce, responderNonce, initiator.toUtf8(),
            responder.toUtf8() });
}

void TetheringManager::Impl::handle(Conn *c, const QCborMap &message)
{
    const QString type = messageType(message);
    using Step = Conn::Step;

    if (c->step == Step::Paired) {
        if (type == QLatin1String("bye")) {
            const QString peerId = c->peerId;
            removePeer(peerId, {});
            emit q->RemoteManagerShutdown(peerId);
        } else if (type == QLatin1String("unpair")) {
            removePeer(c->peerId, {});
        }
        return; // anything else on a pairing channel is ignored
    }

    if (c->kind == Conn::Kind::Incoming) {
        const QString from = message.value(kId).toString();
        const QByteArray nonce = message.value(kNonce).toByteArray();
        if (!validId(from) || from == id || !validNonce(nonce)) {
            refuse(c);
            return;
        }
        c->peerNonce = nonce;
        c->ownNonce = newNonce();
        QCborMap answer;
        answer.insert(kId, id);
        answer.insert(kNonce, c->ownNonce);
        if (type == QLatin1String("hello")) {
            c->kind = Conn::Kind::PairIn;
            c->peerId = from;
            c->peerText = boundedText(message, kText);
            c->peerPort = validPort(message);
            if (c->peerPort == 0) {
                refuse(c);
                return;
            }
            answer.insert(kText, text);
            answer.insert(kPort, server ? server->serverPort() : 0);
            send(c, QStringLiteral("challenge"), answer);
            c->step = Step::AwaitProof;
        } else if (type == QLatin1String("shello") && findPeer(from)) {
            // Only a paired manager may send; it proves the password again below.
            c->kind = Conn::Kind::StreamIn;
            c->peerId = from;
            send(c, QStringLiteral("schal"), answer);
            c->step = Step::AwaitHeader;
        } else {
            refuse(c);
        }
        return;
    }

    switch (c->step) {
    case Step::AwaitChallenge: {
        const QByteArray nonce = message.value(kNonce).toByteArray();
        if (type != QLatin1String("challenge") || message.value(kId).toString() != c->peerId
            || !validNonce(nonce) || validPort(message) == 0) {
            refuse(c);
            return;
        }
        c->peerNonce = nonce;
        c->peerText = boundedText(message, kText);
        c->peerPort = validPort(message);
        QString password = config.password;
        QPointer<Conn> guard(c);
        emit q->RequestManagerPassword(c->peerId, password);
        if (!guard || c->dead)
            return;
        c->password = password;
        QCborMap proof;
        proof.insert(
            kMac, pairingMac(password, "pair-initiator", c->ownNonce, c->peerNonce, id, c->peerId));
        proof.insert(kProfiles, localProfiles());
        send(c, QStringLiteral("proof"), proof);
        c->step = Step::AwaitWelcome;
        return;
    }
    case Step::AwaitProof: {
        const QByteArray expected = pairingMac(
            config.password, "pair-initiator", c->peerNonce, c->ownNonce, c->peerId, id);
        if (type != QLatin1String("proof")
            || !sameMac(message.value(kMac).toByteArray(), expected)) {
            refuse(c);
            return;
        }
        QCborMap welcome;
        welcome.insert(kMac,
            pairingMac(
                config.password, "pair-responder", c->peerNonce, c->ownNonce, c->peerId, id));
        welcome.insert(kProfiles, localProfiles());
        send(c, QStringLiteral("welcome"), welcome);
        paired(c, parseProfiles(message, c->peerId), config.password);
        return;
    }
    case Step::AwaitWelcome: {
        const QByteArray expected
            = pairingMac(c->password, "pair-responder", c->ownNonce, c->peerNonce, id, c->peerId);
        if (type != QLatin1String("welcome")
            || !sameMac(message.value(kMac).toByteArray(), expected)) {
            refuse(c);
            return;
        }
        paired(c, parseProfiles(message, c->peerId), c->password);
        return;
    }
    case Step::AwaitStreamChallenge: {
        const QByteArray nonce = message.value(kNonce).toByteArray();
        if (type != QLatin1String("schal") || message.value(kId).toString() != c->peerId
            || !validNonce(nonce)) {
            refuse(c);
            return;
        }
        c->peerNonce = nonce;
        const QByteArray sha = QCryptographicHash::hash(active.data, QCryptographicHash::Sha256);
        QCborMap header;
        header.insert(kProfile, active.remote.ProfileIdentifier);
        header.insert(kFrom, active.fromId);
        header.insert(kDesc, active.description);
        header.insert(kSize, qint64(active.data.size()));
        header.insert(kSha, sha);
        header.insert(kMac,
            streamMac(c->password, c->ownNonce, c->peerNonce, id, c->peerId,
                active.remote.ProfileIdentifier, active.fromId, active.description,
                active.data.size(), sha));
        send(c, QStringLiteral("stream"), header);
        c->socket->write(frame(active.data));
        c->step = Step::AwaitAck;
        return;
    }
    case Step::AwaitHeader: {
        c->targetProfile = message.value(kProfile).toString();
        c->fromProfile = message.value(kFrom).toString();
        c->description = message.value(kDesc).toString();
        c->size = message.value(kSize).toInteger(-1);
        c->sha = message.value(kSha).toByteArray();
        const bool wellFormed = type == QLatin1String("stream") && c->size >= 0
            && c->size <= config.maxStreamBytes && c->description.size() <= kMaxTextChars
            && c->sha.size() == 32;
        const QByteArray expected = streamMac(config.password, c->peerNonce, c->ownNonce, c->peerId,
            id, c->targetProfile, c->fromProfile, c->description, c->size, c->sha);
        if (!wellFormed || !sameMac(message.value(kMac).toByteArray(), expected)
            || !findPeer(c->peerId) || !localProfile(c->targetProfile)) {
            refuse(c);
            return;
        }
        c->step = Step::AwaitData;
        return;
    }
    case Step::AwaitAck:
        if (activeStream == c) {
            drop(c, {});
            finishStream(type == QLatin1String("ok"));
        } else {
            drop(c, {});
        }
        return;
    default:
        refuse(c);
        return;
    }
}

QByteArray TetheringManager::Impl::streamMac(const QString &password, const QByteArray &senderNonce,
    const QByteArray &receiverNonce, const QString &sender, const QString &receiver,
    const QString &profile, const QString &from, const QString &description, qint64 size,
    const QByteArray &sha)
{
    return mac(password,
        { QByteArrayLiteral("stream"), senderNonce, receiverNonce, sender.toUtf8(),
            receiver.toUtf8(), profile.toUtf8(), from.toUtf8(), description.toUtf8(),
            QByteArray::number(size), sha });
}

TetheringAppProfile *TetheringManager::Impl::localProfile(const QString &profileId) const
{
    for (const auto &profile : profiles)
        if (profile && profile->Identifier() == profileId && profile->Enabled())
            return profile;
    return nullptr;
}

void TetheringManager::Impl::receiveData(Conn *c, const QByteArray &data)
{
    if (data.size() != c->size
        || QCryptographicHash::hash(data, QCryptographicHash::Sha256) != c->sha) {
        refuse(c);
        return;
    }
    QPointer<TetheringAppProfile> target = localProfile(c->targetProfile);
    const Peer *peer = findPeer(c->peerId);
    if (!target || !peer) {
        refuse(c);
        return;
    }
    TetheringResource resource;
    resource.Hint = c->description;
    resource.Value = data;
    resource.Sender.ManagerIdentifier = c->peerId;
    resource.Sender.ProfileIdentifier = c->fromProfile;
    for (const TetheringProfileInfo &info : peer->profiles)
        if (info.ProfileIdentifier == c->fromProfile)
            resource.Sender.ProfileText = info.ProfileText;
    drop(c, encodeMessage(QStringLiteral("ok"), {}));
    emit target->ResourceReceived(resource);
}

// --- Outgoing streams -------------------------------------------------------------------

void TetheringManager::Impl::enqueue(TetheringAppProfile *from, const TetheringProfileInfo &remote,
    const QString &description, const QByteArray &data)
{
    queue.append({ from, from->Identifier(), remote, description, data });
    startNextStream();
}

void TetheringManager::Impl::startNextStream()
{
    while (!activeStream && !queue.isEmpty() && enabled) {
        active = queue.takeFirst();
        const Peer *peer = findPeer(active.remote.ManagerIdentifier);
        if (!peer) {
            reportSent(active, false);
            continue;
        }
        auto *socket = new QTcpSocket(q);
        Conn *c = addConn(socket, Conn::Kind::StreamOut);
        c->peerId = peer->info.ManagerIdentifier;
        c->password = peer->password;
        activeStream = c;
        socket->connectToHost(peer->info.Address, peer->info.Port);
    }
}

void TetheringManager::Impl::finishStream(bool delivered)
{
    activeStream = nullptr;
    const OutStream done = active;
    active = {};
    // Reported from the event loop, so a handler may queue more at once.
    QTimer::singleShot(0, q, [this] { startNextStream(); });
    reportSent(done, delivered);
}

void TetheringManager::Impl::reportSent(const OutStream &stream, bool delivered)
{
    if (stream.from)
        emit stream.from->StreamSent(stream.remote, stream.description, delivered);
}

// --- TetheringManager ------------------------------------------------------------------

TetheringManager::TetheringManager(QObject *parent)
    : TetheringManager(TetheringConfig::fromSettings(), parent)
{
}

TetheringManager::TetheringManager(const TetheringConfig &config, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(this, config))
{
    qRegisterMetaType<TetheringManagerInfo>();
    qRegisterMetaType<TetheringProfileInfo>();
    qRegisterMetaType<TetheringResource>();
    qRegisterMetaType<TetheringManagerInfoList>();
    qRegisterMetaType<TetheringProfileInfoList>();
}

TetheringManager::~TetheringManager()
{
    for (const auto &profile : d->profiles)
        if (profile)
            profile->d->manager = nullptr;
    if (d->enabled)
        d->close(false);
}

QString TetheringManager::Text() const
{
    return d->text;
}

void TetheringManager::setText(const QString &text)
{
    d->text = text;
}

QString TetheringManager::Identifier() const
{
    return d->id;
}

bool TetheringManager::Enabled() const
{
    return d->enabled;
}

void TetheringManager::setEnabled(bool enabled)
{
    if (enabled == d->enabled)
        return;
    d->enabled = enabled;
    if (enabled)
        d->open();
    else
        d->close(true);
}

QString TetheringManager::AllowedAdapters() const
{
    return d->adapters;
}

void TetheringManager::setAllowedAdapters(const QString &adapters)
{
    if (adapters == kNetwork || adapters == kNetworkV4 || adapters == kNetworkV6)
        d->adapters = adapters;
}

QString TetheringManager::Password() const
{
    return d->config.password;
}

void TetheringManager::setPassword(const QString &password)
{
    d->config.password = password;
}

TetheringConfig TetheringManager::config() const
{
    return d->config;
}

void TetheringManager::setConfig(const TetheringConfig &config)
{
    d->config = config;
}

void TetheringManager::setDiscoveryTargets(const QList<TetheringTarget> &targets)
{
    d->config.discoveryTargets = targets;
}

quint16 TetheringManager::discoveryPort() const
{
    return d->listenSocket ? d->listenSocket->localPort() : 0;
}

quint16 TetheringManager::pairingPort() const
{
    return d->server ? d->server->serverPort() : 0;
}

bool TetheringManager::DiscoverManagers()
{
    if (!d->enabled || !d->querySocket)
        return false;
    d->found.clear();
    QCborMap request;
    request.insert(kId, d->id);
    request.insert(kText, d->text);
    const QByteArray datagram = encodeMessage(QStringLiteral("disc"), request);
    const QList<TetheringTarget> targets = d->targets();
    for (const TetheringTarget &target : targets)
        d->querySocket->writeDatagram(datagram, target.address, target.port);
    d->discovering = true;
    d->discoveryTimer.start(d->config.discoveryTimeoutMs);
    return true;
}

void TetheringManager::PairManager(const TetheringManagerInfo &manager)
{
    if (!d->enabled || !validId(manager.ManagerIdentifier) || manager.ManagerIdentifier == d->id
        || manager.Port == 0 || manager.Address.isNull())
        return;
    auto *socket = new QTcpSocket(this);
    Impl::Conn *c = d->addConn(socket, Impl::Conn::Kind::PairOut);
    c->peerId = manager.ManagerIdentifier;
    socket->connectToHost(manager.Address, manager.Port);
}

void TetheringManager::UnPairManager(const TetheringManagerInfo &manager)
{
    d->removePeer(manager.ManagerIdentifier, encodeMessage(QStringLiteral("unpair"), {}));
}

TetheringManagerInfoList TetheringManager::PairedManagers() const
{
    TetheringManagerInfoList result;
    for (const Impl::Peer &peer : d->peers)
        result.append(peer.info);
    return result;
}

TetheringProfileInfoList TetheringManager::RemoteProfiles() const
{
    TetheringProfileInfoList result;
    for (const Impl::Peer &peer : d->peers)
        result.append(peer.profiles);
    return result;
}

// --- TetheringAppProfile ---------------------------------------------------------------

TetheringAppProfile::TetheringAppProfile(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    d->id = newIdentifier();
}

TetheringAppProfile::~TetheringAppProfile()
{
    setManager(nullptr);
}

TetheringManager *TetheringAppProfile::Manager() const
{
    return d->manager;
}

void TetheringAppProfile::setManager(TetheringManager *manager)
{
    if (d->manager)
        d->manager->d->profiles.removeAll(this);
    d->manager = manager;
    if (manager)
        manager->d->profiles.append(this);
}

QString TetheringAppProfile::Text() const
{
    return d->text;
}

void TetheringAppProfile::setText(const QString &text)
{
    d->text = text;
}

QString TetheringAppProfile::Identifier() const
{
    return d->id;
}

bool TetheringAppProfile::Enabled() const
{
    return d->enabled;
}

void TetheringAppProfile::setEnabled(bool enabled)
{
    d->enabled = enabled;
}

bool TetheringAppProfile::Connect(const TetheringProfileInfo &remote)
{
    if (!d->enabled || !d->manager || !d->manager->Enabled())
        return false;
    const TetheringProfileInfoList known = d->manager->RemoteProfiles();
    if (std::none_of(
            known.begin(), known.end(), [&](const auto &p) { return sameProfile(p, remote); }))
        return false;
    if (std::none_of(d->connected.begin(), d->connected.end(),
            [&](const auto &p) { return sameProfile(p, remote); }))
        d->connected.append(remote);
    return true;
}

void TetheringAppProfile::Disconnect(const TetheringProfileInfo &remote)
{
    d->connected.removeIf([&](const auto &p) { return sameProfile(p, remote); });
}

bool TetheringAppProfile::isConnected(const TetheringProfileInfo &remote) const
{
    if (!d->enabled || !d->manager || !d->manager->Enabled())
        return false;
    if (std::none_of(d->connected.begin(), d->connected.end(),
            [&](const auto &p) { return sameProfile(p, remote); }))
        return false;
    const TetheringProfileInfoList known = d->manager->RemoteProfiles();
    return std::any_of(
        known.begin(), known.end(), [&](const auto &p) { return sameProfile(p, remote); });
}

bool TetheringAppProfile::SendStream(
    const TetheringProfileInfo &remote, const QString &description, const QByteArray &data)
{
    if (!isConnected(remote) || data.size() > d->manager->d->config.maxStreamBytes
        || description.size() > kMaxTextChars)
        return false;
    d->manager->d->enqueue(this, remote, description, data);
    return true;
}

bool TetheringAppProfile::SendStream(
    const TetheringProfileInfo &remote, const QString &description, QIODevice *stream)
{
    if (!stream || !stream->isReadable() || !isConnected(remote))
        return false;
    if (!stream->isSequential()) {
        if (stream->size() > d->manager->d->config.maxStreamBytes || !stream->seek(0))
            return false;
    }
    const QByteArray data = stream->read(d->manager->d->config.maxStreamBytes + 1);
    return SendStream(remote, description, data);
}
