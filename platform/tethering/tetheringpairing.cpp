// Pairing: the handshake on a connection, the profile lists once both sides
// are confirmed, and the pairing channel that stays open afterwards.

#include "platform/pake/spake2.h"
#include "platform/tethering/tetheringimpl.h"

#include <QPromise>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>

using namespace TetheringWire;
using namespace TetheringCheck;

namespace {

// Field names used only by the pairing messages.
const QString kProfiles = QStringLiteral("profiles");
const QString kRetry = QStringLiteral("retry");
const QString kSalt = QStringLiteral("salt");

// At most eight finished scalars stay cached, and at most sixteen derivations may wait for the
// worker.
constexpr int kKeptScalars = 8;
constexpr int kMaxDerivationsWaiting = 16;
// An outgoing pairing that is told to wait tries again at most this often.
constexpr int kMaxRetries = 3;

} // namespace

// --- The password's scalar ------------------------------------------------------------

QByteArray TetheringManager::Impl::cachedScalar(
    const QString &password, const QByteArray &forSalt) const
{
    // A match needs both salt and password, so a changed password forces a fresh derivation. An
    // empty result means not cached.
    for (const Scalar &scalar : scalars)
        if (scalar.salt == forSalt && scalar.password == password)
            return scalar.w;
    return {};
}

bool TetheringManager::Impl::deriveScalar(const QString &password, const QByteArray &forSalt)
{
    // A pair that is already running or queued is not queued again, so several connections with
    // one salt share one scrypt run. Only a new entry is refused, when sixteen are already
    // waiting; the caller then refuses its connection.
    const auto same = [&](const Scalar &s) { return s.salt == forSalt && s.password == password; };
    if (!(deriving && same(derivingFor))
        && std::none_of(derivations.begin(), derivations.end(), same)) {
        if (derivations.size() >= kMaxDerivationsWaiting)
            return false;
        derivations.append({ password, forSalt, {} });
    }
    startDerivation();
    return true;
}

void TetheringManager::Impl::startDerivation()
{
    // At most one derivation runs at a time. The loop moves on only while nothing is running.
    while (!deriving && !derivations.isEmpty()) {
        const Scalar next = derivations.takeFirst();
        // Nobody waits for it any more (the connection went): skip the work.
        if (std::none_of(conns.begin(), conns.end(), [&](const Conn *c) {
                return c->step == Conn::Step::AwaitScalar && c->heldSalt == next.salt
                    && c->password == next.password;
            }))
            continue;
        derivingFor = next;
        deriving = std::make_unique<QFutureWatcher<QByteArray>>();
        // The manager is the context of this connection, so the result is handled on the manager's
        // thread and never after the manager is gone.
        QObject::connect(deriving.get(), &QFutureWatcherBase::finished, q, [this] {
            const QByteArray w = deriving->result();
            const Scalar done = derivingFor;
            // deriving is emptied before derived runs, so derived's call to startDerivation can
            // launch the next entry. The watcher is deleted later because this code runs inside
            // its own finished signal.
            deriving.release()->deleteLater();
            derived(done.password, done.salt, w);
        });
        auto promise = std::make_shared<QPromise<QByteArray>>();
        promise->start();
        deriving->setFuture(promise->future());
        QThreadPool::globalInstance()->start(
            [promise, password = next.password, forSalt = next.salt] {
                promise->addResult(Spake2::passwordScalar(password, forSalt));
                promise->finish();
            });
    }
}

void TetheringManager::Impl::derived(
    const QString &password, const QByteArray &forSalt, const QByteArray &w)
{
    // An empty result is not cached. The connections waiting for it are refused below.
    if (!w.isEmpty()) {
        scalars.prepend({ password, forSalt, w });
        while (scalars.size() > kKeptScalars)
            scalars.removeLast();
    }
    const QPointer<TetheringManager> alive(q);
    // The list is copied and each Conn is guarded, because resuming a handshake can drop
    // connections or delete them.
    const QList<Conn *> waiting = conns;
    for (Conn *c : waiting) {
        QPointer<Conn> guard(c);
        if (!guard || c->dead || c->step != Conn::Step::AwaitScalar || c->heldSalt != forSalt
            || c->password != password)
            continue;
        // The step is reset before the held message is replayed, so onHandshake treats it as a
        // normal message and now finds the scalar in the cache.
        c->step = Conn::Step::Handshake;
        if (w.isEmpty())
            refuse(c);
        else
            onHandshake(c, c->heldType, c->heldMessage);
        // Once the manager is gone, Impl must not be touched again.
        if (!alive) // a handler of what was reported ended the manager
            return;
    }
    startDerivation();
}

