// Two (or three) managers in one process, on loopback only: discovery,
// pairing with the right and a wrong password, connect and send, remote
// shut-down, and streams that must be refused.

#include "platform/tethering/tethering.h"
#include "platform/tethering/wire.h"
#include "testsupport.h"

#include <QCborMap>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace {

const QString kPassword = QStringLiteral("correct-horse-7781");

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

struct Node
{
    explicit Node(const QString &text, const TetheringConfig &config = loopbackConfig())
        : manager(std::make_unique<TetheringManager>(config))
        , profile(new TetheringAppProfile(manager.get()))
    {
        manager->setText(QStringLiteral("TethMangr1"));
        profile->setManager(manager.get());
        profile->setText(text);
        manager->setEnabled(true);
        profile->setEnabled(true);
    }
    TetheringManagerInfo info() const
    {
        return { manager->Identifier(), manager->Text(), QHostAddress(QHostAddress::LocalHost),
            manager->pairingPort() };
    }
    TetheringTarget target() const
    {
        return { QHostAddress(QHostAddress::LocalHost), manager->discoveryPort() };
    }

    std::unique_ptr<TetheringManager> manager;
    TetheringAppProfile *profile;
};

// Pairs a with b and waits until both sides report it.
bool pair(Node &a, Node &b)
{
    QSignalSpy endA(a.manager.get(), &TetheringManager::EndProfilesDiscovery);
    QSignalSpy endB(b.manager.get(), &TetheringManager::EndProfilesDiscovery);
    a.manager->PairManager(b.info());
    return (endA.count() > 0 || endA.wait(5000)) && (endB.count() > 0 || endB.wait(5000));
}

// Raw client speaking the wire format, for streams no copy would send. It waits
// through the event loop, so the managers of the test keep running.
struct RawClient
{
    explicit RawClient(quint16 port)
    {
        QSignalSpy up(&socket, &QTcpSocket::connected);
        socket.connectToHost(QHostAddress::LocalHost, port);
        connected = up.wait(3000);
    }
    void send(const QString &type, const QCborMap &fields)
    {
        socket.write(TetheringWire::frame(TetheringWire::encodeMessage(type, fields)));
        socket.flush();
    }
    // Next message, or an empty map when the connection closes first.
    QCborMap next()
    {
        QByteArray payload;
        while (TetheringWire::takeFrame(&socket, TetheringWire::kMaxMessageBytes, &payload)
            != TetheringWire::FrameStatus::Ready) {
            QSignalSpy more(&socket, &QTcpSocket::readyRead);
            if (socket.state() != QAbstractSocket::ConnectedState || !more.wait(3000))
                return {};
        }
        return TetheringWire::decodeMessage(payload);
    }
    bool closedByPeer()
    {
        if (socket.state() == QAbstractSocket::UnconnectedState)
            return true;
        QSignalSpy down(&socket, &QTcpSocket::disconnected);
        return down.wait(3000);
    }

    QTcpSocket socket;
    bool connected = false;
};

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
    void streamFromUnpairedOrUnprovenSenderIsRefused_data();
    void streamFromUnpairedOrUnprovenSenderIsRefused();
    void malformedFramesCloseTheConnection_data();
    void malformedFramesCloseTheConnection();
};

void TetheringTest::discoveryFindsTheOtherManagers()
{
    Node a(QStringLiteral("Voriverizod3:1"));
    Node b(QStringLiteral("Voriverizod3:2"));
    Node c(QStringLiteral("Voriverizod3:3"));
    c.manager->setText(QStringLiteral("Other"));
    // a's own port is among the targets: a manager never lists itself.
    a.manager->setDiscoveryTargets({ a.target(), b.target(), c.target() });

    QSignalSpy end(a.manager.get(), &TetheringManager::EndManagersDiscovery);
    QVERIFY(a.manager->DiscoverManagers());
    QVERIFY(end.wait(5000));
    const auto found = end.takeFirst().at(0).value<TetheringManagerInfoList>();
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
    QVERIFY(!a.manager->DiscoverManagers());
}

