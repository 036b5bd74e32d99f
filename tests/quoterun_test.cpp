#include "platform/datalink/gridlink.h"
#include "platform/http/httpclient.h"
#include "quotefixture.h"
#include "quotes/pacedrepaint.h"
#include "testsupport.h"
#include "window/widgets.h"
#include "windowsession.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

using QuoteFixture::paths;
using StoreFixture::summaryRow;
using namespace FieldPos;

namespace {

// A tenth of a second of a tone: 8 kHz, 16-bit mono PCM in a RIFF file.
QByteArray toneWav()
{
    QByteArray samples;
    for (int i = 0; i < 800; ++i) {
        const qint16 v = qint16(i % 16 < 8 ? 6000 : -6000);
        samples.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    }
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    s << quint32(36 + samples.size());
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2)
      << quint16(16);
    s.writeRawData("data", 4);
    s << quint32(samples.size());
    s.writeRawData(samples.constData(), int(samples.size()));
    return out;
}

// Summary fields of the all-accounts file for one holding.
double stored(const QString &account, const QString &symbol, int field)
{
    return summaryRow(account, symbol).value(field).toDouble();
}

double accountTotal(const QString &account)
{
    for (const QVariantList &row : StoreFixture::readRows(Tables::AccountsFile))
        if (row.value(AccFrstAccountNo).toString() == account)
            return row.value(AccTotal).toDouble();
    return -1;
}

QStringList historyTypes(const QString &symbol)
{
    QStringList out;
    for (const QVariantList &row : StoreFixture::readRows(Tables::HistoryFile))
        if (row.value(HisSymbol).toString() == symbol)
            out << row.value(HisTranType).toString();
    return out;
}

// Counts the paints of a widget and runs a probe at each.
class PaintProbe : public QObject
{
public:
    PaintProbe(QWidget *widget, std::function<void()> atPaint = {})
        : m_widget(widget)
        , m_atPaint(std::move(atPaint))
    {
        widget->installEventFilter(this);
    }
    ~PaintProbe() override { m_widget->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (m_atPaint)
                m_atPaint();
        }
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void()> m_atPaint;
};

using TestSupport::readBytes;

// Shows the main window and lets it paint.
void showWindow(TLedgerwind1 *w)
{
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::qWait(50);
}

} // namespace

class QuoteRunTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void runOverAccount();
    void averageCostsBeforeFirstRequest();
    void runStartsFromTheSummaryFile();
    void untrustedCertificateFailsEveryRequest();
    void quitEndsAfterHoldingInHand();
    void runIgnoresReentryWhileWalking();
    void singleQuote();
    void singleQuoteWithoutSelection();
    void timerStartsRunAfterInterval();
    void audioFailuresAreSaidWithoutInterrupting_data();
    void audioFailuresAreSaidWithoutInterrupting();
    void wavFilePlays();
    void audioFileDialog();
    void stalledServerIsSkipped_data();
    void stalledServerIsSkipped();
    void singleQuoteKeepsToItsRow();
    void priceThatIsNoNumberKeepsLastPrice();
    void quantityReadInEveryLocale_data();
    void quantityReadInEveryLocale();
    void intervalAppliesOnSave();
    void windowPaintsAtABoundedRate();
    void slowPageShowsProgress();
    void snapshotsAreWrittenTogether();
    void longRunWritesAsItGoes();

private:
    void startSession();
    HttpsTestServer m_server;
    std::unique_ptr<TestSupport::ScopedWorkDir> m_dir;
    std::unique_ptr<WindowSession> m_w;
};

void QuoteRunTest::initTestCase()
{
    QString error;
    QVERIFY2(HttpsTestServer::trustTestAuthority(&error), qPrintable(error));
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
}

void QuoteRunTest::init()
{
    m_dir = std::make_unique<TestSupport::ScopedWorkDir>();
    QuoteFixture::writeAccountFiles();
    QuoteFixture::servePages(m_server);
    startSession();
}

void QuoteRunTest::startSession()
{
    m_w = std::make_unique<WindowSession>();
    TLedgerwind1 *w = Ledgerwind1;
    QVERIFY(w && w->HTTP1);
    w->HTTP1->setHost(m_server.hostSetting());
    m_w->showAccount("1001");
    w->RDHIST2->setChecked(true);
    w->CHKAVCST->setChecked(false);
    w->CheckBox3->setChecked(false);
    w->USE_TIMER_FLG = false;
    w->Timer1->stop(); // ticks are driven by hand
}

