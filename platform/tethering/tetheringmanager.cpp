/*
 * Sets up the tethering manager's sockets and UDP discovery, and implements the public
 * TetheringManager and TetheringAppProfile methods on top of their Impl state. Enabling opens
 * three sockets: a TCP pairing server on a system-chosen port, a UDP listener on the discovery
 * port that answers "disc" requests, and a UDP query socket from which this copy's own requests
 * leave and on which "ann" answers are accepted. DiscoverManagers starts a DiscoveryRound and
 * sends requests to the configured targets, or else to every broadcast and all-nodes address. A
 * single-shot timer ends the round and emits what it collected. Profiles register in their
 * manager's list and may only send to profiles of paired managers that they have connected to.
 */
#include "platform/tethering/tethering.h"
#include "platform/tethering/tetheringimpl.h"
#include "platform/tethering/wire.h"

#include <QCborArray>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QUuid>

#include <algorithm>

using namespace TetheringWire;
using namespace TetheringCheck;

QHostAddress TetheringCheck::plainAddress(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4) : address;
}

// Only the length is checked: from 1 to 64 characters, with any content allowed.
bool TetheringCheck::validId(const QString &id)
{
    return !id.isEmpty() && id.size() <= 64;
}

// A missing or non-text value gives an empty string. Longer text is cut to kMaxTextChars rather
// than rejected.
QString TetheringCheck::boundedText(const QCborMap &message, const QString &key)
{
    return message.value(key).toString().left(kMaxTextChars);
}

namespace {

// These are the only values setAllowedAdapters accepts. Any value other than the V4 and V6 names
// means both address families.
const QString kNetwork = QStringLiteral("Network");
const QString kNetworkV4 = QStringLiteral("Network_V4");
const QString kNetworkV6 = QStringLiteral("Network_V6");

// The port is read through integerField with the range 1 to 65535 and a fallback of 0.
// takeAnnouncement treats 0 as no usable port.
quint16 validPort(const QCborMap &message)
{
    return quint16(integerField(message.value(kPort), 1, 65535, 0));
}

// A random UUID without braces is 36 characters long, so it always passes validId.
QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Profiles are matched by their two identifiers only, so a changed profile text still matches.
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
    , salt(newNonce())
{
    // Single-shot, so the round ends once, when the timeout given by the latest DiscoverManagers
    // call runs out.
    discoveryTimer.setSingleShot(true);
    // The round is stopped before its managers are emitted.
    QObject::connect(&discoveryTimer, &QTimer::timeout, q, [this] {
        round.stop();
        emit q->EndManagersDiscovery(round.managers());
    });
}

// With loopbackOnly, the IPv6 loopback is used only for Network_V6; Network and Network_V4 bind
// 127.0.0.1. Otherwise the wildcard address of the allowed family or families is used.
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

// Filters configured discovery targets by family. Under Network, every address passes.
bool TetheringManager::Impl::allowed(const QHostAddress &address) const
{
    if (adapters == kNetworkV4)
        return address.protocol() == QAbstractSocket::IPv4Protocol;
    if (adapters == kNetworkV6)
        return address.protocol() == QAbstractSocket::IPv6Protocol;
    return true;
}

// Configured targets take precedence and are filtered only by family. With loopbackOnly and no
// configured targets, nothing is sent. Otherwise each interface that is up, running and not
// loopback adds its IPv4 broadcast addresses, plus the all-nodes group scoped to it if it can
// multicast. For example, one interface with one IPv4 address under Network gives two targets.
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
    // A discovery port of 0 means requests go to the default port, even though open then binds the
    // listener to a system-chosen port.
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
            // ff02::1 is link-local, so the interface name is set as the scope; that picks the
            // interface each request leaves from.
            QHostAddress allNodes(QStringLiteral("ff02::1"));
            allNodes.setScopeId(iface.name());
            result.append({ allNodes, port });
        }
    }
    return result;
}

// Runs only when setEnabled switches from disabled to enabled. Bind failures are only logged, so
// the manager stays enabled; pairingPort or discoveryPort then report whatever port the socket
// holds, which may be 0.
void TetheringManager::Impl::open()
{
    const QHostAddress address = bindAddress();
    server = new QTcpServer(q);
    // Port 0 lets the system choose. answerDiscovery advertises whatever port was chosen.
    if (!server->listen(address, 0))
        qWarning("tethering: cannot open the pairing port: %s", qPrintable(server->errorString()));
    QObject::connect(server, &QTcpServer::newConnection, q, [this] { acceptConnections(); });

    listenSocket = new QUdpSocket(q);
    // A fixed discovery port is bound shared, so several copies on one host can listen on it.
    const auto mode = config.discoveryPort ? QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint
                                           : QUdpSocket::DefaultForPlatform;
    if (!listenSocket->bind(address, config.discoveryPort, mode))
        qWarning("tethering: cannot open the discovery port %u: %s", config.discoveryPort,
            qPrintable(listenSocket->errorString()));
    QObject::connect(
        listenSocket, &QUdpSocket::readyRead, q, [this] { readDatagrams(listenSocket); });

    // Requests and answers leave from a port of this copy's own, so that the
    // answers, and the direct questions that check them, reach this copy even
    // when several copies share the discovery port.
    querySocket = new QUdpSocket(q);
    querySocket->bind(address, 0);
    QObject::connect(
        querySocket, &QUdpSocket::readyRead, q, [this] { readDatagrams(querySocket); });
}

