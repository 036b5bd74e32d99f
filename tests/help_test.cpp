// The help window: the help text's topics, the topic chosen from each tab and
// each dialog, contents, Previous and Next, About and the store pages.
#include "storefixture.h"
#include "testsupport.h"
#include "window/appwindows.h"
#include "window/helptopics.h"
#include "window/helpwin.h"
#include "window/ledgerwind.h"
#include "window/selectdate.h"
#include "window/themes.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHash>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

// Stands in for the browser: records the addresses asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Every URL handed to open(), in call order. init() clears it, so each test sees only its own
    // openings.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this slot by the name "open" given in initTestCase, so renaming it
    // breaks the redirection.
    void open(const QUrl &url) { opened << url; }
};

// Each test builds the program's windows afresh over a one-account store and drives the global
// help window, HelpWin1, through the main ledger window.
class HelpTest : public QObject
{
    Q_OBJECT

private:
    // Created in init() before the accounts are written, and reset only after cleanup() has
    // destroyed the windows.
    std::unique_ptr<TestSupport::ScopedWorkDir> m_dir;
    // Borrows the global Ledgerwind1 and does not own it; it is nulled once the windows are
    // destroyed.
    TLedgerwind1 *w = nullptr;
    UrlRecorder m_browser;

    // Cuts one topic's lines out of the full help text Memo2, using the first and count range from
    // HelpTopics. verifyTopic uses this as the reference for what the window shows.
    QStringList topicText(int topic) const
    {
        const HelpTopics::Range r = HelpTopics::topicLines(topic);
        return HelpWin1->Memo2.mid(r.first, r.count);
    }

    // Returns an empty string when nothing is selected, so comparing it with an item name fails
    // instead of dereferencing a missing item.
    QString selectedItem() const
    {
        const QList<QListWidgetItem *> items = HelpWin1->ListBox1->selectedItems();
        return items.isEmpty() ? QString() : items.first()->text();
    }

    // A failing QCOMPARE here returns only from this helper. The test is still marked failed and
    // goes on from the call site.
    void verifyTopic(int topic)
    {
        QCOMPARE(HelpWin1->currentTopic(), topic);
        QCOMPARE(HelpWin1->shownLines(), topicText(topic));
    }

private slots:
    void initTestCase()
    {
        // http and https openings go to m_browser for the whole run, so the About topic's store
        // pages are recorded and no browser starts.
        QDesktopServices::setUrlHandler("https", &m_browser, "open");
        QDesktopServices::setUrlHandler("http", &m_browser, "open");
    }

    void cleanupTestCase()
    {
        // The handlers are removed while m_browser still exists.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
    }

    void init()
    {
        m_dir = std::make_unique<TestSupport::ScopedWorkDir>();
        StoreFixture::writeAccounts({ "A1" });
        CreateProgramWindows();
        QVERIFY(Ledgerwind1);
        w = Ledgerwind1;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The main window must have HELPWIN_FLG set once it is shown, before any help is asked
        // for.
        QVERIFY(w->HELPWIN_FLG);
        m_browser.opened.clear();
    }

    void cleanup()
    {
        DestroyProgramWindows();
        w = nullptr;
        m_dir.reset();
    }

    void helpTextHasNineTopics()
    {
        // The topic ranges must tile the whole text: each starts where the previous ended, so the
        // counts add up to HelpLineCount. If topic 1 is first 0 and count 12, topic 2 must start
        // at 12.
        const QStringList text = HelpWin1->Memo2;
        QCOMPARE(text.size(), HelpTopics::HelpLineCount);
        int next = 0;
        for (int topic = 1; topic <= HelpTopics::TopicCount; ++topic) {
            const HelpTopics::Range r = HelpTopics::topicLines(topic);
            QCOMPARE(r.first, next);
            next += r.count;
            const QStringList lines = text.mid(r.first, r.count);
            QVERIFY2(!lines.first().trimmed().isEmpty(), qPrintable(QString::number(topic)));
            // Topics 1 to 8 end in a blank separator line; topic 9 does not.
            QCOMPARE(lines.last().isEmpty(), topic < 9); // all but the last end blank
        }
        QCOMPARE(next, HelpTopics::HelpLineCount);
        // The About topic names the store pages that About opens.
        for (const QString &page : HelpTopics::storePages())
            QVERIFY(topicText(9).contains(page));
        // No character '@' may appear anywhere in the help text.
        QVERIFY(!text.join('\n').contains('@'));
    }

    // Save on the Quotes tab puts the symbol in the name; the help tells how
    // a typed name is kept.
    void quotesTopicTellsHowTheNameIsKept()
    {
        // The lines are joined with spaces so that phrases wrapped across lines still match.
        const QString topic = topicText(1).join(' ');
        QVERIFY(topic.contains("close it with the stop button"));
        QVERIFY(topic.contains("Save also stores it, but with the symbol in place of the name"));
    }