void QuoteRunTest::cleanup()
{
    QLocale::setDefault(QLocale::c());
    m_w.reset();
    m_dir.reset();
}

void QuoteRunTest::runOverAccount()
{
    TLedgerwind1 *w = Ledgerwind1;
    const bool sortEnabled = w->TSortBtn->isEnabled();
    w->TQuoteBtnClick();

    // One request per holding of the current account, symbol in lower case.
    QCOMPARE(paths(m_server),
        QList<QByteArray>({ "/quote/stock/aaa", "/quote/stock/bbb", "/quote/stock/ccc" }));
    QCOMPARE(m_server.requests().constFirst().headers.value("user-agent"),
        QByteArray(HttpClient::kUserAgent));

    // No markers: price 0, amount 0, posted. Failed request: untouched.
    // Normal page: the price, and the quantity as the grid showed it.
    QCOMPARE(stored("1001", "AAA", SumPrice), 0.0);
    QCOMPARE(stored("1001", "AAA", SumExtension), 0.0);
    QCOMPARE(stored("1001", "BBB", SumPrice), 7.0);
    QCOMPARE(stored("1001", "BBB", SumQuantity), 20.0);
    QCOMPARE(summaryRow("1001", "BBB").value(SumLastUpdated).toDateTime(),
        QDateTime(QDate(2015, 1, 1), QTime(0, 0)));
    QCOMPARE(stored("1001", "CCC", SumPrice), 123.45);
    QCOMPARE(stored("1001", "CCC", SumQuantity), 1234.5679);
    QVERIFY(qAbs(stored("1001", "CCC", SumExtension) - 1234.5679 * 123.45) < 1e-6);
    QCOMPARE(
        summaryRow("1001", "CCC").value(SumSymbol).toString(), QString("CCC")); // stored as typed
    QCOMPARE(stored("1002", "ZZZ", SumPrice), 1.0);

    // One "Chart" snapshot per quoted holding, none for the failed one.
    QCOMPARE(historyTypes("AAA"), QStringList({ "Chart" }));
    QCOMPARE(historyTypes("BBB"), QStringList());
    QCOMPARE(historyTypes("CCC"), QStringList({ "Chart" }));

    // Totals stored in the account row.
    QVERIFY(qAbs(accountTotal("1001") - (20 * 7 + 1234.5679 * 123.45)) < 1e-6);

    // The window is back as it was, on the same account.
    QCOMPARE(w->CURRENT_ACCOUNT, QString("1001"));
    QCOMPARE(w->ClientDataSet1->filter(), Tables::accountFilter("1001"));
    QCOMPARE(w->WKTRANSACTION, QString("Chart"));
    QVERIFY(w->TQuoteBtn->isEnabled());
    QCOMPARE(w->TQuoteBtn->text(), QString("Quote"));
    QVERIFY(w->TabControl1->isEnabled());
    QVERIFY(w->TreeView1->isEnabled());
    QVERIFY(w->TRenameBtn->isEnabled());
    QCOMPARE(w->TSortBtn->isEnabled(), sortEnabled);
    QVERIFY(!w->AniIndicator1->isAnimating());
    QVERIFY(w->LinkGridToDataSource1->flags(w->LinkGridToDataSource1->index(0, SumName))
        & Qt::ItemIsEditable);
    QVERIFY(!w->QuoteWorkBusy());
    QVERIFY(m_w->asked.isEmpty()); // no message anywhere in the run
}

// The run writes its prices over the rows as Summary.cds holds them, not
// over an older copy: what the all-accounts view wrote meanwhile stays.
void QuoteRunTest::runStartsFromTheSummaryFile()
{
    TLedgerwind1 *w = Ledgerwind1;
    DataSet &all = *w->ClientDataSet6;
    QVERIFY(all.locate("AccountNo;Symbol", { "1001", "CCC" }));
    all.edit();
    all.setValue(SumName, "Renamed");
    all.post();
    all.saveToFile();
    w->TQuoteBtnClick();

    QCOMPARE(summaryRow("1001", "CCC").value(SumName).toString(), QString("Renamed"));
    QCOMPARE(stored("1001", "CCC", SumPrice), 123.45);
}

