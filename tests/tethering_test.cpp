// Two (or three) managers in one process, on loopback only: discovery,
// pairing with the right and a wrong password, connect and send, remote
// shut-down, and what hostile clients try: streams that must be refused, an
// older protocol, guessing, slow connections and a flood of streams.

#include "platform/pake/spake2.h"
#include "platform/tethering/discoveryround.h"
#include "platform/tethering/pairinghandshake.h"
#include "platform/tethering/pairinglimit.h"
#include "platform/tethering/tethering.h"
#include "platform/tethering/wire.h"
#include "testsupport.h"

#include <QCborArray>
#include <QCborMap>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <memory>
#include <sys/resource.h>

namespace {

// The password every node uses unless a test passes another one; passwordNeverTravels looks for
// its bytes on the wire.
const QString kPassword = QStringLiteral("correct-horse-7781");

// Settings for nodes that live in one process: loopback only, and discovery port 0, with the port
// in use read back through discoveryPort(). A 300 ms discovery round makes a Find end quickly, and
// the I/O timeout is 3 s.
TetheringConfig loopbackConfig(const QString &password = kPassword)
{
    TetheringConfig config;
    config.loopbackOnly = true;
    config.discoveryPort = 0;
    config.discoveryTimeoutMs = 300;
    config.ioTimeoutMs = 3000;
    config.password = password;
    return config;
}

// One copy of the program in miniature: a manager and one profile, both enabled at once. Members
// are destroyed in reverse order, so the manager is gone before the inbox folder it wrote streams
// into is removed.
struct Node
{
    explicit Node(const QString &text, const TetheringConfig &config = loopbackConfig())
        : manager(std::make_unique<TetheringManager>(config))
        , profile(new TetheringAppProfile(manager.get()))
    {
        manager->setText(QStringLiteral("TethMangr1"));
        profile->setManager(manager.get());
        profile->setText(text);
        // Each incoming stream goes to a new file in the inbox, named by a running count (1, 2, 3
        // and so on). The lambda holds this, so a Node has to stay where it was built.
        profile->setStreamTarget(
            [this](const QString &) { return inbox.filePath(QString::number(++streamsTaken)); });
        manager->setEnabled(true);
        profile->setEnabled(true);
    }
    TetheringManagerInfo info() const
    {
        // The description a peer would get from discovery: identifier, text, the loopback address
        // and the pairing port, which is all that PairManager() needs.
        return { manager->Identifier(), manager->Text(), QHostAddress(QHostAddress::LocalHost),
            manager->pairingPort() };
    }
    TetheringTarget target() const
    {
        // The discovery address that other managers can put in their target lists.
        return { QHostAddress(QHostAddress::LocalHost), manager->discoveryPort() };
    }

    QTemporaryDir inbox; // one file per stream received
    int streamsTaken = 0;
    std::unique_ptr<TetheringManager> manager;
    TetheringAppProfile *profile;
};

using TestSupport::readBytes;

// Pairs a with b and waits until both sides report it.
bool pair(Node &a, Node &b)
{
    // The spies are made first, so a signal sent before wait() is still counted. A count above 0
    // skips the wait, and each side gets up to 5 s.
    QSignalSpy endA(a.manager.get(), &TetheringManager::EndProfilesDiscovery);
    QSignalSpy endB(b.manager.get(), &TetheringManager::EndProfilesDiscovery);
    a.manager->PairManager(b.info());
    return (endA.count() > 0 || endA.wait(5000)) && (endB.count() > 0 || endB.wait(5000));
}

// Raw client speaking the wire format, for streams no copy would send. It waits
// through the event loop, so the managers of the test keep running.
struct RawClient
{
    explicit RawClient(quint16 port, const QHostAddress &from = {})
    {
        // A chosen source address lets one process appear as several machines on 127.0.0.x; a null
        // address leaves the choice to the system.
        if (!from.isNull())
            socket.bind(from, 0);
        QSignalSpy up(&socket, &QTcpSocket::connected);
        socket.connectToHost(QHostAddress::LocalHost, port);
        // connected is false when the connection is not up within 3 s; tests check it before
        // writing.
        connected = up.wait(3000);
    }
    void send(const QString &type, const QCborMap &fields)
    {
        sendPayload(TetheringWire::encodeMessage(type, fields));
    }
    void sendPayload(const QByteArray &payload)
    {
        // Once seal is set, every payload is sealed before framing, so messages sent after the
        // handshake need no other call.
        socket.write(TetheringWire::frame(seal.isSet() ? seal.seal(payload) : payload));
        socket.flush();
    }
    // Next frame's payload, or empty when the connection closes first.
    QByteArray nextPayload()
    {
        QByteArray payload;
        // The limit is twice what a manager accepts, so frames up to twice a manager's own bound
        // are read. While no whole frame is buffered, it waits up to 3 s for more bytes, and gives
        // up once the socket is no longer connected.
        while (TetheringWire::takeFrame(&socket, 2 * TetheringWire::kMaxMessageBytes, &payload)
            != TetheringWire::FrameStatus::Ready) {
            QSignalSpy more(&socket, &QTcpSocket::readyRead);
            if (socket.state() != QAbstractSocket::ConnectedState || !more.wait(3000))
                return {};
        }
        // A frame that fails to open counts as no frame: the caller sees the same empty payload as
        // for a closed connection.
        if (unseal.isSet() && !unseal.open(payload, &payload))
            return {};
        return payload;
    }
    // Next message, or an empty map when the connection closes first.
    QCborMap next() { return TetheringWire::decodeMessage(nextPayload()); }
    bool closedByPeer()
    {
        // An already closed socket counts at once; otherwise it waits up to 3 s for the close.
        if (socket.state() == QAbstractSocket::UnconnectedState)
            return true;
        QSignalSpy down(&socket, &QTcpSocket::disconnected);
        return down.wait(3000);
    }

    QTcpSocket socket;
    bool connected = false;
    TetheringWire::FrameSeal seal; // set once the channel is authenticated
    TetheringWire::FrameSeal unseal;
};

// A client that pairs like a copy of the program (it knows the password)
// and then does what no copy would.
struct HostilePeer
{
    QString id = QStringLiteral("hostile-peer");
    QByteArray sharedKey;
    QString targetProfile;
    std::unique_ptr<RawClient> channel;

    // Stays at 9 unless a test points it at a listener, as streamsCannotBeReadOnTheWire does so
    // that a's streams come to its sink.
    quint16 port = 9; // where it says its pairing port answers

    bool pair(Node &node, const QString &password, const QHostAddress &from = {})
    {
        channel = std::make_unique<RawClient>(node.manager->pairingPort(), from);
        // Runs the initiator side by hand over the raw channel. The password lambda derives the
        // scalar from whatever salt the responder sends, and no salt of its own is given.
        PairingHandshake handshake(PairingHandshake::Role::Initiator, { id, "TethMangr1", port },
            {},
            [password](const QByteArray &salt) { return Spake2::passwordScalar(password, salt); });
        PairingHandshake::Message out = handshake.start();
        // Sends, then reads the reply and feeds it in, until the handshake has nothing more to
        // send. Once the state is Confirmed after a send, its last message is out and no reply is
        // awaited. A closed connection yields an empty map, which ends the exchange, and the state
        // check below tells success from failure.
        while (!out.type.isEmpty()) {
            channel->send(out.type, out.fields);
            if (handshake.state() == PairingHandshake::State::Confirmed)
                break;
            const QCborMap in = channel->next();
            out = handshake.receive(TetheringWire::messageType(in), in);
        }
        if (handshake.state() != PairingHandshake::State::Confirmed)
            return false;
        sharedKey = handshake.sharedKey();
        const auto keys = TetheringWire::pairingChannelKeys(sharedKey);
        // Each direction has its own key: this side seals with initiator-to-responder and opens
        // with the reverse, while the manager does the opposite.
        channel->seal = TetheringWire::FrameSeal(keys.initiatorToResponder);
        channel->unseal = TetheringWire::FrameSeal(keys.responderToInitiator);
        // The first sealed message lists the manager's profiles; the id of the first one becomes
        // the target named in stream headers.
        const QCborMap welcome = channel->next();
        targetProfile = welcome.value(QStringLiteral("profiles"))
                            .toArray()
                            .first()
                            .toMap()
                            .value(QStringLiteral("id"))
                            .toString();
        // The manager reports the pairing only after this profile list arrives, so its
        // EndProfilesDiscovery within 3 s is what pair() returns.
        QSignalSpy end(node.manager.get(), &TetheringManager::EndProfilesDiscovery);
        channel->send(QStringLiteral("profiles"),
            { { QStringLiteral("profiles"),
                QCborArray { QCborMap { { QStringLiteral("id"), "hostile-profile" },
                    { QStringLiteral("text"), "Voriverizod3:66" } } } } });
        return end.wait(3000);
    }

    // A stream connection through its challenge, sealed from then on; null
    // when refused.
    std::unique_ptr<RawClient> openStream(Node &node, const QByteArray &key)
    {
        // A stream uses a fresh connection to the pairing port. It opens with shello, naming the
        // peer, the key's identifier rather than the key itself, and a new nonce.
        auto stream = std::make_unique<RawClient>(node.manager->pairingPort());
        const QByteArray nonce = TetheringWire::newNonce();
        stream->send(QStringLiteral("shello"),
            { { QStringLiteral("id"), id }, { QStringLiteral("key"), TetheringWire::keyId(key) },
                { QStringLiteral("nonce"), nonce } });
        const QCborMap challenge = stream->next();
        // Anything but a challenge, a closed connection included, means the manager refused the
        // stream.
        if (TetheringWire::messageType(challenge) != QLatin1String("schal"))
            return {};
        // Both nonces go into the stream keys, so each stream is sealed with keys of its own even
        // under one pairing key.
        const auto keys = TetheringWire::streamKeys(
            key, nonce, challenge.value(QStringLiteral("nonce")).toByteArray());
        stream->seal = TetheringWire::FrameSeal(keys.initiatorToResponder);
        stream->unseal = TetheringWire::FrameSeal(keys.responderToInitiator);
        return stream;
    }

