/*
 * Checks the rules behind the grids, tabs and options without any windows. It covers GridSetup's
 * per-grid column set-ups; SortOrder's index texts and sort button cycle; TabRules' button sets,
 * tab switch plans and menu button choices; and OptionRules' refresh intervals, grid lines and
 * start-account lookup. The data-driven tests pack the expected flags into strings of '1', '0' and
 * '-', one character per button or step, and build the same kind of string from the results to
 * compare.
 */
#include "testsupport.h"
#include "window/gridsetup.h"

using namespace TabRules;

namespace {

// Final header / width / hidden of one column after a set-up.
GridSetup::ColumnSetup finalColumn(int grid, int column)
{
    // A column can appear in several set-up entries, such as a width for every column followed by
    // exceptions. The entries are folded in order: the column is hidden once any entry hides it,
    // the last non-empty header and last non-zero width win, and quotesMenu holds once any entry
    // sets it. For example, grid 1 column 4 gets 135 and then 160, giving 160.
    GridSetup::ColumnSetup out;
    out.column = column;
    for (const GridSetup::ColumnSetup &s : GridSetup::columns(grid)) {
        if (s.column != column)
            continue;
        out.hidden = out.hidden || s.hidden;
        if (!s.header.isEmpty())
            out.header = s.header;
        if (s.width)
            out.width = s.width;
        out.quotesMenu = out.quotesMenu || s.quotesMenu;
    }
    return out;
}

} // namespace

class GridSetupTest : public QObject
{
    Q_OBJECT
private slots:
    void columnSetups_data()
    {
        // An empty header or a width of 0 in these rows means the set-up leaves the grid link's
        // own value.
        QTest::addColumn<int>("grid");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("width");
        // Grid 1: 135 everywhere first, then the narrower and wider exceptions.
        QTest::newRow("1: ID hidden") << 1 << 0 << true << "" << 0;
        QTest::newRow("1: AccountNo hidden") << 1 << 2 << true << "" << 0;
        QTest::newRow("1: Symbol") << 1 << 3 << false << "" << 135;
        QTest::newRow("1: Name wider") << 1 << 4 << false << "" << 160;
        QTest::newRow("1: Quantity narrow") << 1 << 5 << false << "" << 70;
        QTest::newRow("1: Price narrow") << 1 << 6 << false << "" << 70;
        QTest::newRow("1: Ave Cost") << 1 << 8 << false << "Ave Cost" << 135;
        QTest::newRow("1: Percent") << 1 << 10 << false << "Percent" << 135;
        QTest::newRow("1: Last Updated") << 1 << 11 << false << "Last Updated" << 180;
        // Grid 2: the date key column is headed "Last Updated", the real one hidden.
        QTest::newRow("2: Symbol keeps link") << 2 << 3 << false << "" << 0;
        QTest::newRow("2: Trans Date") << 2 << 8 << false << "Trans Date" << 125;
        QTest::newRow("2: TransactionDate") << 2 << 10 << false << "Last Updated" << 125;
        QTest::newRow("2: LastUpdated hidden") << 2 << 11 << true << "" << 0;
        // Grid 3: widths only, TranType and DateCreated keep the link's.
        QTest::newRow("3: Name") << 3 << 4 << false << "" << 125;
        QTest::newRow("3: LastUpdated no header") << 3 << 11 << false << "" << 125;
        QTest::newRow("3: TranType") << 3 << 12 << false << "" << 0;
        // Grids 4 and 5.
        QTest::newRow("4: Symbol keeps link") << 4 << 3 << false << "" << 0;
        QTest::newRow("4: Ave Cost") << 4 << 8 << false << "Ave Cost" << 125;
        QTest::newRow("5: FrstAccountNo hidden") << 5 << 1 << true << "" << 0;
        QTest::newRow("5: Last Updated") << 5 << 11 << false << "Last Updated" << 125;
    }
    void columnSetups()
    {
        QFETCH(int, grid);
        QFETCH(int, column);
        const GridSetup::ColumnSetup c = finalColumn(grid, column);
        QFETCH(bool, hidden);
        QFETCH(QString, header);
        QCOMPARE(c.hidden, hidden);
        QCOMPARE(c.header, header);
        QFETCH(int, width);
        QCOMPARE(c.width, width);
    }

