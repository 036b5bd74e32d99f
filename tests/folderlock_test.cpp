// One running copy per data folder, with real processes: this executable
// started again with "--copy" runs the program's windows on the data folder
// of its working directory, the way the program routine makes them, and
// prints every message the program shows.

#include "startupfixture.h"
#include "store/folderlock.h"

#include <QApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QProcess>

#include <csignal>
#include <iostream>
#include <string>

using namespace Startup;

namespace {

// The copy: "running" once its windows are made, then waits for a line on
// its input before it ends as the program does. Messages go to the output.
int runCopy(int argc, char **argv)
{
    TestSupport::prepareEnvironment();
    QApplication app(argc, argv);
    DataFolderLock::startWait = std::chrono::milliseconds(300);
    ScopedDialogHandler answer([](const DialogRequest &request) {
        std::cout << "message: " << request.text.toStdString() << std::endl;
        return DialogAnswer { true, {} };
    });
    CreateProgramWindows();
    if (Ledgerwind1->StartupFailed()) {
        DestroyProgramWindows();
        return 1;
    }
    std::cout << "running" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    DestroyProgramWindows();
    return 0;
}

// Every file of the data folder with its size, time and bytes.
QMap<QString, QByteArray> folderState()
{
    QMap<QString, QByteArray> state;
    QDirIterator files(dataDir(), QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
        const QFileInfo file = files.nextFileInfo();
        state[file.fileName()] = QByteArray::number(file.lastModified().toMSecsSinceEpoch()) + ' '
            + TestSupport::readBytes(file.filePath());
    }
    return state;
}

class Copy
{
public:
    Copy()
    {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments({ QStringLiteral("--copy") });
        m_process.setWorkingDirectory(QDir::currentPath());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~Copy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Waits for "running" or the end; false when the copy ended.
    bool waitUntilRunning()
    {
        while (!m_output.contains("running\n")) {
            if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(20000))
                break;
            m_output += m_process.readAllStandardOutput();
        }
        m_output += m_process.readAllStandardOutput();
        return m_output.contains("running\n");
    }
    int waitForEnd()
    {
        m_process.closeWriteChannel(); // the line it waits for
        m_process.waitForFinished(20000);
        m_output += m_process.readAllStandardOutput();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    void crash()
    {
        m_process.kill(); // SIGKILL: nothing is closed, the lock file stays
        m_process.waitForFinished();
    }
    qint64 pid() const { return m_process.processId(); }
    QString output() const { return QString::fromUtf8(m_output); }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

class FolderLockTest : public QObject
{
    Q_OBJECT

private slots:
    // A second copy on the folder says that another running copy uses it
    // and ends; no file of the folder changes, not even its time.
    void secondCopyEndsWithoutTouchingAFile()
    {
        TestSupport::ScopedWorkDir dir;
        writeTable(Tables::AccountsFile, Tables::accountFields(), { account("100", "Brokerage") });
        writeTable(Tables::SummaryFile, Tables::summaryFields(),
            { holding("100", "IBM", "IBM", 5.0, 2.0, 10.0, 0.0) });
        Copy first;
        QVERIFY2(first.waitUntilRunning(), qPrintable(first.output()));
        QVERIFY(QFile::exists(dataDir() + DataFolderLock::fileName));
        // A temporary left by a save killed part-way is not cleaned up either.
        writeBytes(Tables::HistoryFile + QStringLiteral(".aB3xYz"), "half a save");
        const auto before = folderState();

        Copy second;
        QVERIFY(!second.waitUntilRunning());
        QCOMPARE(second.waitForEnd(), 1);
        const QString told = second.output();
        QVERIFY2(told.contains("is in use by another running copy") && told.contains(dataDir())
                && told.contains(QStringLiteral("process %1").arg(first.pid())),
            qPrintable(told));
        QCOMPARE(folderState(), before);

        // Once the first copy has ended the folder is free again.
        QCOMPARE(first.waitForEnd(), 0);
        QVERIFY(!QFile::exists(dataDir() + DataFolderLock::fileName));
        Copy third;
        QVERIFY2(third.waitUntilRunning(), qPrintable(third.output()));
        QCOMPARE(third.waitForEnd(), 0);
    }

    // A copy that crashed leaves its lock file; the next start takes it over.
    void lockOfACrashedCopyIsTakenOver()
    {
        TestSupport::ScopedWorkDir dir;
        Copy crashed;
        QVERIFY2(crashed.waitUntilRunning(), qPrintable(crashed.output()));
        crashed.crash();
        QVERIFY(QFile::exists(dataDir() + DataFolderLock::fileName));

        Copy next;
        QVERIFY2(next.waitUntilRunning(), qPrintable(next.output()));
        QCOMPARE(next.waitForEnd(), 0);
        QVERIFY2(!next.output().contains("message:"), qPrintable(next.output()));
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--copy") == 0)
        return runCopy(argc, argv);
    TestSupport::prepareEnvironment();
    QApplication app(argc, argv);
    FolderLockTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "folderlock_test.moc"