    QCborMap header(qint64 size) const
    {
        // size is the declared length the manager holds the stream to, from names the profile this
        // peer announced, and desc comes back as the resource's Hint.
        return { { QStringLiteral("profile"), targetProfile },
            { QStringLiteral("from"), "hostile-profile" },
            { QStringLiteral("desc"), "FileSummary.cds2" }, { QStringLiteral("size"), size } };
    }
};

// A fake copy: answers every discovery with announcements of its own
// choosing, sent from `from`, and answers pairings at those ports with a
// password of its own, counting the guesses that reach it.
struct FakeCopy
{
    struct Announced
    {
        QString id;
        quint16 port;
    };

    // salt is declared before scalar, so it is ready when scalar is computed here. The fake works
    // out one scalar and reuses it for every identifier.
    explicit FakeCopy(const QString &password = QStringLiteral("0000"))
        : scalar(Spake2::passwordScalar(password, salt))
    {
        socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
        // Every discovery datagram that reaches this socket is answered from the event loop.
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] { answer(); });
    }

    // A listener per identifier, each answering pairings as that manager.
    void listen(int count)
    {
        // Each identifier gets its own listener on its own port, so one Find can name many
        // managers. With the default name they are fake-0, fake-1 and so on.
        for (int i = 0; i < count; ++i) {
            auto server = std::make_unique<QTcpServer>();
            server->listen(QHostAddress::LocalHost, 0);
            const QString id = QStringLiteral("%1-%2").arg(name).arg(i);
            const quint16 port = server->serverPort();
            QObject::connect(
                server.get(), &QTcpServer::newConnection, [this, s = server.get(), id, port] {
                    // All pending connections are drained, since one signal can stand for several
                    // of them.
                    while (QTcpSocket *in = s->nextPendingConnection())
                        respond(in, id, port);
                });
            announced.append({ id, port });
            servers.push_back(std::move(server));
        }
    }

    void respond(QTcpSocket *in, const QString &id, quint16 port)
    {
        // A salt of its own per identifier, if asked to: each costs the other
        // side a scrypt.
        const QByteArray ownSalt
            = saltPerId ? QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256) : salt;
        // The password lambda ignores the salt it is given and returns the one precomputed scalar,
        // so only the other side pays a scrypt per salt. The handshake is shared with the read
        // handler, which keeps it alive for as long as that handler exists.
        auto handshake = std::make_shared<PairingHandshake>(PairingHandshake::Role::Responder,
            PairingIdentity { id, "TethMangr1", port }, ownSalt,
            [this](const QByteArray &) { return scalar; });
        QObject::connect(in, &QTcpSocket::readyRead, in, [this, in, handshake] {
            QByteArray payload;
            // Reads every whole frame buffered. Each message of type pa counts as a guess reaching
            // the fake, whatever the handshake then does with it. Replies go out unsealed, and
            // only when the handshake has one.
            while (TetheringWire::takeFrame(in, TetheringWire::kMaxMessageBytes, &payload)
                == TetheringWire::FrameStatus::Ready) {
                const QCborMap message = TetheringWire::decodeMessage(payload);
                const QString type = TetheringWire::messageType(message);
                if (type == QLatin1String("pa"))
                    ++guesses;
                const PairingHandshake::Message out = handshake->receive(type, message);
                if (!out.type.isEmpty())
                    in->write(
                        TetheringWire::frame(TetheringWire::encodeMessage(out.type, out.fields)));
            }
        });
    }

    void answer()
    {
        // Every datagram is treated as a discovery request, even one that fails to decode. Each
        // gets one ann per announced entry, echoing the request's nonce when it has one.
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram request = socket.receiveDatagram();
            const QCborMap disc = TetheringWire::decodeMessage(request.data());
            QUdpSocket forged;
            // With from set, each request gets a new socket bound to that address, so the answers
            // carry it as their source. If it cannot be bound, that request goes unanswered. The
            // socket closes at the end of the iteration.
            QUdpSocket &out = from.isNull() ? socket : forged;
            if (!from.isNull() && !forged.bind(from, 0))
                continue;
            for (const Announced &a : announced) {
                QCborMap ann { { QStringLiteral("id"), a.id },
                    { QStringLiteral("text"), "TethMangr1" }, { QStringLiteral("port"), a.port } };
                if (disc.contains(QStringLiteral("nonce")))
                    ann.insert(QStringLiteral("nonce"), disc.value(QStringLiteral("nonce")));
                // Answers go back to the address and port the request came from.
                out.writeDatagram(TetheringWire::encodeMessage(QStringLiteral("ann"), ann),
                    request.senderAddress(), quint16(request.senderPort()));
            }
            // A forged sender is gone before anyone can ask it back.
        }
    }

    TetheringTarget target() const
    {
        return { QHostAddress(QHostAddress::LocalHost), socket.localPort() };
    }

    QString name = QStringLiteral("fake");
    // When true, each identifier's handshake offers a salt of its own, the SHA-256 of the
    // identifier.
    bool saltPerId = false;
    // Otherwise every identifier uses this one fixed salt.
    QByteArray salt = QByteArray(32, 's');
    QByteArray scalar;
    QUdpSocket socket;
    QHostAddress from; // the sender address its announcements carry; null: its own
    QList<Announced> announced;
    std::vector<std::unique_ptr<QTcpServer>> servers;
    // Incremented by every pa message received, across all listeners.
    int guesses = 0;
};

// What a window does on Find: a discovery, then a pairing with every manager found.
TetheringManagerInfoList findAndPair(Node &node)
{
    // Returns the list carried by EndManagersDiscovery, or an empty list if it does not come
    // within 5 s. PairManager() is called for every manager found, and the function returns
    // without waiting for those pairings.
    QSignalSpy end(node.manager.get(), &TetheringManager::EndManagersDiscovery);
    node.manager->DiscoverManagers();
    if (!end.wait(5000))
        return {};
    const auto found = end.first().at(0).value<TetheringManagerInfoList>();
    for (const TetheringManagerInfo &manager : found)
        node.manager->PairManager(manager);
    return found;
}

