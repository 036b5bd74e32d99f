#include "platform/tethering/wire.h"

#include <QCborValue>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QtEndian>

namespace TetheringWire {

namespace {
    const QString kMarkKey = QStringLiteral("lw");
    const QString kTypeKey = QStringLiteral("t");
} // namespace

QByteArray encodeMessage(const QString &type, QCborMap fields)
{
    fields.insert(kMarkKey, kProtocolVersion);
    fields.insert(kTypeKey, type);
    return QCborValue(fields).toCbor();
}

QCborMap decodeMessage(const QByteArray &bytes)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return {};
    const QCborMap map = value.toMap();
    if (map.value(kMarkKey).toInteger(-1) != kProtocolVersion || !map.value(kTypeKey).isString())
        return {};
    return map;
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

QByteArray mac(const QString &password, const QList<QByteArray> &parts)
{
    QMessageAuthenticationCode code(QCryptographicHash::Sha256, password.toUtf8());
    for (const QByteArray &part : parts) {
        char length[4];
        qToBigEndian<quint32>(quint32(part.size()), length);
        code.addData(length, 4);
        code.addData(part);
    }
    return code.result();
}

bool sameMac(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace TetheringWire