    void transactionTypeColumnUsesQuotesMenu()
    {
        // Only column 9 of grid 2 opens the quotes menu; the same column of grid 1 does not.
        QVERIFY(finalColumn(2, 9).quotesMenu);
        QVERIFY(!finalColumn(1, 9).quotesMenu);
        // Each of grids 1 to 5 needs 12 columns, the highest column index in the set-ups being 11.
        for (int g = 1; g <= 5; ++g)
            QCOMPARE(GridSetup::requiredColumnCount(g), 12);
        // Grids are numbered 1 to 5; grid 6 throws out_of_range.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, GridSetup::columns(6));
    }

    void sortCommands()
    {
        using SortOrder::Command;
        // Listed in the same order as the commands below. Amount sorts on Extension and Purchase
        // Date on LastUpdated, each after AccountNo.
        const QStringList expected { "AccountNo;Symbol", "AccountNo;Name", "AccountNo;Price",
            "AccountNo;AveCost", "AccountNo;Extension", "AccountNo;LastUpdated" };
        const QList<Command> commands { Command::Symbol, Command::Name, Command::Price,
            Command::AveCost, Command::Amount, Command::PurchaseDate };
        for (int i = 0; i < commands.size(); ++i)
            QCOMPARE(SortOrder::indexText(commands[i]), expected[i]);
        // Sort button cycle from a price order: name, symbol, name.
        QString order = "AccountNo;Price";
        // From any other order the button goes to name; from name it goes to symbol; from symbol
        // back to name.
        order = SortOrder::sortButtonNext(order);
        QCOMPARE(order, QString("AccountNo;Name"));
        order = SortOrder::sortButtonNext(order);
        QCOMPARE(order, QString("AccountNo;Symbol"));
        QCOMPARE(SortOrder::sortButtonNext(order), QString("AccountNo;Name"));
    }

    void buttonSets_data()
    {
        QTest::addColumn<int>("set");
        // one char per button New..Help: 1 on, 0 off, - unchanged
        QTest::addColumn<QString>("states");
        QTest::newRow("EnableButtons") << int(ButtonSet::Enable) << "1111111111";
        QTest::newRow("DisableButtons") << int(ButtonSet::Disable) << "1100011111";
        QTest::newRow("SetOffButns") << int(ButtonSet::SetOff) << "-0-000000-";
        QTest::newRow("SetOnButns") << int(ButtonSet::SetOn) << "-1-111111-";
    }
    void buttonSets()
    {
        QFETCH(int, set);
        QFETCH(QString, states);
        QString got;
        // buttonState returns an optional: empty means the set leaves the button unchanged ('-');
        // otherwise '1' is on and '0' is off.
        for (int b = 0; b < buttonCount; ++b) {
            const auto s = buttonState(ButtonSet(set), Button(b));
            got += !s ? QChar('-') : (*s ? QChar('1') : QChar('0'));
        }
        QCOMPARE(got, states);
    }

