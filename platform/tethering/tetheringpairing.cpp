// Pairing: the handshake on a connection, the profile lists once both sides
// are confirmed, and the pairing channel that stays open afterwards.

#include "platform/pake/spake2.h"
#include "platform/tethering/tetheringimpl.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace TetheringWire;
using namespace TetheringCheck;

namespace {

const QString kProfiles = QStringLiteral("profiles");

constexpr int kKeptScalars = 8;

} // namespace

QByteArray TetheringManager::Impl::scalarFor(const QString &password, const QByteArray &forSalt)
{
    for (qsizetype i = 0; i < scalars.size(); ++i) {
        if (scalars[i].salt == forSalt && scalars[i].password == password) {
            scalars.move(i, 0);
            return scalars.first().w;
        }
    }
    const QByteArray w = Spake2::passwordScalar(password, forSalt);
    if (w.isEmpty())
        return {};
    scalars.prepend({ password, forSalt, w });
    while (scalars.size() > kKeptScalars)
        scalars.removeLast();
    return w;
}

void TetheringManager::Impl::startPairing(Conn *c)
{
    QString password = config.password;
    QPointer<Conn> guard(c);
    emit q->RequestManagerPassword(c->peerId, password);
    if (!guard || c->dead)
        return;
    const PairingIdentity own { id, text, server ? server->serverPort() : quint16(0) };
    c->handshake = std::make_unique<PairingHandshake>(PairingHandshake::Role::Initiator, own,
        QByteArray(), [this, password](const QByteArray &s) { return scalarFor(password, s); });
    const PairingHandshake::Message hello = c->handshake->start();
    send(c, hello.type, hello.fields);
    c->step = Conn::Step::Handshake;
}

void TetheringManager::Impl::onHello(Conn *c, const QCborMap &message)
{
    c->kind = Conn::Kind::PairIn;
    const PairingIdentity own { id, text, server ? server->serverPort() : quint16(0) };
    c->handshake = std::make_unique<PairingHandshake>(PairingHandshake::Role::Responder, own, salt,
        [this](const QByteArray &s) { return scalarFor(config.password, s); });
    onHandshake(c, QStringLiteral("hello"), message);
}

void TetheringManager::Impl::onHandshake(Conn *c, const QString &type, const QCborMap &message)
{
    PairingHandshake &handshake = *c->handshake;
    const bool responder = c->kind == Conn::Kind::PairIn;
    // The responder counts each guess as it is made, before it answers, so
    // that parallel attempts cannot outrun the limit.
    if (responder && type == QLatin1String("pa")) {
        if (limiter.waitFor(c->address) > 0) {
            reportRefused(
                c->address, TetheringManager::tr("too many failed attempts, refused for now"));
            refuse(c);
            return;
        }
        limiter.charge(c->address);
        c->charged = true;
    }
    const PairingHandshake::Message reply = handshake.receive(type, message);
    const bool strangerAnswered
        = !responder && !handshake.peer().id.isEmpty() && handshake.peer().id != c->peerId;
    if (handshake.state() == PairingHandshake::State::Failed || strangerAnswered) {
        if (handshake.failure() == PairingHandshake::Failure::WrongPassword)
            reportRefused(c->address, TetheringManager::tr("wrong password"));
        refuse(c);
        return;
    }
    if (!responder && reply.type == QLatin1String("pa")) {
        // An impostor answering discovery gets one guess from our answer.
        limiter.charge(c->address);
        c->charged = true;
    }
    c->peerId = handshake.peer().id;
    c->step = Conn::Step::Handshake;
    if (!reply.type.isEmpty())
        send(c, reply.type, reply.fields);
    if (handshake.state() != PairingHandshake::State::Confirmed)
        return;

    c->peer = handshake.peer();
    c->sharedKey = handshake.sharedKey();
    c->handshake.reset();
    const ChannelKeys keys = pairingChannelKeys(c->sharedKey);
    if (responder) {
        c->sealOut = FrameSeal(keys.responderToInitiator);
        c->sealIn = FrameSeal(keys.initiatorToResponder);
        QCborMap welcome;
        welcome.insert(kProfiles, localProfiles());
        send(c, QStringLiteral("welcome"), welcome);
        c->step = Conn::Step::AwaitProfiles;
    } else {
        c->sealOut = FrameSeal(keys.initiatorToResponder);
        c->sealIn = FrameSeal(keys.responderToInitiator);
        c->step = Conn::Step::AwaitWelcome;
    }
}

void TetheringManager::Impl::onProfiles(Conn *c, const QString &type, const QCborMap &message)
{
    if (c->step == Conn::Step::AwaitWelcome && type == QLatin1String("welcome")) {
        QCborMap profilesMessage;
        profilesMessage.insert(kProfiles, localProfiles());
        send(c, QStringLiteral("profiles"), profilesMessage);
        paired(c, parseProfiles(message, c->peerId));
    } else if (c->step == Conn::Step::AwaitProfiles && type == QLatin1String("profiles")) {
        paired(c, parseProfiles(message, c->peerId));
    } else {
        refuse(c);
    }
}

void TetheringManager::Impl::onChannel(Conn *c, const QString &type)
{
    if (type == QLatin1String("bye")) {
        const QString peerId = c->peerId;
        removePeer(peerId, {});
        emit q->RemoteManagerShutdown(peerId);
    } else if (type == QLatin1String("unpair")) {
        removePeer(c->peerId, {});
    }
    // anything else on a pairing channel is ignored
}

TetheringManager::Impl::Peer *TetheringManager::Impl::findPeer(const QString &peerId)
{
    for (Peer &peer : peers)
        if (peer.info.ManagerIdentifier == peerId)
            return &peer;
    return nullptr;
}

bool TetheringManager::Impl::isPeerAddress(const QHostAddress &address) const
{
    return std::any_of(
        peers.begin(), peers.end(), [&](const Peer &peer) { return peer.info.Address == address; });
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

void TetheringManager::Impl::paired(Conn *c, const TetheringProfileInfoList &remote)
{
    c->step = Conn::Step::Paired;
    c->proven = true;
    c->timer->stop();
    if (c->charged) {
        limiter.refund(c->address);
        c->charged = false;
    }
    TetheringManagerInfo info;
    info.ManagerIdentifier = c->peerId;
    info.ManagerText = c->peer.text;
    info.Address = c->address;
    info.Port = c->peer.port;
    if (Peer *peer = findPeer(c->peerId)) {
        peer->info = info;
        peer->profiles = remote;
        peer->channels.append(c);
    } else {
        peers.append({ info, remote, { c } });
    }
    emit q->EndProfilesDiscovery(remote);
}
