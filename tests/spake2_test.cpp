// SPAKE2 on P-256: the published test vectors of its ciphersuite
// (SPAKE2-P256-SHA256-HKDF-HMAC), agreement and failure with random scalars,
// shares that must be refused, and the password's scrypt scalar.

#include "platform/pake/spake2.h"
#include "testsupport.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

namespace {

// The literals are hex text; a multi-line literal is joined into one string before decoding.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// w times a point given compressed, uncompressed out: a share that cancels
// out to the point at infinity.
QByteArray multiply(const QByteArray &w, const char *pointHex)
{
    // A fresh P-256 group and fresh points are made and freed on every call, so no state carries
    // between data rows.
    EC_GROUP *group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
    EC_POINT *point = EC_POINT_new(group);
    EC_POINT *product = EC_POINT_new(group);
    // The first 32 bytes of w are read as a big-endian number, so w must hold at least 32 bytes.
    BIGNUM *scalar = BN_bin2bn(reinterpret_cast<const unsigned char *>(w.constData()), 32, nullptr);
    const QByteArray compressed = hex(pointHex);
    // 65 bytes is an uncompressed P-256 point: one prefix byte and two 32-byte coordinates.
    QByteArray out(65, '\0');
    EC_POINT_oct2point(group, point,
        reinterpret_cast<const unsigned char *>(compressed.constData()), compressed.size(),
        nullptr);
    // With no generator scalar given, EC_POINT_mul computes only scalar × point.
    EC_POINT_mul(group, product, nullptr, point, scalar, nullptr);
    EC_POINT_point2oct(group, product, POINT_CONVERSION_UNCOMPRESSED,
        reinterpret_cast<unsigned char *>(out.data()), out.size(), nullptr);
    BN_free(scalar);
    EC_POINT_free(point);
    EC_POINT_free(product);
    EC_GROUP_free(group);
    return out;
}

} // namespace

// Slots are declared here and defined below. QtTest feeds each _data function's rows to the test
// of the same name.
class Spake2Test : public QObject
{
    Q_OBJECT

private slots:
    void publishedVectors_data();
    void publishedVectors();
    void samePasswordAgreesWrongPasswordFailsConfirmation();
    void invalidSharesAreRefused_data();
    void invalidSharesAreRefused();
    void passwordScalarIsSaltedAndDeterministic();
};

