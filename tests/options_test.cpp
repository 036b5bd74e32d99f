/*
 * Tests the options page of the main window. SaveOptions writes the values set on its controls to
 * the options table, and a fresh window reads them back into the controls and into window fields
 * such as the timer interval, theme, colour, geometry and current account. Most tests start from
 * an empty work directory holding three accounts, so the first window sees no stored options.
 * Others first write an options row with GridFixture::writeOptions and check what startup makes of
 * it. WindowSession::restart stands in for closing and starting the program again.
 */
#include "gridfixture.h"
#include "startupfixture.h"
#include "store/tables.h"
#include "testsupport.h"
#include "window/gridsetup.h"
#include "window/gridview.h"
#include "window/widgets.h"
#include "windowsession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

namespace O = OptionRules;
using namespace FieldPos;
using OptionFields = QHash<int, QVariant>;

namespace {

// Three accounts with one holding each; account 1002's name is "Name 1002".
void writeFixture()
{
    StoreFixture::writeAccounts({ "1001", "1002", "1003" });
    GridFixture::writeSummary({
        { "1001", "AAA", "Alpha", 1, 2, 2, 2, 0, {} },
        { "1002", "BBB", "Beta", 1, 2, 2, 2, 0, {} },
        { "1003", "CCC", "Gamma", 1, 2, 2, 2, 0, {} },
    });
    // An empty purchases table, so the window starts without purchase rows.
    StoreFixture::writePurchases({});
}

void clickTheme(WindowSession &w, const QString &name)
{
    const QList<QListWidgetItem *> items = w->ListBox1->findItems(name, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    // The click handler is called after the item is selected, as a user's click would select the
    // item and then run the handler.
    w->ListBox1->setCurrentItem(items.first());
    w->ListBox1ItemClick();
}

QVariant storedOption(int field)
{
    const QList<QVariantList> rows = StoreFixture::readRows(Tables::OptionsFile);
    // Only the first row of the options table is read; with no row, the result is an invalid
    // QVariant.
    return rows.isEmpty() ? QVariant() : rows.first().value(field);
}

} // namespace

class OptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void everyOptionRoundTrips()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        // First run: the page keeps the layout's states.
        QCOMPARE(w->CMBTIME->currentIndex(), -1);
        QVERIFY(w->RDHIST2->isChecked());

        w->TabControl1->setCurrentIndex(4);
        // The start-account list shows account names, so it is searched by name; saving maps the
        // name back to the number 1002.
        w->CMBSTRTACCNT->setCurrentIndex(w->CMBSTRTACCNT->findText("Name 1002"));
        w->Edit4->setText("/no/such/sound.wav");
        w->RDHIST1->click();
        for (QCheckBox *box :
            { w->CheckBox1, w->CheckBox2, w->CheckBox3, w->CheckBox4, w->CheckBox5, w->CHKAVCST })
            box->setChecked(true);
        // Ten minutes comes back as TIMER_INTERVAL 600, that is 10 times 60 seconds.
        w->CMBTIME->setCurrentIndex(w->CMBTIME->findText("10 Minutes"));
        clickTheme(w, "Copper");
        w->move(40, 30);
        w->resize(1000, 600);
        w->SaveOptions();
        QCOMPARE(w->CURRENT_ACCOUNT, QString("1002")); // Save applies the start account too