// CPU time this thread has used, in milliseconds.
qint64 threadCpuMs()
{
    // User plus system time in milliseconds: 1 s of user time, 0 s of system time, and 300000 plus
    // 400000 microseconds give 1000 + 700 = 1700 ms. RUSAGE_THREAD counts the calling thread
    // alone, which lets the scrypt test tell work done here from work done elsewhere.
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Resident memory of this process, in bytes.
qint64 residentBytes()
{
    // Reads the VmRSS line, which is given in kB: VmRSS: 20480 kB becomes 20480 * 1024 bytes, and
    // mid(6) skips the label. The result is -1 when the file cannot be opened or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

} // namespace

class TetheringTest : public QObject
{
    Q_OBJECT

private slots:
    void discoveryFindsTheOtherManagers();
    void testModeDefaultsSendNothing();
    void parseTarget_data();
    void parseTarget();
    void pairingWithThePasswordPairsBothSides();
    void bothSidesPairingAtOnceKeepOneEntry();
    void wrongPasswordNeitherPairsConnectsNorSends_data();
    void wrongPasswordNeitherPairsConnectsNorSends();
    void passwordNeverTravels();
    void connectAndSendDeliversStreamsInOrder();
    void remoteShutdownRemovesItsProfiles_data();
    void remoteShutdownRemovesItsProfiles();
    void unpairEndsThePairingOnBothSides();
    void oversizedStreamIsRefused();
    void streamFramesAreAuthenticated_data();
    void streamFramesAreAuthenticated();
    void olderProtocolIsRefusedWithAClearMessage_data();
    void olderProtocolIsRefusedWithAClearMessage();
    void failedPairingsAreRateLimitedAndShown();
    void slowConnectionsCannotPinTheCopy();
    void parallelStreamsStayWithinMemoryAndDiskBounds();
    void malformedFramesCloseTheConnection_data();
    void malformedFramesCloseTheConnection();
    void discoveryAnswersOnlyWellFormedRequests_data();
    void discoveryAnswersOnlyWellFormedRequests();
    void badFrameFromAPairedPeerDropsIt_data();
    void badFrameFromAPairedPeerDropsIt();
    void streamsCannotBeReadOnTheWire();
    void anotherHolderCannotTakeOverAPairedIdentity();
    void discoveryRoundTakesOnlyAnswersFromTheAddressAsked();
    void discoveryAnswersCannotBuyGuesses();
    void forgedAnnouncementsLeadNowhere();
    void scryptRunsOffTheManagersThread();
    void guessingBurstDelaysARealPartnerByMinutes();
    void slowConnectionsCannotLockOutARealPartner();
};

void TetheringTest::discoveryFindsTheOtherManagers()
{
    // Three managers; c's text differs so that the two answers can be told apart in the result.
    Node a(QStringLiteral("Voriverizod3:1"));
    Node b(QStringLiteral("Voriverizod3:2"));
    Node c(QStringLiteral("Voriverizod3:3"));
    c.manager->setText(QStringLiteral("Other"));
    // a's own port is among the targets: a manager never lists itself.
    a.manager->setDiscoveryTargets({ a.target(), b.target(), c.target() });

    QSignalSpy end(a.manager.get(), &TetheringManager::EndManagersDiscovery);
    // DiscoverManagers() returns whether a Find started; the list arrives later with
    // EndManagersDiscovery.
    QVERIFY(a.manager->DiscoverManagers());
    QVERIFY(end.wait(5000));
    const auto found = end.takeFirst().at(0).value<TetheringManagerInfoList>();
    // Three targets give two answers, because a's own is left out.
    QCOMPARE(found.size(), 2);
    QStringList texts;
    for (const auto &info : found) {
        QVERIFY(info.ManagerIdentifier != a.manager->Identifier());
        QCOMPARE(info.Address, QHostAddress(QHostAddress::LocalHost));
        QVERIFY(info.Port != 0);
        texts << info.ManagerText;
    }
    texts.sort();
    QCOMPARE(texts, QStringList({ "Other", "TethMangr1" }));
    QVERIFY(a.manager->PairedManagers().isEmpty()); // discovery alone pairs nothing

    a.manager->setEnabled(false);
    // A disabled manager refuses to start a Find.
    QVERIFY(!a.manager->DiscoverManagers());
}

void TetheringTest::testModeDefaultsSendNothing()
{
    // The settings as this test run reads them: loopback only, port 0, no targets, and a default
    // password of four characters.
    const TetheringConfig config = TetheringConfig::fromSettings();
    QVERIFY(config.loopbackOnly);
    QCOMPARE(config.discoveryPort, quint16(0));
    QVERIFY(config.discoveryTargets.isEmpty());
    QCOMPARE(config.password, TetheringConfig::defaultPairingPassword());
    QCOMPARE(config.password.size(), 4);

    TetheringManager manager(config);
    QCOMPARE(manager.AllowedAdapters(), QStringLiteral("Network"));
    manager.setAllowedAdapters(QStringLiteral("Network_V6"));
    // Only known restriction names are taken. A different case is not one of them, so the previous
    // value stays.
    manager.setAllowedAdapters(QStringLiteral("network_v4")); // not a known restriction
    QCOMPARE(manager.AllowedAdapters(), QStringLiteral("Network_V6"));
    manager.setEnabled(true);
    QSignalSpy end(&manager, &TetheringManager::EndManagersDiscovery);
    // With no targets, the Find still ends, with an empty list.
    QVERIFY(manager.DiscoverManagers());
    QVERIFY(end.wait(5000));
    QVERIFY(end.takeFirst().at(0).value<TetheringManagerInfoList>().isEmpty());
}

void TetheringTest::parseTarget_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    // A bare address takes the default port passed in, 9 here. Host names, port 0, ports above
    // 65535 and non-numeric ports are refused.
    QTest::newRow("v4 with port") << "127.0.0.1:4000" << true << "127.0.0.1" << 4000;
    QTest::newRow("v4 bare") << "127.0.0.1" << true << "127.0.0.1" << 9;
    QTest::newRow("v6 bracketed") << "[::1]:4001" << true << "::1" << 4001;
    QTest::newRow("v6 bare") << "::1" << true << "::1" << 9;
    QTest::newRow("host name") << "example.org:4000" << false << "" << 0;
    QTest::newRow("port zero") << "127.0.0.1:0" << false << "" << 0;
    QTest::newRow("port too big") << "127.0.0.1:70000" << false << "" << 0;
    QTest::newRow("junk port") << "127.0.0.1:x" << false << "" << 0;
}

void TetheringTest::parseTarget()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, address);
    QFETCH(int, port);
    TetheringTarget target;
    // target is compared only on success; what it holds after a refusal is not checked.
    QCOMPARE(TetheringConfig::parseTarget(text, 9, &target), ok);
    if (ok) {
        QCOMPARE(target.address, QHostAddress(address));
        QCOMPARE(int(target.port), port);
    }
}

void TetheringTest::pairingWithThePasswordPairsBothSides()
{
    Node a(QStringLiteral("Voriverizod3:1"));
    Node b(QStringLiteral("Voriverizod3:2"));
    QStringList asked;
    // The manager asks for the password for each remote it pairs with, with the field preset to
    // its own password; a handler may change it.
    connect(a.manager.get(), &TetheringManager::RequestManagerPassword, this,
        [&](const QString &remote, QString &password) {
            asked << remote;
            QCOMPARE(password, kPassword); // preset to the manager's own
        });
    QVERIFY(pair(a, b));
    // Asked exactly once, for b.
    QCOMPARE(asked, QStringList({ b.manager->Identifier() }));

    QCOMPARE(a.manager->PairedManagers().size(), 1);
    QCOMPARE(a.manager->PairedManagers().first().ManagerIdentifier, b.manager->Identifier());
    QCOMPARE(b.manager->PairedManagers().first().ManagerIdentifier, a.manager->Identifier());
    const auto fromA = a.manager->RemoteProfiles();
    QCOMPARE(fromA.size(), 1);
    // The profiles learned from the other side carry its profile's text and identifier.
    QCOMPARE(fromA.first().ProfileText, QStringLiteral("Voriverizod3:2"));
    QCOMPARE(fromA.first().ProfileIdentifier, b.profile->Identifier());
    QCOMPARE(b.manager->RemoteProfiles().first().ProfileText, QStringLiteral("Voriverizod3:1"));

    // Pairing again (as both sides of a search may) leaves the pairing as it is.
    b.manager->PairManager(a.info());
    a.manager->PairManager(b.info());
    QCOMPARE(a.manager->PairedManagers().size(), 1);
    QCOMPARE(b.manager->RemoteProfiles().size(), 1);
}

