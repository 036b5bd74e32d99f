/*
 * Runs the name lookup of the Retrieve Names dialog against a local HTTPS test server that serves
 * one quote page per symbol. It then checks which paths were requested and what name each holding
 * keeps in the stored summary table. init writes one account with six holdings and sets a page or
 * route for each symbol before building the window, so each test starts from the same store and
 * server. cleanup destroys the window before its work directory.
 */
#include "platform/http/httpclient.h"
#include "quotefixture.h"
#include "quotes/rename.h"
#include "testsupport.h"
#include "windowsession.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

using QuoteFixture::paths;

namespace {

QByteArray namePage(const QByteArray &name)
{
    // Builds a title in the form the lookup reads: the text between the two separators becomes the
    // name.
    return "<title>Quote News - " + name + " - Stock Price Today</title>";
}

QString storedName(const QString &symbol)
{
    return StoreFixture::summaryRow("1001", symbol).value(FieldPos::SumName).toString();
}

} // namespace

class NamesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void blankOnly();
    void allNames();
    void dialogShell();
    void nameGoesToItsHolding();

private:
    HttpsTestServer m_server;
    std::unique_ptr<TestSupport::ScopedWorkDir> m_dir;
    std::unique_ptr<WindowSession> m_w;
};

void NamesTest::initTestCase()
{
    QString error;
    // The test authority must be trusted before any HTTPS request can succeed.
    QVERIFY2(HttpsTestServer::trustTestAuthority(&error), qPrintable(error));
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
}

// Account 1001, entered in this order: "Mx" named, "bl" blank-only name,
// "AMP" empty name, "NoNews" empty name, "Retry" empty name, "Gone" empty name.
void NamesTest::init()
{
    m_dir = std::make_unique<TestSupport::ScopedWorkDir>();
    StoreFixture::writeAccounts({ "1001" });
    StoreFixture::writeSummary({
        { "1001", "Mx", "Kept Name", 1, 1, 1 },
        { "1001", "bl", "   ", 1, 1, 1 },
        { "1001", "AMP", "", 1, 1, 1 },
        { "1001", "NoNews", "", 1, 1, 1 },
        { "1001", "Retry", "", 1, 1, 1 },
        { "1001", "Gone", "", 1, 1, 1 },
    });
    m_server.clearRoutes();
    m_server.clearRequests();
    m_server.setPage("/quote/stock/Mx", namePage("Mx Holdings"));
    m_server.setPage("/quote/stock/bl", namePage("Acme Corp"));
    m_server.setPage("/quote/stock/AMP", namePage("Smith &amp; Sons"));
    // This title lacks the expected surrounding text, so no name is found and NoNews stays empty.
    m_server.setPage("/quote/stock/NoNews", "<title>No name here - at all</title>");
    HttpsTestServer::Route retry;
    retry.body = namePage("Second Try Inc");
    // The first request to this path fails and the second succeeds, so the name arrives only
    // through a retry.
    retry.failuresFirst = 1;
    m_server.setRoute("/quote/stock/Retry", retry);
    // "Gone" has no page: both requests fail.

    m_w = std::make_unique<WindowSession>();
    QVERIFY(Ledgerwind1 && Ledgerwind1->HTTP1 && ReName1);
    Ledgerwind1->HTTP1->setHost(m_server.hostSetting());
    m_w->showAccount("1001");
    // Stopped so Timer1 cannot fire during the event loops the tests run.
    Ledgerwind1->Timer1->stop();
}

void NamesTest::cleanup()
{
    m_w.reset();
    m_dir.reset();
}

void NamesTest::blankOnly()
{
    // With the first choice, only holdings whose name is empty or whitespace are looked up.
    ReName1->RDName1->setChecked(true);
    ReName1->OKBtn->click();

    // Named holdings are not even requested; symbols go out as typed.
    QList<QByteArray> asked = paths(m_server);
    // Sorting makes the check independent of request order. Retry and Gone appear twice because
    // each failed first request is tried once more.
    std::sort(asked.begin(), asked.end());
    QCOMPARE(asked,
        QList<QByteArray>(
            { "/quote/stock/AMP", "/quote/stock/Gone", "/quote/stock/Gone", "/quote/stock/NoNews",
                "/quote/stock/Retry", "/quote/stock/Retry", "/quote/stock/bl" }));
    // Written to the file, and the all-accounts view shows them too.
    QCOMPARE(Ledgerwind1->ClientDataSet6->locate("AccountNo;Symbol", { "1001", "bl" }), true);
    QCOMPARE(
        Ledgerwind1->ClientDataSet6->value(FieldPos::SumName).toString(), QString("Acme Corp"));
    QCOMPARE(storedName("Mx"), QString("Kept Name"));
    QCOMPARE(storedName("bl"), QString("Acme Corp"));
    // The expected name drops the &amp; entity, leaving two spaces.
    QCOMPARE(storedName("AMP"), QString("Smith  Sons"));
    QCOMPARE(storedName("NoNews"), QString(""));
    QCOMPARE(storedName("Retry"), QString("Second Try Inc"));
    QCOMPARE(storedName("Gone"), QString(""));
}