// --- Handshake ---------------------------------------------------------------------------

// A pairing from an address that must wait is refused, with the wait told
// when the other side may try again by itself.
bool TetheringManager::Impl::refusedWhileLimited(Conn *c)
{
    // No wait means the pairing may go on. Otherwise it is refused, and the other side is told the
    // wait when worthRetrying allows.
    const qint64 wait = limiter.waitFor(c->address);
    if (wait <= 0)
        return false;
    reportRefused(c->address, TetheringManager::tr("too many failed attempts, refused for now"));
    refuseWithRetry(c, wait);
    return true;
}

// The guess of a pairing is counted as it is made, before the scalar is made
// or a share sent, so that parallel attempts cannot outrun the limit.
bool TetheringManager::Impl::chargeGuess(Conn *c)
{
    // Each connection is charged at most once. Parallel connections each charge on their own
    // guess, so together they cannot exceed the limit. paired and admitPairingFrom give the charge
    // back.
    if (c->charged)
        return true;
    if (refusedWhileLimited(c))
        return false;
    limiter.charge(c->address);
    c->charged = true;
    return true;
}

// A wait only for the spacing of the total limit (an address without failures
// of its own) is told to the other side, which tries again by itself then;
// any other wait is a plain refusal.
bool TetheringManager::Impl::worthRetrying(const QHostAddress &address, qint64 wait) const
{
    // A wait longer than kSpacingMs, or any wait caused by the address's own failures, is never
    // worth a retry.
    return wait <= PairingLimiter::kSpacingMs && limiter.addressWaitFor(address) == 0;
}

void TetheringManager::Impl::refuseWithRetry(Conn *c, qint64 wait)
{
    // An outgoing pairing is refused locally and scheduled again. An incoming one receives
    // "refused", carrying the wait in milliseconds when a retry is worthwhile.
    const bool retry = worthRetrying(c->address, wait);
    if (c->kind == Conn::Kind::PairOut) {
        // The target is copied first, because c is not used after refuse.
        const TetheringManagerInfo target = c->target;
        refuse(c);
        if (retry)
            retryPairing(target, wait);
        return;
    }
    QCborMap fields;
    if (retry)
        fields.insert(kRetry, wait);
    const QString peer = c->peerId;
    drop(c, encodeMessage(QStringLiteral("refused"), fields));
    // PairingFailed needs a known peer, so a refusal before hello named one is not reported.
    if (!peer.isEmpty())
        emit q->PairingFailed(peer);
}

void TetheringManager::Impl::retryPairing(const TetheringManagerInfo &target, qint64 wait)
{
    // Counts per identifier. Only a successful pairing resets the count, in paired.
    int &tries = retries[target.ManagerIdentifier];
    // Tries 1 to 3 are scheduled; a fourth and later ones are dropped.
    if (++tries > kMaxRetries)
        return;
    // When the timer fires, the manager must still be enabled, and PairManager checks everything
    // again, such as an existing pairing.
    QTimer::singleShot(wait, q, [this, target] {
        if (enabled)
            q->PairManager(target);
    });
}

TetheringManager::Impl::Conn *TetheringManager::Impl::pairingWith(const QString &peerId) const
{
    // Only a live connection of a pairing kind that has not finished counts, so paired channels
    // and streams are ignored.
    for (Conn *c : conns)
        if (!c->dead && c->peerId == peerId && c->step != Conn::Step::Paired
            && (c->kind == Conn::Kind::PairOut || c->kind == Conn::Kind::PairIn))
            return c;
    return nullptr;
}