// Two copies that search at the same time start a pairing with each other
// each: one of them goes on, the same on both sides.
void TetheringTest::bothSidesPairingAtOnceKeepOneEntry()
{
    Node a(QStringLiteral("Voriverizod3:1"));
    Node b(QStringLiteral("Voriverizod3:2"));
    QSignalSpy endA(a.manager.get(), &TetheringManager::EndProfilesDiscovery);
    QSignalSpy endB(b.manager.get(), &TetheringManager::EndProfilesDiscovery);
    QSignalSpy refusedA(a.manager.get(), &TetheringManager::PairingRefused);
    QSignalSpy refusedB(b.manager.get(), &TetheringManager::PairingRefused);
    // Both start before either can finish, so each side has an outgoing and an incoming pairing at
    // once.
    a.manager->PairManager(b.info());
    b.manager->PairManager(a.info());
    QTRY_COMPARE_WITH_TIMEOUT(endA.count(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(endB.count(), 1, 5000);
    // No second EndProfilesDiscovery comes within 300 ms, and nothing is refused: the surplus
    // pairing ends without a report.
    QVERIFY(!endA.wait(300));
    QCOMPARE(endB.count(), 1);
    QCOMPARE(refusedA.count() + refusedB.count(), 0); // nothing to tell the user
    QCOMPARE(a.manager->PairedManagers().size(), 1);
    QCOMPARE(a.manager->RemoteProfiles().size(), 1);
    QCOMPARE(b.manager->RemoteProfiles().size(), 1);

    QSignalSpy shutdown(a.manager.get(), &TetheringManager::RemoteManagerShutdown);
    // Ending b closes the connections of both pairings, and a must still report b only once.
    b.manager.reset();
    QVERIFY(shutdown.wait(5000));
    QVERIFY(a.manager->RemoteProfiles().isEmpty());
    QVERIFY(!shutdown.wait(200)); // one report for both connections
}

void TetheringTest::wrongPasswordNeitherPairsConnectsNorSends_data()
{
    QTest::addColumn<QString>("presented");
    QTest::addColumn<QString>("required");
    QTest::newRow("initiator presents a wrong one") << "0000" << kPassword;
    QTest::newRow("responder requires another") << kPassword << "1234";
    QTest::newRow("empty presented") << "" << kPassword;
}

void TetheringTest::wrongPasswordNeitherPairsConnectsNorSends()
{
    QFETCH(QString, presented);
    QFETCH(QString, required);
    Node a(QStringLiteral("Voriverizod3:1"));
    // b requires the password in required while a's handler hands over the one in presented. The
    // rows cover a wrong guess, a responder with another password, and an empty password.
    Node b(QStringLiteral("Voriverizod3:2"), loopbackConfig(required));
    connect(a.manager.get(), &TetheringManager::RequestManagerPassword, this,
        [&](const QString &, QString &password) { password = presented; });
    QSignalSpy failedA(a.manager.get(), &TetheringManager::PairingFailed);
    QSignalSpy failedB(b.manager.get(), &TetheringManager::PairingFailed);
    QSignalSpy endA(a.manager.get(), &TetheringManager::EndProfilesDiscovery);
    QSignalSpy endB(b.manager.get(), &TetheringManager::EndProfilesDiscovery);
    QSignalSpy received(b.profile, &TetheringAppProfile::ResourceReceived);

    a.manager->PairManager(b.info());
    // Both sides must report the failure, and a's report names b.
    QVERIFY(failedA.wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(failedB.count(), 1, 5000);
    QCOMPARE(failedA.first().at(0).toString(), b.manager->Identifier());
    QCOMPARE(endA.count() + endB.count(), 0);
    QVERIFY(a.manager->PairedManagers().isEmpty());
    QVERIFY(b.manager->PairedManagers().isEmpty());
    QVERIFY(a.manager->RemoteProfiles().isEmpty());

    // Knowing b's profile does not help: no pairing, no connection, no send.
    const TetheringProfileInfo target { b.manager->Identifier(), b.profile->Identifier(),
        b.profile->Text() };
    // A profile description built by hand, with b's real identifiers, is still refused for connect
    // and send, because no pairing backs it.
    QVERIFY(!a.profile->Connect(target));
    QVERIFY(!a.profile->SendStream(target, QStringLiteral("FileSummary.cds2"), QByteArray("x")));
    QCOMPARE(received.count(), 0);
}

// A relay between a and b records every byte of a pairing and a stream.
void TetheringTest::passwordNeverTravels()
{
    Node a(QStringLiteral("Voriverizod3:1"));
    Node b(QStringLiteral("Voriverizod3:2"));
    // The relay forwards both directions byte for byte to b's pairing port and keeps a copy in
    // seen. Each outgoing socket is a child of its incoming one, so it goes when the incoming one
    // is deleted.
    QTcpServer relay;
    QVERIFY(relay.listen(QHostAddress::LocalHost, 0));
    QByteArray seen;
    connect(&relay, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *in = relay.nextPendingConnection()) {
            auto *out = new QTcpSocket(in);
            out->connectToHost(QHostAddress::LocalHost, b.manager->pairingPort());
            connect(in, &QTcpSocket::readyRead, out, [&seen, in, out] {
                const QByteArray bytes = in->readAll();
                seen += bytes;
                out->write(bytes);
            });
            connect(out, &QTcpSocket::readyRead, in, [&seen, in, out] {
                const QByteArray bytes = out->readAll();
                seen += bytes;
                in->write(bytes);
            });
        }
    });
    TetheringManagerInfo viaRelay = b.info();
    // Only the port changes, so a pairs with b through the relay.
    viaRelay.Port = relay.serverPort();
    QSignalSpy end(a.manager.get(), &TetheringManager::EndProfilesDiscovery);
    a.manager->PairManager(viaRelay);
    QVERIFY(end.wait(5000));
    // The opening hello is plain, which shows the relay did see the handshake; the welcome, sent
    // after it, must not appear.
    QVERIFY(seen.contains("hello"));
    QVERIFY(!seen.contains("welcome")); // everything after the handshake is encrypted
    QVERIFY(!seen.contains(kPassword.toUtf8()));
}

void TetheringTest::connectAndSendDeliversStreamsInOrder()
{
    Node a(QStringLiteral("Voriverizod3:1"));
    Node b(QStringLiteral("Voriverizod3:2"));
    QVERIFY(pair(a, b));
    const TetheringProfileInfo target = a.manager->RemoteProfiles().first();
    // Sending needs Connect() first.
    QVERIFY(!a.profile->SendStream(target, QStringLiteral("x"), QByteArray("y"))); // not connected
    QVERIFY(a.profile->Connect(target));
    QVERIFY(a.profile->isConnected(target));

    QSignalSpy received(b.profile, &TetheringAppProfile::ResourceReceived);
    QSignalSpy sent(a.profile, &TetheringAppProfile::StreamSent);
    const QStringList names { "FileSummary.cds2", "FilePurchases.cds2", "FileHistory.cds2",
        "FileAccounts.cds2" };
    for (int i = 0; i < names.size(); ++i) {
        // Stream i holds 1000 * (i + 1) copies of the letter a + i, so the third one, i = 2, is
        // 3000 bytes of c. Sizes and letters differ so that a swap or a mix-up shows.
        QByteArray data(1000 * (i + 1), char('a' + i));
        QVERIFY(a.profile->SendStream(target, names[i], data));
        a.profile->Disconnect(target); // does not stop a stream already handed over
        QVERIFY(a.profile->Connect(target));
    }
    QVERIFY(a.profile->SendStream(target, QStringLiteral("empty"), QByteArray()));
    // Five streams, the last one empty; received must list them in the order they were sent.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 5, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 5, 5000);
    for (int i = 0; i < names.size(); ++i) {
        const auto resource = received.at(i).at(0).value<TetheringResource>();
        QCOMPARE(resource.Hint, names[i]);
        QCOMPARE(readBytes(resource.FilePath), QByteArray(1000 * (i + 1), char('a' + i)));
        QCOMPARE(resource.Size, qint64(1000 * (i + 1)));
        QCOMPARE(resource.Sender.ProfileText, QStringLiteral("Voriverizod3:1"));
        QCOMPARE(resource.Sender.ManagerIdentifier, a.manager->Identifier());
        // The third argument of StreamSent is the success flag.
        QVERIFY(sent.at(i).at(2).toBool());
    }
    const auto empty = received.at(4).at(0).value<TetheringResource>();
    // An empty stream still gets a file, of size 0.
    QVERIFY(QFile::exists(empty.FilePath));
    QCOMPARE(empty.Size, qint64(0));

    a.profile->Disconnect(target);
    QVERIFY(!a.profile->isConnected(target));
}

void TetheringTest::remoteShutdownRemovesItsProfiles_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("remote copy ends") << true;
    QTest::newRow("remote manager disabled") << false;
}

void TetheringTest::remoteShutdownRemovesItsProfiles()
{
    // destroy removes b altogether; otherwise b is only disabled. c stays paired throughout.
    QFETCH(bool, destroy);
    Node a(QStringLiteral("Voriverizod3:1"));
    Node b(QStringLiteral("Voriverizod3:2"));
    Node c(QStringLiteral("Voriverizod3:3"));
    QVERIFY(pair(a, b));
    QVERIFY(pair(a, c));
    QCOMPARE(a.manager->RemoteProfiles().size(), 2);
    const QString gone = b.manager->Identifier();

    QSignalSpy shutdown(a.manager.get(), &TetheringManager::RemoteManagerShutdown);
    QString profilesAtEvent;
    // Records which remote profiles are left at the moment of the signal, to show that b's are
    // already gone by then.
    connect(a.manager.get(), &TetheringManager::RemoteManagerShutdown, this, [&] {
        for (const auto &p : a.manager->RemoteProfiles())
            profilesAtEvent += p.ProfileText;
    });
    if (destroy)
        b.manager.reset();
    else
        b.manager->setEnabled(false);
    QVERIFY(shutdown.wait(5000));
    QCOMPARE(shutdown.first().at(0).toString(), gone);
    QCOMPARE(profilesAtEvent, QStringLiteral("Voriverizod3:3")); // already removed
    QCOMPARE(a.manager->PairedManagers().size(), 1);
    QCOMPARE(shutdown.count(), 1);
}

void TetheringTest::unpairEndsThePairingOnBothSides()
{
    Node a(QStringLiteral("Voriverizod3:1"));
    Node b(QStringLiteral("Voriverizod3:2"));
    QVERIFY(pair(a, b));
    const TetheringProfileInfo target = a.manager->RemoteProfiles().first();
    QVERIFY(a.profile->Connect(target));
    QSignalSpy shutdownA(a.manager.get(), &TetheringManager::RemoteManagerShutdown);
    QSignalSpy shutdownB(b.manager.get(), &TetheringManager::RemoteManagerShutdown);

    // Unpairing clears a's side at once and ends the connection, and b follows within 5 s. Neither
    // side reports a shutdown.
    a.manager->UnPairManager(a.manager->PairedManagers().first());
    QVERIFY(a.manager->PairedManagers().isEmpty());
    QVERIFY(a.manager->RemoteProfiles().isEmpty());
    QVERIFY(!a.profile->isConnected(target));
    QTRY_VERIFY_WITH_TIMEOUT(b.manager->PairedManagers().isEmpty(), 5000);
    QCOMPARE(shutdownA.count() + shutdownB.count(), 0);

    QVERIFY(pair(a, b)); // and they pair again
}

void TetheringTest::oversizedStreamIsRefused()
{
    TetheringConfig small = loopbackConfig();
    // b accepts at most 4096 bytes: one byte over is refused and exactly 4096 passes, so the bound
    // is inclusive.
    small.maxStreamBytes = 4096;
    Node a(QStringLiteral("Voriverizod3:1"));
    Node b(QStringLiteral("Voriverizod3:2"), small);
    QVERIFY(pair(a, b));
    const TetheringProfileInfo target = a.manager->RemoteProfiles().first();
    QVERIFY(a.profile->Connect(target));
    QSignalSpy received(b.profile, &TetheringAppProfile::ResourceReceived);
    QSignalSpy sent(a.profile, &TetheringAppProfile::StreamSent);

    QVERIFY(a.profile->SendStream(target, QStringLiteral("big"), QByteArray(4097, 'x')));
    QVERIFY(a.profile->SendStream(target, QStringLiteral("fits"), QByteArray(4096, 'y')));
    // The receiver's refusal comes back as a false StreamSent; SendStream() itself returned true,
    // because the sender's own bound allowed the stream.
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 2, 10000);
    QVERIFY(!sent.at(0).at(2).toBool());
    QVERIFY(sent.at(1).at(2).toBool());
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.first().at(0).value<TetheringResource>().Hint, QStringLiteral("fits"));

    // The sender's own bound refuses at once.
    TetheringConfig tiny = loopbackConfig();
    tiny.maxStreamBytes = 10;
    // setConfig() takes effect on a running manager.
    a.manager->setConfig(tiny);
    QVERIFY(!a.profile->SendStream(target, QStringLiteral("big"), QByteArray(11, 'x')));
}

// Stream frames must carry the pairing's key, in order, once each. A hostile
// peer that paired honestly (it knows the password) tries the rest.
void TetheringTest::streamFramesAreAuthenticated_data()
{
    QTest::addColumn<QString>("attack");
    QTest::newRow("honest stream") << "none";
    QTest::newRow("unpaired manager") << "unpaired";
    QTest::newRow("key of another pairing") << "wrong key";
    QTest::newRow("a chunk replayed") << "replay";
    QTest::newRow("chunks swapped") << "reorder";
    QTest::newRow("longer than declared") << "overrun";
}