// Each row fixes the identities, the password scalar w and both sides' scalars x and y. It then
// lists what must come out: the shares pA and pB, the transcript, the shared key ke, the two
// confirmation keys and the two confirmations. The four rows differ in which identities are empty,
// so each side's empty identity is covered.
void Spake2Test::publishedVectors_data()
{
    QTest::addColumn<QByteArray>("idA");
    QTest::addColumn<QByteArray>("idB");
    QTest::addColumn<QByteArray>("w");
    QTest::addColumn<QByteArray>("x");
    QTest::addColumn<QByteArray>("y");
    QTest::addColumn<QByteArray>("pA");
    QTest::addColumn<QByteArray>("pB");
    QTest::addColumn<QByteArray>("tt"); // given for the first vector only
    QTest::addColumn<QByteArray>("ke");
    QTest::addColumn<QByteArray>("kcA");
    QTest::addColumn<QByteArray>("kcB");
    QTest::addColumn<QByteArray>("cA");
    QTest::addColumn<QByteArray>("cB");

    QTest::newRow("A server, B client")
        << QByteArray("server") << QByteArray("client")
        << hex("2ee57912099d31560b3a44b1184b9b4866e904c49d12ac5042c97dca461b1a5f")
        << hex("43dd0fd7215bdcb482879fca3220c6a968e66d70b1356cac18bb26c84a78d729")
        << hex("dcb60106f276b02606d8ef0a328c02e4b629f84f89786af5befb0bc75b6e66be")
        << hex("04a56fa807caaa53a4d28dbb9853b9815c61a411118a6fe516a8798434751470f9010153ac33d0d5f2"
               "047ffdb1a3e42c9b4e6be662766e1eeb4116988ede5f912c")
        << hex("0406557e482bd03097ad0cbaa5df82115460d951e3451962f1eaf4367a420676d09857ccbc522686c8"
               "3d1852abfa8ed6e4a1155cf8f1543ceca528afb591a1e0b7")
        << hex("06000000000000007365727665720600000000000000636c69656e7441000000000000000"
               "4a56fa807caaa53a4d28dbb9853b9815c61a411118a6fe516a8798434751470f9010153ac3"
               "3d0d5f2047ffdb1a3e42c9b4e6be662766e1eeb4116988ede5f912c41000000000000000406"
               "557e482bd03097ad0cbaa5df82115460d951e3451962f1eaf4367a420676d09857ccbc52268"
               "6c83d1852abfa8ed6e4a1155cf8f1543ceca528afb591a1e0b741000000000000000412af7e"
               "89717850671913e6b469ace67bd90a4df8ce45c2af19010175e37eed69f75897996d539356e"
               "2fa6a406d528501f907e04d97515fbe83db277b715d332520000000000000002ee57912099d3"
               "1560b3a44b1184b9b4866e904c49d12ac5042c97dca461b1a5f")
        << hex("0e0672dc86f8e45565d338b0540abe69") << hex("00c12546835755c86d8c0db7851ae86f")
        << hex("a9fa3406c3b781b93d804485430ca27a")
        << hex("58ad4aa88e0b60d5061eb6b5dd93e80d9c4f00d127c65b3b35b1b5281fee38f0")
        << hex("d3e2e547f1ae04f2dbdbf0fc4b79f8ecff2dff314b5d32fe9fcef2fb26dc459b");
    QTest::newRow("A empty, B client")
        << QByteArray() << QByteArray("client")
        << hex("0548d8729f730589e579b0475a582c1608138ddf7054b73b5381c7e883e2efae")
        << hex("403abbe3b1b4b9ba17e3032849759d723939a27a27b9d921c500edde18ed654b")
        << hex("903023b6598908936ea7c929bd761af6039577a9c3f9581064187c3049d87065")
        << hex("04a897b769e681c62ac1c2357319a3d363f610839c4477720d24cbe32f5fd85f44fb92ba966578c1b7"
               "12be6962498834078262caa5b441ecfa9d4a9485720e918a")
        << hex("04e0f816fd1c35e22065d5556215c097e799390d16661c386e0ecc84593974a61b881a8c82327687d0"
               "501862970c64565560cb5671f696048050ca66ca5f8cc7fc")
        << QByteArray() << hex("642f05c473c2cd79909f9a841e2f30a7")
        << hex("c6be376fc7cd1301fd0a13adf3e7bffd") << hex("b7243f4ae60440a49b3f8cab3c1fba07")
        << hex("47d29e6666af1b7dd450d571233085d7a9866e4d49d2645e2df975489521232b")
        << hex("3313c5cefc361d27fb16847a91c2a73b766ffa90a4839122a9b70a2f6bd1d6df");
    QTest::newRow("A server, B empty")
        << QByteArray("server") << QByteArray()
        << hex("626e0cdc7b14c9db3e52a0b1b3a768c98e37852d5db30febe0497b14eae8c254")
        << hex("07adb3db6bc623d3399726bfdbfd3d15a58ea776ab8a308b00392621291f9633")
        << hex("b6a4fc8dbb629d4ba51d6f91ed1532cf87adec98f25dd153a75accafafedec16")
        << hex("04f88fb71c99bfffaea370966b7eb99cd4be0ff1a7d335caac4211c4afd855e2e15a873b298503ad8b"
               "a1d9cbb9a392d2ba309b48bfd7879aefd0f2cea6009763b0")
        << hex("040c269d6be017dccb15182ac6bfcd9e2a14de019dd587eaf4bdfd353f031101e7cca177f8eb362a6e"
               "83e7d5e729c0732e1b528879c086f39ba0f31a9661bd34db")
        << QByteArray() << hex("005184ff460da2ce59062c87733c299c")
        << hex("f3da53604f0aeecea5a33be7bddf6edf") << hex("9e3f86848736f159bd92b6e107ec6799")
        << hex("bc9f9bbe99f26d0b2260e6456e05a86196a3307ec6663a18bf6ac825736533b2")
        << hex("c2370e1bf813b086dff0d834e74425a06e6390f48f5411900276dcccc5a297ec");
    QTest::newRow("A empty, B empty")
        << QByteArray() << QByteArray()
        << hex("7bf46c454b4c1b25799527d896508afd5fc62ef4ec59db1efb49113063d70cca")
        << hex("8cef65df64bb2d0f83540c53632de911b5b24b3eab6cc74a97609fd659e95473")
        << hex("d7a66f64074a84652d8d623a92e20c9675c61cb5b4f6a0063e4648a2fdc02d53")
        << hex("04a65b367a3f613cf9f0654b1b28a1e3a8a40387956c8ba6063e8658563890f46ca1ef6a676598889f"
               "c28de2950ab8120b79a5ef1ea4c9f44bc98f585634b46d66")
        << hex("04589f13218822710d98d8b2123a079041052d9941b9cf88c6617ddb2fcc0494662eea8ba6b64692dc"
               "318250030c6af045cb738bc81ba35b043c3dcb46adf6f58d")
        << QByteArray() << hex("fc6374762ba5cf11f4b2caa08b2cd1b9")
        << hex("5dbd2f477166b7fb6d61febbd77a5563") << hex("7689b4654407a5faeffdc8f18359d8a3")
        << hex("dfb4db8d48ae5a675963ea5e6c19d98d4ea028d8e898dad96ea19a80ade95dca")
        << hex("d0f0609d1613138d354f7e95f19fb556bf52d751947241e8c7118df5ef0ae175");
}