void TetheringTest::testModeDefaultsSendNothing()
{
    const TetheringConfig config = TetheringConfig::fromSettings();
    QVERIFY(config.loopbackOnly);
    QCOMPARE(config.discoveryPort, quint16(0));
    QVERIFY(config.discoveryTargets.isEmpty());
    QCOMPARE(config.password, TetheringConfig::defaultPairingPassword());
    QCOMPARE(config.password.size(), 4);

    TetheringManager manager(config);
    QCOMPARE(manager.AllowedAdapters(), QStringLiteral("Network"));
    manager.setAllowedAdapters(QStringLiteral("Network_V6"));
    manager.setAllowedAdapters(QStringLiteral("network_v4")); // not a known restriction
    QCOMPARE(manager.AllowedAdapters(), QStringLiteral("Network_V6"));
    manager.setEnabled(true);
    QSignalSpy end(&manager, &TetheringManager::EndManagersDiscovery);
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
    connect(a.manager.get(), &TetheringManager::RequestManagerPassword, this,
        [&](const QString &remote, QString &password) {
            asked << remote;
            QCOMPARE(password, kPassword); // preset to the manager's own
        });
    QVERIFY(pair(a, b));
    QCOMPARE(asked, QStringList({ b.manager->Identifier() }));

    QCOMPARE(a.manager->PairedManagers().size(), 1);
    QCOMPARE(a.manager->PairedManagers().first().ManagerIdentifier, b.manager->Identifier());
    QCOMPARE(b.manager->PairedManagers().first().ManagerIdentifier, a.manager->Identifier());
    const auto fromA = a.manager->RemoteProfiles();
    QCOMPARE(fromA.size(), 1);
    QCOMPARE(fromA.first().ProfileText, QStringLiteral("Voriverizod3:2"));
    QCOMPARE(fromA.first().ProfileIdentifier, b.profile->Identifier());
    QCOMPARE(b.manager->RemoteProfiles().first().ProfileText, QStringLiteral("Voriverizod3:1"));

    // Pairing again (as both sides of a search may) keeps one entry per manager.
    QVERIFY(pair(b, a));
    QCOMPARE(a.manager->PairedManagers().size(), 1);
    QCOMPARE(b.manager->RemoteProfiles().size(), 1);
}