void TetheringTest::streamFramesAreAuthenticated()
{
    QFETCH(QString, attack);
    Node b(QStringLiteral("Voriverizod3:2"));
    HostilePeer peer;
    QVERIFY(peer.pair(b, kPassword));
    QSignalSpy received(b.profile, &TetheringAppProfile::ResourceReceived);

    // Changing the id after pairing makes shello name a manager b never paired, and a key of 16 k
    // bytes is not the pairing's key. Both must be refused at the challenge, before any data is
    // sent.
    if (attack == QLatin1String("unpaired"))
        peer.id = QStringLiteral("intruder");
    const QByteArray key
        = attack == QLatin1String("wrong key") ? QByteArray(16, 'k') : peer.sharedKey;
    std::unique_ptr<RawClient> stream = peer.openStream(b, key);
    if (attack == QLatin1String("unpaired") || attack == QLatin1String("wrong key")) {
        QVERIFY(!stream);
        return;
    }
    QVERIFY(stream);
    const QByteArray first(1000, 'a');
    const QByteArray second(1000, 'b');
    // The header declares 2000 bytes, two chunks of 1000.
    stream->send(QStringLiteral("stream"), peer.header(2000));
    // The seal numbers each frame as it seals it, so first and second get their places in the
    // sequence from the order of these two calls.
    const QByteArray sealedFirst = stream->seal.seal(first);
    const QByteArray sealedSecond = stream->seal.seal(second);
    QList<QByteArray> frames { sealedFirst, sealedSecond };
    // replay sends the first sealed frame twice, and reorder swaps the two frames. overrun seals
    // 1004 bytes as its second frame, for 2004 bytes against the 2000 declared.
    if (attack == QLatin1String("replay"))
        frames = { sealedFirst, sealedFirst };
    else if (attack == QLatin1String("reorder"))
        frames = { sealedSecond, sealedFirst };
    else if (attack == QLatin1String("overrun"))
        frames = { sealedFirst, stream->seal.seal(second + "more") };
    for (const QByteArray &sealed : frames)
        stream->socket.write(TetheringWire::frame(sealed));
    stream->socket.flush();
    // The manager's answer to the finished stream is ok when it accepts it.
    const QString answer = TetheringWire::messageType(stream->next());
    if (attack == QLatin1String("none")) {
        QCOMPARE(answer, QStringLiteral("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 3000);
        const auto resource = received.first().at(0).value<TetheringResource>();
        QCOMPARE(readBytes(resource.FilePath), first + second);
        QCOMPARE(resource.Sender.ProfileText, QStringLiteral("Voriverizod3:66"));
    } else {
        QVERIFY(answer != QLatin1String("ok"));
        QVERIFY(stream->closedByPeer());
        QCOMPARE(received.count(), 0);
        // Hidden files are included, so a partial file left under a dot name would show.
        QCOMPARE(QDir(b.inbox.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

void TetheringTest::malformedFramesCloseTheConnection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray huge(4, '\x7f'); // a length of about 2 GB, body never sent
    QTest::newRow("oversized frame") << huge;
    // Each row's bytes are written raw after connecting, and the manager must close the connection
    // without pairing.
    QTest::newRow("not cbor") << TetheringWire::frame("\xff\xff garbage");
    // A map without the version mark.
    QTest::newRow("foreign protocol")
        << TetheringWire::frame(QCborValue(QCborMap { { QStringLiteral("t"), "hello" } }).toCbor());
    QTest::newRow("hello without a port") << TetheringWire::frame(TetheringWire::encodeMessage(
        QStringLiteral("hello"), QCborMap { { QStringLiteral("id"), "x" } }));
    // Integers of another CBOR type or out of any range.
    const auto hello = [](const QCborValue &mark, const QCborValue &port) {
        return TetheringWire::frame(QCborValue(
            QCborMap { { QStringLiteral("lw"), mark }, { QStringLiteral("t"), "hello" },
                { QStringLiteral("id"), "x" }, { QStringLiteral("text"), "TethMangr1" },
                { QStringLiteral("port"),
                    port } }).toCbor());
    };
    // The version as a CBOR integer. The rows below send the same number as a float, send NaN or
    // 1e300, and send ports as floats or out of range; all of them must be refused, even where the
    // value would compare equal.
    const QCborValue version(TetheringWire::kProtocolVersion);
    QTest::newRow("version mark a float")
        << hello(double(TetheringWire::kProtocolVersion), QCborValue(4000));
    QTest::newRow("version mark NaN") << hello(qQNaN(), QCborValue(4000));
    QTest::newRow("version mark 1e300") << hello(1e300, QCborValue(4000));
    QTest::newRow("port a float") << hello(version, QCborValue(4000.0));
    QTest::newRow("port 1e300") << hello(version, QCborValue(1e300));
    QTest::newRow("port -1e300") << hello(version, QCborValue(-1e300));
}

void TetheringTest::discoveryAnswersOnlyWellFormedRequests_data()
{
    QTest::addColumn<QCborValue>("mark");
    QTest::addColumn<bool>("answered");
    // Only an integer mark of the current version is answered. A float of the same value, a huge
    // negative number or NaN gets silence.
    QTest::newRow("well formed") << QCborValue(TetheringWire::kProtocolVersion) << true;
    QTest::newRow("version mark a float")
        << QCborValue(double(TetheringWire::kProtocolVersion)) << false;
    QTest::newRow("version mark -1e300") << QCborValue(-1e300) << false;
    QTest::newRow("version mark NaN") << QCborValue(qQNaN()) << false;
}

void TetheringTest::discoveryAnswersOnlyWellFormedRequests()
{
    QFETCH(QCborValue, mark);
    QFETCH(bool, answered);
    Node b(QStringLiteral("Voriverizod3:2"));
    QUdpSocket asker;
    QVERIFY(asker.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QSignalSpy answer(&asker, &QUdpSocket::readyRead);
    // A discovery request built by hand, so that the type of the mark can be chosen.
    const QCborMap request { { QStringLiteral("lw"), mark }, { QStringLiteral("t"), "disc" },
        { QStringLiteral("id"), "asker" }, { QStringLiteral("nonce"), QByteArray(16, 'n') } };
    asker.writeDatagram(QCborValue(request).toCbor(), QHostAddress(QHostAddress::LocalHost),
        b.manager->discoveryPort());
    // A row that expects silence waits only 300 ms.
    QCOMPARE(answer.wait(answered ? 3000 : 300), answered);
}

// Whatever a paired manager sends that does not open as its next frame ends
// the pairing: the peer is dropped, and this copy goes on pairing and sending.
void TetheringTest::badFrameFromAPairedPeerDropsIt_data()
{
    QTest::addColumn<QString>("frame");
    QTest::newRow("forged") << "forged";
    QTest::newRow("replayed") << "replayed";
    QTest::newRow("older version inside") << "older";
    QTest::newRow("not sealed") << "plain";
}

void TetheringTest::badFrameFromAPairedPeerDropsIt()
{
    QFETCH(QString, frame);
    Node b(QStringLiteral("Voriverizod3:2"));
    HostilePeer peer;
    QVERIFY(peer.pair(b, kPassword));
    QSignalSpy shutdown(b.manager.get(), &TetheringManager::RemoteManagerShutdown);
    const auto keys = TetheringWire::pairingChannelKeys(peer.sharedKey);
    QByteArray bytes;
    // The four frames are built as follows. forged is 48 bytes that no key sealed. replayed comes
    // from a fresh seal with the right key, which starts again at sequence 0, a number already
    // used by the profiles message that pair() sent. older is sealed in order but marked with
    // version 1 inside. plain is not sealed at all.
    if (frame == QLatin1String("forged")) {
        bytes = QByteArray(48, 'f');
    } else if (frame == QLatin1String("replayed")) {
        TetheringWire::FrameSeal first(keys.initiatorToResponder); // sequence 0 again
        bytes = first.seal(TetheringWire::encodeMessage(QStringLiteral("bye"), {}));
    } else if (frame == QLatin1String("older")) {
        bytes = peer.channel->seal.seal(
            QCborValue(QCborMap { { QStringLiteral("lw"), 1 }, { QStringLiteral("t"), "bye" } })
                .toCbor());
    } else {
        bytes = TetheringWire::encodeMessage(QStringLiteral("bye"), {});
    }
    peer.channel->socket.write(TetheringWire::frame(bytes));
    peer.channel->socket.flush();
    // b reports the peer as gone, forgets it and its profiles, and closes the channel.
    QVERIFY(shutdown.wait(3000));
    QVERIFY(b.manager->PairedManagers().isEmpty());
    QVERIFY(b.manager->RemoteProfiles().isEmpty());
    QVERIFY(peer.channel->closedByPeer());

    // Afterwards b must still pair with a real copy and send to it.
    Node a(QStringLiteral("Voriverizod3:1"));
    QVERIFY(pair(a, b));
    const TetheringProfileInfo target = b.manager->RemoteProfiles().first();
    QVERIFY(b.profile->Connect(target));
    QSignalSpy received(a.profile, &TetheringAppProfile::ResourceReceived);
    QVERIFY(b.profile->SendStream(target, QStringLiteral("FileSummary.cds2"), QByteArray("data")));
    QVERIFY(received.wait(5000));
}

// A tap between two copies sees no byte of a file nor its description.
void TetheringTest::streamsCannotBeReadOnTheWire()
{
    Node a(QStringLiteral("Voriverizod3:1"));
    QTcpServer sink; // where the tap's copy takes streams
    QVERIFY(sink.listen(QHostAddress::LocalHost, 0));
    HostilePeer tap;
    tap.id = QStringLiteral("tap");
    // The tap announces the sink's port, so a's stream connection for it comes to the sink, where
    // the test plays the receiving manager.
    tap.port = sink.serverPort();
    QVERIFY(tap.pair(a, kPassword));
    const TetheringProfileInfo target = a.manager->RemoteProfiles().first();
    QVERIFY(a.profile->Connect(target));
    const QByteArray data = QByteArray("Summary AAPL 100 shares at 187.50;").repeated(200);
    QVERIFY(a.profile->SendStream(target, QStringLiteral("FileSummary.cds2"), data));

    QSignalSpy accepted(&sink, &QTcpServer::newConnection);
    QVERIFY(accepted.wait(5000));
    QTcpSocket *stream = sink.nextPendingConnection();
    // Every frame the stream puts on the wire, as it came.
    QByteArray wire;
    const auto nextFrame = [&] {
        QByteArray payload;
        // Four chunks of room per frame, enough for a sealed chunk.
        while (TetheringWire::takeFrame(stream, 4 * TetheringWire::kChunkBytes, &payload)
            != TetheringWire::FrameStatus::Ready) {
            QSignalSpy more(stream, &QTcpSocket::readyRead);
            if (!more.wait(3000))
                return QByteArray();
        }
        // wire gathers each frame's payload as it arrived, before any opening.
        wire += payload;
        return payload;
    };
    const QCborMap hello = TetheringWire::decodeMessage(nextFrame());
    QCOMPARE(TetheringWire::messageType(hello), QStringLiteral("shello"));
    const QByteArray nonce = TetheringWire::newNonce();
    // The challenge goes out unsealed, with the tap's id and a fresh nonce.
    stream->write(TetheringWire::frame(TetheringWire::encodeMessage(QStringLiteral("schal"),
        { { QStringLiteral("id"), tap.id }, { QStringLiteral("nonce"), nonce } })));
    // The stream keys come from the pairing key, the sender's nonce and then the challenge's
    // nonce, in the same order that openStream() uses as initiator.
    const auto keys = TetheringWire::streamKeys(
        tap.sharedKey, hello.value(QStringLiteral("nonce")).toByteArray(), nonce);
    // Only the initiator-to-responder direction is needed, because the test only reads.
    TetheringWire::FrameSeal unseal(keys.initiatorToResponder);
    QByteArray opened;
    // Reads until more than the data plus a margin has opened, or until a frame fails to arrive or
    // to open.
    while (opened.size() < data.size() + 100) {
        const QByteArray payload = nextFrame();
        QByteArray plain;
        if (payload.isEmpty() || !unseal.open(payload, &plain))
            break;
        opened += plain;
    }
    // Opened with the keys, the stream shows both the header and the data; on the wire, neither
    // appears.
    QVERIFY(opened.contains(data));
    QVERIFY(opened.contains("FileSummary.cds2"));
    QVERIFY(!wire.contains("Summary AAPL"));
    QVERIFY(!wire.contains("FileSummary"));
}

// A second holder of the password cannot pair under the identifier of a
// manager already paired: the stream still goes to the manager that paired.
void TetheringTest::anotherHolderCannotTakeOverAPairedIdentity()
{
    Node a(QStringLiteral("Voriverizod3:1"));
    Node b(QStringLiteral("Voriverizod3:2"));
    QVERIFY(pair(a, b));
    QSignalSpy refused(b.manager.get(), &TetheringManager::PairingRefused);
    HostilePeer impostor;
    impostor.id = a.manager->Identifier();
    const QHostAddress elsewhere(QStringLiteral("127.0.0.2"));
    QTcpSocket probe;
    if (!probe.bind(elsewhere, 0))
        QSKIP("no loopback addresses besides 127.0.0.1 here");
    probe.close();
    QVERIFY(!impostor.pair(b, kPassword, elsewhere));
    QTRY_VERIFY_WITH_TIMEOUT(!refused.isEmpty(), 3000);
    // The refusal names the impostor's address.
    QCOMPARE(refused.last().at(0).toString(), elsewhere.toString());

    // b keeps its one pairing with a, and a stream from b still reaches a.
    QCOMPARE(b.manager->PairedManagers().size(), 1);
    const TetheringProfileInfo target = b.manager->RemoteProfiles().first();
    QCOMPARE(target.ProfileIdentifier, a.profile->Identifier());
    QVERIFY(b.profile->Connect(target));
    QSignalSpy received(a.profile, &TetheringAppProfile::ResourceReceived);
    QVERIFY(b.profile->SendStream(target, QStringLiteral("FileSummary.cds2"), QByteArray("x")));
    QVERIFY(received.wait(5000));
}

void TetheringTest::discoveryRoundTakesOnlyAnswersFromTheAddressAsked()
{
    // A DiscoveryRound is fed answers directly: the addresses are values only, and nothing is
    // sent.
    const QHostAddress copy(QStringLiteral("10.0.0.5"));
    const QHostAddress broadcast(QStringLiteral("10.0.0.255"));
    const QHostAddress third(QStringLiteral("10.0.0.77"));
    const auto manager = [](const QString &id, quint16 port) {
        return TetheringManagerInfo { id, "TethMangr1", {}, port };
    };
    DiscoveryRound round;
    // Before start(), every answer is dropped.
    QCOMPARE(round.answer(copy, 1, "x", manager("a", 7000)), DiscoveryRound::Verdict::Drop);
    round.start();
    // A nonce is handed out for each address asked, here the copy's and the broadcast's.
    const QByteArray toCopy = round.nonceFor(copy);
    const QByteArray toAll = round.nonceFor(broadcast);
    using V = DiscoveryRound::Verdict;
    QCOMPARE(round.answer(copy, 1, "never sent", manager("a", 7000)), V::Drop);
    // Another machine echoing what was sent to the copy, or to all, names nothing yet.
    QCOMPARE(round.answer(third, 1, toCopy, manager("t", 7000)), V::Probe);
    QCOMPARE(round.answer(third, 1, toAll, manager("t", 7001)), V::Drop); // asked once
    // The address that was asked, answering with its own nonce, is taken.
    QCOMPARE(round.answer(copy, 1, toCopy, manager("a", 7000)), V::Take);
    QCOMPARE(round.answer(copy, 1, toCopy, manager("a", 7000)), V::Drop); // once per identifier
    QCOMPARE(
        round.answer(copy, 2, toCopy, manager("b", 7000)), V::Drop); // once per address and port
    // A new port at the same address is a new manager, and it is taken.
    QCOMPARE(round.answer(copy, 2, toCopy, manager("b", 7001)), V::Take);
    const TetheringManagerInfoList found = round.managers();
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.first().Address, copy);
    // A round takes a bounded number of managers.
    for (int i = 0; i < 2 * DiscoveryRound::kMaxManagers; ++i)
        round.answer(copy, 1, toCopy, manager(QString::number(i), quint16(8000 + i)));
    // Twice the bound is offered, each answer with a new id and port, yet the list stops at
    // kMaxManagers.
    QCOMPARE(round.managers().size(), DiscoveryRound::kMaxManagers);
    round.stop();
    // After stop(), late answers are dropped.
    QCOMPARE(round.answer(copy, 1, toCopy, manager("late", 9000)), V::Drop);
}

// A fake copy answering one Find with many announcements from one address
// gets no more guesses than one address gets against a listening copy.
void TetheringTest::discoveryAnswersCannotBuyGuesses()
{
    // A clock that the test advances by hand, starting at 1,000,000 ms; the manager sees time move
    // only when now changes.
    qint64 now = 1'000'000;
    Node v(QStringLiteral("Voriverizod3:1"));
    v.manager->setClock([&now] { return now; });
    FakeCopy fake;
    // Forty identifiers, each on its own listener, plus one more announcement that reuses the
    // first port.
    fake.listen(40);
    fake.announced.append({ QStringLiteral("same-port"), fake.announced.first().port });
    v.manager->setDiscoveryTargets({ fake.target() });
    QSignalSpy failed(v.manager.get(), &TetheringManager::PairingFailed);
    QSignalSpy refused(v.manager.get(), &TetheringManager::PairingRefused);

    const TetheringManagerInfoList found = findAndPair(v);
    QVERIFY(!found.isEmpty());
    QVERIFY2(
        found.size() <= DiscoveryRound::kMaxManagers, qPrintable(QString::number(found.size())));
    QSet<quint16> ports;
    for (const TetheringManagerInfo &manager : found)
        ports.insert(manager.Port);
    // No two managers share a port, so the extra announcement on a repeated port is not among
    // them.
    QCOMPARE(ports.size(), found.size());
    // Every pairing started must fail, because the fake answers with another password.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), found.size(), 10000);
    // Four at once, as against a listening copy: the fourth failure costs two seconds.
    QVERIFY2(fake.guesses <= PairingLimiter::kFreeFailures + 1,
        qPrintable(QString::number(fake.guesses)));
    // The limiter's refusals are reported with the fake's address.
    QVERIFY(!refused.isEmpty());
    QCOMPARE(refused.last().at(0).toString(), QStringLiteral("127.0.0.1"));
    QVERIFY(v.manager->PairedManagers().isEmpty());

    // Two seconds on, the next Find gets one more.
    now += 2000;
    failed.clear();
    // With the clock 2000 ms on, a second Find may make at most one guess more.
    const TetheringManagerInfoList again = findAndPair(v);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), again.size(), 10000);
    QVERIFY2(fake.guesses <= PairingLimiter::kFreeFailures + 2,
        qPrintable(QString::number(fake.guesses)));
}

// Announcements whose sender address is forged name ports of a third
// machine: nothing they name is taken, so nothing is connected to.
void TetheringTest::forgedAnnouncementsLeadNowhere()
{
    Node v(QStringLiteral("Voriverizod3:1"));
    FakeCopy fake;
    fake.from = QHostAddress(QStringLiteral("127.0.0.77"));
    QUdpSocket probe;
    if (!probe.bind(fake.from, 0))
        QSKIP("no loopback addresses besides 127.0.0.1 here");
    probe.close();
    // Twenty announcements naming ports 40000 to 40019.
    for (int i = 0; i < 20; ++i)
        fake.announced.append({ QStringLiteral("forged-%1").arg(i), quint16(40000 + i) });
    v.manager->setDiscoveryTargets({ fake.target() });
    QSignalSpy end(v.manager.get(), &TetheringManager::EndManagersDiscovery);
    QVERIFY(v.manager->DiscoverManagers());
    QVERIFY(end.wait(5000));
    // None of them is taken, so no pairing is even tried.
    QCOMPARE(end.first().at(0).value<TetheringManagerInfoList>().size(), 0);
}

// A Find answered by 150 announcements, each with a salt of its own, costs
// this thread no scrypt: it uses less CPU time than the scrypts of the guesses
// made would take. The longest pause of the event loop is shown, not judged.
void TetheringTest::scryptRunsOffTheManagersThread()
{
    Node v(QStringLiteral("Voriverizod3:1"));
    FakeCopy fake;
    // Each of the 150 identifiers offers its own salt, so each pairing would need its own scrypt.
    fake.saltPerId = true;
    fake.listen(150);
    v.manager->setDiscoveryTargets({ fake.target() });
    // One scrypt on this thread sets the yardstick.
    qint64 start = threadCpuMs();
    Spake2::passwordScalar(kPassword, TetheringWire::newNonce());
    const qint64 oneScrypt = threadCpuMs() - start;

    QElapsedTimer sinceTick;
    qint64 longestPause = 0;
    QTimer tick;
    // A 1 ms timer records the longest gap between its ticks, a measure of how long the event loop
    // was held.
    connect(&tick, &QTimer::timeout, this,
        [&] { longestPause = std::max(longestPause, sinceTick.restart()); });
    QSignalSpy failed(v.manager.get(), &TetheringManager::PairingFailed);
    start = threadCpuMs();
    sinceTick.start();
    tick.start(1);
    const TetheringManagerInfoList found = findAndPair(v);
    QVERIFY(!found.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), found.size(), 20000);
    const qint64 used = threadCpuMs() - start;
    tick.stop();
    qInfo("150 announcements: %lld pairings, %d guesses, %lld ms of this thread's CPU, one "
          "scrypt %lld ms, longest pause of the event loop %lld ms",
        qint64(found.size()), fake.guesses, used, oneScrypt, longestPause);
    // Exactly kFreeFailures + 1 guesses get through.
    QCOMPARE(fake.guesses, PairingLimiter::kFreeFailures + 1);
    // This thread must use less CPU than those guesses' scrypts would take: with 4 guesses and a
    // 50 ms scrypt, that means under 200 ms.
    QVERIFY2(used < fake.guesses * oneScrypt,
        qPrintable(
            QStringLiteral("%1 ms on this thread, one scrypt %2 ms").arg(used).arg(oneScrypt)));
}

// Thirty wrong guesses from thirty addresses fill the total; a copy with the
// right password from an address of its own pairs two minutes later, not an
// hour, and is told so at once.
void TetheringTest::guessingBurstDelaysARealPartnerByMinutes()
{
    qint64 now = 1'000'000;
    Node b(QStringLiteral("Voriverizod3:2"));
    b.manager->setClock([&now] { return now; });
    QTcpSocket probe;
    if (!probe.bind(QHostAddress(QStringLiteral("127.0.0.40")), 0))
        QSKIP("no loopback addresses besides 127.0.0.1 here");
    probe.close();
    for (int i = 0; i < PairingLimiter::kTotalPerHour; ++i) {
        HostilePeer guesser;
        guesser.id = QStringLiteral("guesser-%1").arg(i);
        QVERIFY(!guesser.pair(
            b, QStringLiteral("0000"), QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i))));
        now += 1000;
    }
    // Guessers that go on are refused.
    HostilePeer more;
    // One more guesser, from an address already used, is refused.
    QVERIFY(!more.pair(b, QStringLiteral("0000"), QHostAddress(QStringLiteral("127.0.0.2"))));

    Node a(QStringLiteral("Voriverizod3:1"));
    QSignalSpy told(a.manager.get(), &TetheringManager::PairingRefused);
    QSignalSpy failed(a.manager.get(), &TetheringManager::PairingFailed);
    a.manager->PairManager(b.info());
    QVERIFY(failed.wait(5000));
    QVERIFY(!told.isEmpty());
    QVERIFY2(told.last().at(1).toString().contains(QStringLiteral("trying again")),
        qPrintable(told.last().at(1).toString()));
    // After kSpacingMs on the clock, it pairs.
    now += PairingLimiter::kSpacingMs;
    QVERIFY(pair(a, b));
}

