#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QString>

#include <functional>
#include <memory>

class Spake2;

// What a manager tells about itself when it pairs.
struct PairingIdentity
{
    QString id;
    QString text;
    quint16 port = 0; // where its pairing port answers
};

// One pairing handshake, either side, without any connection: SPAKE2 over the
// shared password with key confirmation both ways.
//
//   initiator "hello" {id, text, port}
//   responder "salt"  {id, text, port, salt}     the responder's scrypt salt
//   initiator "pa"    {share}
//   responder "pb"    {share, mac}               the responder's confirmation
//   initiator "confirm" {mac}                    only once the responder's checked
//
// The identities, texts, ports and salt are bound into the confirmations, so
// neither side can be told another's. A wrong password shows only as a
// confirmation that does not match; the shares themselves reveal nothing a
// guess could be tested against.
class PairingHandshake
{
public:
    enum class Role { Initiator, Responder };
    static constexpr int kMinSaltBytes = 16;
    static constexpr int kMaxSaltBytes = 64;
    enum class State { Running, Confirmed, Failed };
    enum class Failure { None, Malformed, WrongPassword };
    // w for a salt (the password's scrypt scalar); empty when it cannot be made.
    using ScalarSource = std::function<QByteArray(const QByteArray &salt)>;

    struct Message
    {
        QString type; // empty: nothing to send
        QCborMap fields;
    };

    // ownSalt is used by a responder only.
    PairingHandshake(
        Role role, const PairingIdentity &own, const QByteArray &ownSalt, ScalarSource scalar);
    ~PairingHandshake();

    Message start(); // the initiator's first message
    // Takes the peer's next message; returns what to send back, if anything.
    Message receive(const QString &type, const QCborMap &fields);

    State state() const { return m_state; }
    Failure failure() const { return m_failure; }
    PairingIdentity peer() const { return m_peer; }
    // Ke of the run, once confirmed.
    QByteArray sharedKey() const;

private:
    Message fail(Failure failure);
    Message onHello(const QCborMap &fields);
    Message onSalt(const QCborMap &fields);
    Message onShareA(const QCborMap &fields);
    Message onShareB(const QCborMap &fields);
    Message onConfirm(const QCborMap &fields);
    bool readIdentity(const QCborMap &fields);
    QByteArray boundData() const;

    enum class Await { Start, Hello, Salt, ShareA, ShareB, Confirm, Done };
    Role m_role;
    PairingIdentity m_own;
    PairingIdentity m_peer;
    QByteArray m_salt;
    ScalarSource m_scalar;
    std::unique_ptr<Spake2> m_spake;
    Await m_await;
    State m_state = State::Running;
    Failure m_failure = Failure::None;
};
