// The pairing handshake without sockets: both sides confirmed with the right
// password; with a wrong one, the side that notices first sends nothing more;
// what the wire carries changes with every run and gives a recorded run no
// code to check against; malformed or out-of-order messages fail it.

#include "platform/pake/spake2.h"
#include "platform/tethering/pairinghandshake.h"
#include "testsupport.h"

#include <QCborValue>

namespace {

const QByteArray kSalt(16, 'S');

PairingHandshake::ScalarSource scalarOf(const QString &password)
{
    return [password](const QByteArray &salt) { return Spake2::passwordScalar(password, salt); };
}

struct Run
{
    Run(const QString &initiatorPassword, const QString &responderPassword)
        : initiator(PairingHandshake::Role::Initiator, { "init-id", "TethMangr1", 4000 }, {},
            scalarOf(initiatorPassword))
        , responder(PairingHandshake::Role::Responder, { "resp-id", "TethMangr1", 5000 }, kSalt,
              scalarOf(responderPassword))
    {
    }

    // Passes messages back and forth until one side has nothing more to say;
    // records every message as it travels.
    void play()
    {
        PairingHandshake::Message message = initiator.start();
        bool toResponder = true;
        while (!message.type.isEmpty()) {
            wire << message;
            message = toResponder ? responder.receive(message.type, message.fields)
                                  : initiator.receive(message.type, message.fields);
            toResponder = !toResponder;
        }
    }

    QStringList types() const
    {
        QStringList out;
        for (const auto &m : wire)
            out << m.type;
        return out;
    }

    // Every byte string the wire carried.
    QList<QByteArray> byteValues() const
    {
        QList<QByteArray> out;
        for (const auto &m : wire)
            for (auto it = m.fields.constBegin(); it != m.fields.constEnd(); ++it)
                if (it.value().isByteArray())
                    out << it.value().toByteArray();
        return out;
    }

    PairingHandshake initiator;
    PairingHandshake responder;
    QList<PairingHandshake::Message> wire;
};

} // namespace

class PairingHandshakeTest : public QObject
{
    Q_OBJECT

private slots:
    void rightPasswordConfirmsBothSides();
    void wrongPasswordEndsWithoutAConfirmationToTest_data();
    void wrongPasswordEndsWithoutAConfirmationToTest();
    void recordedRunsGiveNothingToCheckACodeAgainst();
    void malformedMessagesFail_data();
    void malformedMessagesFail();
};

void PairingHandshakeTest::rightPasswordConfirmsBothSides()
{
    Run run(QStringLiteral("4719"), QStringLiteral("4719"));
    run.play();
    QCOMPARE(run.types(), QStringList({ "hello", "salt", "pa", "pb", "confirm" }));
    QCOMPARE(run.initiator.state(), PairingHandshake::State::Confirmed);
    QCOMPARE(run.responder.state(), PairingHandshake::State::Confirmed);
    QCOMPARE(run.initiator.sharedKey().size(), 16);
    QCOMPARE(run.initiator.sharedKey(), run.responder.sharedKey());
    QCOMPARE(run.initiator.peer().id, QStringLiteral("resp-id"));
    QCOMPARE(run.initiator.peer().port, quint16(5000));
    QCOMPARE(run.responder.peer().id, QStringLiteral("init-id"));
    QCOMPARE(run.responder.peer().text, QStringLiteral("TethMangr1"));
}

void PairingHandshakeTest::wrongPasswordEndsWithoutAConfirmationToTest_data()
{
    QTest::addColumn<QString>("initiatorPassword");
    QTest::addColumn<QString>("responderPassword");
    QTest::newRow("initiator guesses wrong") << "1234"
                                             << "4719";
    QTest::newRow("responder is an impostor") << "4719"
                                              << "1234";
}

// The responder proves itself first. Whoever holds the wrong password, the
// initiator refuses the responder's confirmation and sends none of its own:
// an impostor answering discovery never gets a value to test guesses against.
void PairingHandshakeTest::wrongPasswordEndsWithoutAConfirmationToTest()
{
    QFETCH(QString, initiatorPassword);
    QFETCH(QString, responderPassword);
    Run run(initiatorPassword, responderPassword);
    run.play();
    QCOMPARE(run.types(), QStringList({ "hello", "salt", "pa", "pb" }));
    QCOMPARE(run.initiator.state(), PairingHandshake::State::Failed);
    QCOMPARE(run.initiator.failure(), PairingHandshake::Failure::WrongPassword);
    QVERIFY(run.initiator.sharedKey().isEmpty());
    QCOMPARE(run.responder.state(), PairingHandshake::State::Running); // learns only silence
    QVERIFY(run.responder.sharedKey().isEmpty());
}