// Slow connections from many addresses, wave after wave, neither keep a new
// copy out while they hold their places nor use up the total when they lose them.
void TetheringTest::slowConnectionsCannotLockOutARealPartner()
{
    qint64 now = 1'000'000;
    TetheringConfig config = loopbackConfig();
    // A one-second handshake deadline keeps the test short.
    config.handshakeDeadlineMs = 1000;
    Node b(QStringLiteral("Voriverizod3:2"), config);
    b.manager->setClock([&now] { return now; });
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    const auto wave = [&] {
        slow.clear();
        for (int i = 0; i < 60; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            // Four sockets share each address: for example, i = 9 binds 127.0.0.4.
            if (!socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i / 4)), 0))
                return false;
            socket->connectToHost(QHostAddress::LocalHost, b.manager->pairingPort());
            connect(socket.get(), &QTcpSocket::connected, socket.get(),
                [s = socket.get()] { s->write(QByteArray("\0\0\1\0", 4)); });
            slow.push_back(std::move(socket));
        }
        return true;
    };
    const auto open = [&] {
        return std::count_if(slow.begin(), slow.end(),
            [](const auto &s) { return s->state() == QAbstractSocket::ConnectedState; });
    };
    if (!wave())
        QSKIP("no loopback addresses besides 127.0.0.1 here");
    QTest::qWait(300);
    QTRY_COMPARE_WITH_TIMEOUT(open(), 0, 5000); // all lost their places at the deadline
    // The clock is never advanced, so anything the first wave's lost connections counted against
    // the limiter would still be in force when c pairs.
    QVERIFY(wave());
    QTest::qWait(300);
    // Some of the second wave are still connected while c pairs.
    QVERIFY(open() > 0);

    Node c(QStringLiteral("Voriverizod3:3"));
    QElapsedTimer took;
    took.start();
    QVERIFY(pair(c, b));
    qInfo(
        "paired in %lld ms while %lld slow connections were held", took.elapsed(), qint64(open()));
}

