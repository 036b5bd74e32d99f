// Finding other running copies, pairing with them and the device list of the
// Options tab.

#include "platform/tethering/tethering.h"
#include "transfer/transferfiles.h"
#include "window/ledgerwind.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>

#include <utility>

namespace {

// The adapter sets the two protocol radios pass to the manager, replacing the "Network" set at
// creation.
const QString kNetworkV4 = QStringLiteral("Network_V4");
const QString kNetworkV6 = QStringLiteral("Network_V6");
// Status bar display times in milliseconds: 30 seconds for a refused pairing, 15 for a search that
// found nothing.
constexpr int kRefusalShownMs = 30000;
constexpr int kNoneFoundShownMs = 15000;

// Connects the transfer profile to the remote profile the selected entry
// stands for.
bool connectSelectedDevice(TLedgerwind1 *window)
{
    const int index = window->CMBUSERS->currentIndex();
    // No selection, or an entry whose data holds no profile, counts as not connected.
    if (index < 0)
        return false;
    const QVariant remote = window->CMBUSERS->itemData(index);
    if (!remote.canConvert<TetheringProfileInfo>())
        return false;
    return window->TetheringAppProfile1->Connect(remote.value<TetheringProfileInfo>());
}

// Both radios restrict the adapters the same way.
void restrictAdapters(TLedgerwind1 *window, const QString &adapters)
{
    // Both components are disabled while the allowed adapters change and are enabled again
    // afterwards, manager before profile each time.
    window->TethMangr1->setEnabled(false);
    window->TetheringAppProfile1->setEnabled(false);
    window->TethMangr1->setAllowedAdapters(adapters);
    window->TethMangr1->setEnabled(true);
    window->TetheringAppProfile1->setEnabled(true);
}

} // namespace

void TLedgerwind1::CreateTetheringComponents()
{
    // Discovery targets, port and pairing password come from the settings.
    TethMangr1 = new TetheringManager(this);
    TethMangr1->setObjectName(QStringLiteral("TethMangr1"));
    TethMangr1->setText(Transfer::ManagerText);
    TethMangr1->setAllowedAdapters(QStringLiteral("Network"));

    TetheringAppProfile1 = new TetheringAppProfile(this);
    TetheringAppProfile1->setObjectName(QStringLiteral("TetheringAppProfile1"));
    // The profile works through this manager, so the manager is created first.
    TetheringAppProfile1->setManager(TethMangr1);
    TetheringAppProfile1->setText(Transfer::ProfilePrefix);

    // Entries come from remote profiles only, never from typing.
    CMBUSERS->setInsertPolicy(QComboBox::NoInsert);

    connect(TethMangr1, &TetheringManager::EndManagersDiscovery, this,
        &TLedgerwind1::TethMangr1EndManagersDiscovery);
    connect(TethMangr1, &TetheringManager::EndProfilesDiscovery, this,
        [this] { TethMangr1EndProfilesDiscovery(); });
    // Direct connection: the handler fills password through a reference, which reaches the manager
    // only when the slot runs inside the emit itself.
    connect(TethMangr1, &TetheringManager::RequestManagerPassword, this,
        &TLedgerwind1::TethMangr1RequestManagerPassword, Qt::DirectConnection);
    connect(TethMangr1, &TetheringManager::RemoteManagerShutdown, this,
        &TLedgerwind1::TethMangr1RemoteManagerShutdown);
    // Only the four known descriptions name a staged file; anything else
    // could point outside the data folder and is refused before its data.
    TetheringAppProfile1->setStreamTarget([this](const QString &description) {
        const QString staged = Transfer::stagedFileName(description);
        // A received stream goes into the data folder under its staged name (the data file name
        // plus "2"), never over the data file itself; an empty target gives it no destination.
        return staged.isEmpty() ? QString() : ROOTPATH + FILE_DELIM + staged;
    });
    connect(TetheringAppProfile1, &TetheringAppProfile::ResourceReceived, this,
        [this](const TetheringResource &resource) {
            // Only the hint, which is the stream's description, is passed on to the handler.
            TetheringAppProfile1ResourceReceived(resource.Hint);
        });
    // Refused pairings show where they came from, without interrupting.
    connect(TethMangr1, &TetheringManager::PairingRefused, this,
        [this](const QString &address, const QString &reason) {
            StatusBar1->showMessage(
                tr("Pairing refused from %1: %2").arg(address, reason), kRefusalShownMs);
        });
}