// Two pairings with the same four-digit code, identities and salt: if any
// value on the wire were a function of the code (and the public data) alone,
// it would repeat. None does; and a recorded run's confirmation cannot be
// checked by an eavesdropper who knows the right code but neither scalar.
void PairingHandshakeTest::recordedRunsGiveNothingToCheckACodeAgainst()
{
    const QString code = QStringLiteral("4719");
    Run first(code, code);
    first.play();
    Run second(code, code);
    second.play();
    QCOMPARE(first.initiator.state(), PairingHandshake::State::Confirmed);

    const QList<QByteArray> a = first.byteValues();
    const QList<QByteArray> b = second.byteValues();
    QCOMPARE(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == kSalt)
            continue; // the responder's salt is public and fixed for its run
        QVERIFY2(a[i] != b[i], qPrintable(QStringLiteral("value %1 repeats").arg(i)));
    }
    const QByteArray w = Spake2::passwordScalar(code, kSalt);
    for (const QByteArray &value : a) {
        QVERIFY(!value.contains(code.toUtf8()));
        QVERIFY(!value.contains(w));
    }

    // The eavesdropper's best try: play side A with the right w and its own
    // scalar against the recorded responder share; its key does not match,
    // so the recorded confirmation does not check even for the right code.
    const QByteArray pB = first.wire[3].fields.value(QStringLiteral("share")).toByteArray();
    const QByteArray cB = first.wire[3].fields.value(QStringLiteral("mac")).toByteArray();
    for (const QString &guess : { code, QStringLiteral("0000"), QStringLiteral("4718") }) {
        Spake2 attacker(
            Spake2::Role::A, Spake2::passwordScalar(guess, kSalt), "init-id", "resp-id");
        QVERIFY(attacker.finish(pB));
        QVERIFY(!attacker.checkPeerConfirmation(cB));
    }
}

void PairingHandshakeTest::malformedMessagesFail_data()
{
    QTest::addColumn<bool>("helloFirst");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QCborMap>("fields");
    const QCborMap good { { QStringLiteral("id"), "init-id" }, { QStringLiteral("text"), "T" },
        { QStringLiteral("port"), 4000 } };
    QCborMap ownId = good;
    ownId.insert(QStringLiteral("id"), "resp-id");
    QCborMap noPort = good;
    noPort.remove(QStringLiteral("port"));
    QTest::newRow("share before hello")
        << false << "pa" << QCborMap { { QStringLiteral("share"), "x" } };
    QTest::newRow("hello with the responder's own id") << false << "hello" << ownId;
    QTest::newRow("hello without a port") << false << "hello" << noPort;
    QTest::newRow("hello twice") << true << "hello" << good;
    QTest::newRow("share not a point")
        << true << "pa" << QCborMap { { QStringLiteral("share"), QByteArray(65, 4) } };
}

void PairingHandshakeTest::malformedMessagesFail()
{
    QFETCH(bool, helloFirst);
    QFETCH(QString, type);
    QFETCH(QCborMap, fields);
    PairingHandshake responder(PairingHandshake::Role::Responder, { "resp-id", "T", 5000 }, kSalt,
        scalarOf(QStringLiteral("4719")));
    if (helloFirst)
        QCOMPARE(responder
                     .receive(QStringLiteral("hello"),
                         { { QStringLiteral("id"), "init-id" }, { QStringLiteral("port"), 4000 } })
                     .type,
            QStringLiteral("salt"));
    QVERIFY(responder.receive(type, fields).type.isEmpty());
    QCOMPARE(responder.state(), PairingHandshake::State::Failed);
    QCOMPARE(responder.failure(), PairingHandshake::Failure::Malformed);
}

LEDGER_TEST_MAIN(PairingHandshakeTest)
#include "pairinghandshake_test.moc"
