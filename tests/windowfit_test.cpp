#include "gridfixture.h"
#include "quotefixture.h"
#include "testsupport.h"
#include "windowsession.h"

#include "platform/http/httpclient.h"
#include "window/gridsetup.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace O = OptionRules;

namespace {

// Lets every pending layout pass and resize run, as an idle window would.
void settle()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

QRect availableScreen()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

void verifyOnScreen(const QWidget *w)
{
    const QRect screen = availableScreen();
    QVERIFY2(screen.contains(w->frameGeometry()) || screen.contains(w->geometry()),
             qPrintable(QStringLiteral("window %1,%2 %3x%4 outside screen %5x%6")
                            .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())
                            .arg(screen.width()).arg(screen.height())));
}

} // namespace

class WindowFitTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(HttpsTestServer::trustTestAuthority(&error), qPrintable(error));
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    }

    // Each action that shows the status labels: the window keeps its size.
    void statusLabelsKeepWindowSize_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("tree selection") << "tree";
        QTest::newRow("Total button") << "total";
        QTest::newRow("Quotes grid selection") << "grid";
        QTest::newRow("Save on the Options page") << "options";
        QTest::newRow("quote run") << "quote";
    }
    void statusLabelsKeepWindowSize()
    {
        QFETCH(QString, trigger);
        TestSupport::ScopedWorkDir dir;
        QuoteFixture::writeAccountFiles();
        QuoteFixture::servePages(m_server);
        WindowSession w;
        w->HTTP1->setHost(m_server.hostSetting());
        w->Timer1->stop();
        w->show();
        settle();
        const QSize before = w->size();

        if (trigger == "tree") {
            w->TreeView1->setCurrentItem(w->TreeView1->topLevelItem(0));
            w->TreeView1Click();
        } else if (trigger == "total") {
            w->TTotalBtnClick();
        } else if (trigger == "grid") {
            selectCell(w->StringGrid1, 1);
            w->StringGrid1Click();
        } else if (trigger == "options") {
            w->TabControl1->setCurrentWidget(w->TabItem5);
            w->CMBSTRTACCNT->setCurrentIndex(0);
            w->SaveOptions();
        } else {
            w->TQuoteBtnClick();
        }
        settle();
        QVERIFY(w->Label11->isVisible());
        // The label has room for its text (the status bar lays it out).
        QVERIFY2(w->Label11->width()
                     >= qMin(w->Label11->maximumWidth(),
                             w->Label11->fontMetrics().horizontalAdvance(w->Label11->text())),
                 qPrintable(QString::number(w->Label11->width())));
        QCOMPARE(w->size(), before);
        QCOMPARE(w->Label11->maximumWidth(), before.width() - 600);
        verifyOnScreen(Ledgerwind1);
    }

    void storedStartAccountKeepsWindowSize()
    {
        TestSupport::ScopedWorkDir dir;
        QuoteFixture::writeAccountFiles();
        GridFixture::writeOptions({{O::StartAccount, "Name 1001"}});
        WindowSession w;
        w->show();
        settle();
        QCOMPARE(w->size(), QSize(1161, 649));
    }

    // Options files written by earlier builds can hold a runaway width.
    void storedGeometryIsBroughtOnScreen_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("runaway width") << 0 << 0 << 27759 << 649;
        QTest::newRow("off to the right") << 30000 << 10 << 1161 << 649;
        QTest::newRow("above and left") << -5000 << -3000 << 1000 << 600;
        QTest::newRow("too tall") << 10 << 10 << 1000 << 20000;
    }
    void storedGeometryIsBroughtOnScreen()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, width);
        QFETCH(int, height);
        TestSupport::ScopedWorkDir dir;
        QuoteFixture::writeAccountFiles();
        GridFixture::writeOptions(
            {{O::Left, left}, {O::Top, top}, {O::Width, width}, {O::Height, height}});
        WindowSession w;
        w->show();
        settle();
        verifyOnScreen(Ledgerwind1);
    }

    void storedGeometryThatFitsIsKept()
    {
        TestSupport::ScopedWorkDir dir;
        QuoteFixture::writeAccountFiles();
        GridFixture::writeOptions({{O::Left, 40}, {O::Top, 30}, {O::Width, 900}, {O::Height, 600}});
        WindowSession w;
        QCOMPARE(w->geometry(), QRect(40, 30, 900, 600));
    }

private:
    HttpsTestServer m_server;
};

// A desktop-sized screen: the offscreen platform's own is 800 x 800, smaller
// than the window's designed size.
int main(int argc, char **argv)
{
    TestSupport::prepareEnvironment();
    QTemporaryDir config;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QFile file(config.filePath("screen.json"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1920,
                           "height": 1080, "logicalDpi": 96}]})");
            file.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + file.fileName().toLocal8Bit());
        }
    }
    QApplication app(argc, argv);
    WindowFitTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "windowfit_test.moc"