// Two copies that search at the same time pair with each other twice.
void TetheringTest::bothSidesPairingAtOnceKeepOneEntry()
{
    Node a(QStringLiteral("Voriverizod3:1"));
    Node b(QStringLiteral("Voriverizod3:2"));
    QSignalSpy endA(a.manager.get(), &TetheringManager::EndProfilesDiscovery);
    QSignalSpy endB(b.manager.get(), &TetheringManager::EndProfilesDiscovery);
    a.manager->PairManager(b.info());
    b.manager->PairManager(a.info());
    QTRY_COMPARE_WITH_TIMEOUT(endA.count(), 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(endB.count(), 2, 5000);
    QCOMPARE(a.manager->PairedManagers().size(), 1);
    QCOMPARE(a.manager->RemoteProfiles().size(), 1);
    QCOMPARE(b.manager->RemoteProfiles().size(), 1);

    QSignalSpy shutdown(a.manager.get(), &TetheringManager::RemoteManagerShutdown);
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
    Node b(QStringLiteral("Voriverizod3:2"), loopbackConfig(required));
    connect(a.manager.get(), &TetheringManager::RequestManagerPassword, this,
        [&](const QString &, QString &password) { password = presented; });
    QSignalSpy failedA(a.manager.get(), &TetheringManager::PairingFailed);
    QSignalSpy failedB(b.manager.get(), &TetheringManager::PairingFailed);
    QSignalSpy endA(a.manager.get(), &TetheringManager::EndProfilesDiscovery);
    QSignalSpy endB(b.manager.get(), &TetheringManager::EndProfilesDiscovery);
    QSignalSpy received(b.profile, &TetheringAppProfile::ResourceReceived);

    a.manager->PairManager(b.info());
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
    QVERIFY(!a.profile->Connect(target));
    QVERIFY(!a.profile->SendStream(target, QStringLiteral("FileSummary.cds2"), QByteArray("x")));
    QCOMPARE(received.count(), 0);
}

// A relay between a and b records every byte of a pairing and a stream.
void TetheringTest::passwordNeverTravels()
{
    Node a(QStringLiteral("Voriverizod3:1"));
    Node b(QStringLiteral("Voriverizod3:2"));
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
    viaRelay.Port = relay.serverPort();
    QSignalSpy end(a.manager.get(), &TetheringManager::EndProfilesDiscovery);
    a.manager->PairManager(viaRelay);
    QVERIFY(end.wait(5000));
    QVERIFY(seen.contains("hello") && seen.contains("welcome"));
    QVERIFY(!seen.contains(kPassword.toUtf8()));
}

void TetheringTest::connectAndSendDeliversStreamsInOrder()
{
    Node a(QStringLiteral("Voriverizod3:1"));
    Node b(QStringLiteral("Voriverizod3:2"));
    QVERIFY(pair(a, b));
    const TetheringProfileInfo target = a.manager->RemoteProfiles().first();
    QVERIFY(!a.profile->SendStream(target, QStringLiteral("x"), QByteArray("y"))); // not connected
    QVERIFY(a.profile->Connect(target));
    QVERIFY(a.profile->isConnected(target));

    QSignalSpy received(b.profile, &TetheringAppProfile::ResourceReceived);
    QSignalSpy sent(a.profile, &TetheringAppProfile::StreamSent);
    const QStringList names { "FileSummary.cds2", "FilePurchases.cds2", "FileHistory.cds2",
        "FileAccounts.cds2" };
    for (int i = 0; i < names.size(); ++i) {
        QByteArray data(1000 * (i + 1), char('a' + i));
        QVERIFY(a.profile->SendStream(target, names[i], data));
        a.profile->Disconnect(target); // does not stop a stream already handed over
        QVERIFY(a.profile->Connect(target));
    }
    QByteArray empty;
    QVERIFY(a.profile->SendStream(target, QStringLiteral("empty"), empty));
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 5, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 5, 5000);
    for (int i = 0; i < names.size(); ++i) {
        const auto resource = received.at(i).at(0).value<TetheringResource>();
        QCOMPARE(resource.Hint, names[i]);
        QCOMPARE(resource.Value, QByteArray(1000 * (i + 1), char('a' + i)));
        QCOMPARE(resource.Sender.ProfileText, QStringLiteral("Voriverizod3:1"));
        QCOMPARE(resource.Sender.ManagerIdentifier, a.manager->Identifier());
        QVERIFY(sent.at(i).at(2).toBool());
    }
    QVERIFY(received.at(4).at(0).value<TetheringResource>().Value.isEmpty());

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
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 2, 10000);
    QVERIFY(!sent.at(0).at(2).toBool());
    QVERIFY(sent.at(1).at(2).toBool());
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.first().at(0).value<TetheringResource>().Hint, QStringLiteral("fits"));

    // The sender's own bound refuses at once.
    TetheringConfig tiny = loopbackConfig();
    tiny.maxStreamBytes = 10;
    a.manager->setConfig(tiny);
    QVERIFY(!a.profile->SendStream(target, QStringLiteral("big"), QByteArray(11, 'x')));
}

// A raw client that claims to be a paired manager must still prove the
// password for each stream; one that is not paired is turned away at once.
void TetheringTest::streamFromUnpairedOrUnprovenSenderIsRefused_data()
{
    QTest::addColumn<bool>("claimPairedId");
    QTest::addColumn<QString>("password");
    QTest::newRow("unpaired manager") << false << kPassword;
    QTest::newRow("paired id, wrong password") << true << "0000";
    QTest::newRow("paired id, right password") << true << QString(kPassword);
}