// Queued and active streams are collected before anything is dropped, with the active one first.
// Paired channels get a graceful "bye". Then every remaining connection is dropped without a last
// message, the sockets are deleted, and only at the end are senders told of the failed streams, if
// notify is set.
void TetheringManager::Impl::close(bool notify)
{
    discoveryTimer.stop();
    round.stop();
    QList<OutStream> failed = queue;
    queue.clear();
    if (activeStream) {
        failed.prepend(active);
        activeStream = nullptr;
        active = {};
    }
    // Works on copies, since drop can change peers and conns while they are walked.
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
    // The destructor passes false, so a manager being destroyed reports no failed streams.
    if (notify)
        for (const OutStream &stream : failed)
            reportSent(stream, false);
}

// --- Discovery -----------------------------------------------------------------------

void TetheringManager::Impl::readDatagrams(QUdpSocket *socket)
{
    // The guard ends the loop if the socket is deleted while a datagram is being handled.
    QPointer<QUdpSocket> guard(socket);
    while (guard && socket->hasPendingDatagrams()) {
        // A datagram longer than kMaxDatagramBytes is read cut off at that size; the rest is lost.
        const QNetworkDatagram datagram = socket->receiveDatagram(kMaxDatagramBytes);
        const QCborMap message = decodeMessage(datagram.data());
        const QString type = messageType(message);
        // A sender port of 0 or -1 could not be answered, so such datagrams are skipped.
        if (datagram.senderPort() <= 0)
            continue;
        // Requests are answered whichever socket they reach. Answers count only on the query
        // socket, where replies to this copy's own requests arrive.
        if (type == QLatin1String("disc"))
            answerDiscovery(datagram, message);
        else if (type == QLatin1String("ann") && socket == querySocket)
            takeAnnouncement(datagram, message);
    }
}

// Skips invalid identifiers, this copy's own requests and requests arriving while the sockets are
// gone. The answer echoes the request's nonce, cut to kNonceBytes, and goes from the query socket
// back to the sender's address and port.
void TetheringManager::Impl::answerDiscovery(
    const QNetworkDatagram &datagram, const QCborMap &message)
{
    const QString from = message.value(kId).toString();
    if (!validId(from) || from == id || !server || !querySocket)
        return;
    QCborMap answer;
    answer.insert(kId, id);
    answer.insert(kText, text);
    answer.insert(kPort, server->serverPort());
    answer.insert(kNonce, message.value(kNonce).toByteArray().left(kNonceBytes));
    querySocket->writeDatagram(encodeMessage(QStringLiteral("ann"), answer),
        datagram.senderAddress(), quint16(datagram.senderPort()));
}

// Answers with an invalid identifier, this copy's own identifier, or port 0 are dropped. The round
// judges the nonce. A Probe verdict sends a direct request to the answer's sender, so the answer
// can be checked against a nonce issued for that very address.
void TetheringManager::Impl::takeAnnouncement(
    const QNetworkDatagram &datagram, const QCborMap &message)
{
    TetheringManagerInfo info;
    info.ManagerIdentifier = message.value(kId).toString();
    info.ManagerText = boundedText(message, kText);
    info.Port = validPort(message);
    if (!validId(info.ManagerIdentifier) || info.ManagerIdentifier == id || info.Port == 0)
        return;
    const QHostAddress sender = datagram.senderAddress();
    const quint16 senderPort = quint16(datagram.senderPort());
    // The address is always the answer's own sender, never one it names.
    if (round.answer(sender, senderPort, message.value(kNonce).toByteArray(), info)
        == DiscoveryRound::Verdict::Probe)
        sendDiscovery(sender, senderPort);
}

// The nonce is issued per address by the round, which is how answers are matched to the requests
// that caused them.
void TetheringManager::Impl::sendDiscovery(const QHostAddress &address, quint16 port)
{
    QCborMap request;
    request.insert(kId, id);
    request.insert(kText, text);
    request.insert(kNonce, round.nonceFor(address));
    querySocket->writeDatagram(encodeMessage(QStringLiteral("disc"), request), address, port);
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
    // Registered so these types can be carried by queued signal connections.
    qRegisterMetaType<TetheringManagerInfo>();
    qRegisterMetaType<TetheringProfileInfo>();
    qRegisterMetaType<TetheringResource>();
    qRegisterMetaType<TetheringManagerInfoList>();
    qRegisterMetaType<TetheringProfileInfoList>();
}

TetheringManager::~TetheringManager()
{
    // Profiles that outlive the manager lose their pointer first, so their later calls see no
    // manager.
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
    // Setting the current value again does nothing, so open never runs twice over live sockets.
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
    // Any other value is ignored. The new value takes effect at the next open for binding, and at
    // the next discovery for targets.
    if (adapters == kNetwork || adapters == kNetworkV4 || adapters == kNetworkV6)
        d->adapters = adapters;
}

