/*
 * Carries out SPAKE2 over P-256 with OpenSSL. passwordScalar turns a password into w. The
 * constructor blinds a fresh or given scalar into this side's 65-byte share. finish unblinds the
 * peer's share to the common point K, hashes the transcript into Ke and derives the two
 * confirmation keys. All state sits in Impl, whose EC_GROUP and BN_CTX every call reuses. An
 * object is usable only while its share is non-empty, finish succeeds at most once, and the
 * confirmation calls return empty until it has.
 */
#include "platform/pake/spake2.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QtEndian>

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>

namespace {

// The points of RFC 9382 for P-256, made from a seed so that nobody knows
// their discrete logarithms.
const char *const kPointM = "02886e2f97ace46e55ba9dd7242579f2993b64e16ef3dcab95afd497333d8fa12f";
const char *const kPointN = "03d8bbd6c639c62937b04d997f38c3770719c629d7014d49a24b4f98baa1292b49";

// scrypt cost: 16 MiB and some 50 ms per derivation. A copy derives its own w
// once per run and the other copy's once per pairing.
constexpr uint64_t kScryptN = 1 << 14;
// Memory is 128 * r * N bytes, here 128 * 8 * 16384 = 16 MiB, a quarter of the 64 MiB ceiling
// passwordScalar gives scrypt.
constexpr uint64_t kScryptR = 8;
constexpr uint64_t kScryptP = 1;
// More bytes than the order so that the reduction is nearly uniform.
constexpr int kScryptBytes = 48;

// Deleters for unique_ptr; BN_clear_free and EC_POINT_clear_free wipe the value before freeing it,
// which matters for w and the private scalar.
struct BnFree
{
    void operator()(BIGNUM *b) const { BN_clear_free(b); }
};
struct PointFree
{
    void operator()(EC_POINT *p) const { EC_POINT_clear_free(p); }
};
struct GroupFree
{
    void operator()(EC_GROUP *g) const { EC_GROUP_free(g); }
};
struct CtxFree
{
    void operator()(BN_CTX *c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using Point = std::unique_ptr<EC_POINT, PointFree>;

// Puts the length in front as 8 little-endian bytes, so a 65-byte share gets 41 00 00 00 00 00 00
// 00 before it. The lengths keep fields apart, so shifting bytes from one field into the next
// changes the hash.
QByteArray lengthPrefixed(const QByteArray &bytes)
{
    char length[8];
    qToLittleEndian<quint64>(quint64(bytes.size()), length);
    return QByteArray(length, 8) + bytes;
}

// Left-pads the value with zeros to exactly `bytes` big-endian bytes; a value too long to fit
// gives an empty array, which callers take as failure.
QByteArray bigEndian(const BIGNUM *value, int bytes)
{
    QByteArray out(bytes, '\0');
    if (BN_bn2binpad(value, reinterpret_cast<unsigned char *>(out.data()), bytes) != bytes)
        return {};
    return out;
}

} // namespace

// w and scalar are set only once construction has succeeded. transcript stays empty until finish
// succeeds, so it marks a finished exchange. wBytes keeps w as the caller passed it, for the
// transcript.
struct Spake2::Impl
{
    Role role = Role::A;
    QByteArray idA;
    QByteArray idB;
    std::unique_ptr<EC_GROUP, GroupFree> group { EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1) };
    std::unique_ptr<BN_CTX, CtxFree> ctx { BN_CTX_new() };
    Bn w;
    Bn scalar;
    QByteArray wBytes;
    QByteArray share;
    QByteArray transcript;
    QByteArray ke;
    QByteArray kcA;
    QByteArray kcB;

    // Builds M or N from its compressed hex form; a null pointer when decoding fails, which every
    // caller checks.
    Point point(const char *hex) const
    {
        Point p(EC_POINT_new(group.get()));
        const QByteArray bytes = QByteArray::fromHex(hex);
        if (!p
            || !EC_POINT_oct2point(group.get(), p.get(),
                reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(),
                ctx.get()))
            return {};
        return p;
    }

    QByteArray encode(const EC_POINT *p) const
    {
        // 65 bytes: the 0x04 tag, then x and y of 32 bytes each. Any other encoded length, such as
        // the one-byte form of the point at infinity, gives an empty array.
        QByteArray out(kShareBytes, '\0');
        const size_t n = EC_POINT_point2oct(group.get(), p, POINT_CONVERSION_UNCOMPRESSED,
            reinterpret_cast<unsigned char *>(out.data()), out.size(), ctx.get());
        return n == size_t(kShareBytes) ? out : QByteArray();
    }