void TLedgerwind1::SetTetheringProfileText()
{
    TetheringAppProfile1->setText(Transfer::profileText(Transfer::randomProfileNumber()));
}

void TLedgerwind1::StartTethering()
{
    TethMangr1->setEnabled(true);
    TetheringAppProfile1->setEnabled(true);
    // Both components are enabled before FindList, which starts discovery only when the manager is
    // enabled.
    FindList();
}

void TLedgerwind1::FindList()
{
    {
        // Signals are blocked so that clearing the list does not run CMBUSERSChange and try to
        // connect.
        QSignalBlocker quiet(CMBUSERS);
        CMBUSERS->clear();
        CMBUSERS->setEditText(QString());
    }
    const TetheringManagerInfoList paired = TethMangr1->PairedManagers();
    // Every manager paired by an earlier search is unpaired, working from the list taken before
    // the loop, so each search starts with no pairs.
    for (qsizetype i = paired.size() - 1; i >= 0; --i)
        TethMangr1->UnPairManager(paired[i]);
    // Discovery ends in TethMangr1EndManagersDiscovery.
    if (TethMangr1->Enabled())
        TethMangr1->DiscoverManagers();
}

void TLedgerwind1::RefreshList()
{
    // Send stays off until the list holds at least one device.
    SendFileBtn->setEnabled(false);
    {
        QSignalBlocker quiet(CMBUSERS);
        CMBUSERS->clear();
        const TetheringProfileInfoList remote = TethMangr1->RemoteProfiles();
        for (const TetheringProfileInfo &profile : remote)
            if (Transfer::isProgramProfile(profile.ProfileText))
                CMBUSERS->addItem(profile.ProfileText, QVariant::fromValue(profile));
        // Index 0 is chosen while signals are still blocked, so CMBUSERSChange does not run; the
        // explicit connect below does its work.
        if (CMBUSERS->count() > 0 && CMBUSERS->currentIndex() < 0)
            CMBUSERS->setCurrentIndex(0);
    }
    if (CMBUSERS->count() == 0)
        return;
    CONNECTED = connectSelectedDevice(this);
    SendFileBtn->setEnabled(true); // also after a failed connect: Send tries again
}

void TLedgerwind1::FindDevBtnClick()
{
    // Marks this search as asked for, so that its end reports when no copy was found; the searches
    // StartTethering begins stay silent.
    m_findAsked = true;
    FindList();
}

void TLedgerwind1::TethMangr1EndManagersDiscovery(const QList<TetheringManagerInfo> &managers)
{
    // found records any match for the message below; std::exchange clears the flag whether or not
    // anything was found.
    bool found = false;
    for (const TetheringManagerInfo &manager : managers)
        if (manager.ManagerText == Transfer::ManagerText) {
            TethMangr1->PairManager(manager);
            found = true;
        }
    // A search the user asked for gets an answer also when it finds nothing.
    if (std::exchange(m_findAsked, false) && !found)
        StatusBar1->showMessage(tr("No other copy of Windledger was found."), kNoneFoundShownMs);
}

void TLedgerwind1::TethMangr1EndProfilesDiscovery()
{
    // The remote profiles are known once their discovery ends, so the list is rebuilt from them.
    RefreshList();
}

void TLedgerwind1::TethMangr1RequestManagerPassword(const QString &, QString &password)
{
    // The same configured password answers every manager; which manager asks is not looked at.
    password = TetheringConfig::pairingPassword();
}

void TLedgerwind1::TethMangr1RemoteManagerShutdown(const QString &)
{
    // When a device shuts down, the list is rebuilt from the remote profiles known at that moment.
    RefreshList();
}

void TLedgerwind1::CMBUSERSChange()
{
    // Guards against the signal sent when the list is emptied or has no selection.
    if (CMBUSERS->count() > 0 && CMBUSERS->currentIndex() >= 0)
        CONNECTED = connectSelectedDevice(this);
}

void TLedgerwind1::RDIPV4Change()
{
    // Nothing changes while SKIP_FLG is set, nor when this radio is being unchecked.
    if (!SKIP_FLG && RDIPV4->isChecked())
        restrictAdapters(this, kNetworkV4);
}

void TLedgerwind1::RDIPV6Change()
{
    if (!SKIP_FLG && RDIPV6->isChecked())
        restrictAdapters(this, kNetworkV6);
}