void QuoteRunTest::averageCostsBeforeFirstRequest()
{
    TLedgerwind1 *w = Ledgerwind1;
    w->CHKAVCST->setChecked(true);
    double aveCostAtFirstRequest = -1;
    HttpsTestServer::Route aaa;
    aaa.body = "<html></html>";
    aaa.onRequest = [&] {
        aveCostAtFirstRequest
            = StoreFixture::summaryRow("1001", "AAA").value(SumAveCost).toDouble();
    };
    m_server.setRoute("/quote/stock/aaa", aaa);
    w->TQuoteBtnClick();
    QCOMPARE(aveCostAtFirstRequest, 3.0);
    QCOMPARE(stored("1001", "AAA", SumAveCost), 3.0);
    QCOMPARE(stored("1001", "CCC", SumPrice), 123.45);
    QVERIFY(!w->SKIP_FLG);
}

void QuoteRunTest::untrustedCertificateFailsEveryRequest()
{
    HttpsTestServer untrusted(HttpsTestServer::Trust::Untrusted);
    QVERIFY2(untrusted.start(), qPrintable(untrusted.errorString()));
    QuoteFixture::servePages(untrusted);
    Ledgerwind1->HTTP1->setHost(untrusted.hostSetting());
    Ledgerwind1->TQuoteBtnClick();
    QCOMPARE(untrusted.requests().size(), 0);
    QCOMPARE(stored("1001", "AAA", SumPrice), 5.0);
    QCOMPARE(stored("1001", "CCC", SumPrice), 100.0);
    QCOMPARE(historyTypes("CCC"), QStringList());
    QVERIFY(Ledgerwind1->TQuoteBtn->isEnabled());
    QVERIFY(m_w->asked.isEmpty());
}

void QuoteRunTest::quitEndsAfterHoldingInHand()
{
    HttpsTestServer::Route aaa;
    aaa.body = QuoteFixture::pricePage("6.5");
    aaa.onRequest = [] { Ledgerwind1->TCloseBtn->click(); };
    m_server.setRoute("/quote/stock/aaa", aaa);
    Ledgerwind1->TQuoteBtnClick();

    QCOMPARE(paths(m_server), QList<QByteArray>({ "/quote/stock/aaa" }));
    QCOMPARE(stored("1001", "AAA", SumPrice), 6.5); // the holding in hand is finished
    QCOMPARE(stored("1001", "CCC", SumPrice), 100.0);
    // End steps: totals stored, window unlocked.
    QVERIFY(qAbs(accountTotal("1001") - (10 * 6.5 + 20 * 7 + 1234.56789 * 100)) < 1e-3);
    QVERIFY(Ledgerwind1->TQuoteBtn->isEnabled());
    QVERIFY(Ledgerwind1->TreeView1->isEnabled());
    QCOMPARE(Ledgerwind1->CURRENT_ACCOUNT, QString("1001"));
}

void QuoteRunTest::runIgnoresReentryWhileWalking()
{
    TLedgerwind1 *w = Ledgerwind1;
    int clock = 10 * 3600;
    w->m_autoQuoteTiming.setClock([&clock] { return clock; });
    w->USE_TIMER_FLG = true;
    w->TIMER_INTERVAL = 30;
    w->TIME_ACCUM = 0;
    w->Timer1Timer(); // timing starts

    bool sortOff = false, singleOff = false, menuOff = false;
    HttpsTestServer::Route aaa;
    aaa.body = QuoteFixture::pricePage("6.5");
    aaa.onRequest = [&] {
        sortOff = !w->TSortBtn->isEnabled();
        singleOff = !w->TSinglQtBtn->isEnabled();
        menuOff = !w->pmnuSymbol->isEnabled() && !w->pmnuDelete1->isEnabled();
        w->TQuoteBtnClick(); // the handler again, as a second click would
        w->TSinglQtBtnClick(); // the single quote's handler
        w->TSortBtn->click(); // disabled: nothing happens
        w->pmnuSymbol->trigger();
        clock += 31;
        w->Timer1Timer(); // an automatic run comes due: skipped
    };
    m_server.setRoute("/quote/stock/aaa", aaa);
    w->TQuoteBtnClick();

    QVERIFY(sortOff);
    QVERIFY(singleOff);
    QVERIFY(menuOff);
    QCOMPARE(paths(m_server),
        QList<QByteArray>({ "/quote/stock/aaa", "/quote/stock/bbb", "/quote/stock/ccc" }));
    QCOMPARE(stored("1001", "CCC", SumPrice), 123.45);
    QCOMPARE(historyTypes("CCC"), QStringList({ "Chart" }));
    QVERIFY(w->TSinglQtBtn->isEnabled());
    QVERIFY(w->pmnuSymbol->isEnabled());
    QCOMPARE(w->TIME_ACCUM, 0); // the skipped run restarted the timing
}

