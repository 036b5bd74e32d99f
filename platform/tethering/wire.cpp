/*
 * Encodes and checks the tethering layer's CBOR messages, frames them with a 4-byte length on TCP,
 * and seals frames with AES-256-GCM. decodeMessage accepts only maps with the current version mark
 * and a string type, while messageVersion reads the mark of any version so a peer can be answered.
 * Each FrameSeal holds one direction's key and a sequence counter that seal and open advance only
 * on success. Both ends must therefore seal and open the same frames in the same order. All keys
 * are HKDF-SHA256 outputs from a pairing's shared key, and stream keys also take both nonces as
 * salt.
 */
#include "platform/tethering/wire.h"

#include "platform/pake/spake2.h"

#include <QCborValue>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QtEndian>

#include <memory>
#include <openssl/evp.h>

namespace TetheringWire {

namespace {
    const QString kMarkKey = QStringLiteral("lw");
    const QString kTypeKey = QStringLiteral("t");

    // Parses CBOR without looking at the version. A parse error or a value that is not a map gives
    // an empty map.
    QCborMap anyVersion(const QByteArray &bytes)
    {
        QCborParserError error;
        const QCborValue value = QCborValue::fromCbor(bytes, &error);
        if (error.error != QCborError::NoError || !value.isMap())
            return {};
        return value.toMap();
    }

    struct CipherFree
    {
        // Frees the OpenSSL context on every path out of seal and open.
        void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
    };
    using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

    // 96 bits: four zero bytes, then the frame's sequence number.
    QByteArray gcmNonce(quint64 sequence)
    {
        // Sequence 5 gives eleven zero bytes followed by 0x05.
        QByteArray nonce(12, '\0');
        qToBigEndian<quint64>(sequence, nonce.data() + 4);
        return nonce;
    }

    const unsigned char *bytes(const QByteArray &array)
    {
        return reinterpret_cast<const unsigned char *>(array.constData());
    }
} // namespace

QByteArray encodeMessage(const QString &type, QCborMap fields, int version)
{
    // Inserting last overwrites any "lw" or "t" already in fields, so callers cannot override the
    // version or type.
    fields.insert(kMarkKey, version);
    fields.insert(kTypeKey, type);
    return QCborValue(fields).toCbor();
}

QCborMap decodeMessage(const QByteArray &bytes)
{
    const QCborMap map = anyVersion(bytes);
    // A message of another version yields an empty map here. messageVersion can still read its
    // mark.
    if (integerField(map.value(kMarkKey), 0, 999, -1) != kProtocolVersion
        || !map.value(kTypeKey).isString())
        return {};
    return map;
}

int messageVersion(const QByteArray &bytes)
{
    const QCborMap map = anyVersion(bytes);
    const qint64 version = integerField(map.value(kMarkKey), 0, 999, -1);
    return version >= 0 && map.value(kTypeKey).isString() ? int(version) : -1;
}

qint64 integerField(const QCborValue &value, qint64 min, qint64 max, qint64 otherwise)
{
    // toInteger() would convert a float, and one out of range is undefined.
    if (!value.isInteger())
        return otherwise;
    const qint64 number = value.toInteger();
    return number >= min && number <= max ? number : otherwise;
}

QString messageType(const QCborMap &message)
{
    return message.value(kTypeKey).toString();
}

QByteArray frame(const QByteArray &payload)
{
    QByteArray out(4, Qt::Uninitialized);
    // The length prefix is the payload size cast to 32 bits.
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    out.append(payload);
    return out;
}

FrameStatus takeFrame(QTcpSocket *socket, qint64 maxBytes, QByteArray *payload)
{
    // Nothing is consumed until the whole frame is buffered, so a partial frame stays on the
    // socket for a later call.
    if (socket->bytesAvailable() < 4)
        return FrameStatus::Incomplete;
    char header[4];
    if (socket->peek(header, 4) != 4)
        return FrameStatus::Incomplete;
    const qint64 length = qFromBigEndian<quint32>(header);
    // The length is checked before waiting for the body, so an oversized frame is reported without
    // buffering it.
    if (length > maxBytes)
        return FrameStatus::Oversized;
    if (socket->bytesAvailable() < 4 + length)
        return FrameStatus::Incomplete;
    socket->skip(4);
    *payload = socket->read(length);
    // By now the header bytes are skipped, so a short read cannot be retried and is reported as
    // Oversized.
    return payload->size() == length ? FrameStatus::Ready : FrameStatus::Oversized;
}

QByteArray newNonce()
{
    QByteArray nonce(kNonceBytes, Qt::Uninitialized);
    auto *words = reinterpret_cast<quint32 *>(nonce.data());
    // kNonceBytes must be a multiple of 4. With 32 bytes, eight random words are written.
    QRandomGenerator::system()->fillRange(words, kNonceBytes / int(sizeof(quint32)));
    return nonce;
}

FrameSeal::FrameSeal(const QByteArray &key)
    : m_key(key)
{
}

QByteArray FrameSeal::seal(const QByteArray &payload)
{
    Cipher ctx(EVP_CIPHER_CTX_new());
    // The output is the ciphertext followed by the 16-byte tag, so 100 bytes seal to 116.
    QByteArray sealed(payload.size() + kTagBytes, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(sealed.data());
    int written = 0;
    int last = 0;
    if (!ctx
        || EVP_EncryptInit_ex(
               ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(m_key), bytes(gcmNonce(m_sequence)))
            != 1
        || EVP_EncryptUpdate(ctx.get(), out, &written, bytes(payload), int(payload.size())) != 1
        || EVP_EncryptFinal_ex(ctx.get(), out + written, &last) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, out + payload.size())
            != 1)
        qFatal("tethering: AES-GCM is not available");
    ++m_sequence;
    return sealed;
}

bool FrameSeal::open(const QByteArray &sealed, QByteArray *payload)
{
    // An unset seal or a frame shorter than a tag fails without moving the counter.
    if (!isSet() || sealed.size() < kTagBytes)
        return false;
    const qsizetype length = sealed.size() - kTagBytes;
    QByteArray tag = sealed.right(kTagBytes);
    QByteArray plain(length, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    Cipher ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    int last = 0;
    if (!ctx
        || EVP_DecryptInit_ex(
               ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(m_key), bytes(gcmNonce(m_sequence)))
            != 1
        || EVP_DecryptUpdate(ctx.get(), out, &written, bytes(sealed), int(length)) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), out + written, &last) != 1)
        return false;
    ++m_sequence;
    *payload = plain;
    return true;
}

ChannelKeys pairingChannelKeys(const QByteArray &sharedKey)
{
    // Two distinct info labels give an independent key for each direction.
    return { hkdfSha256(sharedKey, {}, "ledgerwind pairing initiator", 32),
        hkdfSha256(sharedKey, {}, "ledgerwind pairing responder", 32) };
}

ChannelKeys streamKeys(
    const QByteArray &sharedKey, const QByteArray &senderNonce, const QByteArray &receiverNonce)
{
    // The salt is ordered sender then receiver, and both ends pass the nonces in that order.
    const QByteArray salt = senderNonce + receiverNonce;
    return { hkdfSha256(sharedKey, salt, "ledgerwind stream sender", 32),
        hkdfSha256(sharedKey, salt, "ledgerwind stream receiver", 32) };
}

QByteArray keyId(const QByteArray &sharedKey)
{
    // The id is derived under its own label, separate from the labels of the channel keys.
    return hkdfSha256(sharedKey, {}, "ledgerwind key id", 16);
}

} // namespace TetheringWire