        // Restarting builds a new window, which reads the values back from the stored options row.
        w.restart();
        QCOMPARE(w->CMBSTRTACCNT->currentText(), QString("Name 1002"));
        QCOMPARE(w->Edit4->text(), QString("/no/such/sound.wav"));
        QVERIFY(w->RDHIST1->isChecked());
        QVERIFY(!w->RDHIST2->isChecked());
        for (QCheckBox *box :
            { w->CheckBox1, w->CheckBox2, w->CheckBox3, w->CheckBox4, w->CheckBox5, w->CHKAVCST })
            QVERIFY2(box->isChecked(), qPrintable(box->objectName()));
        QCOMPARE(w->CMBTIME->currentText(), QString("10 Minutes"));
        QVERIFY(w->USE_TIMER_FLG);
        QCOMPARE(w->TIMER_INTERVAL, 600);
        QCOMPARE(w->STYLE_NAME, QString("Copper"));
        // Copper is entry 4 of the theme list, and loading the theme also sets FONT_COLOR.
        QCOMPARE(w->STYLE_INDEX, 4);
        QCOMPARE(w->ListBox1->currentRow(), 4);
        QCOMPARE(w->FONT_COLOR, 0xFFFF7F50u);
        QCOMPARE(QRect(w->x(), w->y(), w->width(), w->height()), QRect(40, 30, 1000, 600));
        // Geometry is checked both on the widget and in the fields that the save writes.
        QCOMPARE(QRect(w->WINLEFT, w->WINTOP, w->WINWIDTH, w->WINHEIGHT), QRect(40, 30, 1000, 600));
        QCOMPARE(w->CURRENT_ACCOUNT, QString("1002"));
        // Display-all: the all-accounts view is unfiltered.
        QCOMPARE(w->ClientDataSet6->filter(), QString());
        QCOMPARE(w->ClientDataSet6->recordCount(), 3);
        // Both line boxes: the grids draw both lines and stay editable.
        QVERIFY(w->StringGrid1->showGrid());
        QVERIFY(w->StringGrid1->editTriggers() != QAbstractItemView::NoEditTriggers);
    }

    void thirtySecondsComesBackAsThreeMinutes()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        // Entry 0 is saved as 180 seconds rather than its own value. The timer uses 180 right
        // away, and after the restart the list shows 3 Minutes.
        w->CMBTIME->setCurrentIndex(0);
        w->CheckBox4->setChecked(true);
        w->SaveOptions();
        // The interval holds at once, the same as after the next start.
        QVERIFY(w->USE_TIMER_FLG);
        QCOMPARE(w->TIMER_INTERVAL, 180);
        w.restart();
        QCOMPARE(storedOption(OptQoteDelay).toInt(), 180);
        QCOMPARE(w->CMBTIME->currentText(), QString("3 Minutes"));
        QCOMPARE(w->TIMER_INTERVAL, 180);
    }

    void storedRows_data()
    {
        QTest::addColumn<OptionFields>("fields");
        QTest::addColumn<bool>("displayAll");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("timer");
        // An interval of 300 selects entry 5, but with auto quotes off the timer interval stays 0.
        QTest::newRow("display all, no auto quotes") << OptionFields { { OptDisplayAll, true },
            { OptAutoQuote, false }, { OptQoteDelay, 300 } }
                                                     << true << 5 << "Air" << 0;
        // 45 matches no list entry, so the list is left unselected, yet the timer still runs on 45
        // seconds.
        QTest::newRow("interval matching no entry")
            << OptionFields { { OptAutoQuote, true }, { OptQoteDelay, 45 } } << false << -1 << "Air"
            << 45;
        // Auto quotes without a stored interval leave the timer at 0.
        QTest::newRow("auto quotes without interval")
            << OptionFields { { OptAutoQuote, true } } << false << -1 << "Air" << 0;
        QTest::newRow("unknown theme falls back to Air")
            << OptionFields { { OptStyle, "Plaid" } } << false << -1 << "Air" << 0;
        // A stored theme that is not selectable also falls back to Air.
        QTest::newRow("unavailable theme never selected")
            << OptionFields { { OptStyle, "Purple" } } << false << -1 << "Air" << 0;
        QTest::newRow("known theme")
            << OptionFields { { OptStyle, "Jet" } } << false << -1 << "Jet" << 0;
    }
    void storedRows()
    {
        QFETCH(OptionFields, fields);
        QFETCH(bool, displayAll);
        QFETCH(int, interval);
        QFETCH(QString, style);
        QFETCH(int, timer);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        GridFixture::writeOptions(fields);
        WindowSession w;
        QCOMPARE(w->CheckBox5->isChecked(), displayAll);
        QCOMPARE(w->CMBTIME->currentIndex(), interval);
        QCOMPARE(w->STYLE_NAME, style);
        QCOMPARE(w->ListBox1->currentItem()->text(), style);
        QCOMPARE(w->TIMER_INTERVAL, timer);
        // Fields without a value leave the layout's states.
        QVERIFY(w->RDHIST2->isChecked());
        QCOMPARE(w->CMBSTRTACCNT->currentIndex(), -1);
    }

    void geometryFieldsWithoutValueKeepLayout()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        // Only left and width are stored, so top stays 0 and height keeps the layout's 649.
        GridFixture::writeOptions({ { OptLeft, 70 }, { OptWidth, 900 } });
        WindowSession w;
        QCOMPARE(w->x(), 70);
        QCOMPARE(w->y(), 0);
        QCOMPARE(w->width(), 900);
        QCOMPARE(w->height(), 649);
    }

    void startAccountAtStartAndEverySave()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        // The stored start account is an account name with surrounding spaces. Startup still
        // resolves it to 1003 and filters the holdings dataset on that number.
        GridFixture::writeOptions({ { OptStartAccount, " Name 1003 " } });
        WindowSession w;
        QCOMPARE(w->CURRENT_ACCOUNT, QString("1003"));
        QCOMPARE(w->ClientDataSet1->filter(), QString("[AccountNo] = '1003'"));
        // A start account that is no list entry leaves the list unselected,
        // and Save keeps the stored value.
        QCOMPARE(w->CMBSTRTACCNT->currentIndex(), -1);
        // The current account is changed by hand. Saving resolves the stored start account again
        // and sets it back to 1003, leaving the stored text untouched, spaces included.
        w->CURRENT_ACCOUNT = "1001";
        w->SaveOptions();
        QCOMPARE(w->CURRENT_ACCOUNT, QString("1003"));
        QCOMPARE(w->ClientDataSet5->text(OptStartAccount), QString(" Name 1003 "));
    }

    // The list offers no account until the user picks one, also after it is
    // rebuilt (a quote run, a deletion); Save then keeps what was stored.
    void startAccountListHasNoChosenEntryOfItsOwn()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        {
            WindowSession w;
            QCOMPARE(w->CMBSTRTACCNT->count(), 3);
            QCOMPARE(w->CMBSTRTACCNT->currentIndex(), -1);
            w->SaveOptions();
            // Saving with nothing selected stores a null start account.
            QVERIFY(w->ClientDataSet5->isNull(OptStartAccount));
            w->CMBSTRTACCNT->setCurrentIndex(w->CMBSTRTACCNT->findText("Name 1003"));
            w->SaveOptions();
        }
        WindowSession w;
        QCOMPARE(w->CMBSTRTACCNT->currentText(), QString("Name 1003"));
        // A choice not saved yet gives way to the stored one when the list is
        // made again.
        w->CMBSTRTACCNT->setCurrentIndex(0);
        w->GetAccounts();
        QCOMPARE(w->CMBSTRTACCNT->currentText(), QString("Name 1003"));
        w->SaveOptions();
        QCOMPARE(w->ClientDataSet5->text(OptStartAccount), QString("Name 1003"));
    }

    // Account names hold 50 characters, the stored start account 20.
    void longStartAccountNameIsHonoured()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        const QString longName = "Retirement Account Joint Tenancy";
        // Account 1003's name begins with the same 20 characters as the long name, so a start
        // account cut to 20 characters matches both. The test requires 1002 on both sides of the
        // restart.
        Startup::writeTable(Tables::AccountsFile, Tables::accountFields(),
            { Startup::account("1001", "Name 1001"), Startup::account("1002", longName),
                Startup::account("1003", "Retirement Account Jo") });
        {
            WindowSession w;
            w->CMBSTRTACCNT->setCurrentIndex(w->CMBSTRTACCNT->findText(longName));
            w->SaveOptions();
            QCOMPARE(w->CURRENT_ACCOUNT, QString("1002"));
        }
        WindowSession w;
        QCOMPARE(w->CURRENT_ACCOUNT, QString("1002"));
        QCOMPARE(w->CMBSTRTACCNT->currentText(), longName);
    }

    void firstRunSaveInsertsTheRow()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        {
            WindowSession w;
            w->Edit4->setText("chime.wav");
            w->SaveOptions();
        }
        const QList<QVariantList> rows = StoreFixture::readRows(Tables::OptionsFile);
        // The first save inserts exactly one row, with the default theme Air and a valid
        // last-updated time.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(OptAudioPath).toString(), QString("chime.wav"));
        QCOMPARE(rows.first().value(OptStyle).toString(), QString("Air"));
        QVERIFY(rows.first().value(OptLastUpdated).toDateTime().isValid());
    }

    void gridLineOptions()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        // CheckBox1 alone gives vertical lines without horizontal ones on all five grids.
        w->CheckBox1->setChecked(true);
        w->SaveOptions();
        for (QTableView *grid :
            { w->StringGrid1, w->StringGrid2, w->StringGrid3, w->StringGrid4, w->StringGrid5 }) {
            QVERIFY(GridLineDelegate::showsVertical(grid));
            QVERIFY(!GridLineDelegate::showsHorizontal(grid));
        }
        // The line options leave editing and whole-row selection alone.
        QVERIFY(w->StringGrid1->editTriggers() != QAbstractItemView::NoEditTriggers);
        QCOMPARE(w->StringGrid3->selectionBehavior(), QAbstractItemView::SelectRows);
        // Clearing both keeps the last lines given until the next start.
        w->CheckBox1->setChecked(false);
        w->SaveOptions();
        QVERIFY(GridLineDelegate::showsVertical(w->StringGrid2));
        QVERIFY(!GridLineDelegate::showsHorizontal(w->StringGrid2));
        w.restart();
        QVERIFY(w->StringGrid2->showGrid());
    }

    void savedThemeReplacesHandPickedColour()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        clickTheme(w, "Diamond");
        // On save, a colour set by hand is replaced by the colour of the selected theme, Diamond
        // here.
        w->FONT_COLOR = 0xFF123456;
        w->SaveOptions();
        QCOMPARE(w->FONT_COLOR, 0xFF800000u);
    }

    void historyRadiosExclusive()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        // Clicking either history radio unchecks the other.
        w->RDHIST1->click();
        QVERIFY(w->RDHIST1->isChecked() && !w->RDHIST2->isChecked());
        w->RDHIST2->click();
        QVERIFY(!w->RDHIST1->isChecked() && w->RDHIST2->isChecked());
    }
};

LEDGER_TEST_MAIN(OptionsTest)
#include "options_test.moc"