void QuoteRunTest::singleQuote()
{
    TLedgerwind1 *w = Ledgerwind1;
    QCOMPARE(w->WKTRANSACTION, QString("Purchase"));
    const int ccc = gridRowOf(w->StringGrid1, "CCC");
    QVERIFY(ccc >= 0);
    selectCell(w->StringGrid1, ccc);
    w->TSinglQtBtnClick();
    QCOMPARE(paths(m_server), QList<QByteArray>({ "/quote/stock/ccc" }));
    QCOMPARE(w->ClientDataSet1->value("Price").toDouble(), 123.45);
    QCOMPARE(w->WKTRANSACTION, QString("Purchase"));
    QCOMPARE(historyTypes("CCC"), QStringList({ "Purchase" })); // the type the state holds
    QVERIFY(w->Label5->text().startsWith("Total: ")); // the totals come last
    QVERIFY(qAbs(accountTotal("1001") - (10 * 5 + 20 * 7 + 1234.5679 * 123.45)) < 1e-6);

    // A failed request leaves the holding alone but the totals are recomputed.
    m_server.clearRequests();
    const int bbb = gridRowOf(w->StringGrid1, "BBB");
    selectCell(w->StringGrid1, bbb);
    const QString label5 = w->Label5->text();
    w->TSinglQtBtnClick();
    QCOMPARE(paths(m_server), QList<QByteArray>({ "/quote/stock/bbb" }));
    QCOMPARE(w->ClientDataSet1->valueAt(bbb, SumPrice).toDouble(), 7.0);
    QCOMPARE(w->ClientDataSet1->valueAt(bbb, SumLastUpdated).toDateTime(),
        QDateTime(QDate(2015, 1, 1), QTime(0, 0)));
    QCOMPARE(w->ClientDataSet1->state(), DataSet::State::Browse);
    QVERIFY(w->Label5->text().startsWith("Total: "));
    QVERIFY(w->Label5->text() != label5);
    QVERIFY(w->TQuoteBtn->isEnabled()); // nothing locked
}

void QuoteRunTest::singleQuoteWithoutSelection()
{
    TLedgerwind1 *w = Ledgerwind1;
    w->StringGrid1->selectionModel()->clearCurrentIndex();
    const QString label5 = w->Label5->text();
    const double total = accountTotal("1001");
    w->TSinglQtBtnClick();
    QCOMPARE(m_server.requests().size(), 0);
    QCOMPARE(w->Label5->text(), label5);
    QCOMPARE(accountTotal("1001"), total);
}

void QuoteRunTest::timerStartsRunAfterInterval()
{
    TLedgerwind1 *w = Ledgerwind1;
    int clock = 23 * 3600 + 59 * 60 + 50; // the run falls after midnight
    w->m_autoQuoteTiming.setClock([&clock] { return clock; });

    // Off: the clock label changes, the timing does not.
    w->Label1->clear();
    w->Timer1Timer();
    QVERIFY(!w->Label1->text().isEmpty());
    QCOMPARE(w->TIME_ACCUM, 0);

    w->USE_TIMER_FLG = true;
    w->TIMER_INTERVAL = 30;
    w->Timer1Timer();
    QCOMPARE(w->TIME_ACCUM, 1000);
    for (int i = 0; i < 30; ++i) {
        clock = (clock + 1) % 86400;
        w->Timer1Timer();
    }
    QCOMPARE(m_server.requests().size(), 0); // exactly the interval: not yet
    clock = (clock + 1) % 86400;
    w->Timer1Timer();
    QCOMPARE(clock, 21);
    QCOMPARE(m_server.requests().size(), 3);
    QCOMPARE(w->TIME_ACCUM, 0);
}

