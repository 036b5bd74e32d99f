#include "platform/tethering/wire.h"

#include "platform/pake/spake2.h"

#include <QCborValue>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QtEndian>

namespace TetheringWire {

namespace {
    const QString kMarkKey = QStringLiteral("lw");
    const QString kTypeKey = QStringLiteral("t");

    QCborMap anyVersion(const QByteArray &bytes)
    {
        QCborParserError error;
        const QCborValue value = QCborValue::fromCbor(bytes, &error);
        if (error.error != QCborError::NoError || !value.isMap())
            return {};
        return value.toMap();
    }
} // namespace

QByteArray encodeMessage(const QString &type, QCborMap fields, int version)
{
    fields.insert(kMarkKey, version);
    fields.insert(kTypeKey, type);
    return QCborValue(fields).toCbor();
}

QCborMap decodeMessage(const QByteArray &bytes)
{
    const QCborMap map = anyVersion(bytes);
    if (map.value(kMarkKey).toInteger(-1) != kProtocolVersion || !map.value(kTypeKey).isString())
        return {};
    return map;
}

int messageVersion(const QByteArray &bytes)
{
    const QCborMap map = anyVersion(bytes);
    const qint64 version = map.value(kMarkKey).toInteger(-1);
    return version >= 0 && version < 1000 && map.value(kTypeKey).isString() ? int(version) : -1;
}

QString messageType(const QCborMap &message)
{
    return message.value(kTypeKey).toString();
}

QByteArray frame(const QByteArray &payload)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    out.append(payload);
    return out;
}

FrameStatus takeFrame(QTcpSocket *socket, qint64 maxBytes, QByteArray *payload)
{
    if (socket->bytesAvailable() < 4)
        return FrameStatus::Incomplete;
    char header[4];
    if (socket->peek(header, 4) != 4)
        return FrameStatus::Incomplete;
    const qint64 length = qFromBigEndian<quint32>(header);
    if (length > maxBytes)
        return FrameStatus::Oversized;
    if (socket->bytesAvailable() < 4 + length)
        return FrameStatus::Incomplete;
    socket->skip(4);
    *payload = socket->read(length);
    return payload->size() == length ? FrameStatus::Ready : FrameStatus::Oversized;
}

QByteArray newNonce()
{
    QByteArray nonce(kNonceBytes, Qt::Uninitialized);
    auto *words = reinterpret_cast<quint32 *>(nonce.data());
    QRandomGenerator::system()->fillRange(words, kNonceBytes / int(sizeof(quint32)));
    return nonce;
}

FrameSeal::FrameSeal(const QByteArray &key)
    : m_key(key)
{
}

QByteArray FrameSeal::tag(const QByteArray &payload) const
{
    char sequence[8];
    qToBigEndian<quint64>(m_sequence, sequence);
    return hmacSha256(m_key, QByteArray(sequence, 8) + payload);
}

QByteArray FrameSeal::seal(const QByteArray &payload)
{
    const QByteArray sealed = payload + tag(payload);
    ++m_sequence;
    return sealed;
}

bool FrameSeal::open(const QByteArray &sealed, QByteArray *payload)
{
    if (!isSet() || sealed.size() < kTagBytes)
        return false;
    const QByteArray body = sealed.left(sealed.size() - kTagBytes);
    if (!equalInConstantTime(sealed.right(kTagBytes), tag(body)))
        return false;
    ++m_sequence;
    *payload = body;
    return true;
}

ChannelKeys pairingChannelKeys(const QByteArray &sharedKey)
{
    return { hkdfSha256(sharedKey, {}, "ledgerwind pairing initiator", 32),
        hkdfSha256(sharedKey, {}, "ledgerwind pairing responder", 32) };
}

ChannelKeys streamKeys(
    const QByteArray &sharedKey, const QByteArray &senderNonce, const QByteArray &receiverNonce)
{
    const QByteArray salt = senderNonce + receiverNonce;
    return { hkdfSha256(sharedKey, salt, "ledgerwind stream sender", 32),
        hkdfSha256(sharedKey, salt, "ledgerwind stream receiver", 32) };
}

QByteArray keyId(const QByteArray &sharedKey)
{
    return hkdfSha256(sharedKey, {}, "ledgerwind key id", 16);
}

} // namespace TetheringWire
