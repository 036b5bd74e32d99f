#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

// Finding other running copies on the local network, pairing with them and
// handing data streams to their profiles.
//
// A manager answers and sends discovery datagrams (UDP), pairs with other
// managers over one TCP connection per pairing (kept open: its loss is a remote
// shut-down) and carries each stream over a TCP connection of its own. Every
// pairing runs SPAKE2 over the shared pairing password with key confirmation
// both ways (PairingHandshake), so the password never travels and no recorded
// run lets a guess be tested offline; failed pairings, those it starts as well
// as those it answers, are rate-limited per remote address and in total. A
// manager's identifier is bound to the keys of its pairing. Only a paired
// manager may connect to a profile or send it a stream, and every frame after
// the pairing is encrypted and authenticated with keys derived from it.
// Everything runs on the owning thread's event loop, but for the password's
// scrypt, made on a worker thread; the results come back as signals.

struct TetheringManagerInfo
{
    QString ManagerIdentifier;
    QString ManagerText;
    QHostAddress Address; // where its pairing port answers
    quint16 Port = 0;
};
using TetheringManagerInfoList = QList<TetheringManagerInfo>;

struct TetheringProfileInfo
{
    QString ManagerIdentifier;
    QString ProfileIdentifier;
    QString ProfileText;

    bool operator==(const TetheringProfileInfo &) const = default;
};
using TetheringProfileInfoList = QList<TetheringProfileInfo>;

// A stream received by a local profile, already in the file its profile's
// stream target chose.
struct TetheringResource
{
    QString Hint; // the description the sender gave
    QString FilePath; // where the stream's bytes are
    qint64 Size = 0;
    TetheringProfileInfo Sender;
};

Q_DECLARE_METATYPE(TetheringManagerInfo)
Q_DECLARE_METATYPE(TetheringProfileInfo)
Q_DECLARE_METATYPE(TetheringResource)

struct TetheringTarget
{
    QHostAddress address;
    quint16 port = 0;
};

struct TetheringConfig
{
    static constexpr quint16 kDefaultDiscoveryPort = 52020;
    static constexpr qint64 kDefaultMaxStreamBytes = 64 * 1024 * 1024;

    // Port of the discovery listener; 0 picks a free one.
    quint16 discoveryPort = kDefaultDiscoveryPort;
    // Where discovery requests go. Empty: the IPv4 broadcast and IPv6 all-nodes
    // addresses of the allowed adapters, unless loopbackOnly is set, in which
    // case nothing is sent.
    QList<TetheringTarget> discoveryTargets;
    // Listen and pair on the loopback address only.
    bool loopbackOnly = false;
    int discoveryTimeoutMs = 2000;
    int ioTimeoutMs = 15000; // a stream or pairing idle this long is dropped
    // A connection that has not proven itself this long after it opened is
    // dropped, however busy it keeps.
    int handshakeDeadlineMs = 10000;
    qint64 maxStreamBytes = kDefaultMaxStreamBytes;
    // Required from every manager that pairs with this one.
    QString password;

    // From the user's settings (group "tethering": PairingPassword,
    // DiscoveryPort, DiscoveryTargets as "host:port" texts, DiscoveryTimeout,
    // MaxStreamBytes, LoopbackOnly). In test mode of QStandardPaths the
    // defaults are loopback only, a free port and no targets, so a test never
    // sends anything off the machine unless it names its targets.
    static TetheringConfig fromSettings();
    // The pairing password setting; its default is the same in every copy.
    static QString pairingPassword();
    static QString defaultPairingPassword();
    // "host:port", "[v6]:port" or a bare host (then the port is defaultPort).
    static bool parseTarget(const QString &text, quint16 defaultPort, TetheringTarget *target);
};

class TetheringAppProfile;

class TetheringManager : public QObject
{
    Q_OBJECT

public:
    explicit TetheringManager(QObject *parent = nullptr); // configuration from settings
    explicit TetheringManager(const TetheringConfig &config, QObject *parent = nullptr);
    ~TetheringManager() override; // tells paired managers it is going

    QString Text() const;
    void setText(const QString &text);
    QString Identifier() const;