void QuoteRunTest::audioFailuresAreSaidWithoutInterrupting_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no such file
    QTest::addColumn<QString>("said");
    QTest::newRow("missing file") << QByteArray() << "The audio file %1 was not found.";
    QTest::newRow("not audio") << QByteArray("this is no sound at all")
                               << "The audio file signal.mp3 cannot be played: ";
}

void QuoteRunTest::audioFailuresAreSaidWithoutInterrupting()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, said);
    TLedgerwind1 *w = Ledgerwind1;
    const QString path = QDir::currentPath() + "/signal.mp3";
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    w->CheckBox3->setChecked(true);
    w->Edit4->setText(path);
    w->TQuoteBtnClick();
    // The status bar says it; nothing modal stops the run.
    QTRY_VERIFY_WITH_TIMEOUT(
        w->StatusBar1->currentMessage().startsWith(QString(said).replace("%1", path)), 10000);
    QCOMPARE(stored("1001", "CCC", SumPrice), 123.45);
    QVERIFY(w->TQuoteBtn->isEnabled());
    QCOMPARE(w->Edit4->text(), path);
    QVERIFY(m_w->asked.isEmpty());
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY2(
            !top->isVisible() || top == w || top->inherits("QMenu"), qPrintable(top->objectName()));
}

void QuoteRunTest::wavFilePlays()
{
    TLedgerwind1 *w = Ledgerwind1;
    const QString path = QDir::currentPath() + "/done.wav";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(toneWav());
    f.close();
    w->CheckBox3->setChecked(true);
    w->Edit4->setText(path);
    w->TQuoteBtnClick();
    QVERIFY(w->MediaPlayer1->audioOutput());
    QTRY_COMPARE_WITH_TIMEOUT(w->MediaPlayer1->mediaStatus(), QMediaPlayer::EndOfMedia, 10000);
    QCOMPARE(w->MediaPlayer1->error(), QMediaPlayer::NoError);
    QCOMPARE(w->StatusBar1->currentMessage(), QString());
}

void QuoteRunTest::audioFileDialog()
{
    TLedgerwind1 *w = Ledgerwind1;
    QList<DialogRequest> requests;
    QString answer = "/music/done.wav";
    ScopedDialogHandler handler([&](const DialogRequest &r) {
        requests << r;
        return DialogAnswer { !answer.isEmpty(), answer };
    });
    w->Edit4->setText("/old.mp3");
    w->Edit4DblClick();
    QCOMPARE(w->Edit4->text(), QString("/music/done.wav"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].kind, DialogRequest::OpenFile);
    QVERIFY(requests[0].filter.startsWith("MP3 (*.mp3);;WMA (*.wma);;"));
    answer.clear(); // cancelled
    w->Edit4DblClick();
    QCOMPARE(w->Edit4->text(), QString("/music/done.wav"));
}

Q_DECLARE_METATYPE(HttpsTestServer::Route::Answer)

void QuoteRunTest::stalledServerIsSkipped_data()
{
    QTest::addColumn<bool>("neverTls");
    QTest::addColumn<HttpsTestServer::Route::Answer>("answer");
    using A = HttpsTestServer::Route::Answer;
    QTest::newRow("silent") << false << A::Silent;
    QTest::newRow("trickling") << false << A::Trickle;
    QTest::newRow("never starts TLS") << true << A::Whole;
}

