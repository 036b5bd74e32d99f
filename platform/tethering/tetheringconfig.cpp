/*
 * Reads the tethering settings into a TetheringConfig, checking and bounding each value, and
 * parses discovery targets written as an address with an optional port. pairingPassword and
 * fromSettings read the same PairingPassword key with the same default. fromSettings hands each
 * DiscoveryTargets text to parseTarget, with the discovery port as the default port.
 */
#include "platform/tethering/tethering.h"

#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString kGroup = QStringLiteral("tethering");

// Every copy ships with the same password so that copies find each other
// without set-up; a user who wants privacy on a shared network changes it in
// every copy.
const QString kDefaultPassword = QStringLiteral("4719");

} // namespace

QString TetheringConfig::defaultPairingPassword()
{
    return kDefaultPassword;
}

QString TetheringConfig::pairingPassword()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    // Falls back to the shipped default when the user never set a password.
    return settings.value(QStringLiteral("PairingPassword"), kDefaultPassword).toString();
}

bool TetheringConfig::parseTarget(const QString &text, quint16 defaultPort, TetheringTarget *target)
{
    const QString trimmed = text.trimmed();
    QString host = trimmed;
    QString portText;
    // A bracketed host is the IPv6 form: "[::1]:5000" gives host "::1" and port 5000, and "[::1]"
    // keeps defaultPort. Any text after the bracket that does not start with a colon fails.
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        host = trimmed.mid(1, close - 1);
        const QString rest = trimmed.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return false;
            portText = rest.mid(1);
        }
    } else if (trimmed.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
        host = trimmed.left(colon);
        portText = trimmed.mid(colon + 1);
    }
    // Addresses only: a target never costs a name look-up.
    QHostAddress address;
    // setAddress takes only literal addresses, so a host name fails here.
    if (!address.setAddress(host))
        return false;
    uint port = defaultPort;
    if (!portText.isEmpty()) {
        bool ok = false;
        port = portText.toUInt(&ok);
        if (!ok)
            return false;
    }
    // Port 0 is refused, and "70000" parses as a number but fails here.
    if (port == 0 || port > 65535)
        return false;
    target->address = address;
    target->port = quint16(port);
    return true;
}

TetheringConfig TetheringConfig::fromSettings()
{
    const bool testMode = QStandardPaths::isTestModeEnabled();
    TetheringConfig config;
    QSettings settings;
    settings.beginGroup(kGroup);
    config.password
        = settings.value(QStringLiteral("PairingPassword"), kDefaultPassword).toString();
    // In test mode the defaults keep everything on loopback and on a free port, unless the
    // settings say otherwise.
    config.loopbackOnly = settings.value(QStringLiteral("LoopbackOnly"), testMode).toBool();

    const uint port
        = settings
              .value(QStringLiteral("DiscoveryPort"), testMode ? 0u : uint(kDefaultDiscoveryPort))
              .toUInt();
    // A stored port above 65535 falls back to the default; 0 is kept and means a free port.
    config.discoveryPort = port <= 65535 ? quint16(port) : kDefaultDiscoveryPort;

    const QStringList targets = settings.value(QStringLiteral("DiscoveryTargets")).toStringList();
    for (const QString &text : targets) {
        TetheringTarget target;
        if (parseTarget(
                text, config.discoveryPort ? config.discoveryPort : kDefaultDiscoveryPort, &target))
            config.discoveryTargets.append(target);
    }

    // Bounds the timeout to 100 ms .. 60 s and the stream limit to 1 KiB .. 1 GiB; out-of-range
    // values are clamped, not rejected.
    config.discoveryTimeoutMs = std::clamp(
        settings.value(QStringLiteral("DiscoveryTimeout"), config.discoveryTimeoutMs).toInt(), 100,
        60000);
    config.maxStreamBytes = std::clamp<qint64>(
        settings.value(QStringLiteral("MaxStreamBytes"), config.maxStreamBytes).toLongLong(), 1024,
        qint64(1) << 30);
    return config;
}
