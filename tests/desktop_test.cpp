// The main window and the dialogs on a real X display with a window manager:
// where their frames land (title bars on the screen, at a first start, after
// a restart and when a dialog opens) and where the keyboard goes (the dialog
// that opens is active, Enter and Escape act in it). The test runs its own
// virtual display (Xvfb, of the size LEDGER_TEST_SCREEN asks, 1920x1080 when
// unset) managed by openbox, and types with xdotool as a user would; where
// these are not installed it skips.

#include "gridfixture.h"
#include "quotefixture.h"
#include "quotes/rename.h"
#include "reports/prntprmt.h"
#include "store/mergeacc.h"
#include "testsupport.h"
#include "window/appwindows.h"
#include "window/gridsetup.h"
#include "window/helpwin.h"
#include "window/ledgerwind.h"
#include "window/messagewin.h"
#include "window/selectdate.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using StoredOptions = QHash<int, QVariant>;

namespace {

// The virtual display and its window manager, started before the
// application connects to it and ended after it has gone.
struct Desktop
{
    QString missing; // a tool that is not installed
    QSize screen { 1920, 1080 };
    QByteArray display;
    pid_t xvfb = 0;
    pid_t windowManager = 0;

    bool start()
    {
        for (const char *tool : { "Xvfb", "openbox", "xdotool", "xprop", "xwininfo" })
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                missing = QString::fromLatin1(tool);
                return false;
            }
        const QList<QByteArray> asked = qgetenv("LEDGER_TEST_SCREEN").split('x');
        if (asked.size() == 2)
            screen = QSize(asked[0].toInt(), asked[1].toInt());
        const QByteArray geometry = QByteArray::number(screen.width()) + 'x'
            + QByteArray::number(screen.height()) + "x24";
        // The first display number free here; another test may take the same
        // one at the same moment, and then the next is tried.
        for (int number = 140; number < 240 && display.isEmpty(); ++number) {
            const QByteArray name = ':' + QByteArray::number(number);
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            if (QFile::exists(socket)
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            xvfb = fork();
            if (xvfb == 0) {
                execlp("Xvfb", "Xvfb", name.constData(), "-screen", "0", geometry.constData(),
                    "-nolisten", "tcp", static_cast<char *>(nullptr));
                _exit(127);
            }
            // The socket may be another test's server that took the number
            // first (this one then exits): the lock file names the server.
            const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(number);
            const qint64 server = xvfb;
            const auto ours = [&lock, server] {
                QFile file(lock);
                return file.open(QIODevice::ReadOnly)
                    && file.readAll().trimmed().toLongLong() == server;
            };
            for (int i = 0; i < 200 && waitpid(xvfb, nullptr, WNOHANG) == 0; ++i) {
                if (QFile::exists(socket) && ours()) {
                    display = name;
                    break;
                }
                QThread::msleep(50);
            }
            if (display.isEmpty() && waitpid(xvfb, nullptr, WNOHANG) == 0) {
                kill(xvfb, SIGTERM);
                waitpid(xvfb, nullptr, 0);
            }
        }
        if (display.isEmpty()) {
            xvfb = 0;
            return false;
        }
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
        windowManager = fork();
        if (windowManager == 0) {
            execlp("openbox", "openbox", static_cast<char *>(nullptr));
            _exit(127);
        }
        return windowManager > 0;
    }