    void topicFromActiveTab_data()
    {
        // Tab indexes 0 to 4 map to topics 1 to 5 and to the contents item of the same name.
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("item");
        QTest::newRow("Quotes") << 0 << 1 << "Quotes";
        QTest::newRow("Purchases") << 1 << 2 << "Purchases";
        QTest::newRow("Graphs") << 2 << 3 << "Graphs";
        QTest::newRow("History") << 3 << 4 << "History";
        QTest::newRow("Options") << 4 << 5 << "Options";
    }
    void topicFromActiveTab()
    {
        QFETCH(int, tab);
        QFETCH(int, topic);
        QFETCH(QString, item);
        w->TabControl1->setCurrentIndex(tab);
        // The Help button opens the window on the topic of the current tab. The title stays the
        // same whatever the topic.
        w->THelpBtnClick();
        QVERIFY(HelpWin1->isVisible());
        verifyTopic(topic);
        QCOMPARE(selectedItem(), item);
        QCOMPARE(HelpWin1->windowTitle(), QStringLiteral("Help with Windtally"));
    }

    void topicFromDialog_data()
    {
        // Each flag marks a dialog as asking for help. In the last row the print and names flags
        // are both set, and the names topic wins.
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<bool>("names");
        QTest::addColumn<int>("topic");
        QTest::newRow("print dialog") << true << false << false << 6;
        QTest::newRow("merge dialog") << false << true << false << 7;
        QTest::newRow("names dialog") << false << false << true << 8;
        QTest::newRow("print and names: names wins") << true << false << true << 8;
    }
    void topicFromDialog()
    {
        QFETCH(bool, print);
        QFETCH(bool, merge);
        QFETCH(bool, names);
        QFETCH(int, topic);
        // The Options tab is chosen so that, once the flags are used up, SetHelpIndex falls back
        // to topic 5.
        w->TabControl1->setCurrentIndex(4);
        w->FRMPRNT_FLG = print;
        w->FRMMRGE_FLG = merge;
        w->FRMRENM_FLG = names;
        // Showing the window reads the flags and then clears all three, so each one chooses a
        // topic only once.
        HelpWin1->show();
        verifyTopic(topic);
        // Only the print topic is checked against a contents item, Reports.
        if (topic == 6)
            QCOMPARE(selectedItem(), QStringLiteral("Reports"));
        QVERIFY(!w->FRMPRNT_FLG && !w->FRMMRGE_FLG && !w->FRMRENM_FLG);

        // Activated again later, the window follows the main window's tab.
        HelpWin1->SetHelpIndex();
        verifyTopic(5);
    }

    void dialogHelpWhileTheWindowShows()
    {
        // ShowHelp on a window that is already open reads the tab and flags again: first tab 0
        // gives topic 1, then the merge flag gives topic 7 and is cleared.
        w->TabControl1->setCurrentIndex(0);
        HelpWin1->ShowHelp();
        verifyTopic(1);
        w->FRMMRGE_FLG = true;
        HelpWin1->ShowHelp();
        verifyTopic(7);
        QVERIFY(!w->FRMMRGE_FLG);
    }

    void previousAndNext()
    {
        w->TabControl1->setCurrentIndex(3);
        w->THelpBtnClick();
        QCOMPARE(selectedItem(), QStringLiteral("History"));
        // Next follows the contents list, not the topic numbers. From History (4) it goes to
        // Reports (6), then Options (5), then About (9).
        HelpWin1->NextBtnClick();
        verifyTopic(6);
        QCOMPARE(selectedItem(), QStringLiteral("Reports"));
        HelpWin1->NextBtnClick();
        verifyTopic(5);
        QCOMPARE(selectedItem(), QStringLiteral("Options"));
        HelpWin1->NextBtnClick();
        verifyTopic(9);
        QVERIFY(m_browser.opened.isEmpty()); // moving onto About opens nothing
        HelpWin1->NextBtnClick();
        verifyTopic(9); // nothing below About
        // Six steps back from About reach Quotes: Options, Reports, History, Graphs, Purchases,
        // Quotes.
        for (int i = 0; i < 6; ++i)
            HelpWin1->PreviousBtnClick();
        verifyTopic(1);
        QCOMPARE(selectedItem(), QStringLiteral("Quotes"));
        // At the top of the list Previous stays on Quotes.
        HelpWin1->PreviousBtnClick();
        verifyTopic(1);
        // Nothing selected: Next starts at the top.
        HelpWin1->ListBox1->clearSelection();
        HelpWin1->NextBtnClick();
        verifyTopic(1);
        QCOMPARE(selectedItem(), QStringLiteral("Quotes"));
    }