void TetheringTest::malformedFramesCloseTheConnection()
{
    QFETCH(QByteArray, bytes);
    Node b(QStringLiteral("Voriverizod3:2"));
    QSignalSpy end(b.manager.get(), &TetheringManager::EndProfilesDiscovery);
    // Connects without pairing; the row's bytes are written exactly as they are.
    RawClient raw(b.manager->pairingPort());
    QVERIFY(raw.connected);
    raw.socket.write(bytes);
    raw.socket.flush();
    // The manager closes the connection, reports no pairing, and keeps none.
    QVERIFY(raw.closedByPeer());
    QCOMPARE(end.count(), 0);
    QVERIFY(b.manager->PairedManagers().isEmpty());
}

void TetheringTest::olderProtocolIsRefusedWithAClearMessage_data()
{
    QTest::addColumn<bool>("oldCopyStarts");
    QTest::addColumn<int>("version");
    QTest::newRow("a first-version copy pairs with this one") << true << 1;
    QTest::newRow("a copy of unencrypted streams pairs with this one") << true << 2;
    QTest::newRow("this copy pairs with a first-version one") << false << 1;
    QTest::newRow("this copy pairs with one of unencrypted streams") << false << 2;
}

// Earlier versions of the protocol marked their messages "lw" = 1 and 2.
void TetheringTest::olderProtocolIsRefusedWithAClearMessage()
{
    QFETCH(bool, oldCopyStarts);
    QFETCH(int, version);
    // A hello as an older copy would send it, carrying the row's version mark.
    QCborMap oldHello { { QStringLiteral("lw"), version }, { QStringLiteral("t"), "hello" },
        { QStringLiteral("id"), "old-copy" }, { QStringLiteral("port"), 1 },
        { QStringLiteral("nonce"), QByteArray(32, 'n') } };
    Node b(QStringLiteral("Voriverizod3:2"));
    QSignalSpy refused(b.manager.get(), &TetheringManager::PairingRefused);
    if (oldCopyStarts) {
        RawClient old(b.manager->pairingPort());
        QVERIFY(old.connected);
        // Sent unsealed, with no seal set up.
        old.sendPayload(QCborValue(oldHello).toCbor());
        // The refusal comes in the old copy's own terms, so it can read it.
        const QCborValue answer = QCborValue::fromCbor(old.nextPayload());
        // The refusal carries the old copy's version and the type refused.
        QCOMPARE(answer.toMap().value(QStringLiteral("lw")).toInteger(), version);
        QCOMPARE(answer.toMap().value(QStringLiteral("t")).toString(), QStringLiteral("refused"));
        QVERIFY(old.closedByPeer());
    } else {
        // An old copy answers anything new with its refusal.
        QTcpServer oldCopy;
        QVERIFY(oldCopy.listen(QHostAddress::LocalHost, 0));
        // Any bytes it reads get a framed refusal in the old version's terms.
        connect(&oldCopy, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = oldCopy.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, version] {
                socket->readAll();
                socket->write(TetheringWire::frame(QCborValue(
                    QCborMap { { QStringLiteral("lw"), version },
                        { QStringLiteral("t"),
                            "refused" } }).toCbor()));
            });
        });
        QSignalSpy failed(b.manager.get(), &TetheringManager::PairingFailed);
        // b starts a pairing with the old copy and must fail.
        b.manager->PairManager({ "old-copy", "TethMangr1", QHostAddress(QHostAddress::LocalHost),
            oldCopy.serverPort() });
        QVERIFY(failed.wait(5000));
    }
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 3000);
    QCOMPARE(refused.first().at(0).toString(), QStringLiteral("127.0.0.1"));
    QVERIFY(refused.first().at(1).toString().contains(QStringLiteral("version")));
    QVERIFY(b.manager->PairedManagers().isEmpty());
}