// Both sides are built from one row with their fixed scalars, so shares and everything derived
// from them are reproducible and compare byte for byte. Hex comparison makes a mismatch print
// readably. Each side finishes with the other's share, after which both must hold the same
// transcript and keys.
void Spake2Test::publishedVectors()
{
    QFETCH(QByteArray, idA);
    QFETCH(QByteArray, idB);
    QFETCH(QByteArray, w);
    QFETCH(QByteArray, x);
    QFETCH(QByteArray, y);
    QFETCH(QByteArray, pA);
    QFETCH(QByteArray, pB);
    QFETCH(QByteArray, tt);
    QFETCH(QByteArray, ke);
    QFETCH(QByteArray, kcA);
    QFETCH(QByteArray, kcB);
    QFETCH(QByteArray, cA);
    QFETCH(QByteArray, cB);

    // The last argument fixes the scalar; the later test omits it, so there each side draws its
    // own.
    Spake2 a(Spake2::Role::A, w, idA, idB, x);
    Spake2 b(Spake2::Role::B, w, idA, idB, y);
    QCOMPARE(a.share().toHex(), pA.toHex());
    QCOMPARE(b.share().toHex(), pB.toHex());
    QVERIFY(a.finish(b.share()));
    QVERIFY(b.finish(a.share()));
    // The transcript is compared only where the row gives one. The other rows rely on the two
    // sides agreeing and on the derived keys.
    if (!tt.isEmpty())
        QCOMPARE(a.transcript().toHex(), tt.toHex());
    QCOMPARE(b.transcript(), a.transcript());
    for (const Spake2 *side : { &a, &b }) {
        QCOMPARE(side->sharedKey().toHex(), ke.toHex());
        QCOMPARE(side->confirmationKeyA().toHex(), kcA.toHex());
        QCOMPARE(side->confirmationKeyB().toHex(), kcB.toHex());
    }
    // Each side's own confirmation must match its row; checkPeerConfirmation then accepts the
    // other role's value.
    QCOMPARE(a.ownConfirmation().toHex(), cA.toHex());
    QCOMPARE(b.ownConfirmation().toHex(), cB.toHex());
    QVERIFY(a.checkPeerConfirmation(cB));
    QVERIFY(b.checkPeerConfirmation(cA));
    QVERIFY(!a.checkPeerConfirmation(cA)); // a reflected confirmation is no proof
}