    void tabSwitchPlan_data()
    {
        // For example, "purchases, both panels" (page 1, account not empty, all three marks set)
        // shows the calendar and transaction panels, giving "001100".
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QList<int>>("marks"); // holding, calendar, transaction
        QTest::addColumn<QString>("expect"); // disable, P6, P3, P5, charts, theme
        QTest::newRow("quotes, holding open") << 0 << true << QList<int> { 1, 1, 1 } << "010000";
        QTest::newRow("quotes, closed") << 0 << false << QList<int> { 0, 1, 1 } << "000000";
        QTest::newRow("purchases, empty account")
            << 1 << true << QList<int> { 1, 0, 0 } << "100000";
        QTest::newRow("purchases, both panels") << 1 << false << QList<int> { 1, 1, 1 } << "001100";
        QTest::newRow("graphs") << 2 << true << QList<int> { 1, 1, 1 } << "000010";
        QTest::newRow("history, empty account") << 3 << true << QList<int> { 1, 1, 1 } << "100000";
        QTest::newRow("history") << 3 << false << QList<int> { 0, 0, 0 } << "000000";
        QTest::newRow("options") << 4 << true << QList<int> { 1, 1, 1 } << "000001";
    }
    void tabSwitchPlan()
    {
        QFETCH(int, page);
        QFETCH(bool, empty);
        QFETCH(QList<int>, marks);
        QFETCH(QString, expect);
        // The three marks are passed in the order holding, calendar, transaction.
        const TabSwitch t = tabSwitch(page, empty, marks[0], marks[1], marks[2]);
        const auto b = [](bool v) { return v ? QChar('1') : QChar('0'); };
        const QString got = QString() + b(t.disableButtons) + b(t.showHoldingPanel)
            + b(t.showCalendarPanel) + b(t.showTransactionPanel) + b(t.redrawCharts)
            + b(t.applyTheme);
        QCOMPARE(got, expect);
    }

