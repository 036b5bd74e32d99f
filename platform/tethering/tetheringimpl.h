#pragma once

// Private to the tethering layer: the state behind TetheringManager and
// TetheringAppProfile.

#include "platform/tethering/tethering.h"

#include <QCborArray>
#include <QCborMap>
#include <QPointer>
#include <QTimer>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

struct TetheringManager::Impl
{
    // One TCP connection: a pairing (kept open once paired) or one stream.
    struct Conn : QObject
    {
        enum class Kind { Incoming, PairOut, PairIn, StreamOut, StreamIn };
        enum class Step {
            Start,
            AwaitChallenge, // pairing, initiator
            AwaitProof, // pairing, responder
            AwaitWelcome, // pairing, initiator
            Paired,
            AwaitStreamChallenge, // stream, sender
            AwaitAck, // stream, sender
            AwaitHeader, // stream, receiver
            AwaitData // stream, receiver
        };
        QTcpSocket *socket = nullptr;
        QTimer *timer = nullptr; // handshake and idle time-out
        Kind kind = Kind::Incoming;
        Step step = Step::Start;
        bool dead = false;
        QByteArray ownNonce;
        QByteArray peerNonce;
        QString peerId;
        QString peerText;
        quint16 peerPort = 0;
        QString password; // presented (initiator, sender)
        // An incoming stream's header.
        QString targetProfile;
        QString fromProfile;
        QString description;
        qint64 size = 0;
        QByteArray sha;
    };

    struct Peer
    {
        TetheringManagerInfo info;
        TetheringProfileInfoList profiles;
        QString password; // presented again with every stream to it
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

    void readDiscoveryRequests();
    void readDiscoveryAnswers();

    Conn *addConn(QTcpSocket *socket, Conn::Kind kind);
    void send(Conn *c, const QString &type, const QCborMap &fields);
    void drop(Conn *c, const QByteArray &lastMessage, bool graceful = true);
    void acceptConnections();
    void connected(Conn *c);
    void readFrames(Conn *c);
    void handle(Conn *c, const QCborMap &message);
    void refuse(Conn *c);
    void lost(Conn *c);
    void receiveData(Conn *c, const QByteArray &data);

    Peer *findPeer(const QString &peerId);
    void removePeer(const QString &peerId, const QByteArray &lastMessage);
    void paired(Conn *c, const TetheringProfileInfoList &remote, const QString &password);
    QCborArray localProfiles() const;
    static TetheringProfileInfoList parseProfiles(const QCborMap &message, const QString &peerId);
    TetheringAppProfile *localProfile(const QString &profileId) const;
    static QByteArray streamMac(const QString &password, const QByteArray &senderNonce,
        const QByteArray &receiverNonce, const QString &sender, const QString &receiver,
        const QString &profile, const QString &from, const QString &description, qint64 size,
        const QByteArray &sha);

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
    bool discovering = false;
    TetheringManagerInfoList found;

    QList<Peer> peers; // in the order they paired
    QList<Conn *> conns;
    QList<QPointer<TetheringAppProfile>> profiles;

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
};