// A holding whose server stalls is skipped once the bound has passed; the run
// goes on, ends, and lets go of the window, so later runs are not "busy".
void QuoteRunTest::stalledServerIsSkipped()
{
    QFETCH(bool, neverTls);
    QFETCH(HttpsTestServer::Route::Answer, answer);
    TLedgerwind1 *w = Ledgerwind1;
    HttpsTestServer stalling;
    QVERIFY2(stalling.start(), qPrintable(stalling.errorString()));
    stalling.setNeverStartsTls(neverTls);
    QuoteFixture::servePages(stalling);
    HttpsTestServer::Route aaa;
    aaa.body = QuoteFixture::pricePage("6.5") + QByteArray(2000, ' ');
    aaa.answer = answer;
    stalling.setRoute("/quote/stock/aaa", aaa);
    w->HTTP1->setHost(stalling.hostSetting());
    w->HTTP1->setTimeouts({ 600, 300 });

    QElapsedTimer clock;
    clock.start();
    w->TQuoteBtnClick();
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));

    QCOMPARE(stored("1001", "AAA", SumPrice), 5.0);
    QCOMPARE(historyTypes("AAA"), QStringList());
    QCOMPARE(stored("1001", "CCC", SumPrice), neverTls ? 100.0 : 123.45);
    QVERIFY(!w->QuoteWorkBusy());
    QVERIFY(w->TQuoteBtn->isEnabled());
    QVERIFY(w->TabControl1->isEnabled());
    QVERIFY(w->TreeView1->isEnabled());
    QVERIFY(!w->AniIndicator1->isAnimating());
    QVERIFY(m_w->asked.isEmpty());
}

// While a single quote waits for a slow page the user selects and types into
// another holding, presses Add Row, and an automatic run comes due. The window
// is locked meanwhile, the price goes to the holding it was asked for, no
// phantom row appears and the automatic run does not start inside.
void QuoteRunTest::singleQuoteKeepsToItsRow()
{
    TLedgerwind1 *w = Ledgerwind1;
    int clock = 10 * 3600;
    w->m_autoQuoteTiming.setClock([&clock] { return clock; });
    w->USE_TIMER_FLG = true;
    w->TIMER_INTERVAL = 30;
    w->Timer1Timer(); // timing starts

    bool lockedMeanwhile = false;
    bool typedIn = true;
    HttpsTestServer::Route ccc;
    ccc.body = QuoteFixture::pricePage("123.45");
    ccc.delayMs = 300;
    ccc.onRequest = [&] {
        lockedMeanwhile = !w->TQuoteBtn->isEnabled() && !w->TAddRowBtn->isEnabled()
            && !w->TabControl1->isEnabled() && !w->TreeView1->isEnabled()
            && !w->TSinglQtBtn->isEnabled() && w->AniIndicator1->isAnimating();
        const int bbb = gridRowOf(w->StringGrid1, "BBB");
        selectCell(w->StringGrid1, bbb, SumQuantity);
        QAbstractItemModel *model = w->StringGrid1->model();
        typedIn = model->setData(model->index(bbb, SumQuantity), "999");
        w->TAddRowBtn->click();
        clock += 31;
        w->Timer1Timer(); // due, and skipped: the single quote is under way
    };
    m_server.setRoute("/quote/stock/ccc", ccc);
    selectCell(w->StringGrid1, gridRowOf(w->StringGrid1, "CCC"));
    w->TSinglQtBtnClick();

    QVERIFY(lockedMeanwhile);
    QVERIFY(!typedIn);
    QCOMPARE(paths(m_server), QList<QByteArray>({ "/quote/stock/ccc" }));
    QCOMPARE(stored("1001", "CCC", SumPrice), 123.45);
    QCOMPARE(stored("1001", "CCC", SumQuantity), 1234.5679);
    QCOMPARE(stored("1001", "BBB", SumPrice), 7.0);
    QCOMPARE(stored("1001", "BBB", SumQuantity), 20.0);
    QCOMPARE(w->ClientDataSet1->recordCount(), 3);
    QCOMPARE(StoreFixture::readRows(Tables::SummaryFile).size(), 4);
    QCOMPARE(w->TIME_ACCUM, 0);
    QVERIFY(!w->QuoteWorkBusy());
    QVERIFY(w->TQuoteBtn->isEnabled());
    QVERIFY(w->TAddRowBtn->isEnabled());
    QVERIFY(w->TabControl1->isEnabled());
    QVERIFY(w->TSinglQtBtn->isEnabled());
    QVERIFY(!w->AniIndicator1->isAnimating());
}

// A price text that is not a number leaves the holding as it was; a page
// without the marker still gives 0.
void QuoteRunTest::priceThatIsNoNumberKeepsLastPrice()
{
    m_server.setPage("/quote/stock/ccc", QuoteFixture::pricePage("N/A"));
    Ledgerwind1->TQuoteBtnClick();
    QCOMPARE(stored("1001", "CCC", SumPrice), 100.0);
    QCOMPARE(summaryRow("1001", "CCC").value(SumLastUpdated).toDateTime(),
        QDateTime(QDate(2015, 1, 1), QTime(0, 0)));
    QCOMPARE(historyTypes("CCC"), QStringList());
    QCOMPARE(stored("1001", "AAA", SumPrice), 0.0);
}

