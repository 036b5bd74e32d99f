// Streams between paired managers: the sender's queue, one connection per
// stream, and the receiver writing each stream to its file as it arrives.

#include "platform/tethering/tetheringimpl.h"

#include <QTcpSocket>

using namespace TetheringWire;
using namespace TetheringCheck;

namespace {

// Field names of the "stream" header, written by onStreamChallenge and read back by
// onStreamHeader.
const QString kKey = QStringLiteral("key");
const QString kProfile = QStringLiteral("profile");
const QString kFrom = QStringLiteral("from");
const QString kDesc = QStringLiteral("desc");
const QString kSize = QStringLiteral("size");

// Incoming streams at once, and the total they may declare together (in
// streams of the largest size), whoever sends them.
constexpr int kMaxStreamsAtOnce = 4;
// onStreamHeader adds up the declared sizes of every connection that has an open file. With a
// maxStreamBytes of 100 MB, two 100 MB streams in flight fill the budget, so a third stream of any
// nonzero size is refused. A fifth stream of any size is also refused.
constexpr int kMaxLargestStreamsInFlight = 2;

} // namespace

// Returns the first enabled profile with that identifier. A disabled or unknown one gives nullptr,
// and the receiving steps refuse on that.
TetheringAppProfile *TetheringManager::Impl::localProfile(const QString &profileId) const
{
    for (const auto &profile : profiles)
        if (profile && profile->Identifier() == profileId && profile->Enabled())
            return profile;
    return nullptr;
}

// Receiver side. A connection is accepted only when its key id matches a channel of a known peer.
// If several channels match, the last one wins.
void TetheringManager::Impl::onStreamHello(Conn *c, const QCborMap &message)
{
    const QString from = message.value(kId).toString();
    const QByteArray key = message.value(kKey).toByteArray();
    const QByteArray nonce = message.value(kNonce).toByteArray();
    const Peer *peer = findPeer(from);
    const Conn *channel = nullptr;
    if (peer)
        for (const Conn *candidate : peer->channels)
            if (keyId(candidate->sharedKey) == key)
                channel = candidate;
    // Only a paired manager may send; its frames prove the pairing's key below.
    if (!channel || nonce.size() != kNonceBytes) {
        refuse(c);
        return;
    }
    // The connection adopts that channel's shared key. This side's nonce is the second half of the
    // salt, because streamKeys takes the sender's nonce first.
    c->kind = Conn::Kind::StreamIn;
    c->peerId = from;
    c->sharedKey = channel->sharedKey;
    c->peerNonce = nonce;
    c->ownNonce = newNonce();
    QCborMap challenge;
    challenge.insert(kId, id);
    challenge.insert(kNonce, c->ownNonce);
    send(c, QStringLiteral("schal"), challenge);
    // The sender derives the same keys in onStreamChallenge with its own nonce first, so what it
    // seals as initiator is what this side opens.
    const ChannelKeys keys = streamKeys(c->sharedKey, c->peerNonce, c->ownNonce);
    c->sealIn = FrameSeal(keys.initiatorToResponder);
    c->sealOut = FrameSeal(keys.responderToInitiator);
    c->step = Conn::Step::AwaitHeader;
}

// Sender side. Anything other than a "schal" from the expected manager with a full-size nonce ends
// the connection.
void TetheringManager::Impl::onStreamChallenge(
    Conn *c, const QString &type, const QCborMap &message)
{
    const QByteArray nonce = message.value(kNonce).toByteArray();
    if (type != QLatin1String("schal") || message.value(kId).toString() != c->peerId
        || nonce.size() != kNonceBytes) {
        refuse(c);
        return;
    }
    c->peerNonce = nonce;
    const ChannelKeys keys = streamKeys(c->sharedKey, c->ownNonce, c->peerNonce);
    c->sealOut = FrameSeal(keys.initiatorToResponder);
    c->sealIn = FrameSeal(keys.responderToInitiator);
    prove(c);
    QCborMap header;
    header.insert(kProfile, active.remote.ProfileIdentifier);
    header.insert(kFrom, active.fromId);
    header.insert(kDesc, active.description);
    header.insert(kSize, qint64(active.data.size()));
    send(c, QStringLiteral("stream"), header);
    // The whole payload goes out at once in chunks of kChunkBytes, so 150 KiB becomes 64, 64 and
    // 22 KiB. An empty payload sends only the header, and the receiver finishes on that.
    for (qint64 at = 0; at < active.data.size(); at += kChunkBytes)
        sendBytes(c, active.data.mid(at, kChunkBytes));
    c->step = Conn::Step::AwaitAck;
}