    void contentsAndAbout()
    {
        w->THelpBtnClick();
        HelpWin1->ContentBtnClick();
        QVERIFY(HelpWin1->ListBox1->isVisible());
        QCOMPARE(HelpWin1->ContentBtn->text(), QStringLiteral("Contents Off"));
        // The list holds seven items: Quotes, Purchases, Graphs, History, Reports, Options and
        // About. Topics 7 and 8 have no item.
        QCOMPARE(HelpWin1->ListBox1->count(), 7);

        HelpWin1->ListBox1->setCurrentRow(2);
        HelpWin1->ListBox1ItemClick();
        verifyTopic(3);
        QVERIFY(m_browser.opened.isEmpty());

        // Clicking About, unlike moving onto it with Next, opens every store page through the
        // registered handler, in the order storePages() lists them.
        HelpWin1->ListBox1->setCurrentRow(6);
        HelpWin1->ListBox1ItemClick();
        verifyTopic(9);
        QList<QUrl> expected;
        for (const QString &page : HelpTopics::storePages())
            expected << QUrl(page);
        QCOMPARE(m_browser.opened, expected);

        // The same button hides the list again and restores its label.
        HelpWin1->ContentBtnClick();
        QVERIFY(!HelpWin1->ListBox1->isVisible());
        QCOMPARE(HelpWin1->ContentBtn->text(), QStringLiteral("Contents"));
    }

    void doubleClickEnlargesText()
    {
        w->THelpBtnClick();
        const qreal before = HelpWin1->Memo1->font().pointSizeF();
        for (int i = 0; i < 3; ++i)
            QTest::mouseDClick(HelpWin1->Memo1->viewport(), Qt::LeftButton);
        QCOMPARE(HelpWin1->Memo1->font().pointSizeF(), before + 3);
    }

    // The help text as it is drawn, in every theme and without one: the
    // background is the commonest pixel, the text the pixel that stands out
    // most from it (a large font, so that glyph stems are drawn solid).
    void helpTextReadableInEveryTheme_data()
    {
        QTest::addColumn<int>("theme");
        // -2 leaves the look the program started with, -1 clears the style sheet, and n ≥ 0
        // applies theme n where it is available.
        QTest::newRow("first run look") << -2;
        QTest::newRow("no theme") << -1;
        for (int n = 0; n < ThemeCount; ++n)
            if (themeAvailable(n))
                QTest::addRow("%d %s", n, themePalettes().at(n).name) << n;
    }
    void helpTextReadableInEveryTheme()
    {
        QFETCH(int, theme);
        if (theme == -1)
            w->setStyleSheet(QString());
        else if (theme >= 0)
            QVERIFY(w->SetStyle(theme));
        w->THelpBtnClick();
        QFont large = HelpWin1->Memo1->font();
        // At 28 pt the glyph stems are wide enough to give solid text pixels.
        large.setPointSize(28);
        HelpWin1->Memo1->setFont(large);
        // Processing events lets the new font lay out and paint before the viewport is grabbed.
        QCoreApplication::processEvents();

        const QImage image = HelpWin1->Memo1->viewport()->grab().toImage();
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y) | 0xFF000000];
        QRgb background = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(background))
                background = it.key();
        // Starting at 1, a colour's ratio against itself, means a view of background alone stays
        // at 1 and fails. A failure reports the best ratio and the background, such as "2.1:1 on
        // #ffffff".
        double best = 1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            best = std::max(best, contrastRatio(it.key(), background));
        QVERIFY2(best >= ReadableContrast,
            qPrintable(QStringLiteral("%1:1 on %2").arg(best).arg(QColor(background).name())));
    }

    // Quit ends the run while the help window and the date-range dialog are
    // still open.
    void quitEndsTheRunWithDialogsOpen()
    {
        w->THelpBtnClick();
        // Opens the help window and the history date-range dialog, SelectDate1, so that both are
        // open when Close runs.
        w->pmnuHistFilterClick();
        QVERIFY(HelpWin1->isVisible() && SelectDate1->isVisible());
        constexpr int StillRunning = 7;
        // Close is queued at zero delay so that it runs inside exec(). If the run hangs, the 5 s
        // timer exits with 7 and the comparison with 0 fails instead of blocking the test run.
        QTimer::singleShot(0, w, [this] { w->TCloseBtnClick(); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(StillRunning); });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(clock.elapsed() < 5000);
    }

    void layoutOnResize()
    {
        w->THelpBtnClick();
        HelpWin1->resize(451, 400);
        QCoreApplication::processEvents();
        const int buttonWidth = HelpWin1->NextBtn->width();
        // The Contents button sits 30 px in from the right edge. Next is centred on half the
        // width, less 9: with a 75 px button, 226 − 38 − 9 = 179.
        QCOMPARE(HelpWin1->ContentBtn->x(), 451 - HelpWin1->ContentBtn->width() - 30);
        // 225.5 rounds to the even 226.
        QCOMPARE(HelpWin1->NextBtn->x(), 226 - int(std::nearbyint(buttonWidth / 2.0)) - 9);
    }
};

LEDGER_TEST_MAIN(HelpTest)
#include "help_test.moc"