TetheringConfig TetheringManager::config() const
{
    return d->config;
}

void TetheringManager::setConfig(const TetheringConfig &config)
{
    // Sockets that are already open keep their binding until the manager is disabled and enabled
    // again.
    d->config = config;
}

void TetheringManager::setDiscoveryTargets(const QList<TetheringTarget> &targets)
{
    d->config.discoveryTargets = targets;
}

quint16 TetheringManager::discoveryPort() const
{
    // 0 while disabled, because the socket exists only between open and close.
    return d->listenSocket ? d->listenSocket->localPort() : 0;
}

quint16 TetheringManager::pairingPort() const
{
    return d->server ? d->server->serverPort() : 0;
}

bool TetheringManager::DiscoverManagers()
{
    // Fails only when the manager is disabled or has no query socket. A new call restarts the
    // timer with the current timeout.
    if (!d->enabled || !d->querySocket)
        return false;
    d->round.start();
    const QList<TetheringTarget> targets = d->targets();
    for (const TetheringTarget &target : targets)
        d->sendDiscovery(target.address, target.port);
    d->discoveryTimer.start(d->config.discoveryTimeoutMs);
    return true;
}

void TetheringManager::PairManager(const TetheringManagerInfo &manager)
{
    // Invalid, self-referring or portless targets, and managers already paired or being paired,
    // are ignored without emitting PairingFailed.
    if (!d->enabled || !validId(manager.ManagerIdentifier) || manager.ManagerIdentifier == d->id
        || manager.Port == 0 || manager.Address.isNull())
        return;
    // Paired, or pairing, already: that pairing stands.
    if (d->findPeer(manager.ManagerIdentifier) || d->pairingWith(manager.ManagerIdentifier))
        return;
    const QHostAddress address = plainAddress(manager.Address);
    // A copy answering discovery could be an impostor trying guesses on us:
    // the pairings this copy starts are limited like those it answers.
    const qint64 wait = d->limiter.waitFor(address);
    if (wait > 0) {
        d->reportRefused(address, tr("too many failed attempts, try again later"));
        if (d->worthRetrying(address, wait))
            d->retryPairing(manager, wait);
        emit PairingFailed(manager.ManagerIdentifier);
        return;
    }
    // The socket is parented to the manager. The Conn records whom the pairing is for, so the
    // answering identifier can be checked against it.
    auto *socket = new QTcpSocket(this);
    Impl::Conn *c = d->addConn(socket, Impl::Conn::Kind::PairOut);
    c->peerId = manager.ManagerIdentifier;
    c->address = address;
    c->target = manager;
    socket->connectToHost(address, manager.Port);
}

void TetheringManager::UnPairManager(const TetheringManagerInfo &manager)
{
    // The channels get "unpair" as their last message. An identifier that is not paired changes
    // nothing.
    d->removePeer(manager.ManagerIdentifier, encodeMessage(QStringLiteral("unpair"), {}));
}

TetheringManagerInfoList TetheringManager::PairedManagers() const
{
    TetheringManagerInfoList result;
    for (const Impl::Peer &peer : d->peers)
        result.append(peer.info);
    return result;
}

void TetheringManager::setClock(std::function<qint64()> clock)
{
    // Replaces the limiter's time source, so its waits can be driven by another clock.
    d->limiter.setClock(std::move(clock));
}

TetheringProfileInfoList TetheringManager::RemoteProfiles() const
{
    // Profiles of all paired managers, grouped in the order the managers paired.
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

// Removing from the previous manager first keeps a profile in at most one manager's list. Setting
// the same manager again moves it to the end of that list.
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
    // Disabling keeps the connected list, but Connect and isConnected return false until the
    // profile is enabled again.
    d->enabled = enabled;
}

bool TetheringAppProfile::Connect(const TetheringProfileInfo &remote)
{
    // Only a profile that a paired manager currently offers can be connected. Connecting twice
    // keeps one entry, and both calls return true.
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

void TetheringAppProfile::setStreamTarget(StreamTarget target)
{
    d->target = std::move(target);
}

void TetheringAppProfile::Disconnect(const TetheringProfileInfo &remote)
{
    d->connected.removeIf([&](const auto &p) { return sameProfile(p, remote); });
}

bool TetheringAppProfile::isConnected(const TetheringProfileInfo &remote) const
{
    // Requires both a stored connection and the profile still being offered. After an unpairing
    // this turns false without Disconnect being called.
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
    // Sizes are checked here, before queueing. enqueue owns delivery, which is reported later
    // through reportSent.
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
    // A random-access device is checked by size and read from its start. A sequential one cannot
    // be measured beforehand.
    if (!stream->isSequential()) {
        if (stream->size() > d->manager->d->config.maxStreamBytes || !stream->seek(0))
            return false;
    }
    // Reading one byte beyond the limit lets the byte-array overload reject over-long streams.
    // With a limit of 1000, a 1500-byte pipe yields 1001 bytes and the send fails.
    const QByteArray data = stream->read(d->manager->d->config.maxStreamBytes + 1);
    return SendStream(remote, description, data);
}