    // An uncompressed point of the curve other than the point at infinity.
    Point decode(const QByteArray &bytes) const
    {
        // Only the uncompressed form with its 0x04 tag is taken, so compressed or hybrid encodings
        // of the same point are refused.
        if (bytes.size() != kShareBytes || bytes.at(0) != 0x04)
            return {};
        Point p(EC_POINT_new(group.get()));
        if (!p
            || !EC_POINT_oct2point(group.get(), p.get(),
                reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(), ctx.get())
            || EC_POINT_is_at_infinity(group.get(), p.get())
            || EC_POINT_is_on_curve(group.get(), p.get(), ctx.get()) != 1)
            return {};
        return p;
    }
};

QByteArray Spake2::passwordScalar(const QString &password, const QByteArray &salt)
{
    const QByteArray pass = password.toUtf8();
    // 48 bytes are 384 bits against a 256-bit order, so reducing them leaves a bias of about
    // 2^-128.
    QByteArray derived(kScryptBytes, '\0');
    if (EVP_PBE_scrypt(pass.constData(), size_t(pass.size()),
            reinterpret_cast<const unsigned char *>(salt.constData()), size_t(salt.size()),
            kScryptN, kScryptR, kScryptP, 64 * 1024 * 1024,
            reinterpret_cast<unsigned char *>(derived.data()), size_t(derived.size()))
        != 1)
        return {};
    std::unique_ptr<EC_GROUP, GroupFree> group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    Bn value(BN_bin2bn(
        reinterpret_cast<const unsigned char *>(derived.constData()), derived.size(), nullptr));
    Bn reduced(BN_new());
    // The raw scrypt output is wiped once it has been copied into value; value and reduced are
    // cleared when BnFree runs.
    OPENSSL_cleanse(derived.data(), derived.size());
    if (!group || !ctx || !value || !reduced
        || !BN_nnmod(reduced.get(), value.get(), EC_GROUP_get0_order(group.get()), ctx.get()))
        return {};
    // The reduced value can in principle be zero; the constructor refuses such a w.
    return bigEndian(reduced.get(), kScalarBytes);
}

Spake2::Spake2(Role role, const QByteArray &w, const QByteArray &idA, const QByteArray &idB,
    const QByteArray &scalar)
    : d(std::make_unique<Impl>())
{
    d->role = role;
    d->idA = idA;
    d->idB = idB;
    // Role and identities are stored first; every early return below leaves share empty, so
    // isValid() reports the failure.
    if (!d->group || !d->ctx || w.size() != kScalarBytes)
        return;
    const BIGNUM *order = EC_GROUP_get0_order(d->group.get());
    Bn wValue(BN_bin2bn(reinterpret_cast<const unsigned char *>(w.constData()), w.size(), nullptr));
    // w must be exactly 32 bytes and lie in 1..order-1.
    if (!wValue || BN_is_zero(wValue.get()) || BN_cmp(wValue.get(), order) >= 0)
        return;
    Bn own;
    if (scalar.isEmpty()) {
        own.reset(BN_new());
        // BN_priv_rand_range draws from 0..order-1; a zero is drawn again, so the scalar is never
        // zero.
        do {
            if (!own || !BN_priv_rand_range(own.get(), order))
                return;
        } while (BN_is_zero(own.get()));
    } else {
        own.reset(BN_bin2bn(
            reinterpret_cast<const unsigned char *>(scalar.constData()), scalar.size(), nullptr));
        if (!own || BN_is_zero(own.get()) || BN_cmp(own.get(), order) >= 0)
            return;
    }
    const Point blind = d->point(role == Role::A ? kPointM : kPointN);
    Point mine(EC_POINT_new(d->group.get()));
    // One call computes own*G + w*blind: x*G + w*M for A, y*G + w*N for B.
    if (!blind || !mine
        || !EC_POINT_mul(
            d->group.get(), mine.get(), own.get(), blind.get(), wValue.get(), d->ctx.get()))
        return;
    d->share = d->encode(mine.get());
    if (d->share.isEmpty())
        return;
    // Stored only after every step has worked, so a failed construction holds no w or scalar.
    d->wBytes = w;
    d->w = std::move(wValue);
    d->scalar = std::move(own);
}

Spake2::~Spake2() = default;

bool Spake2::isValid() const
{
    return !d->share.isEmpty();
}

QByteArray Spake2::share() const
{
    return d->share;
}

bool Spake2::finish(const QByteArray &peerShare, const QByteArray &aad)
{
    if (!isValid() || !d->transcript.isEmpty())
        return false;
    EC_GROUP *group = d->group.get();
    BN_CTX *ctx = d->ctx.get();
    const Point peer = d->decode(peerShare);
    // K = own scalar * (peer share - w * peer's blinding point); the cofactor
    // of P-256 is 1.
    const Point peerBlind = d->point(d->role == Role::A ? kPointN : kPointM);
    // unblinded becomes w times the peer's blinding point, then its inverse, then the peer share
    // plus that inverse; K is that point times our scalar. A K at infinity is refused.
    Point unblinded(EC_POINT_new(group));
    Point k(EC_POINT_new(group));
    if (!peer || !peerBlind || !unblinded || !k
        || !EC_POINT_mul(group, unblinded.get(), nullptr, peerBlind.get(), d->w.get(), ctx)
        || !EC_POINT_invert(group, unblinded.get(), ctx)
        || !EC_POINT_add(group, unblinded.get(), peer.get(), unblinded.get(), ctx)
        || !EC_POINT_mul(group, k.get(), nullptr, unblinded.get(), d->scalar.get(), ctx)
        || EC_POINT_is_at_infinity(group, k.get()))
        return false;
    const QByteArray kBytes = d->encode(k.get());
    if (kBytes.isEmpty())
        return false;

    // The transcript lists A's share before B's whichever side this is, so both sides hash the
    // same bytes.
    const QByteArray &pA = d->role == Role::A ? d->share : peerShare;
    const QByteArray &pB = d->role == Role::A ? peerShare : d->share;
    d->transcript = lengthPrefixed(d->idA) + lengthPrefixed(d->idB) + lengthPrefixed(pA)
        + lengthPrefixed(pB) + lengthPrefixed(kBytes) + lengthPrefixed(d->wBytes);
    // The SHA-256 of TT splits into Ke (first 16 bytes) and Ka (last 16).
    const QByteArray hash = QCryptographicHash::hash(d->transcript, QCryptographicHash::Sha256);
    d->ke = hash.left(16);
    const QByteArray ka = hash.mid(16);
    // aad follows the label in the HKDF info. If the two sides pass different aad, their KcA and
    // KcB differ, and the confirmation MACs do not match.
    const QByteArray kc = hkdfSha256(ka, {}, QByteArrayLiteral("ConfirmationKeys") + aad, 32);
    d->kcA = kc.left(16);
    d->kcB = kc.mid(16);
    return true;
}

QByteArray Spake2::transcript() const
{
    return d->transcript;
}

QByteArray Spake2::sharedKey() const
{
    return d->ke;
}

QByteArray Spake2::confirmationKeyA() const
{
    return d->kcA;
}

QByteArray Spake2::confirmationKeyB() const
{
    return d->kcB;
}

QByteArray Spake2::ownConfirmation() const
{
    if (d->transcript.isEmpty())
        return {};
    // A MACs TT with KcA and B with KcB; expectedPeerConfirmation uses the other side's key.
    return hmacSha256(d->role == Role::A ? d->kcA : d->kcB, d->transcript);
}

QByteArray Spake2::expectedPeerConfirmation() const
{
    if (d->transcript.isEmpty())
        return {};
    return hmacSha256(d->role == Role::A ? d->kcB : d->kcA, d->transcript);
}

bool Spake2::checkPeerConfirmation(const QByteArray &mac) const
{
    const QByteArray expected = expectedPeerConfirmation();
    // Before finish the expected MAC is empty, so every MAC is refused.
    return !expected.isEmpty() && equalInConstantTime(mac, expected);
}

QByteArray hmacSha256(const QByteArray &key, const QByteArray &data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

QByteArray hkdfSha256(
    const QByteArray &ikm, const QByteArray &salt, const QByteArray &info, int length)
{
    if (length <= 0 || length > 32 * 255)
        return {};
    // With no salt, extraction uses 32 zero bytes, the length of a SHA-256 output.
    const QByteArray prk = hmacSha256(salt.isEmpty() ? QByteArray(32, '\0') : salt, ikm);
    QByteArray out;
    QByteArray block;
    // Each block is HMAC(PRK, previous block + info + counter), with the counter starting at 1. 32
    // bytes take one block; 33 take two, cut to 33. The cap of 255 blocks keeps the counter in one
    // byte.
    for (int i = 1; out.size() < length; ++i) {
        block = hmacSha256(prk, block + info + char(i));
        out += block;
    }
    return out.left(length);
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    // Sizes are compared first, so only a length difference shows in timing; CRYPTO_memcmp then
    // reads every byte whatever the bytes hold.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), a.size()) == 0;
}
