#pragma once

// Private to the tethering layer: the state behind TetheringManager and
// TetheringAppProfile.

#include "platform/file/atomicfile.h"
#include "platform/tethering/discoveryround.h"
#include "platform/tethering/pairinghandshake.h"
#include "platform/tethering/pairinglimit.h"
#include "platform/tethering/tethering.h"
#include "platform/tethering/wire.h"

#include <QCborArray>
#include <QCborMap>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>

#include <memory>

class QNetworkDatagram;
class QTcpServer;
class QTcpSocket;
class QUdpSocket;

// Small checks shared by the files of the layer.
namespace TetheringCheck {
QHostAddress plainAddress(const QHostAddress &address); // IPv4-mapped to IPv4
bool validId(const QString &id);
QString boundedText(const QCborMap &message, const QString &key);
} // namespace TetheringCheck

struct TetheringManager::Impl
{
    // One TCP connection: a pairing (kept open once paired) or one stream.
    struct Conn : QObject
    {
        enum class Kind { Incoming, PairOut, PairIn, StreamOut, StreamIn };
        enum class Step {
            Start,
            Handshake, // pairing, either side
            AwaitScalar, // pairing, either side: the password's scrypt is being made
            AwaitWelcome, // pairing, initiator, confirmed
            AwaitProfiles, // pairing, responder, confirmed
            Paired,
            AwaitStreamChallenge, // stream, sender
            AwaitAck, // stream, sender
            AwaitHeader, // stream, receiver
            AwaitData // stream, receiver
        };
        QTcpSocket *socket = nullptr;
        QTimer *timer = nullptr; // the deadline of a handshake, then idle time-out
        Kind kind = Kind::Incoming;
        Step step = Step::Start;
        bool dead = false;
        bool proven = false; // paired, or a stream of a paired manager
        bool charged = false; // a password guess was counted against the address
        QHostAddress address;
        QString peerId;
        PairingIdentity peer;
        std::unique_ptr<PairingHandshake> handshake;
        QString password; // what this side presents
        QString heldType; // the message waiting for the scalar
        QCborMap heldMessage;
        QByteArray heldSalt;
        TetheringManagerInfo target; // an outgoing pairing: whom it is for
        QByteArray sharedKey; // a pairing's Ke
        TetheringWire::FrameSeal sealOut;
        TetheringWire::FrameSeal sealIn;
        QByteArray ownNonce; // streams
        QByteArray peerNonce;
        // An incoming stream.
        QString targetProfile;
        QString fromProfile;
        QString description;
        qint64 size = 0;
        qint64 received = 0;
        std::unique_ptr<AtomicFile> file; // written as the stream arrives

        bool incoming() const
        {
            return kind == Kind::Incoming || kind == Kind::PairIn || kind == Kind::StreamIn;
        }
    };

    struct Peer
    {
        TetheringManagerInfo info;
        TetheringProfileInfoList profiles;
        QList<Conn *> channels;
    };

    struct OutStream
    {
        QPointer<TetheringAppProfile> from;
        QString fromId;
        TetheringProfileInfo remote;
        QString description;
        QByteArray data;
    };

    Impl(TetheringManager *owner, const TetheringConfig &config);

    QHostAddress bindAddress() const;
    bool allowed(const QHostAddress &address) const;
    QList<TetheringTarget> targets() const;
    void open();
    void close(bool notify);

    void readDatagrams(QUdpSocket *socket);
    void answerDiscovery(const QNetworkDatagram &datagram, const QCborMap &message);
    void takeAnnouncement(const QNetworkDatagram &datagram, const QCborMap &message);
    void sendDiscovery(const QHostAddress &address, quint16 port);

