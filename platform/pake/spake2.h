#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// SPAKE2 over P-256 with SHA-256, HKDF and HMAC (the ciphersuite
// SPAKE2-P256-SHA256-HKDF-HMAC of RFC 9382), with its fixed points M and N.
//
// Each side derives the scalar w from the shared password, sends its share
// (x*G + w*M for A, y*G + w*N for B) and, from the other's share, the key
// material: the transcript TT, Ke (the shared secret) and the confirmation
// MACs over TT. A peer who does not know the password learns from a run only
// that its one guess was wrong: no value on the wire lets a guess be tested
// offline.
class Spake2
{
public:
    enum class Role { A, B };

    static constexpr int kScalarBytes = 32;
    static constexpr int kShareBytes = 65; // an uncompressed point

    // w from a password: scrypt (memory-hard) with the salt, reduced modulo the
    // group order. Empty on failure.
    static QByteArray passwordScalar(const QString &password, const QByteArray &salt);

    // idA and idB are the identities of A and B, as both sides know them.
    // scalar is the private x (or y) for test vectors; empty draws a fresh one.
    Spake2(Role role, const QByteArray &w, const QByteArray &idA, const QByteArray &idB,
        const QByteArray &scalar = {});
    ~Spake2();
    Spake2(const Spake2 &) = delete;
    Spake2 &operator=(const Spake2 &) = delete;

    bool isValid() const; // w and the scalar are usable
    QByteArray share() const; // this side's share, 65 bytes

    // Takes the other side's share and works out the keys. False when the share
    // is not a valid point of the curve (then nothing is derived).
    bool finish(const QByteArray &peerShare, const QByteArray &aad = {});

    QByteArray transcript() const; // TT
    QByteArray sharedKey() const; // Ke, 16 bytes
    QByteArray confirmationKeyA() const; // KcA
    QByteArray confirmationKeyB() const; // KcB
    QByteArray ownConfirmation() const; // cA for A, cB for B
    QByteArray expectedPeerConfirmation() const;
    bool checkPeerConfirmation(const QByteArray &mac) const; // constant time

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// HKDF-SHA256 (RFC 5869); length up to 32 * 255 bytes.
QByteArray hkdfSha256(
    const QByteArray &ikm, const QByteArray &salt, const QByteArray &info, int length);
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);
bool equalInConstantTime(const QByteArray &a, const QByteArray &b);
