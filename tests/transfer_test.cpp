// The main window's side of the transfer: the device list fed by discovery and
// pairing, the IP-version radios, sending the four data files, and receiving
// them with the swap question. The other copy is a bare manager in the same
// process; everything runs on loopback.

#include "platform/tethering/tethering.h"
#include "storewindow.h"
#include "testsupport.h"
#include "transfer/restart.h"
#include "transfer/transferfiles.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>

#include <memory>

namespace {

// This is the exact question the window asks after the fourth file, compared character for
// character, so it must stay exactly as the window writes it.
const QString kQuestion = QStringLiteral("Do You want to Repace all Data with Data just Sent ?");

// Another running copy, reduced to its manager and profiles.
struct Peer
{
    // Each Peer is a separate manager running in the same process. Its manager text defaults to
    // the window's own "TethMangr1" and its password to the default pairing password, so it pairs
    // unless a test passes a different text or password.
    explicit Peer(const QStringList &profileTexts,
        const QString &managerText = QStringLiteral("TethMangr1"),
        const QString &password = TetheringConfig::defaultPairingPassword())
    {
        TetheringConfig config;
        config.loopbackOnly = true;
        // Port 0 lets the system choose a free port; target() reads the chosen one back, so
        // several peers can run side by side.
        config.discoveryPort = 0;
        config.discoveryTimeoutMs = 300;
        config.ioTimeoutMs = 3000;
        config.password = password;
        manager = std::make_unique<TetheringManager>(config);
        manager->setText(managerText);
        for (const QString &text : profileTexts) {
            auto *profile = new TetheringAppProfile(manager.get());
            profile->setManager(manager.get());
            profile->setText(text);
            profile->setEnabled(true);
            // Every stream received by any of this peer's profiles gets the next number as its
            // file name in inbox. Because the counter is increased before use, the first file is
            // "1", then "2", and so on, so nothing is overwritten.
            profile->setStreamTarget([this](const QString &) {
                return inbox.filePath(QString::number(++streamsTaken));
            });
            profiles << profile;
        }
        manager->setEnabled(true);
    }
    TetheringTarget target() const
    {
        // The window's search is aimed at this address: IPv4 loopback and the peer's discovery
        // port.
        return { QHostAddress(QHostAddress::LocalHost), manager->discoveryPort() };
    }
    TetheringProfileInfo info(int profile) const
    {
        // A profile is identified by its manager's identifier, its own identifier and its text.
        // The tests use this to ask whether the window connected to that exact profile.
        return { manager->Identifier(), profiles[profile]->Identifier(),
            profiles[profile]->Text() };
    }
    // Asks the window's manager to pair, as the other copy's own search would.
    void askToPair()
    {
        // This targets the window manager's pairing port, not its discovery port, and gives the
        // manager text "TethMangr1" that the window expects.
        manager->PairManager({ Ledgerwind1->TethMangr1->Identifier(), QStringLiteral("TethMangr1"),
            QHostAddress(QHostAddress::LocalHost), Ledgerwind1->TethMangr1->pairingPort() });
    }
    // Pairs with the window's manager and waits for its profiles.
    bool pairWithWindow()
    {
        // The spy exists before the request, so a fast reply is not missed. The result is false if
        // the profiles do not arrive within 5 s.
        QSignalSpy end(manager.get(), &TetheringManager::EndProfilesDiscovery);
        askToPair();
        return end.wait(5000);
    }
    // Connects the first profile to the window's profile and sends.
    void send(const QString &description, const QByteArray &data)
    {
        // This needs an earlier pairing. The first remote profile is the one that is connected to
        // and sent to.
        const TetheringProfileInfoList remote = manager->RemoteProfiles();
        QVERIFY(!remote.isEmpty());
        QVERIFY(profiles[0]->Connect(remote.first()));
        QVERIFY(profiles[0]->SendStream(remote.first(), description, data));
    }