void QuoteRunTest::quantityReadInEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    for (const char *name : { "en_US", "de_DE", "fr_FR", "de_CH", "hi_IN" })
        QTest::newRow(name) << QString(name);
}

// Quantities are what the grid shows (at most four decimals) whatever the
// user's number format: never a group separator taken for a decimal point.
void QuoteRunTest::quantityReadInEveryLocale()
{
    QFETCH(QString, locale);
    m_w.reset();
    StoreFixture::writeSummary({
        { "1001", "Q1", "", 1234.5, 1, 1 },
        { "1001", "Q2", "", 10.5, 1, 1 },
        { "1001", "Q3", "", 250000, 1, 1 },
        { "1001", "Q4", "", 1234.56789, 1, 1 },
        { "1001", "Q5", "", 1234567.25, 1, 1 },
    });
    for (const char *symbol : { "q1", "q2", "q3", "q4", "q5" })
        m_server.setPage(QByteArray("/quote/stock/") + symbol, QuoteFixture::pricePage("2"));
    QLocale::setDefault(QLocale(locale));
    startSession();
    // The grid writes in the user's locale.
    QCOMPARE(Ledgerwind1->LinkGridToDataSource1->cellText(0, SumQuantity),
        QLocale(locale).toString(1234.5, 'f', 1));

    Ledgerwind1->TQuoteBtnClick();
    const QList<QPair<QString, double>> expected { { "Q1", 1234.5 }, { "Q2", 10.5 },
        { "Q3", 250000 }, { "Q4", 1234.5679 }, { "Q5", 1234567.25 } };
    for (const auto &[symbol, quantity] : expected) {
        QCOMPARE(stored("1001", symbol, SumQuantity), quantity);
        QCOMPARE(stored("1001", symbol, SumPrice), 2.0);
        QVERIFY(qAbs(stored("1001", symbol, SumExtension) - 2 * quantity) < 1e-6);
    }
}

// Automatic quotes switched on in a session that started without them: the
// chosen interval holds from the Save on, not a run at every tick.
void QuoteRunTest::intervalAppliesOnSave()
{
    TLedgerwind1 *w = Ledgerwind1;
    int clock = 8 * 3600;
    w->m_autoQuoteTiming.setClock([&clock] { return clock; });
    w->CheckBox4->setChecked(true);
    w->CMBTIME->setCurrentIndex(w->CMBTIME->findText("1 Minute"));
    w->SaveOptions();
    QVERIFY(w->USE_TIMER_FLG);
    QCOMPARE(w->TIMER_INTERVAL, 60);
    for (int i = 0; i <= 60; ++i, ++clock)
        w->Timer1Timer();
    QCOMPARE(m_server.requests().size(), 0);
    w->Timer1Timer();
    QCOMPARE(m_server.requests().size(), 3);
}

// The window follows a run at its own pace, not with a repaint per holding.
void QuoteRunTest::windowPaintsAtABoundedRate()
{
    constexpr int Holdings = 40;
    QList<StoreFixture::Holding> holdings;
    for (int h = 0; h < Holdings; ++h) {
        const QString symbol = QStringLiteral("H%1").arg(h, 2, 10, QLatin1Char('0'));
        holdings.append({ "1003", symbol, symbol, 1, 1, 1 });
        m_server.setPage(
            "/quote/stock/" + symbol.toLower().toLatin1(), QuoteFixture::pricePage("2.5"));
    }
    m_w.reset();
    StoreFixture::writeAccounts({ "1003" });
    StoreFixture::writeSummary(holdings);
    startSession();
    TLedgerwind1 *w = Ledgerwind1;
    m_w->showAccount("1003");
    showWindow(w);

    PaintProbe grid(w->StringGrid1->viewport());
    PaintProbe status(w->Label10);
    PaintProbe tree(w->TreeView1->viewport());
    QElapsedTimer timer;
    timer.start();
    w->TQuoteBtnClick();
    const int treePaintsInRun = tree.paints;
    QTest::qWait(50);
    const int paces = int(timer.elapsed() / PacedRepaint::kIntervalMs);

    QCOMPARE(m_server.requests().size(), qsizetype(Holdings));
    QCOMPARE(stored("1003", "H39", SumPrice), 2.5);
    // Two paints per pace at most (the pace, and what it set off), and the
    // ones after the run.
    QVERIFY2(grid.paints <= 2 * paces + 3, qPrintable(QString::number(grid.paints)));
    QVERIFY2(status.paints <= 2 * paces + 3, qPrintable(QString::number(status.paints)));
    QVERIFY(grid.paints >= 1); // and the grid does show the result
    QVERIFY(status.paints >= 1);
    // The tree, filled again at the run's end, is painted with the window
    // then and not once more afterwards.
    QVERIFY(treePaintsInRun >= 1);
    QCOMPARE(tree.paints, treePaintsInRun);
    QVERIFY(w->updatesEnabled());
}