    // On the Quotes page the focused control picks the menu: the tree gives Tree, StringGrid1
    // gives Quotes and StringGrid2 gives none. The entry panel stays Holding in all three cases.
    void menuButton_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("menu");
        QTest::addColumn<int>("panel");
        QTest::newRow("quotes, tree")
            << 0 << "TreeView1" << int(Menu::Tree) << int(EntryPanel::Holding);
        QTest::newRow("quotes, grid")
            << 0 << "StringGrid1" << int(Menu::Quotes) << int(EntryPanel::Holding);
        QTest::newRow("quotes, transactions last")
            << 0 << "StringGrid2" << int(Menu::None) << int(EntryPanel::Holding);
        QTest::newRow("purchases")
            << 1 << "TreeView1" << int(Menu::Transactions) << int(EntryPanel::Transaction);
        QTest::newRow("graphs") << 2 << "StringGrid1" << int(Menu::Chart) << int(EntryPanel::None);
        QTest::newRow("history") << 3 << "StringGrid1" << int(Menu::None) << int(EntryPanel::None);
        QTest::newRow("options") << 4 << "TreeView1" << int(Menu::None) << int(EntryPanel::None);
    }
    void menuButton()
    {
        QFETCH(int, page);
        QFETCH(QString, focused);
        const MenuAction a = TabRules::menuButton(page, focused);
        QFETCH(int, menu);
        QFETCH(int, panel);
        QCOMPARE(int(a.menu), menu);
        QCOMPARE(int(a.panel), panel);
    }

    void intervals_data()
    {
        // The entry indexes intervalTexts, and the data tag must equal that entry's text. The
        // 30-second entry runs every 30 seconds but is stored as 180.
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("stored");
        QTest::newRow("30 Seconds") << 0 << 30 << 180;
        QTest::newRow("1 Minute") << 1 << 60 << 60;
        QTest::newRow("3 Minutes") << 3 << 180 << 180;
        QTest::newRow("10 Minutes") << 6 << 600 << 600;
        QTest::newRow("20 Minutes") << 8 << 1200 << 1200;
    }
    void intervals()
    {
        QFETCH(int, entry);
        const QString text = OptionRules::intervalTexts().at(entry);
        QCOMPARE(text, QString(QTest::currentDataTag()));
        QFETCH(int, seconds);
        QFETCH(int, stored);
        QCOMPARE(OptionRules::intervalSeconds(entry, text), seconds);
        QCOMPARE(OptionRules::intervalStored(entry, text), stored);
        // Reading back the stored seconds finds the same entry for every row here except 30
        // Seconds, which the next test covers.
        QCOMPARE(OptionRules::intervalEntry(seconds, OptionRules::intervalTexts()), entry);
    }

    void savedThirtySecondsComesBackAsThreeMinutes()
    {
        const QStringList &texts = OptionRules::intervalTexts();
        const int stored = OptionRules::intervalStored(0, texts[0]);
        // The stored 180 comes back as the 3 Minutes entry, so a saved 30-second interval reopens
        // as three minutes.
        QCOMPARE(texts[OptionRules::intervalEntry(stored, texts)], QString("3 Minutes"));
        // A number of seconds that no entry has gives -1.
        QCOMPARE(OptionRules::intervalEntry(45, texts), -1);
    }

    void gridLines()
    {
        // No grid lines when both flags are off; the first flag gives vertical lines, and
        // horizontal lines are checked only with both flags on.
        QVERIFY(!OptionRules::gridLines(false, false));
        QVERIFY(OptionRules::gridLines(true, false)->vertical);
        QVERIFY(!OptionRules::gridLines(true, false)->horizontal);
        QVERIFY(OptionRules::gridLines(true, true)->horizontal);
    }

    void startAccountNode_data()
    {
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("index");
        // Nodes read "number - name - description". Only the middle part, trimmed on both sides,
        // is compared, so "1001" and "Brokerage" never match and " Seven " finds node 3.
        const QStringList nodes { "1001 - Main - Brokerage", "1002 - Roth-IRA - Long - term",
            "New Account", "7 -  Seven  - x" };
        QTest::newRow("first") << nodes << "Main" << 0;
        QTest::newRow("name with dash") << nodes << "Roth-IRA" << 1;
        QTest::newRow("trimmed both sides") << nodes << " Seven " << 3;
        QTest::newRow("account number is not a name") << nodes << "1001" << -1;
        QTest::newRow("description is not a name") << nodes << "Brokerage" << -1;
        QTest::newRow("no separators never match") << QStringList { "New Account" } << "" << -1;
        QTest::newRow("first of equal names")
            << QStringList { "1 - A - x", "2 - A - y" } << "A" << 0;
        // The stored value keeps 20 characters of a longer name.
        const QStringList longNames { "1 - Retirement Account Joint - x",
            "2 - Retirement Account Jo - y", "3 - Retirement Account Joint Second - z" };
        // "Retirement Account J" is 20 characters, the limit passed below. Both of the first two
        // names begin with it, and the first such node wins.
        QTest::newRow("cut name matches its account") << longNames << "Retirement Account J" << 0;
        // A name exactly equal to the value wins over an earlier node that only begins with it.
        QTest::newRow("equal name before a longer one")
            << QStringList { "1 - Retirement Account Joint - x", "2 - Retirement Account J - y" }
            << "Retirement Account J" << 1;
        // A value shorter than 20 characters must match a name exactly; it is never taken as the
        // start of a longer name.
        QTest::newRow("shorter value is never a prefix") << longNames << "Retirement" << -1;
        QTest::newRow("cut value with a trailing blank")
            << QStringList { "1 - Household Savings  Plan - x" } << "Household Savings  P" << 0;
    }
    void startAccountNode()
    {
        QFETCH(QStringList, nodes);
        QFETCH(QString, start);
        QFETCH(int, index);
        QCOMPARE(OptionRules::startAccountNode(nodes, start, 20), index);
    }

    void startAccountEntry_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        // Here the names are given bare. Matching is case-sensitive, and an exact name (index 2)
        // wins over one that only begins with the 20-character value.
        const QStringList names { "Main", "Retirement Account Joint", "Retirement Account J" };
        QTest::newRow("equal") << names << "Main" << 0;
        QTest::newRow("equal wins over prefix") << names << "Retirement Account J" << 2;
        QTest::newRow("cut name") << QStringList { "Main", "Retirement Account Joint" }
                                  << "Retirement Account J" << 1;
        QTest::newRow("case matters") << names << "main" << -1;
        QTest::newRow("short value no prefix") << names << "Ma" << -1;
        // An empty stored value finds no entry.
        QTest::newRow("empty") << names << "" << -1;
    }
    void startAccountEntry()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, stored);
        QFETCH(int, index);
        QCOMPARE(OptionRules::startAccountEntry(names, stored, 20), index);
    }
};

LEDGER_TEST_MAIN(GridSetupTest)
#include "gridsetup_test.moc"
