#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QList>
#include <QString>

class QTcpSocket;

// The wire format of the tethering layer.
//
// Datagrams (discovery) and TCP frames carry one CBOR map each, with the
// protocol version "lw" = kProtocolVersion and the message type "t". A TCP
// frame is a 4-byte big-endian length followed by that many bytes. A peer whose
// first frame carries another version is refused with a message saying so.
//
// Discovery:  "disc" {id, text, nonce}  ->  "ann" {id, text, port, nonce} to
//             the sender, the request's nonce echoed (see DiscoveryRound).
// Pairing:    the messages of PairingHandshake (SPAKE2 with key confirmation
//             both ways); then, sealed: responder "welcome" {profiles},
//             initiator "profiles" {profiles}; the connection stays open
//             for "bye" (shut-down) or "unpair", also sealed.
// Stream:     sender "shello" {id, key, nonce}; receiver "schal" {id, nonce}
//             or "refused"; then, sealed with keys derived from the pairing's
//             shared key and both nonces: "stream" {profile, from, desc, size},
//             the data in chunks of at most kChunkBytes, and the receiver's
//             "ok" or "refused".
// Sealed frames are encrypted and authenticated with AES-256-GCM under a key
// of their direction, the direction's frame sequence number in the nonce, so
// nobody on the way reads them and a frame cannot be forged, replayed,
// dropped or moved.
namespace TetheringWire {

inline constexpr int kProtocolVersion = 3;
inline constexpr int kNonceBytes = 32;
inline constexpr int kTagBytes = 16;
inline constexpr qint64 kMaxMessageBytes = 64 * 1024; // every frame but stream data
inline constexpr qint64 kChunkBytes = 64 * 1024;
inline constexpr qint64 kMaxDatagramBytes = 2048;
inline constexpr int kMaxTextChars = 1024;
inline constexpr int kMaxProfiles = 64;

// Field names shared by the messages of discovery, pairing and streams.
inline const QString kId = QStringLiteral("id");
inline const QString kText = QStringLiteral("text");
inline const QString kPort = QStringLiteral("port");
inline const QString kNonce = QStringLiteral("nonce");

// `version` is another protocol version only to answer a copy that speaks it.
QByteArray encodeMessage(const QString &type, QCborMap fields, int version = kProtocolVersion);
// The map of a well-formed message of this protocol version, or an empty map.
QCborMap decodeMessage(const QByteArray &bytes);
// The version mark of a message of any version of this protocol, or -1.
int messageVersion(const QByteArray &bytes);
QString messageType(const QCborMap &message);
// An integer field within [min, max]; anything else (another CBOR type, a
// float, out of range) gives `otherwise`.
qint64 integerField(const QCborValue &value, qint64 min, qint64 max, qint64 otherwise);

QByteArray frame(const QByteArray &payload);

enum class FrameStatus { Incomplete, Ready, Oversized };
// Takes one whole frame off the socket when it has arrived. A frame longer
// than maxBytes is reported as soon as its length is known, before its body.
FrameStatus takeFrame(QTcpSocket *socket, qint64 maxBytes, QByteArray *payload);

QByteArray newNonce();

// One direction of an encrypted, authenticated channel (a 32-byte key).
class FrameSeal
{
public:
    FrameSeal() = default;
    explicit FrameSeal(const QByteArray &key);
    bool isSet() const { return !m_key.isEmpty(); }
    QByteArray seal(const QByteArray &payload);
    // False (and nothing taken) when the frame is not the next one sealed
    // under this key.
    bool open(const QByteArray &sealed, QByteArray *payload);

private:
    QByteArray m_key;
    quint64 m_sequence = 0;
};

// The two directions of a channel: what the initiator (or sender) seals and
// what the responder (or receiver) seals, from a pairing's shared key.
struct ChannelKeys
{
    QByteArray initiatorToResponder;
    QByteArray responderToInitiator;
};
ChannelKeys pairingChannelKeys(const QByteArray &sharedKey);
ChannelKeys streamKeys(
    const QByteArray &sharedKey, const QByteArray &senderNonce, const QByteArray &receiverNonce);
// Names a pairing's shared key without revealing it.
QByteArray keyId(const QByteArray &sharedKey);

} // namespace TetheringWire