void TetheringManager::Impl::onStreamHeader(Conn *c, const QString &type, const QCborMap &message)
{
    c->targetProfile = message.value(kProfile).toString();
    c->fromProfile = message.value(kFrom).toString();
    c->description = message.value(kDesc).toString();
    // A size field that is missing, not an integer or above maxStreamBytes becomes -1, which the
    // check below refuses.
    c->size = integerField(message.value(kSize), 0, config.maxStreamBytes, -1);
    TetheringAppProfile *target = localProfile(c->targetProfile);
    if (type != QLatin1String("stream") || c->size < 0 || c->description.size() > kMaxTextChars
        || !findPeer(c->peerId) || !target) {
        refuse(c);
        return;
    }
    prove(c); // the header came sealed with the pairing's key
    // Connections with an open file are the streams currently being received.
    int atOnce = 0;
    qint64 inFlight = c->size;
    for (const Conn *other : conns) {
        if (other->file) {
            ++atOnce;
            inFlight += other->size;
        }
    }
    // The profile's target callback picks the file path from the description. With no callback or
    // an empty path the stream is refused.
    const QString path = target->d->target ? target->d->target(c->description) : QString();
    if (atOnce >= kMaxStreamsAtOnce || inFlight > kMaxLargestStreamsInFlight * config.maxStreamBytes
        || path.isEmpty()) {
        refuse(c);
        return;
    }
    c->file = std::make_unique<AtomicFile>(path);
    if (!c->file->open()) {
        refuse(c);
        return;
    }
    c->step = Conn::Step::AwaitData;
    // A zero-size stream has no data frames to wait for, so it completes here.
    if (c->size == 0)
        finishIncoming(c);
}

void TetheringManager::Impl::onStreamData(Conn *c, const QByteArray &data)
{
    // An empty chunk, one that would pass the declared size, or a failed write refuses the stream.
    // This way the file never grows beyond the header's size.
    if (data.isEmpty() || c->received + data.size() > c->size || !c->file->write(data)) {
        refuse(c);
        return;
    }
    c->received += data.size();
    if (c->received == c->size)
        finishIncoming(c);
}

void TetheringManager::Impl::finishIncoming(Conn *c)
{
    // Profile and peer are looked up again, since either may be gone since the header arrived. The
    // file is committed only when both remain.
    QPointer<TetheringAppProfile> target = localProfile(c->targetProfile);
    const Peer *peer = findPeer(c->peerId);
    if (!target || !peer || !c->file->commit()) {
        refuse(c);
        return;
    }
    TetheringResource resource;
    resource.Hint = c->description;
    resource.FilePath = c->file->fileName();
    resource.Size = c->size;
    resource.Sender.ManagerIdentifier = c->peerId;
    resource.Sender.ProfileIdentifier = c->fromProfile;
    // The sender's profile text comes from the peer's known profile list. A profile not in that
    // list leaves the text at its default.
    for (const TetheringProfileInfo &info : peer->profiles)
        if (info.ProfileIdentifier == c->fromProfile)
            resource.Sender.ProfileText = info.ProfileText;
    c->file.reset();
    drop(c, encodeMessage(QStringLiteral("ok"), {}));
    emit target->ResourceReceived(resource);
}

// Any answer ends the connection. The queue moves on only if this is still the active outgoing
// stream, and only "ok" counts as delivered.
void TetheringManager::Impl::onStreamAck(Conn *c, const QString &type)
{
    const bool wasActive = activeStream == c;
    drop(c, {});
    if (wasActive)
        finishStream(type == QLatin1String("ok"));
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
    // Only one outgoing stream runs at a time. The loop stops once a connection is started and
    // skips entries whose peer is unknown or has no channel, reporting each of those as not
    // delivered.
    while (!activeStream && !queue.isEmpty() && enabled) {
        active = queue.takeFirst();
        const Peer *peer = findPeer(active.remote.ManagerIdentifier);
        if (!peer || peer->channels.isEmpty()) {
            reportSent(active, false);
            continue;
        }
        auto *socket = new QTcpSocket(q);
        Conn *c = addConn(socket, Conn::Kind::StreamOut);
        c->peerId = peer->info.ManagerIdentifier;
        c->address = peer->info.Address;
        // The peer's newest channel key is used. The receiver finds it by keyId in onStreamHello.
        c->sharedKey = peer->channels.last()->sharedKey;
        activeStream = c;
        socket->connectToHost(peer->info.Address, peer->info.Port);
    }
}

void TetheringManager::Impl::finishStream(bool delivered)
{
    // activeStream and active are cleared before reporting, with a copy kept for the report, so
    // the deferred startNextStream can take the next entry.
    activeStream = nullptr;
    const OutStream done = active;
    active = {};
    // Reported from the event loop, so a handler may queue more at once.
    QTimer::singleShot(0, q, [this] { startNextStream(); });
    reportSent(done, delivered);
}

void TetheringManager::Impl::reportSent(const OutStream &stream, bool delivered)
{
    // Nothing is reported when the queued profile pointer is null.
    if (stream.from)
        emit stream.from->StreamSent(stream.remote, stream.description, delivered);
}