// Wrong guesses from one address: three cost nothing, then the address
// waits; the user sees each refusal and where it came from.
void TetheringTest::failedPairingsAreRateLimitedAndShown()
{
    qint64 now = 1'000'000;
    Node b(QStringLiteral("Voriverizod3:2"));
    b.manager->setClock([&now] { return now; });
    QSignalSpy refused(b.manager.get(), &TetheringManager::PairingRefused);
    // Each attempt builds a new node whose own password is the one it presents, and all attempts
    // come from 127.0.0.1. It waits up to 5 s for a failure or a pairing and returns whether it
    // paired.
    const auto attempt = [&](const QString &password) {
        Node a(QStringLiteral("Voriverizod3:1"), loopbackConfig(password)); // a fresh attacker
        QSignalSpy failed(a.manager.get(), &TetheringManager::PairingFailed);
        QSignalSpy end(a.manager.get(), &TetheringManager::EndProfilesDiscovery);
        a.manager->PairManager(b.info());
        (void)QTest::qWaitFor([&] { return failed.count() + end.count() > 0; }, 5000);
        return end.count() > 0;
    };
    for (int i = 1; i <= 4; ++i) {
        // The four wrong passwords 1001 to 1004 are each refused with the reason wrong password
        // and the address.
        QVERIFY(!attempt(QStringLiteral("%1").arg(1000 + i)));
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), i, 3000);
        QCOMPARE(refused.last().at(0).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(refused.last().at(1).toString(), QStringLiteral("wrong password"));
    }
    // The fourth failure costs two seconds: even the right password waits.
    QVERIFY(!attempt(kPassword));
    // After the fourth failure even the right password is refused, and the reason says too many.
    QVERIFY(refused.last().at(1).toString().contains(QStringLiteral("too many")));
    QVERIFY(b.manager->PairedManagers().isEmpty());
    // With the clock 2000 ms on, the right password pairs.
    now += 2000;
    QVERIFY(attempt(kPassword));
}

// Connections that dribble bytes from many addresses hold at most a few
// slots each, lose them at the handshake deadline whatever they send, and
// never keep a paired copy from sending or a new copy from pairing.
void TetheringTest::slowConnectionsCannotPinTheCopy()
{
    TetheringConfig config = loopbackConfig();
    config.handshakeDeadlineMs = 1500;
    Node b(QStringLiteral("Voriverizod3:2"), config);
    Node a(QStringLiteral("Voriverizod3:1"));
    QVERIFY(pair(a, b));

    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 40; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        if (!socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i / 4)), 0))
            QSKIP("no loopback addresses besides 127.0.0.1 here");
        socket->connectToHost(QHostAddress::LocalHost, b.manager->pairingPort());
        slow.push_back(std::move(socket));
    }
    QTimer drip;
    // Every 100 ms, each connected socket writes four bytes the first time and a single x
    // afterwards, so each one keeps sending until the deadline.
    connect(&drip, &QTimer::timeout, this, [&] {
        for (auto &socket : slow)
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write(socket->property("started").toBool() ? QByteArray(1, 'x')
                                                                   : QByteArray("\0\0\1\0", 4));
        for (auto &socket : slow)
            socket->setProperty("started", true);
    });
    drip.start(100);
    const auto open = [&] {
        return std::count_if(slow.begin(), slow.end(),
            [](const auto &s) { return s->state() == QAbstractSocket::ConnectedState; });
    };
    QTest::qWait(500);
    // Half a second in, at most 16 of the 40 are still connected.
    QVERIFY2(open() <= 16, qPrintable(QString::number(open())));

    // The paired copy still sends while strangers hold their slots.
    const TetheringProfileInfo target = a.manager->RemoteProfiles().first();
    QVERIFY(a.profile->Connect(target));
    QSignalSpy received(b.profile, &TetheringAppProfile::ResourceReceived);
    QVERIFY(
        a.profile->SendStream(target, QStringLiteral("FileSummary.cds2"), QByteArray(100, 'd')));
    // The paired copy delivers a stream within 3 s while the strangers are connected.
    QVERIFY(received.wait(3000));

    // At the deadline every stranger is gone, however busy it kept.
    QTRY_COMPARE_WITH_TIMEOUT(open(), 0, 4000);
    // Once all the strangers are gone, a new copy pairs.
    Node c(QStringLiteral("Voriverizod3:3"));
    QVERIFY(pair(c, b));
}

// A paired peer declares 32 large streams at once and never finishes any:
// a few are taken at once, written to disk as they arrive, and memory stays
// put; nothing is delivered and nothing is left on disk.
void TetheringTest::parallelStreamsStayWithinMemoryAndDiskBounds()
{
    // 32 streams of 8 MiB each declare 256 MiB in all, yet resident memory may grow by less than
    // 48 MiB. An I/O timeout of 1.5 s ends streams that stall.
    constexpr qint64 kSize = 8 * 1024 * 1024;
    constexpr qint64 kBound = 48 * 1024 * 1024; // what growth of resident memory may be
    TetheringConfig config = loopbackConfig();
    config.maxStreamBytes = kSize;
    config.ioTimeoutMs = 1500;
    Node b(QStringLiteral("Voriverizod3:2"), config);
    HostilePeer peer;
    QVERIFY(peer.pair(b, kPassword));
    QSignalSpy received(b.profile, &TetheringAppProfile::ResourceReceived);
    // Memory before the streams, against which growth is measured below.
    const qint64 before = residentBytes();

    std::vector<std::unique_ptr<RawClient>> streams;
    for (int i = 0; i < 32; ++i) {
        // Every stream goes through openStream() with the pairing's own key, so only the manager's
        // limits can stop them.
        std::unique_ptr<RawClient> stream = peer.openStream(b, peer.sharedKey);
        QVERIFY(stream);
        stream->send(QStringLiteral("stream"), peer.header(kSize));
        streams.push_back(std::move(stream));
    }
    // Each writes all but the last byte, a chunk at a time, as the socket drains.
    const QByteArray chunk(TetheringWire::kChunkBytes, 'z');
    std::vector<qint64> sent(streams.size(), 0);
    qint64 peak = before;
    QElapsedTimer clock;
    clock.start();
    bool busy = true;
    // Loops until every stream is closed or at its last byte, or 30 s pass, sampling resident
    // memory each round.
    while (busy && clock.elapsed() < 30000) {
        busy = false;
        for (size_t i = 0; i < streams.size(); ++i) {
            QTcpSocket &socket = streams[i]->socket;
            if (socket.state() != QAbstractSocket::ConnectedState || sent[i] >= kSize - 1)
                continue;
            busy = true;
            // At most four chunks wait in this process's socket buffer per stream, which keeps the
            // sender's own buffering small in the measurement. Each stream stops one byte short of
            // its size, so none can complete. The last piece is trimmed: with kSize - kChunkBytes
            // already sent, the piece is kChunkBytes - 1 bytes.
            while (socket.bytesToWrite() < 4 * chunk.size() && sent[i] < kSize - 1) {
                const QByteArray piece
                    = chunk.left(int(std::min<qint64>(chunk.size(), kSize - 1 - sent[i])));
                streams[i]->sendPayload(piece);
                sent[i] += piece.size();
            }
        }
        QTest::qWait(5);
        peak = std::max(peak, residentBytes());
    }
    // A stream counts as refused early when it closed before sending all but its last byte. At
    // least 28 of the 32 must be, so at most 4 got that far.
    const auto refusedEarly
        = std::count_if(sent.begin(), sent.end(), [](qint64 n) { return n < kSize - 1; });
    QVERIFY2(refusedEarly >= 28, qPrintable(QString::number(refusedEarly)));
    qInfo("resident memory: %lld MB before, %lld MB at the peak (%lld MB of streams declared)",
        before >> 20, peak >> 20, (32 * kSize) >> 20);
    QVERIFY(peak - before < kBound);

    // The unfinished streams time out; their partial files go with them.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::none_of(streams.begin(), streams.end(),
            [](const auto &s) { return s->socket.state() == QAbstractSocket::ConnectedState; }),
        5000);
    // No stream is delivered, and no file, hidden or not, is left in the inbox.
    QCOMPARE(received.count(), 0);
    QCOMPARE(QDir(b.inbox.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

LEDGER_TEST_MAIN(TetheringTest)
#include "tethering_test.moc"