// While a page is slow to come, the window keeps painting and shows the
// holdings already quoted.
void QuoteRunTest::slowPageShowsProgress()
{
    TLedgerwind1 *w = Ledgerwind1;
    showWindow(w);
    HttpsTestServer::Route ccc;
    ccc.body = QuoteFixture::pricePage("123.45");
    ccc.delayMs = 5 * PacedRepaint::kIntervalMs;
    bool waiting = false;
    ccc.onRequest = [&] { waiting = true; };
    m_server.setRoute("/quote/stock/ccc", ccc);

    QAbstractItemModel *model = w->StringGrid1->model();
    const int aaa = gridRowOf(w->StringGrid1, "AAA");
    QStringList shownWhileWaiting;
    PaintProbe grid(w->StringGrid1->viewport(), [&] {
        if (waiting)
            shownWhileWaiting << w->Label5->text() + " | "
                    + model->index(aaa, SumPrice).data().toString();
    });
    w->TQuoteBtnClick();

    QVERIFY2(!shownWhileWaiting.isEmpty(), "no paint while the page was awaited");
    QCOMPARE(shownWhileWaiting.constFirst(), QStringLiteral("AAA - Alpha | 0"));
    QCOMPARE(stored("1001", "CCC", SumPrice), 123.45);
}

// A run writes its snapshots to History.cds together, not one synced write
// per holding; every quoted holding still gets its snapshot.
void QuoteRunTest::snapshotsAreWrittenTogether()
{
    const QString history = StoreFixture::dataDir() + Tables::HistoryFile;
    const QByteArray before = readBytes(history);
    QByteArray atLastRequest;
    HttpsTestServer::Route ccc;
    ccc.body = QuoteFixture::pricePage("123.45");
    ccc.onRequest = [&] { atLastRequest = readBytes(history); };
    m_server.setRoute("/quote/stock/ccc", ccc);
    Ledgerwind1->TQuoteBtnClick();

    QCOMPARE(atLastRequest, before);
    QCOMPARE(historyTypes("AAA"), QStringList({ "Chart" }));
    QCOMPARE(historyTypes("CCC"), QStringList({ "Chart" }));
}

// A run longer than the save interval writes what it has so far: a run cut
// short loses only its last seconds.
void QuoteRunTest::longRunWritesAsItGoes()
{
    HttpsTestServer::Route bbb;
    bbb.status = 404;
    Ledgerwind1->QuoteRunSaveIntervalMs = 50;
    bbb.delayMs = Ledgerwind1->QuoteRunSaveIntervalMs + 100;
    m_server.setRoute("/quote/stock/bbb", bbb);
    double aaaPrice = -1;
    QStringList aaaSnapshots;
    HttpsTestServer::Route ccc;
    ccc.body = QuoteFixture::pricePage("123.45");
    ccc.onRequest = [&] {
        aaaPrice = stored("1001", "AAA", SumPrice);
        aaaSnapshots = historyTypes("AAA");
    };
    m_server.setRoute("/quote/stock/ccc", ccc);
    Ledgerwind1->TQuoteBtnClick();

    QCOMPARE(aaaPrice, 0.0);
    QCOMPARE(aaaSnapshots, QStringList({ "Chart" }));
    QCOMPARE(historyTypes("CCC"), QStringList({ "Chart" }));
}

LEDGER_TEST_MAIN(QuoteRunTest)
#include "quoterun_test.moc"