void TetheringTest::streamFromUnpairedOrUnprovenSenderIsRefused()
{
    QFETCH(bool, claimPairedId);
    QFETCH(QString, password);
    Node a(QStringLiteral("Voriverizod3:1"));
    Node b(QStringLiteral("Voriverizod3:2"));
    QVERIFY(pair(a, b));
    QSignalSpy received(b.profile, &TetheringAppProfile::ResourceReceived);

    const QString sender = claimPairedId ? a.manager->Identifier() : QStringLiteral("intruder");
    RawClient raw(b.manager->pairingPort());
    QVERIFY(raw.connected);
    const QByteArray nonce = TetheringWire::newNonce();
    QCborMap hello;
    hello.insert(QStringLiteral("id"), sender);
    hello.insert(QStringLiteral("nonce"), nonce);
    raw.send(QStringLiteral("shello"), hello);
    const QCborMap challenge = raw.next();
    if (!claimPairedId) {
        QCOMPARE(TetheringWire::messageType(challenge), QStringLiteral("refused"));
        QVERIFY(raw.closedByPeer());
        return;
    }
    QCOMPARE(TetheringWire::messageType(challenge), QStringLiteral("schal"));

    const QByteArray data("payload");
    const QByteArray sha = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    const QString desc = QStringLiteral("FileSummary.cds2");
    const QString profile = b.profile->Identifier();
    QCborMap header;
    header.insert(QStringLiteral("profile"), profile);
    header.insert(QStringLiteral("from"), a.profile->Identifier());
    header.insert(QStringLiteral("desc"), desc);
    header.insert(QStringLiteral("size"), qint64(data.size()));
    header.insert(QStringLiteral("sha"), sha);
    header.insert(QStringLiteral("mac"),
        TetheringWire::mac(password,
            { "stream", nonce, challenge.value(QStringLiteral("nonce")).toByteArray(),
                sender.toUtf8(), b.manager->Identifier().toUtf8(), profile.toUtf8(),
                a.profile->Identifier().toUtf8(), desc.toUtf8(), QByteArray::number(data.size()),
                sha }));
    raw.send(QStringLiteral("stream"), header);
    raw.socket.write(TetheringWire::frame(data));
    raw.socket.flush();
    const QCborMap answer = raw.next();
    if (password == kPassword) { // the control case: the frames above are the real protocol
        QCOMPARE(TetheringWire::messageType(answer), QStringLiteral("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 3000);
    } else {
        QCOMPARE(TetheringWire::messageType(answer), QStringLiteral("refused"));
        QVERIFY(raw.closedByPeer());
        QCOMPARE(received.count(), 0);
    }
}

void TetheringTest::malformedFramesCloseTheConnection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray huge(4, '\x7f'); // a length of about 2 GB, body never sent
    QTest::newRow("oversized frame") << huge;
    QTest::newRow("not cbor") << TetheringWire::frame("\xff\xff garbage");
    QTest::newRow("foreign protocol")
        << TetheringWire::frame(QCborValue(QCborMap { { QStringLiteral("t"), "hello" } }).toCbor());
    QTest::newRow("hello without nonce") << TetheringWire::frame(TetheringWire::encodeMessage(
        QStringLiteral("hello"), QCborMap { { QStringLiteral("id"), "x" } }));
}

void TetheringTest::malformedFramesCloseTheConnection()
{
    QFETCH(QByteArray, bytes);
    Node b(QStringLiteral("Voriverizod3:2"));
    QSignalSpy end(b.manager.get(), &TetheringManager::EndProfilesDiscovery);
    RawClient raw(b.manager->pairingPort());
    QVERIFY(raw.connected);
    raw.socket.write(bytes);
    raw.socket.flush();
    QVERIFY(raw.closedByPeer());
    QCOMPARE(end.count(), 0);
    QVERIFY(b.manager->PairedManagers().isEmpty());
}

LEDGER_TEST_MAIN(TetheringTest)
#include "tethering_test.moc"
