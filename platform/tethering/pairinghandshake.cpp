/*
 * Runs one pairing exchange over Spake2 as a message-by-message state machine. The initiator sends
 * hello, and the responder answers salt with its identity and salt. The initiator sends its share
 * in pa, the responder replies pb with its share and confirmation MAC, and the initiator ends with
 * confirm. m_await names the one message type taken next; any other type or a bad field goes
 * through fail(), which ends the exchange for good. sharedKey() stays empty until the state is
 * Confirmed.
 */
#include "platform/tethering/pairinghandshake.h"

#include "platform/pake/spake2.h"
#include "platform/tethering/wire.h"

#include <QtEndian>

using namespace TetheringWire;

namespace {

const QString kSalt = QStringLiteral("salt");
const QString kShare = QStringLiteral("share");
const QString kMac = QStringLiteral("mac");

// A 4-byte big-endian length goes before each field of boundData, so port 8080 becomes 00 00 00 04
// followed by the text 8080.
QByteArray lengthPrefixed(const QByteArray &bytes)
{
    char length[4];
    qToBigEndian<quint32>(quint32(bytes.size()), length);
    return QByteArray(length, 4) + bytes;
}

QCborMap identityFields(const PairingIdentity &identity)
{
    QCborMap fields;
    fields.insert(kId, identity.id);
    fields.insert(kText, identity.text.left(TetheringWire::kMaxTextChars));
    fields.insert(kPort, identity.port);
    return fields;
}

} // namespace

// Only the responder brings a salt; the initiator starts empty and takes the one from the salt
// message. The initiator first waits for start(), the responder for hello.
PairingHandshake::PairingHandshake(
    Role role, const PairingIdentity &own, const QByteArray &ownSalt, ScalarSource scalar)
    : m_role(role)
    , m_own(own)
    , m_salt(role == Role::Responder ? ownSalt : QByteArray())
    , m_scalar(std::move(scalar))
    , m_await(role == Role::Initiator ? Await::Start : Await::Hello)
{
}

PairingHandshake::~PairingHandshake() = default;

QByteArray PairingHandshake::sharedKey() const
{
    return m_state == State::Confirmed ? m_spake->sharedKey() : QByteArray();
}

PairingHandshake::Message PairingHandshake::start()
{
    // start() works once and only for an initiator; a responder calling it fails the exchange.
    if (m_await != Await::Start)
        return fail(Failure::Malformed);
    m_await = Await::Salt;
    return { QStringLiteral("hello"), identityFields(m_own) };
}

PairingHandshake::Message PairingHandshake::receive(const QString &type, const QCborMap &fields)
{
    // After success or failure, every message is ignored and an empty message is returned.
    if (m_state != State::Running)
        return {};
    switch (m_await) {
    case Await::Hello:
        return type == QLatin1String("hello") ? onHello(fields) : fail(Failure::Malformed);
    case Await::Salt:
        return type == QLatin1String("salt") ? onSalt(fields) : fail(Failure::Malformed);
    case Await::ShareA:
        return type == QLatin1String("pa") ? onShareA(fields) : fail(Failure::Malformed);
    case Await::ShareB:
        return type == QLatin1String("pb") ? onShareB(fields) : fail(Failure::Malformed);
    case Await::Confirm:
        return type == QLatin1String("confirm") ? onConfirm(fields) : fail(Failure::Malformed);
    default:
        return fail(Failure::Malformed);
    }
}

PairingHandshake::Message PairingHandshake::fail(Failure failure)
{
    m_state = State::Failed;
    m_failure = failure;
    m_await = Await::Done;
    // Dropping the Spake2 discards any keys derived so far.
    m_spake.reset();
    return {};
}

bool PairingHandshake::readIdentity(const QCborMap &fields)
{
    m_peer.id = fields.value(kId).toString();
    m_peer.text = fields.value(kText).toString().left(TetheringWire::kMaxTextChars);
    m_peer.port = quint16(integerField(fields.value(kPort), 1, 65535, 0));
    // The peer needs a non-empty id of at most 64 characters, different from ours (a copy talking
    // to itself fails), and a non-zero port.
    return !m_peer.id.isEmpty() && m_peer.id.size() <= 64 && m_peer.id != m_own.id
        && m_peer.port != 0;
}