    QTemporaryDir inbox; // where its profiles put what they receive
    // This counts streams received across all of this peer's profiles and supplies the inbox file
    // names.
    int streamsTaken = 0;
    // The profiles are created with the manager as their parent, and the list holds plain pointers
    // to them.
    std::unique_ptr<TetheringManager> manager;
    QList<TetheringAppProfile *> profiles;
};

// The window's tethering as first display starts it, aimed at the peers.
void startTethering(const QList<TetheringTarget> &targets, qint64 maxStreamBytes = 0)
{
    // The change starts from the window's own configuration, so only the timeout, the targets and,
    // when non-zero, the stream bound differ. Passing 0 keeps the window's own bound.
    TetheringConfig config = Ledgerwind1->TethMangr1->config();
    config.discoveryTimeoutMs = 300;
    config.discoveryTargets = targets;
    if (maxStreamBytes)
        config.maxStreamBytes = maxStreamBytes;
    Ledgerwind1->TethMangr1->setConfig(config);
    // StartTethering runs after setConfig so that the search uses the new targets.
    Ledgerwind1->StartTethering();
}

// This collects the display texts in list order, so a whole device list can be compared in one
// QCOMPARE.
QStringList entries(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

using TestSupport::readBytes;

// The fixture has one account, 1001, with one summary row and one purchase row, plus an empty
// options table. No history file is written, and the last test relies on that.
void writeFixture()
{
    StoreFixture::writeAccounts({ "1001" });
    StoreFixture::writeSummary({ { "1001", "AAA", "Alpha", 40, 20, 10 } });
    StoreFixture::writePurchases({ { "1001", "AAA", "Purchase", 40, 10, QDate(2016, 3, 5) } });
    auto options = StoreFixture::emptyTable(Tables::optionsFields());
    StoreFixture::save(*options, Tables::OptionsFile);
}

// The four data files of another copy: valid tables of the right layout.
QMap<QString, QByteArray> otherCopysFiles()
{
    // The other copy's tables are written inside this scoped folder and read into memory before
    // the function returns.
    TestSupport::ScopedWorkDir other;
    StoreFixture::writeAccounts({ "2001", "2002" });
    StoreFixture::writeSummary({ { "2001", "ZZZ", "Zeta", 7, 3, 2 } });
    StoreFixture::writePurchases({ { "2001", "ZZZ", "Purchase", 7, 2, QDate(2020, 1, 2) } });
    auto history = StoreFixture::emptyTable(Tables::historyFields());
    StoreFixture::save(*history, Tables::HistoryFile);
    QMap<QString, QByteArray> files;
    // The map is keyed by the transferred file names, so incoming[name] uses the same names as the
    // window's data folder.
    for (const QString &name : Transfer::transferredFiles())
        files[name] = readBytes(StoreFixture::dataDir() + name);
    return files;
}

// Every file under the test's folder, relative to it.
QStringList allFiles()
{
    // This walks the current folder and its subfolders, hidden files included, and gives paths
    // such as "DataFiles/Summary.cds2". Sorting makes two snapshots comparable as lists.
    QStringList out;
    QDirIterator it(QDir::currentPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(QDir::currentPath()).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Counts the Close events reaching the watched object. Returning false lets each close go ahead.
struct CloseWatch : QObject
{
    int closes = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        return false;
    }
};

} // namespace

class TransferTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void deviceListShowsOnlyProgramProfiles();
    void wrongPasswordPeerIsNeverListed();
    void remoteShutdownAndFindRebuildTheList();
    void findThatFindsNoCopySaysSo();
    void ipVersionRadiosRestrictAdapters();
    void sendSendsTheFourDataFiles();
    void receivingFourFilesAsksOnceThenRestarts_data();
    void receivingFourFilesAsksOnceThenRestarts();
    void hostileStreamsNeverLeaveTheDataFolderNorReplaceGoodData();

private:
    // Counts restart requests through the handler installed in initTestCase. It runs across all
    // tests, so tests compare against a value saved first.
    int m_restarts = 0;
    // Saved here so cleanupTestCase can put the previous handler back.
    Transfer::RestartHandler m_previousRestart;
    // Each test's data folder and window, with the fixture's data.
    std::unique_ptr<TestSupport::ScopedWorkDir> m_dir;
    // cleanup destroys this before m_dir, so the window goes before the folder it reads.
    std::unique_ptr<WindowSession> m_session;
};

void TransferTest::initTestCase()
{
    // No test ever starts the program for real.
    m_previousRestart = Transfer::setRestartHandler([this] { ++m_restarts; });
}

void TransferTest::cleanupTestCase()
{
    Transfer::setRestartHandler(m_previousRestart);
}

void TransferTest::init()
{
    // The order matters: the folder first, then the fixture written into it, then the window that
    // opens that data.
    m_dir = std::make_unique<TestSupport::ScopedWorkDir>();
    writeFixture();
    m_session = std::make_unique<WindowSession>();
}

void TransferTest::cleanup()
{
    m_session.reset();
    m_dir.reset();
}

void TransferTest::deviceListShowsOnlyProgramProfiles()
{
    WindowSession &w = *m_session;
    // Before SetTetheringProfileText the profile text is the bare prefix. Afterwards it is the
    // prefix, a colon and a number.
    QCOMPARE(w->TetheringAppProfile1->Text(), QStringLiteral("Voriverizod3"));
    QVERIFY(!w->SendFileBtn->isEnabled());
    w->SetTetheringProfileText();
    QVERIFY(Transfer::isProgramProfile(w->TetheringAppProfile1->Text()));
    QVERIFY(w->TetheringAppProfile1->Text().startsWith("Voriverizod3:"));

    // Only indexes 1, 3 and 4 pass the profile rule. "Voriverizod4:1" has another digit,
    // "voriverizod3:2" another case, and "Voriverizod" is too short. The two equal texts are both
    // kept.
    Peer copy({ "Voriverizod4:1", "Voriverizod3:9", "voriverizod3:2", "Voriverizod3:9",
        "Voriverizod3", "Voriverizod" });
    // These managers differ from "TethMangr1" only by letter case or by one extra character, so
    // they are never paired and their profiles never appear.
    Peer caseDiffers({ "Voriverizod3:50" }, "tethMangr1");
    Peer longer({ "Voriverizod3:51" }, "TethMangr12");
    startTethering({ copy.target(), caseDiffers.target(), longer.target() });
    // Three entries means the list was built from the one exactly matching copy.
    QTRY_COMPARE_WITH_TIMEOUT(w->CMBUSERS->count(), 3, 5000);

    QCOMPARE(
        entries(w->CMBUSERS), QStringList({ "Voriverizod3:9", "Voriverizod3:9", "Voriverizod3" }));
    QCOMPARE(w->TethMangr1->PairedManagers().size(), 1); // only the exact manager text
    // The first entry is selected and connected without user action, and it is the copy's second
    // profile.
    QCOMPARE(w->CMBUSERS->currentIndex(), 0);
    QVERIFY(w->CONNECTED);
    QVERIFY(w->TetheringAppProfile1->isConnected(copy.info(1)));
    QVERIFY(w->SendFileBtn->isEnabled());

    // The second entry stands for the second listed profile (the fourth of the copy's).
    w->CMBUSERS->setCurrentIndex(1);
    QVERIFY(w->CONNECTED);
    QVERIFY(w->TetheringAppProfile1->isConnected(copy.info(3)));
    QVERIFY(w->TetheringAppProfile1->isConnected(copy.info(1))); // earlier ones stay connected

    // Typing into the list adds no entry.
    w->CMBUSERS->setEditText("Voriverizod3:99");
    // By default, Return in an editable QComboBox inserts the typed text, so an unchanged count
    // shows that insertion is turned off.
    QTest::keyClick(w->CMBUSERS->lineEdit(), Qt::Key_Return);
    QCOMPARE(w->CMBUSERS->count(), 3);

    // The password the window presents is the pairing setting.
    QString password = "wrong";
    // The slot overwrites whatever value the caller passed in.
    w->TethMangr1RequestManagerPassword("any", password);
    QCOMPARE(password, TetheringConfig::pairingPassword());
}

void TransferTest::wrongPasswordPeerIsNeverListed()
{
    WindowSession &w = *m_session;
    // Same manager text as the window but another password, so pairing fails both ways.
    Peer stranger({ "Voriverizod3:8" }, "TethMangr1", "0000");
    QSignalSpy failed(w->TethMangr1, &TetheringManager::PairingFailed);
    startTethering({ stranger.target() });
    // The spy is created before startTethering, so the failure of the window's own pairing attempt
    // is caught.
    QVERIFY(failed.wait(5000)); // the window's own search
    QSignalSpy strangerFailed(stranger.manager.get(), &TetheringManager::PairingFailed);
    stranger.askToPair(); // and the stranger's
    QTRY_VERIFY_WITH_TIMEOUT(strangerFailed.count() > 0, 5000);

    QCOMPARE(w->CMBUSERS->count(), 0);
    QVERIFY(!w->SendFileBtn->isEnabled());
    QVERIFY(w->TethMangr1->PairedManagers().isEmpty());
    QVERIFY(stranger.manager->RemoteProfiles().isEmpty());
    // A profile of a manager that was never paired cannot be connected to.
    QVERIFY(!w->TetheringAppProfile1->Connect(stranger.info(0)));
    // The user sees the refusal and where it came from.
    QCOMPARE(w->StatusBar1->currentMessage(),
        QStringLiteral("Pairing refused from 127.0.0.1: wrong password"));
}

void TransferTest::remoteShutdownAndFindRebuildTheList()
{
    WindowSession &w = *m_session;
    // Held by a pointer so that this copy can end in the middle of the test.
    auto first = std::make_unique<Peer>(QStringList { "Voriverizod3:1" });
    Peer second({ "Voriverizod3:2" });
    startTethering({ first->target(), second.target() });
    QTRY_COMPARE_WITH_TIMEOUT(w->CMBUSERS->count(), 2, 5000);
    // Selecting the copy that is about to end shows whether the selection moves to the one that
    // remains.
    w->CMBUSERS->setCurrentIndex(entries(w->CMBUSERS).indexOf("Voriverizod3:1"));

    first.reset(); // that copy ends
    QTRY_COMPARE_WITH_TIMEOUT(w->CMBUSERS->count(), 1, 5000);
    QCOMPARE(entries(w->CMBUSERS), QStringList({ "Voriverizod3:2" }));
    QCOMPARE(w->CMBUSERS->currentIndex(), 0);
    QVERIFY(w->CONNECTED);
    QVERIFY(w->SendFileBtn->isEnabled());

    // Find empties the list at once and unpairs; Send keeps its state until
    // the next rebuild, which the new search brings.
    QSignalSpy discovered(w->TethMangr1, &TetheringManager::EndManagersDiscovery);
    // The list is cleared right away, while the new search runs in the background. The spy was
    // created before the click so its end is caught.
    w->FindDevBtnClick();
    QCOMPARE(w->CMBUSERS->count(), 0);
    QVERIFY(w->TethMangr1->PairedManagers().isEmpty());
    QVERIFY(w->SendFileBtn->isEnabled());
    QVERIFY(discovered.wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(w->CMBUSERS->count(), 1, 5000);

    // Disabling the manager takes its profile off the list. With no entries left, Send is
    // disabled.
    second.manager->setEnabled(false);
    QTRY_COMPARE_WITH_TIMEOUT(w->CMBUSERS->count(), 0, 5000);
    QVERIFY(!w->SendFileBtn->isEnabled());
}

void TransferTest::findThatFindsNoCopySaysSo()
{
    WindowSession &w = *m_session;
    Peer other({ "Voriverizod3:4" }, "SomethingElse");
    QSignalSpy discovered(w->TethMangr1, &TetheringManager::EndManagersDiscovery);
    startTethering({ other.target() });
    QVERIFY(discovered.wait(5000));
    // The search of the first display says nothing; Find does.
    QCOMPARE(w->StatusBar1->currentMessage(), QString());
    // Find searches again. The only target's manager text "SomethingElse" never pairs, so this
    // time the status bar reports that nothing was found.
    w->FindDevBtnClick();
    QVERIFY(discovered.wait(5000));
    QCOMPARE(
        w->StatusBar1->currentMessage(), QStringLiteral("No other copy of Windledger was found."));
    QCOMPARE(w->CMBUSERS->count(), 0);
}

void TransferTest::ipVersionRadiosRestrictAdapters()
{
    WindowSession &w = *m_session;
    startTethering({});
    QVERIFY(w->RDIPV4->isChecked());
    QCOMPARE(w->TethMangr1->AllowedAdapters(), QStringLiteral("Network"));

    // While SKIP_FLG is set, switching the radio leaves the allowed adapters as they were.
    w->SKIP_FLG = true;
    w->RDIPV6->setChecked(true);
    QCOMPARE(w->TethMangr1->AllowedAdapters(), QStringLiteral("Network"));
    w->SKIP_FLG = false;

    // With the flag cleared, each radio sets its own adapter value, "Network_V4" or "Network_V6".
    w->RDIPV4->setChecked(true);
    QCOMPARE(w->TethMangr1->AllowedAdapters(), QStringLiteral("Network_V4"));
    w->RDIPV6->setChecked(true);
    QCOMPARE(w->TethMangr1->AllowedAdapters(), QStringLiteral("Network_V6"));
    // Changing the adapters leaves the manager and the profile enabled, with a pairing port still
    // open.
    QVERIFY(w->TethMangr1->Enabled());
    QVERIFY(w->TetheringAppProfile1->Enabled());
    QVERIFY(w->TethMangr1->pairingPort() != 0);

    // Listening on IPv6 loopback now: a copy still pairs there.
    Peer copy({ "Voriverizod3:3" });
    QSignalSpy end(copy.manager.get(), &TetheringManager::EndProfilesDiscovery);
    // Pairing over IPv6 loopback shows that the switch took effect for incoming pairing.
    copy.manager->PairManager({ w->TethMangr1->Identifier(), "TethMangr1",
        QHostAddress(QHostAddress::LocalHostIPv6), w->TethMangr1->pairingPort() });
    if (!end.wait(5000))
        QSKIP("no IPv6 loopback here");
    QTRY_COMPARE_WITH_TIMEOUT(w->CMBUSERS->count(), 1, 5000);
}

void TransferTest::sendSendsTheFourDataFiles()
{
    WindowSession &w = *m_session;
    // Answers records every dialog the window raises, so an empty list means nothing was asked.
    Answers answers;
    Peer copy({ "Voriverizod3:4" });
    QSignalSpy received(copy.profiles[0], &TetheringAppProfile::ResourceReceived);
    QSignalSpy sent(w->TetheringAppProfile1, &TetheringAppProfile::StreamSent);

    // With no device listed, the click must leave the open table as it was.
    w->SendFileBtnClick(); // no device selected: nothing happens
    QVERIFY(w->ClientDataSet1->isActive());
    startTethering({ copy.target() });
    QTRY_COMPARE_WITH_TIMEOUT(w->CMBUSERS->count(), 1, 5000);

    // An unsaved change is written before its file is sent.
    w->ClientDataSet4->open();
    w->ClientDataSet4->first();
    w->ClientDataSet4->edit();
    w->ClientDataSet4->setValue(FieldPos::AccAccountName, QStringLiteral("Renamed"));
    w->ClientDataSet4->post();

    w->SendFileBtnClick();
    // CONNECTED is already false when the click returns, and every table is open again.
    QVERIFY(!w->CONNECTED);
    for (DataSet *table : { w->ClientDataSet1, w->ClientDataSet2, w->ClientDataSet3,
             w->ClientDataSet4, w->ClientDataSet6 })
        QVERIFY(table->isActive());
    // Four files arrive, one for each transferred file, and each send is reported back to the
    // window.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 4, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 4, 5000);
    QStringList hints;
    for (int i = 0; i < 4; ++i) {
        const auto resource = received.at(i).at(0).value<TetheringResource>();
        const QString name = Transfer::transferredFiles().at(i);
        hints << resource.Hint;
        // Received files arrive in transferredFiles order, so index i pairs each resource with its
        // data file, and the bytes must be identical.
        QCOMPARE(readBytes(resource.FilePath), readBytes(w->ROOTPATH + name));
    }
    QCOMPARE(hints,
        QStringList(
            { "FileSummary.cds2", "FilePurchases.cds2", "FileHistory.cds2", "FileAccounts.cds2" }));
    QVERIFY(readBytes(w->ROOTPATH + "Accounts.cds").contains("Renamed"));
    QVERIFY(answers.asked.isEmpty());

    // Pressing Send again sends all four again, each on its own connection.
    w->SendFileBtnClick();
    // Each click sends the four files again, so eight have arrived in total.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 8, 10000);
}

void TransferTest::receivingFourFilesAsksOnceThenRestarts_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes swaps the files in") << true;
    QTest::newRow("No leaves them staged") << false;
}

void TransferTest::receivingFourFilesAsksOnceThenRestarts()
{
    QFETCH(bool, yes);
    const QMap<QString, QByteArray> incoming = otherCopysFiles();
    WindowSession &w = *m_session;
    Answers answers;
    // One scripted reply answers the single swap question.
    answers.replies = { yes };
    CloseWatch watch;
    w->installEventFilter(&watch);
    const QString root = w->ROOTPATH;
    QMap<QString, QByteArray> before;
    for (const QString &name : QDir(root).entryList(QDir::Files))
        before[name] = readBytes(root + name);
    QVERIFY(before.contains("Options.cds") && before.contains("SrchCodes.cds"));

    startTethering({});
    Peer copy({ "Voriverizod3:5" });
    QVERIFY(copy.pairWithWindow());
    // Baseline for the restart counter, since it carries over from earlier tests.
    const int restarts = m_restarts;
    const QStringList files = Transfer::transferredFiles();
    // Three files are staged and counted, but no question is asked yet.
    for (int i = 0; i < 3; ++i)
        copy.send(Transfer::streamDescription(files[i]), incoming[files[i]]);
    QTRY_COMPARE_WITH_TIMEOUT(w->WKRECV_COUNT, 3, 5000);
    QVERIFY(answers.asked.isEmpty()); // not before the fourth
    QCOMPARE(watch.closes, 0);
    copy.send(Transfer::streamDescription(files[3]), incoming[files[3]]);
    QTRY_COMPARE_WITH_TIMEOUT(answers.asked.size(), 1, 5000);

    QCOMPARE(answers.asked.first().text, kQuestion);
    QCOMPARE(answers.asked.first().kind, DialogRequest::WarningYesNo);
    // Whatever the answer, one restart is requested and the window is closed once.
    QCOMPARE(m_restarts, restarts + 1);
    QCOMPARE(watch.closes, 1);
    for (const QString &name : files) {
        // With Yes each data file holds the incoming bytes and its staged copy (name plus "2") is
        // gone. With No the data files are unchanged and the staged copies hold the incoming
        // bytes.
        if (yes) {
            QCOMPARE(readBytes(root + name), incoming[name]);
            QVERIFY(!QFile::exists(root + name + "2"));
        } else {
            QCOMPARE(readBytes(root + name), before[name]);
            QCOMPARE(readBytes(root + name + "2"), incoming[name]);
        }
    }
    QCOMPARE(readBytes(root + "Options.cds"), before["Options.cds"]);
    QCOMPARE(readBytes(root + "SrchCodes.cds"), before["SrchCodes.cds"]);
}

void TransferTest::hostileStreamsNeverLeaveTheDataFolderNorReplaceGoodData()
{
    const QMap<QString, QByteArray> incoming = otherCopysFiles();
    WindowSession &w = *m_session;
    Answers answers;
    answers.replies = { true };
    const QString root = w->ROOTPATH;
    const QByteArray goodSummary = readBytes(root + "Summary.cds");
    const QStringList filesBefore = allFiles();

    // The window's stream bound is lowered to 64 KiB here.
    startTethering({}, 64 * 1024);
    Peer copy({ "Voriverizod3:6" });
    QVERIFY(copy.pairWithWindow());
    QSignalSpy sent(copy.profiles[0], &TetheringAppProfile::StreamSent);
    // Each description must be rejected: path parts, changed case, files that never travel, an
    // unknown file, the bare prefix, or no prefix at all.
    const QStringList hostile { "File../evil.cds2", "File../../evil.cds2", "File/tmp/evil.cds2",
        "fileSummary.cds2", "FileSummary.CDS2", "FileOptions.cds2", "FileSrchCodes.cds2",
        "FileNotes.txt", "File", "Summary.cds2" };
    for (const QString &description : hostile)
        copy.send(description, incoming["Summary.cds"]);
    // One byte over the 64 KiB bound.
    copy.send("FileSummary.cds2", QByteArray(64 * 1024 + 1, 'x')); // over the bound
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), hostile.size() + 1, 10000);
    // The third argument of StreamSent is the success flag; the oversized send reports false.
    QVERIFY(!sent.last().at(2).toBool());
    // Nothing was counted and the file listing is unchanged, so no hostile stream wrote anywhere
    // under the test folder.
    QCOMPARE(w->WKRECV_COUNT, 0);
    QCOMPARE(allFiles(), filesBefore);

    // A staged file that is no valid table never replaces its data file.
    copy.send("FileSummary.cds2", "this is not a table");
    for (const QString &name :
        { QString("Purchases.cds"), QString("History.cds"), QString("Accounts.cds") })
        copy.send(Transfer::streamDescription(name), incoming[name]);
    // After Yes the user is told which received file was not taken.
    QTRY_COMPARE_WITH_TIMEOUT(answers.asked.size(), 2, 5000);
    QCOMPARE(answers.asked[1].kind, DialogRequest::Message);
    QVERIFY2(answers.asked[1].text.startsWith("The received file Summary.cds2 was not taken: ")
            && answers.asked[1].text.endsWith("\nSummary.cds keeps its earlier contents."),
        qPrintable(answers.asked[1].text));
    // Summary.cds keeps its earlier bytes and the refused staged file stays, while the valid
    // Accounts.cds2 was swapped in.
    QCOMPARE(readBytes(root + "Summary.cds"), goodSummary);
    QCOMPARE(readBytes(root + "Summary.cds2"), QByteArray("this is not a table"));
    QCOMPARE(readBytes(root + "Accounts.cds"), incoming["Accounts.cds"]);
    QStringList expected = filesBefore;
    expected << "DataFiles/Summary.cds2";
    // The fixture writes no history, so the swap adds History.cds.
    if (!expected.contains("DataFiles/History.cds")) // the fixture has none; the swap brings it
        expected << "DataFiles/History.cds";
    expected.sort();
    // Joining the lists turns a failure message into one readable line.
    QCOMPARE(allFiles().join(' '), expected.join(' '));
}

LEDGER_TEST_MAIN(TransferTest)
#include "transfer_test.moc"