// Both passwords go through passwordScalar with one salt, so the scalars differ only through the
// password digit. With the right password the sides agree on the key and accept each other's
// confirmation, provided both bind the same extra data in finish.
void Spake2Test::samePasswordAgreesWrongPasswordFailsConfirmation()
{
    const QByteArray salt(16, 's');
    const QByteArray right = Spake2::passwordScalar(QStringLiteral("4719"), salt);
    const QByteArray wrong = Spake2::passwordScalar(QStringLiteral("4718"), salt);

    Spake2 a(Spake2::Role::A, right, "a", "b");
    Spake2 b(Spake2::Role::B, right, "a", "b");
    QVERIFY(a.finish(b.share(), "bound") && b.finish(a.share(), "bound"));
    QCOMPARE(a.sharedKey(), b.sharedKey());
    QVERIFY(a.checkPeerConfirmation(b.ownConfirmation()));
    QVERIFY(b.checkPeerConfirmation(a.ownConfirmation()));

    // Same password, different data bound in: the confirmations differ.
    Spake2 c(Spake2::Role::A, right, "a", "b");
    Spake2 d(Spake2::Role::B, right, "a", "b");
    // c binds "one" and d binds "other", so even with equal passwords one side's confirmation is
    // rejected by the other.
    QVERIFY(c.finish(d.share(), "one") && d.finish(c.share(), "other"));
    QVERIFY(!c.checkPeerConfirmation(d.ownConfirmation()));

    // e and f differ only in the password scalar; each share is still a valid point.
    Spake2 e(Spake2::Role::A, right, "a", "b");
    Spake2 f(Spake2::Role::B, wrong, "a", "b");
    QVERIFY(e.finish(f.share()) && f.finish(e.share())); // failure shows only here:
    QVERIFY(e.sharedKey() != f.sharedKey());
    QVERIFY(!e.checkPeerConfirmation(f.ownConfirmation()));
    QVERIFY(!f.checkPeerConfirmation(e.ownConfirmation()));
}

// Each row is a share that finish must refuse. A single zero byte encodes the point at infinity.
// The compressed row names a point on the curve yet is refused, so shares must come uncompressed.
void Spake2Test::invalidSharesAreRefused_data()
{
    const QByteArray w = hex("2ee57912099d31560b3a44b1184b9b4866e904c49d12ac5042c97dca461b1a5f");
    QTest::addColumn<QByteArray>("share");
    // The prefix and length are those of an uncompressed point, but both coordinates are filled
    // with 0x01 bytes, so the row is refused for not lying on the curve rather than for its shape.
    QByteArray offCurve(65, '\x01');
    offCurve[0] = 0x04;
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("point at infinity") << QByteArray(1, '\0');
    QTest::newRow("compressed point")
        << hex("03d8bbd6c639c62937b04d997f38c3770719c629d7014d49a24b4f98baa1292b49");
    QTest::newRow("not on the curve") << offCurve;
    // Built from the same w the test function uses. With a different w, the product would not
    // cancel against the w·N that role A removes from B's share, and the row would no longer reach
    // infinity.
    QTest::newRow("w times N: the key would be infinity")
        << multiply(w, "03d8bbd6c639c62937b04d997f38c3770719c629d7014d49a24b4f98baa1292b49");
}

// isValid shows the object was usable before the refusal. After a refused share, neither a key nor
// a confirmation is produced.
void Spake2Test::invalidSharesAreRefused()
{
    QFETCH(QByteArray, share);
    const QByteArray w = hex("2ee57912099d31560b3a44b1184b9b4866e904c49d12ac5042c97dca461b1a5f");
    Spake2 a(Spake2::Role::A, w, "server", "client");
    QVERIFY(a.isValid());
    QVERIFY(!a.finish(share));
    QVERIFY(a.sharedKey().isEmpty());
    QVERIFY(a.ownConfirmation().isEmpty());
}

// The scalar has kScalarBytes bytes, is the same for an equal password and salt, changes with
// either, and does not carry the password text.
void Spake2Test::passwordScalarIsSaltedAndDeterministic()
{
    const QByteArray salt(16, 'a');
    const QByteArray w = Spake2::passwordScalar(QStringLiteral("4719"), salt);
    QCOMPARE(w.size(), Spake2::kScalarBytes);
    QCOMPARE(Spake2::passwordScalar(QStringLiteral("4719"), salt), w);
    QVERIFY(Spake2::passwordScalar(QStringLiteral("4719"), QByteArray(16, 'b')) != w);
    QVERIFY(Spake2::passwordScalar(QStringLiteral("4720"), salt) != w);
    QVERIFY(!w.contains("4719"));
}

LEDGER_TEST_MAIN(Spake2Test)
#include "spake2_test.moc"