void NamesTest::allNames()
{
    TLedgerwind1 *w = Ledgerwind1;
    ReName1->RDName2->setChecked(true);
    // Called directly with the second choice, which looks up every holding, including Mx, which
    // already had a name.
    ReName1->GetStockNames();
    QCOMPARE(m_server.requestCount("/quote/stock/Mx"), 1);
    // The dataset ends on the ID index, which is the order in which the holdings were entered.
    QCOMPARE(w->ClientDataSet1->indexFieldNames(), QString("ID"));
    // Entry order afterwards, with the new names.
    QCOMPARE(
        symbols(w->ClientDataSet1), QStringList({ "Mx", "bl", "AMP", "NoNews", "Retry", "Gone" }));
    QStringList names;
    for (int r = 0; r < w->ClientDataSet1->recordCount(); ++r)
        names << w->ClientDataSet1->valueAt(r, FieldPos::SumName).toString();
    QCOMPARE(names,
        QStringList({ "Mx Holdings", "Acme Corp", "Smith  Sons", "", "Second Try Inc", "" }));
    QVERIFY(w->TQuoteBtn->isEnabled());
    QVERIFY(!w->QuoteWorkBusy());
    QVERIFY(m_w->asked.isEmpty());
}

void NamesTest::dialogShell()
{
    TLedgerwind1 *w = Ledgerwind1;
    QVERIFY(w->RENMPRMPT_FLG);
    QCOMPARE(ReName1->windowTitle(), QString(" Retrieve Names for Stocks and Funds"));
    QVERIFY(ReName1->RDName1->isChecked());
    w->TRenameBtnClick();
    QVERIFY(ReName1->isVisible());
    // The dialog is modeless, so the main window stays usable while it is open.
    QVERIFY(!ReName1->isModal());
    TReName1 *dialog = ReName1;
    ReName1->CloseBtn->click();
    QVERIFY(!ReName1->isVisible());
    w->TRenameBtnClick(); // shown again, not made again
    // Closing only hides the dialog, and showing it again reuses the same instance.
    QCOMPARE(ReName1, dialog);
    QVERIFY(ReName1->isVisible());
}

// While a page loads the user moves to another holding and presses Add Row:
// the main window is locked, and the name lands on the holding it belongs to.
// A page that names its charset only in a <meta> tag is read in that charset.
void NamesTest::nameGoesToItsHolding()
{
    TLedgerwind1 *w = Ledgerwind1;
    bool lockedMeanwhile = false;
    HttpsTestServer::Route bl;
    bl.body = namePage("Acme Corp");
    bl.delayMs = 200;
    // Runs on the server while the bl reply waits its 200 ms. It records whether the main window's
    // controls are disabled, then selects Mx and clicks Add Row, which a disabled button ignores.
    bl.onRequest = [&] {
        lockedMeanwhile = !w->TQuoteBtn->isEnabled() && !w->TAddRowBtn->isEnabled()
            && !w->TreeView1->isEnabled() && !w->TabControl1->isEnabled();
        selectCell(w->StringGrid1, gridRowOf(w->StringGrid1, "Mx"));
        w->TAddRowBtn->click();
    };
    m_server.setRoute("/quote/stock/bl", bl);
    HttpsTestServer::Route gone;
    gone.contentType = "text/html";
    gone.body
        = "<head><meta charset=\"iso-8859-1\"></head>" + namePage("Soci\xe9t\xe9 G\xe9n\xe9rale");
    m_server.setRoute("/quote/stock/Gone", gone);

    ReName1->RDName1->setChecked(true);
    ReName1->GetStockNames();

    QVERIFY(lockedMeanwhile);
    // Mx was the selected row when the bl page arrived, yet it keeps its name: the name lands on
    // the holding that was requested.
    QCOMPARE(storedName("Mx"), QString("Kept Name"));
    QCOMPARE(storedName("bl"), QString("Acme Corp"));
    QCOMPARE(storedName("Gone"), QString::fromUtf8("Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale"));
    // There are still six rows, so the Add Row click while the window was locked added none.
    QCOMPARE(w->ClientDataSet1->recordCount(), 6);
    QVERIFY(w->TQuoteBtn->isEnabled());
    QVERIFY(w->TAddRowBtn->isEnabled());
    QVERIFY(w->TreeView1->isEnabled());
    QVERIFY(!w->QuoteWorkBusy());
}

LEDGER_TEST_MAIN(NamesTest)
#include "names_test.moc"