    // Enabling opens the discovery and pairing ports; disabling tells every
    // paired manager it is going, forgets the pairings and closes the ports.
    bool Enabled() const;
    void setEnabled(bool enabled);

    // "Network" (IPv4 and IPv6), "Network_V4" or "Network_V6"; any other text
    // is ignored. Takes effect the next time the manager is enabled.
    QString AllowedAdapters() const;
    void setAllowedAdapters(const QString &adapters);

    TetheringConfig config() const;
    void setConfig(const TetheringConfig &config); // ports apply at the next enable
    void setDiscoveryTargets(const QList<TetheringTarget> &targets);
    quint16 discoveryPort() const; // bound discovery port while enabled, else 0
    quint16 pairingPort() const; // bound pairing port while enabled, else 0

    // Sends a discovery request to every target; EndManagersDiscovery follows
    // after the discovery time-out with every manager that answered. Returns
    // false (and does nothing) while the manager is disabled.
    bool DiscoverManagers();
    // Pairs with a discovered manager; on success both sides learn each
    // other's profiles and report EndProfilesDiscovery, on failure both report
    // PairingFailed. The password presented comes from RequestManagerPassword.
    // Does nothing while already paired or pairing with that manager.
    void PairManager(const TetheringManagerInfo &manager);
    // Ends a pairing on both sides without a shut-down report.
    void UnPairManager(const TetheringManagerInfo &manager);
    TetheringManagerInfoList PairedManagers() const;
    TetheringProfileInfoList RemoteProfiles() const;

    // The clock of the pairing rate limit (milliseconds); for tests.
    void setClock(std::function<qint64()> clock);

signals:
    void EndManagersDiscovery(const TetheringManagerInfoList &managers);
    void EndProfilesDiscovery(const TetheringProfileInfoList &profiles);
    // Asked while pairing with a remote manager: the handler sets the password
    // to present (preset to this manager's own password). Connect directly.
    void RequestManagerPassword(const QString &remoteIdentifier, QString &password);
    // A paired manager went away; its profiles are already gone from RemoteProfiles.
    void RemoteManagerShutdown(const QString &managerIdentifier);
    // A pairing did not come about (wrong password, refused, unreachable).
    void PairingFailed(const QString &remoteIdentifier);
    // A pairing with the address was refused, for the reason given (texts for
    // the user: a wrong password, too many attempts, an older version).
    void PairingRefused(const QString &address, const QString &reason);

private:
    friend class TetheringAppProfile;
    struct Impl;
    std::unique_ptr<Impl> d;
};

class TetheringAppProfile : public QObject
{
    Q_OBJECT

public:
    explicit TetheringAppProfile(QObject *parent = nullptr);
    ~TetheringAppProfile() override;

    void setManager(TetheringManager *manager);
    QString Text() const;
    void setText(const QString &text);
    QString Identifier() const;
    bool Enabled() const;
    void setEnabled(bool enabled);

    // True when the remote profile belongs to a paired manager (and both this
    // profile and its manager are enabled); remembered until Disconnect.
    bool Connect(const TetheringProfileInfo &remote);
    void Disconnect(const TetheringProfileInfo &remote);
    bool isConnected(const TetheringProfileInfo &remote) const;

    // Where an incoming stream with this description is written; an empty
    // path refuses the stream before its data. Without a target every
    // incoming stream is refused.
    using StreamTarget = std::function<QString(const QString &description)>;
    void setStreamTarget(StreamTarget target);

    // Hands a copy of the bytes to the manager, which delivers them on a
    // connection of their own after the streams queued before. Returns false
    // when not connected to the remote profile or over the size bound.
    // StreamSent reports the outcome; a Disconnect after the call does not
    // stop the stream.
    bool SendStream(
        const TetheringProfileInfo &remote, const QString &description, const QByteArray &data);
    bool SendStream(const TetheringProfileInfo &remote, const QString &description,
        QIODevice *stream); // the whole stream, from its start

signals:
    void ResourceReceived(const TetheringResource &resource);
    void StreamSent(const TetheringProfileInfo &remote, const QString &description, bool delivered);

private:
    friend class TetheringManager;
    struct Impl;
    std::unique_ptr<Impl> d;
};