    void stop()
    {
        for (pid_t pid : { windowManager, xvfb }) {
            if (pid <= 0)
                continue;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

Desktop &desktop()
{
    static Desktop d;
    return d;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Keys typed on the display, to whichever window has the keyboard there.
void type(const QString &keys)
{
    run(QStringLiteral("xdotool"), { QStringLiteral("key"), keys });
}

bool windowManagerRunning()
{
    return run(QStringLiteral("xprop"),
        { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") })
        .contains(QLatin1String("window id"));
}

// The window's frame as the display has it: the client area where the X
// server puts it and the frame's extents as the window manager states them;
// empty while the window is not framed.
QRect frameOnDisplay(const QWidget *window)
{
    const QString id = QString::number(window->winId());
    const QString extents = run(QStringLiteral("xprop"),
        { QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS") });
    const QStringList sides = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    if (sides.size() != 4)
        return {};
    QHash<QString, int> client;
    const QString info = run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), id });
    for (const QString &line : info.split(QLatin1Char('\n')))
        client[line.section(QLatin1Char(':'), 0, 0).trimmed()]
            = line.section(QLatin1Char(':'), 1).trimmed().toInt();
    const int left = sides[0].trimmed().toInt(), right = sides[1].trimmed().toInt();
    const int top = sides[2].trimmed().toInt(), bottom = sides[3].trimmed().toInt();
    return QRect(client["Absolute upper-left X"] - left, client["Absolute upper-left Y"] - top,
        client["Width"] + left + right, client["Height"] + top + bottom);
}

// Waits until the window manager has framed the window and the window sits
// still where it was put (its last move after the framing has come).
QRect settledFrame(QWidget *window)
{
    QRect last;
    int still = 0;
    for (int i = 0; i < 100 && still < 4; ++i) {
        QTest::qWait(50);
        const QRect now = frameOnDisplay(window);
        still = !now.isEmpty() && now == last ? still + 1 : 0;
        last = now;
    }
    return still >= 4 ? last : QRect();
}

bool becomesActive(QWidget *window)
{
    for (int i = 0; i < 100 && QApplication::activeWindow() != window; ++i)
        QTest::qWait(50);
    return QApplication::activeWindow() == window;
}

void verifyFrameOnScreen(QWidget *window)
{
    const QRect frame = settledFrame(window);
    const QString where = QStringLiteral("%1: frame %2,%3 %4x%5 on a screen of %6x%7")
                              .arg(window->objectName())
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(desktop().screen.width())
                              .arg(desktop().screen.height());
    QVERIFY2(!frame.isEmpty(), qPrintable(where + QStringLiteral(" (not framed)")));
    QVERIFY2(QRect(QPoint(0, 0), desktop().screen).contains(frame), qPrintable(where));
}

// Shows one of the dialogs that live for the whole run as the program does,
// by the handler of its button or menu item, and returns it.
QWidget *showDialog(const QString &name)
{
    if (name == QLatin1String("PrntPrmt1"))
        Ledgerwind1->TPrintBtnClick();
    else if (name == QLatin1String("MergeAcc1"))
        Ledgerwind1->TMergeBtnClick();
    else if (name == QLatin1String("ReName1"))
        Ledgerwind1->TRenameBtnClick();
    else if (name == QLatin1String("SelectDate1"))
        Ledgerwind1->pmnuHistFilterClick();
    else if (name == QLatin1String("HelpWin1"))
        Ledgerwind1->THelpBtnClick();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == name)
            return top;
    return nullptr;
}

} // namespace

class DesktopTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::ScopedWorkDir> m_dir;

    void startProgram()
    {
        CreateProgramWindows();
        QVERIFY(Ledgerwind1 && !Ledgerwind1->StartupFailed());
        Ledgerwind1->show();
        verifyFrameOnScreen(Ledgerwind1);
    }

private slots:
    void initTestCase()
    {
        if (!desktop().missing.isEmpty())
            QSKIP(qPrintable(desktop().missing + QStringLiteral(" is not installed")));
        QVERIFY2(!desktop().display.isEmpty(), "the virtual display did not start");
        for (int i = 0; i < 200 && !windowManagerRunning(); ++i)
            QTest::qWait(50);
        QVERIFY2(windowManagerRunning(), "the window manager did not start");
        QCOMPARE(QGuiApplication::primaryScreen()->size(), desktop().screen);
    }

    void init()
    {
        m_dir = std::make_unique<TestSupport::ScopedWorkDir>();
        QuoteFixture::writeAccountFiles();
    }

    void cleanup()
    {
        DestroyProgramWindows();
        m_dir.reset();
    }

    // At a first start the window has no stored place; after a restart it
    // takes the stored one, also one that put its title bar above the
    // screen or a height with no room left for the title bar. Closing
    // stores the place of a frame that is on the screen.
    void windowFrameOnScreen_data()
    {
        QTest::addColumn<StoredOptions>("stored");
        const int height = desktop().screen.height();
        QTest::newRow("first start") << StoredOptions {};
        QTest::newRow("title bar stored above the screen")
            << StoredOptions { { FieldPos::OptLeft, -1 }, { FieldPos::OptTop, -20 },
                   { FieldPos::OptWidth, 1161 }, { FieldPos::OptHeight, 649 } };
        QTest::newRow("as tall as the screen")
            << StoredOptions { { FieldPos::OptLeft, 0 }, { FieldPos::OptTop, 0 },
                   { FieldPos::OptWidth, 1000 }, { FieldPos::OptHeight, height } };
    }
    void windowFrameOnScreen()
    {
        QFETCH(StoredOptions, stored);
        if (!stored.isEmpty())
            GridFixture::writeOptions(stored);
        startProgram();
        Ledgerwind1->FormClose();
        QVERIFY2(Ledgerwind1->WINLEFT >= 0 && Ledgerwind1->WINTOP >= 0,
            qPrintable(
                QStringLiteral("stored %1,%2").arg(Ledgerwind1->WINLEFT).arg(Ledgerwind1->WINTOP)));
    }

    // Each dialog opens with its title bar on the screen; the print dialog
    // asks for a place 20 above the main window, which stands at the top.
    void dialogFrameOnScreen_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const char *name : { "PrntPrmt1", "MergeAcc1", "ReName1", "SelectDate1", "HelpWin1" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void dialogFrameOnScreen()
    {
        QFETCH(QString, dialog);
        startProgram();
        QWidget *window = showDialog(dialog);
        QVERIFY(window && window->isVisible());
        verifyFrameOnScreen(window);
    }

    // A dialog shown again while it is open behind the main window comes
    // forward active, with the focus on its first control; Escape then
    // closes it, not the main window.
    void dialogShownAgainTakesTheKeyboard_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("first"); // the control that has the focus
        QTest::newRow("print") << "PrntPrmt1"
                               << "RDPRINT1";
        QTest::newRow("account copy") << "MergeAcc1"
                                      << "CMBFRACC";
        QTest::newRow("names") << "ReName1"
                               << "RDName1";
    }
    void dialogShownAgainTakesTheKeyboard()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, first);
        startProgram();
        QWidget *window = showDialog(dialog);
        QVERIFY(window && becomesActive(window));
        Ledgerwind1->activateWindow();
        QVERIFY(becomesActive(Ledgerwind1));
        QVERIFY(window->isVisible());

        showDialog(dialog);
        QVERIFY(becomesActive(window));
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), first);
        type(QStringLiteral("Escape"));
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(Ledgerwind1->isVisible());
    }

    // The confirmation window opens with the focus on OK: Enter answers OK,
    // Escape answers Cancel.
    void messageWindowKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("Enter") << "Return" << false;
        QTest::newRow("Escape") << "Escape" << true;
    }
    void messageWindowKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, cancelled);
        startProgram();
        QString focused;
        QTimer::singleShot(0, [&] {
            if (becomesActive(MessageWin1)) {
                QTest::qWait(100);
                focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                      : QString();
            }
            type(key);
            // Never left hanging, whatever came of the key.
            QTimer::singleShot(5000, MessageWin1, [] { MessageWin1->reject(); });
        });
        Ledgerwind1->MESSAGEWIN_MSG = QStringLiteral("Do You want to Delete: 3003 ? ");
        Ledgerwind1->CANCEL_FLG = !cancelled;
        MessageWin1->ShowModal();
        QCOMPARE(focused, QStringLiteral("OKBtn"));
        QCOMPARE(Ledgerwind1->CANCEL_FLG, cancelled);
    }
};

int main(int argc, char **argv)
{
    TestSupport::prepareEnvironment();
    desktop().start();
    int result = 0;
    {
        QApplication app(argc, argv);
        DesktopTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    desktop().stop();
    return result;
}

#include "desktop_test.moc"
