#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QList>
#include <QString>

class QTcpSocket;

// The wire format of the tethering layer.
//
// Datagrams (discovery) and TCP frames carry one CBOR map each, with the
// protocol mark "lw" = kProtocolVersion and the message type "t". A TCP frame
// is a 4-byte big-endian length followed by that many bytes; the data of a
// stream travels as one raw frame after its header.
//
// Discovery:  "disc" {id, text}  ->  "ann" {id, text, port} to the sender.
// Pairing:    initiator "hello" {id, text, port, nonce}
//             responder "challenge" {id, text, port, nonce}
//             initiator "proof" {mac, profiles}
//             responder "welcome" {mac, profiles} or "refused"
//             then the connection stays open; "bye" (shut-down) or "unpair".
// Stream:     sender "shello" {id, nonce}; receiver "schal" {id, nonce} or
//             "refused"; sender "stream" {profile, from, desc, size, sha, mac}
//             and the raw data frame; receiver "ok" or "refused".
namespace TetheringWire {

inline constexpr int kProtocolVersion = 1;
inline constexpr int kNonceBytes = 32;
inline constexpr qint64 kMaxMessageBytes = 64 * 1024; // every frame but stream data
inline constexpr qint64 kMaxDatagramBytes = 2048;
inline constexpr int kMaxTextChars = 1024;
inline constexpr int kMaxProfiles = 64;

QByteArray encodeMessage(const QString &type, QCborMap fields);
// The map of a well-formed message of this protocol, or an empty map.
QCborMap decodeMessage(const QByteArray &bytes);
QString messageType(const QCborMap &message);

QByteArray frame(const QByteArray &payload);

enum class FrameStatus { Incomplete, Ready, Oversized };
// Takes one whole frame off the socket when it has arrived. A frame longer
// than maxBytes is reported as soon as its length is known, before its body.
FrameStatus takeFrame(QTcpSocket *socket, qint64 maxBytes, QByteArray *payload);

QByteArray newNonce();

// HMAC-SHA256 keyed with the password over the length-prefixed parts, so no
// two different part lists hash alike.
QByteArray mac(const QString &password, const QList<QByteArray> &parts);
bool sameMac(const QByteArray &a, const QByteArray &b); // constant time

} // namespace TetheringWire