    // Connections (tetheringconnections.cpp).
    Conn *addConn(QTcpSocket *socket, Conn::Kind kind);
    void send(Conn *c, const QString &type, const QCborMap &fields);
    void sendBytes(Conn *c, const QByteArray &payload); // sealed once the channel is
    void drop(Conn *c, const QByteArray &lastMessage, bool graceful = true);
    bool admit(const QHostAddress &address);
    void acceptConnections();
    void connected(Conn *c);
    void prove(Conn *c);
    void readFrames(Conn *c);
    bool takeMessage(Conn *c, const QByteArray &payload, QCborMap *message);
    void handle(Conn *c, const QCborMap &message);
    void refuse(Conn *c);
    void refuseOldVersion(Conn *c, int version);
    void lost(Conn *c);
    void reportRefused(const QHostAddress &address, const QString &reason);

    // Pairing (tetheringpairing.cpp).
    QByteArray cachedScalar(const QString &password, const QByteArray &salt) const;
    bool deriveScalar(const QString &password, const QByteArray &salt);
    void startDerivation();
    void derived(const QString &password, const QByteArray &salt, const QByteArray &w);
    bool refusedWhileLimited(Conn *c);
    bool chargeGuess(Conn *c);
    bool worthRetrying(const QHostAddress &address, qint64 wait) const;
    void refuseWithRetry(Conn *c, qint64 wait);
    void retryPairing(const TetheringManagerInfo &target, qint64 wait);
    void startPairing(Conn *c);
    Conn *pairingWith(const QString &peerId) const;
    bool admitPairingFrom(Conn *c, const QString &peerId);
    void onHello(Conn *c, const QCborMap &message);
    void onHandshake(Conn *c, const QString &type, const QCborMap &message);
    void onProfiles(Conn *c, const QString &type, const QCborMap &message);
    void onChannel(Conn *c, const QString &type);
    Peer *findPeer(const QString &peerId);
    bool isPeerAddress(const QHostAddress &address) const;
    void removePeer(const QString &peerId, const QByteArray &lastMessage);
    void paired(Conn *c, const TetheringProfileInfoList &remote);
    QCborArray localProfiles() const;
    static TetheringProfileInfoList parseProfiles(const QCborMap &message, const QString &peerId);

    // Streams (tetheringstreams.cpp).
    TetheringAppProfile *localProfile(const QString &profileId) const;
    void onStreamHello(Conn *c, const QCborMap &message);
    void onStreamChallenge(Conn *c, const QString &type, const QCborMap &message);
    void onStreamHeader(Conn *c, const QString &type, const QCborMap &message);
    void onStreamData(Conn *c, const QByteArray &data);
    void finishIncoming(Conn *c);
    void onStreamAck(Conn *c, const QString &type);
    void enqueue(TetheringAppProfile *from, const TetheringProfileInfo &remote,
        const QString &description, const QByteArray &data);
    void startNextStream();
    void finishStream(bool delivered);
    void reportSent(const OutStream &stream, bool delivered);

    TetheringManager *q;
    TetheringConfig config;
    QString id;
    QString text;
    QString adapters = QStringLiteral("Network");
    bool enabled = false;

    QTcpServer *server = nullptr;
    QUdpSocket *listenSocket = nullptr;
    QUdpSocket *querySocket = nullptr;
    QTimer discoveryTimer;
    DiscoveryRound round;

    QList<Peer> peers; // in the order they paired
    QList<Conn *> conns;
    QList<QPointer<TetheringAppProfile>> profiles;

    PairingLimiter limiter;
    QByteArray salt; // this copy's scrypt salt, new each run
    struct Scalar
    {
        QString password;
        QByteArray salt;
        QByteArray w;
    };
    QList<Scalar> scalars; // recent first: scrypt is slow on purpose
    // scrypt runs one at a time on a worker thread, so that no number of
    // salts a network sends can stall this thread.
    QList<Scalar> derivations; // waiting, w still empty
    std::unique_ptr<QFutureWatcher<QByteArray>> deriving;
    Scalar derivingFor;
    QHash<QString, int> retries; // outgoing pairings told to wait, by identifier

    QList<OutStream> queue;
    Conn *activeStream = nullptr;
    OutStream active;
};

struct TetheringAppProfile::Impl
{
    QPointer<TetheringManager> manager;
    QString id;
    QString text;
    bool enabled = false;
    TetheringProfileInfoList connected;
    StreamTarget target;
};