// A manager's identifier belongs to the keys of its first pairing: a second
// pairing under it is refused, whoever knows the password. When both copies
// start a pairing with each other at once, the one started by the smaller
// identifier goes on, on both sides alike.
bool TetheringManager::Impl::admitPairingFrom(Conn *c, const QString &peerId)
{
    // An identifier that is already paired is refused even with the right password. A different
    // address is also reported, since it claims someone else's pairing.
    if (const Peer *peer = findPeer(peerId)) {
        if (peer->info.Address != c->address)
            reportRefused(c->address,
                TetheringManager::tr("it claims to be a copy already paired from %1")
                    .arg(peer->info.Address.toString()));
        refuse(c);
        return false;
    }
    Conn *other = pairingWith(peerId);
    if (!other || other == c)
        return true;
    // Example with identifiers "a" and "b": on b, the incoming pairing from "a" wins, because "a"
    // < "b", and b's own outgoing pairing is dropped with its charge refunded. On a, the incoming
    // pairing from "b" is refused. Both sides keep the pairing that a started.
    if (other->kind == Conn::Kind::PairOut && peerId < id) {
        if (other->charged)
            limiter.refund(other->address);
        drop(other, {}, false);
        return true;
    }
    refuse(c);
    return false;
}

void TetheringManager::Impl::startPairing(Conn *c)
{
    // The configured password is offered to RequestManagerPassword handlers first. The guard
    // returns if the connection was deleted or marked dead during the signal.
    QString password = config.password;
    QPointer<Conn> guard(c);
    emit q->RequestManagerPassword(c->peerId, password);
    if (!guard || c->dead)
        return;
    c->password = password;
    const PairingIdentity own { id, text, server ? server->serverPort() : quint16(0) };
    // The initiator has no salt of its own and uses the one the responder sends. Its scalar
    // callback only reads the cache, which onHandshake fills before the salt message reaches the
    // handshake.
    c->handshake = std::make_unique<PairingHandshake>(PairingHandshake::Role::Initiator, own,
        QByteArray(), [this, password](const QByteArray &s) { return cachedScalar(password, s); });
    const PairingHandshake::Message hello = c->handshake->start();
    send(c, hello.type, hello.fields);
    c->step = Conn::Step::Handshake;
}

void TetheringManager::Impl::onHello(Conn *c, const QCborMap &message)
{
    // A "hello" arriving on a connection makes it an incoming pairing. Identifier checks apply
    // only when the hello carries a valid identifier; the handshake judges the rest.
    c->kind = Conn::Kind::PairIn;
    const QString peerId = message.value(kId).toString();
    if (validId(peerId) && !admitPairingFrom(c, peerId))
        return;
    // Told before anything is worked out, so a refused copy costs nothing.
    if (refusedWhileLimited(c))
        return;
    c->password = config.password;
    const PairingIdentity own { id, text, server ? server->serverPort() : quint16(0) };
    // The responder offers this run's salt, so cached scalars for it serve every incoming pairing
    // until the process restarts.
    c->handshake = std::make_unique<PairingHandshake>(PairingHandshake::Role::Responder, own, salt,
        [this, password = c->password](const QByteArray &s) { return cachedScalar(password, s); });
    onHandshake(c, QStringLiteral("hello"), message);
}