// Everything said in the clear before the shares, bound into the key
// confirmation.
QByteArray PairingHandshake::boundData() const
{
    const PairingIdentity &a = m_role == Role::Initiator ? m_own : m_peer;
    const PairingIdentity &b = m_role == Role::Initiator ? m_peer : m_own;
    // Ordered initiator first whatever our role, so both sides build the same bytes. It goes to
    // finish as aad, so an identity, port or salt changed in transit makes the confirmations
    // differ.
    return lengthPrefixed(a.id.toUtf8()) + lengthPrefixed(a.text.toUtf8())
        + lengthPrefixed(QByteArray::number(a.port)) + lengthPrefixed(b.id.toUtf8())
        + lengthPrefixed(b.text.toUtf8()) + lengthPrefixed(QByteArray::number(b.port))
        + lengthPrefixed(m_salt);
}

PairingHandshake::Message PairingHandshake::onHello(const QCborMap &fields)
{
    // A responder whose own salt is shorter than kMinSaltBytes refuses every pairing.
    if (!readIdentity(fields) || m_salt.size() < kMinSaltBytes)
        return fail(Failure::Malformed);
    m_await = Await::ShareA;
    QCborMap reply = identityFields(m_own);
    reply.insert(kSalt, m_salt);
    return { QStringLiteral("salt"), reply };
}

PairingHandshake::Message PairingHandshake::onSalt(const QCborMap &fields)
{
    const QByteArray salt = fields.value(kSalt).toByteArray();
    if (!readIdentity(fields) || salt.size() < kMinSaltBytes || salt.size() > kMaxSaltBytes)
        return fail(Failure::Malformed);
    m_salt = salt;
    // On both sides A names the initiator and B the responder, so idA and idB agree.
    m_spake = std::make_unique<Spake2>(
        Spake2::Role::A, m_scalar(m_salt), m_own.id.toUtf8(), m_peer.id.toUtf8());
    // A w that m_scalar returns empty or out of range leaves the Spake2 invalid.
    if (!m_spake->isValid())
        return fail(Failure::Malformed);
    m_await = Await::ShareB;
    QCborMap reply;
    reply.insert(kShare, m_spake->share());
    return { QStringLiteral("pa"), reply };
}

PairingHandshake::Message PairingHandshake::onShareA(const QCborMap &fields)
{
    // The responder derives w only once pa arrives; finish also refuses a share that is not a
    // point of the curve.
    m_spake = std::make_unique<Spake2>(
        Spake2::Role::B, m_scalar(m_salt), m_peer.id.toUtf8(), m_own.id.toUtf8());
    if (!m_spake->isValid() || !m_spake->finish(fields.value(kShare).toByteArray(), boundData()))
        return fail(Failure::Malformed);
    m_await = Await::Confirm;
    QCborMap reply;
    reply.insert(kShare, m_spake->share());
    reply.insert(kMac, m_spake->ownConfirmation());
    return { QStringLiteral("pb"), reply };
}

PairingHandshake::Message PairingHandshake::onShareB(const QCborMap &fields)
{
    // m_spake was built in onSalt, the only path that sets Await::ShareB.
    if (!m_spake->finish(fields.value(kShare).toByteArray(), boundData()))
        return fail(Failure::Malformed);
    // The responder proves itself first: an impostor never sees our
    // confirmation, so it cannot test a guess against it.
    if (!m_spake->checkPeerConfirmation(fields.value(kMac).toByteArray()))
        return fail(Failure::WrongPassword);
    m_state = State::Confirmed;
    m_await = Await::Done;
    QCborMap reply;
    reply.insert(kMac, m_spake->ownConfirmation());
    return { QStringLiteral("confirm"), reply };
}

PairingHandshake::Message PairingHandshake::onConfirm(const QCborMap &fields)
{
    if (!m_spake->checkPeerConfirmation(fields.value(kMac).toByteArray()))
        return fail(Failure::WrongPassword);
    // The initiator's MAC checks out, so both sides now hold the same key.
    m_state = State::Confirmed;
    m_await = Await::Done;
    return {};
}