void TetheringManager::Impl::onHandshake(Conn *c, const QString &type, const QCborMap &message)
{
    const bool responder = c->kind == Conn::Kind::PairIn;
    // A refusal with a retry between 1 and kSpacingMs ends the connection and schedules a new
    // attempt. Without a retry field, the refusal goes on to the handshake.
    if (!responder && type == QLatin1String("refused")) {
        const qint64 retry = integerField(message.value(kRetry), 1, PairingLimiter::kSpacingMs, 0);
        if (retry > 0) {
            reportRefused(c->address,
                TetheringManager::tr("too many failed attempts there, trying again in %1 s")
                    .arg((retry + 999) / 1000));
            const TetheringManagerInfo target = c->target;
            lost(c);
            retryPairing(target, retry);
            return;
        }
    }
    // The guess is the step that commits a password. For the responder that is the "pa" message,
    // for the initiator the "salt" message; it is charged before any scalar is derived or share
    // sent.
    const bool guess = responder ? type == QLatin1String("pa") : type == QLatin1String("salt");
    if (guess) {
        if (!chargeGuess(c))
            return;
        const QByteArray forSalt = responder ? salt : message.value(kSalt).toByteArray();
        // Only an uncached salt of valid length is held for the worker. Any other message goes
        // straight to the handshake, which reads the cache or fails.
        if (cachedScalar(c->password, forSalt).isEmpty()
            && forSalt.size() >= PairingHandshake::kMinSaltBytes
            && forSalt.size() <= PairingHandshake::kMaxSaltBytes) {
            // scrypt runs elsewhere; the message waits for it.
            c->heldType = type;
            c->heldMessage = message;
            c->heldSalt = forSalt;
            c->step = Conn::Step::AwaitScalar;
            if (!deriveScalar(c->password, forSalt))
                refuse(c);
            return;
        }
    }
    PairingHandshake &handshake = *c->handshake;
    const PairingHandshake::Message reply = handshake.receive(type, message);
    // The initiator dialled a known identifier. Any other identifier confirming in the handshake
    // is refused.
    const bool strangerAnswered
        = !responder && !handshake.peer().id.isEmpty() && handshake.peer().id != c->peerId;
    if (handshake.state() == PairingHandshake::State::Failed || strangerAnswered) {
        if (handshake.failure() == PairingHandshake::Failure::WrongPassword)
            reportRefused(c->address, TetheringManager::tr("wrong password"));
        refuse(c);
        return;
    }
    // An incoming pairing whose hello lacked a valid identifier takes the handshake's identifier
    // here.
    c->peerId = handshake.peer().id;
    c->step = Conn::Step::Handshake;
    if (!reply.type.isEmpty())
        send(c, reply.type, reply.fields);
    if (handshake.state() != PairingHandshake::State::Confirmed)
        return;

    c->peer = handshake.peer();
    c->sharedKey = handshake.sharedKey();
    c->handshake.reset();
    // Each direction has its own key, and each side seals with its outgoing one, so the two
    // FrameSeals mirror each other.
    const ChannelKeys keys = pairingChannelKeys(c->sharedKey);
    // The responder sends its profiles first, then waits for the initiator's. The initiator sends
    // nothing more until the welcome arrives.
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
    // Only the expected message for the current step is accepted. Anything out of order or unknown
    // ends the connection.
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
        // The identifier is copied because removing the peer drops c.
        const QString peerId = c->peerId;
        removePeer(peerId, {});
        // "bye" also reports a shutdown; "unpair" removes the peer silently. Either way, no last
        // message is sent back.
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
    // Exact address comparison; a mapped and a plain form of one host would not match.
    return std::any_of(
        peers.begin(), peers.end(), [&](const Peer &peer) { return peer.info.Address == address; });
}

void TetheringManager::Impl::removePeer(const QString &peerId, const QByteArray &lastMessage)
{
    // Only the first peer with the identifier is removed. An unknown identifier changes nothing.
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
    // Profiles deleted since they registered are skipped. Texts are cut to kMaxTextChars.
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
        // At most kMaxProfiles valid entries are kept. Entries without a valid identifier are
        // skipped.
        if (result.size() >= kMaxProfiles)
            break;
        const QCborMap entry = value.toMap();
        TetheringProfileInfo info;
        // Each profile is bound to the pairing's peer, whatever manager the entry itself might
        // name.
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
    // The check is repeated because another connection may have paired the same identifier during
    // the handshake.
    if (findPeer(c->peerId)) {
        refuse(c); // the identifier is bound to the first pairing's keys
        return;
    }
    // The pairing succeeded: the retry count is reset, the handshake deadline timer stops, and the
    // guess is refunded, so only failed attempts count against the address.
    retries.remove(c->peerId);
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
    // The address comes from the connection itself; only the port comes from the peer's own
    // identity.
    info.Address = c->address;
    info.Port = c->peer.port;
    peers.append({ info, remote, { c } });
    emit q->EndProfilesDiscovery(remote);
}
