// What the window's entry fields take: no more characters than their fields
// keep, account numbers as they are stored, and typed numbers that the
// amounts can hold.
#include "store/rules.h"
#include "storewindow.h"
#include "testsupport.h"
#include "window/widgets.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTreeWidget>

#include <cmath>
#include <memory>

using namespace FieldPos;

namespace {

// Account 1001 holds AAA (40 at 20, bought at 10 on 5 March 2016).
void writeFixture()
{
    // Must run after the test's ScopedWorkDir exists and before WindowSession opens, because the
    // window reads these files when it starts. Later checks rest on these values: AAA's quantity
    // 40 is what stays stored when a typed "inf" is refused, and the purchase date shows as
    // 3/5/2016.
    StoreFixture::writeAccounts({ "1001" });
    StoreFixture::writeSummary({ { "1001", "AAA", "Alpha", 40, 20, 10 } });
    StoreFixture::writePurchases({ { "1001", "AAA", "Purchase", 40, 10, QDate(2016, 3, 5) } });
}

// The editor a grid opens on a cell.
std::unique_ptr<QWidget> cellEditor(QTableView *grid, int row, int column)
{
    // The delegate gets a default option with no geometry. The editor is made for the index but is
    // not installed in the view, so the caller owns it through the unique_ptr, and deleting it
    // also takes it out of the viewport's children.
    QStyleOptionViewItem option;
    return std::unique_ptr<QWidget>(grid->itemDelegate()->createEditor(
        grid->viewport(), option, grid->model()->index(row, column)));
}

// Types into an edit and leaves it.
void type(QLineEdit *edit, const QString &text)
{
    // setText alone does not emit editingFinished, so the signal is raised by hand to run the
    // window's handling of a left field. The order matters: the new text must be in place when
    // that handling reads it.
    edit->setText(text);
    emit edit->editingFinished();
}

// Checks only values typed as double, so text, dates and integers pass. The first infinite or NaN
// value gives false, and a file with no rows gives true.
bool allNumbersFinite(const QString &file)
{
    for (const QVariantList &row : StoreFixture::readRows(file))
        for (const QVariant &value : row)
            if (value.metaType().id() == QMetaType::Double && !std::isfinite(value.toDouble()))
                return false;
    return true;
}

// Collects the account number of each stored row in file order, so a comparison against it also
// checks the order and that no account was added twice.
QStringList accountNumbersOnFile()
{
    QStringList numbers;
    for (const QVariantList &row : StoreFixture::readRows(Tables::AccountsFile))
        numbers << row.value(AccAccountNo).toString();
    return numbers;
}

} // namespace

// Every test builds its own work directory, fixture files and window session, so no state carries
// over between tests or data rows.
class EntryFieldsTest : public QObject
{
    Q_OBJECT

private slots:
    // Every edit and grid cell bound to a text field takes at most the
    // field's size.
    void textEntriesTakeTheirFieldSize_data()
    {
        // A grid cell is written as the grid's object name, a colon and the column number, split
        // apart with QString::section; row 0 is always used.
        QTest::addColumn<QString>("control"); // an edit, or "grid:column"
        QTest::addColumn<int>("size");
        QTest::newRow("account number") << "Edit1" << 20;
        QTest::newRow("account name") << "Edit2" << 50;
        QTest::newRow("account description") << "Edit3" << 150;
        QTest::newRow("audio file") << "Edit4" << 150;
        QTest::newRow("holding symbol") << "Edit8" << 10;
        QTest::newRow("holding name") << "Edit9" << 100;
        QTest::newRow("quotes grid symbol") << "StringGrid1:3" << 10;
        QTest::newRow("quotes grid name") << "StringGrid1:4" << 100;
        QTest::newRow("transactions grid type") << "StringGrid2:9" << 20;
    }
    void textEntriesTakeTheirFieldSize()
    {
        QFETCH(QString, control);
        QFETCH(int, size);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        // With AAA selected, the grids have a row 0 to open an editor on, and the fixture's single
        // holding makes that row AAA's.
        selectHolding(w, "1001", "AAA");
        std::unique_ptr<QWidget> editor;
        QLineEdit *edit = nullptr;
        // For grid cells the delegate is asked for a fresh editor, which is held in editor so it
        // lives until maxLength is read. qobject_cast gives null if that editor is no QLineEdit,
        // and findChild gives null for an unknown name; either way the QVERIFY below fails.
        if (control.contains(':')) {
            auto *grid = w->findChild<QTableView *>(control.section(':', 0, 0));
            editor = cellEditor(grid, 0, control.section(':', 1).toInt());
            edit = qobject_cast<QLineEdit *>(editor.get());
        } else {
            edit = w->findChild<QLineEdit *>(control);
        }
        QVERIFY(edit);
        QCOMPARE(edit->maxLength(), size);
    }

    // Account numbers are stored without blanks at either end; one typed
    // longer than its field is taken as far as it is stored, so saving it
    // again changes that account instead of adding another.
    void accountNumberSavedAsStored_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("blanks at both ends") << "  2002 "
                                             << "2002";
        QTest::newRow("tab at the end") << "2002\t"
                                        << "2002";
        // The 25 digits keep only their first 20, the size the first test gives Edit1; only blanks
        // at the ends are dropped, so one inside stays.
        QTest::newRow("longer than 20") << "1234567890123456789012345"
                                        << "12345678901234567890";
        QTest::newRow("blank inside kept") << "20 02"
                                           << "20 02";
    }
    void accountNumberSavedAsStored()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w->TNewBtnClick();
        // The text goes in without editingFinished, so trimming and cutting to size must have
        // happened by the time PSaveBtnClick saves.
        w->Edit1->setText(typed);
        w->Edit2->setText("Second");
        w->PSaveBtnClick();
        // The second save must find the account the first one wrote. If the number it looked for
        // differed from the stored one, a third number would appear in the list compared below.
        w->Edit2->setText("Second, renamed");
        w->PSaveBtnClick();
        QCOMPARE(accountNumbersOnFile(), (QStringList { "1001", stored }));
        QCOMPARE(w->TreeView1->topLevelItemCount(), 2);
        // The tree line joins number, name and description with " - "; the new account has an
        // empty description, hence the trailing separator.
        QCOMPARE(w->TreeView1->topLevelItem(1)->text(0), stored + " - Second, renamed - ");
        QCOMPARE(w->FindAccountinTree(stored), 1);
        // The stored number is one the tree's selection finds again.
        w->TreeView1->setCurrentItem(w->TreeView1->topLevelItem(1));
        // Clicking the second top-level item must set CURRENT_ACCOUNT and ClientDataSet1's filter
        // from the stored form of the number.
        w->TreeView1Click();
        QCOMPARE(w->CURRENT_ACCOUNT, stored);
        QCOMPARE(w->ClientDataSet1->filter(), Tables::accountFilter(stored));
    }

    // Typed numbers that are not finite, or whose amounts would not be, are
    // refused with a message wherever a number is typed; nothing of them
    // reaches the files.
    void typedNumbersRefused_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("quantity"); // typed first, "" for none
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString notFinite = "The %1 \"%2\" was not taken: it is not a finite number.";
        // In the overflow rows each typed number is finite on its own; it is the product with the
        // row's other amount that passes the largest double, about 1.8e308. Holding quantity 1e307
        // times the fixture's price 20 gives 2e308, and a grid price or cost of 1e307 times
        // quantity 40 gives 4e308.
        const QString tooLarge
            = "The %1 \"%2\" was not taken: Quantity × Price would be too large to store.";
        QTest::newRow("transaction quantity inf") << "Edit5"
                                                  << ""
                                                  << "inf" << notFinite.arg("Quantity", "inf");
        QTest::newRow("transaction price nan") << "Edit6"
                                               << ""
                                               << "nan" << notFinite.arg("Price", "nan");
        // The quantity 1e200 goes into Edit5 first, so a price of 1e200 would make 1e400 for the
        // purchase.
        QTest::newRow("transaction price overflows") << "Edit6"
                                                     << "1e200"
                                                     << "1e200" << tooLarge.arg("Price", "1e200");
        QTest::newRow("holding quantity nan") << "Edit10"
                                              << ""
                                              << "nan" << notFinite.arg("Quantity", "nan");
        QTest::newRow("holding quantity overflows") << "Edit10"
                                                    << ""
                                                    << "1e307" << tooLarge.arg("Quantity", "1e307");
        // 1e309 is already beyond the largest double, so it reads as infinite and gets the
        // not-finite message rather than the overflow one.
        QTest::newRow("quotes grid price too large") << "StringGrid1:6"
                                                     << ""
                                                     << "1e309" << notFinite.arg("Price", "1e309");
        QTest::newRow("quotes grid price overflows") << "StringGrid1:6"
                                                     << ""
                                                     << "1e307" << tooLarge.arg("Price", "1e307");
        QTest::newRow("quotes grid cost overflows")
            << "StringGrid1:8"
            << ""
            << "1e307"
            << "The AveCost \"1e307\" was not taken: Quantity × AveCost would be too large to "
               "store.";
        QTest::newRow("transactions grid quantity -inf")
            << "StringGrid2:5"
            << ""
            << "-inf" << notFinite.arg("Quantity", "-inf");
        // Text that is not a number, whole or in part, gets the same not-finite message.
        QTest::newRow("transaction quantity with a letter")
            << "Edit5"
            << ""
            << "12x" << notFinite.arg("Quantity", "12x");
        QTest::newRow("transaction price in letters") << "Edit6"
                                                      << ""
                                                      << "abc" << notFinite.arg("Price", "abc");
        QTest::newRow("holding quantity in letters") << "Edit10"
                                                     << ""
                                                     << "abc" << notFinite.arg("Quantity", "abc");
        QTest::newRow("quotes grid price with a letter") << "StringGrid1:6"
                                                         << ""
                                                         << "12x" << notFinite.arg("Price", "12x");
        QTest::newRow("transactions grid price in letters")
            << "StringGrid2:6"
            << ""
            << "abc" << notFinite.arg("Price", "abc");
    }
    void typedNumbersRefused()
    {
        QFETCH(QString, where);
        QFETCH(QString, quantity);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers;
        selectHolding(w, "1001", "AAA");
        // Edit10 and the StringGrid1 cells belong to ClientDataSet1 on TabItem1, and the rest to
        // ClientDataSet2 on TabItem2; the chosen table's current row is checked at the end.
        const bool onHolding = where == "Edit10" || where.startsWith("StringGrid1");
        showTab(w, onHolding ? w->TabItem1 : w->TabItem2);
        DataSet *table = onHolding ? w->ClientDataSet1 : w->ClientDataSet2;
        if (where == "Edit5" || where == "Edit6") {
            // Edit5 and Edit6 are tried on a new purchase row. A given quantity is typed and left
            // first, so it is already in the row when the price comes.
            w->TAddRowBtnClick(); // a new purchase
            if (!quantity.isEmpty())
                type(w->Edit5, quantity);
        }
        if (where.contains(':')) {
            auto *grid = w->findChild<QTableView *>(where.section(':', 0, 0));
            // setData must return false, which is how the model refuses the value.
            QVERIFY(!grid->model()->setData(
                grid->model()->index(0, where.section(':', 1).toInt()), typed));
        } else {
            auto *edit = w->findChild<QLineEdit *>(where);
            const QString before = edit->text();
            type(edit, typed);
            QCOMPARE(edit->text(), before); // the field shows again
        }
        QVERIFY(answers.asked.isEmpty()); // told once the entry is left
        // The message appears only once queued events run, and it must appear exactly once.
        QCoreApplication::processEvents();
        QCOMPARE(answers.texts(), QStringList { message });

        // Saving writes whatever reached the tables, so finite numbers in both files and in the
        // current row show that nothing of the refused text got through.
        w->TSaveBtnClick();
        QVERIFY(allNumbersFinite(Tables::SummaryFile));
        QVERIFY(allNumbersFinite(Tables::PurchasesFile));
        for (int field : { int(SumQuantity), int(SumPrice), int(SumExtension) })
            QVERIFY(std::isfinite(table->value(field).toDouble()));
    }

    // A typed text that is no date is refused with the form to type, and the
    // field shows the transaction's date again.
    void typedDateRefused_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("transaction panel") << "Edit7";
        QTest::newRow("transactions grid") << "StringGrid2:8";
    }
    void typedDateRefused()
    {
        QFETCH(QString, where);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers;
        selectHolding(w, "1001", "AAA");
        showTab(w, w->TabItem2);
        if (where.contains(':')) {
            auto *grid = w->findChild<QTableView *>(where.section(':', 0, 0));
            const QModelIndex cell = grid->model()->index(0, where.section(':', 1).toInt());
            QVERIFY(!grid->model()->setData(cell, "32.13.16"));
            // The cell keeps the fixture's purchase date, shown month first.
            QCOMPARE(cell.data().toString(), QString("3/5/2016"));
        } else {
            type(w->Edit7, "32.13.16");
            QCOMPARE(w->Edit7->text(), QString("3/5/2016"));
        }
        QCoreApplication::processEvents();
        QCOMPARE(answers.texts(),
            QStringList { "The date \"32.13.16\" was not taken: type it as 12/31/2016." });
        // The stored transaction date must still be the fixture's, not just the text shown.
        QCOMPARE(w->ClientDataSet2->value(PurTransDateDsp).toDateTime().date(), QDate(2016, 3, 5));
    }

    // The toolbar's buttons and the panels' stop buttons take no focus: what
    // is typed into the entry that still has it is written, or refused with
    // its message, before the button's command runs.
    void typingThenAButtonThatTakesNoFocus_data()
    {
        QTest::addColumn<QString>("where"); // an edit, or "grid:column"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        // field is read from the AAA summary row as stored after the button's command, and stored
        // is the value it must hold there.
        QTest::addColumn<int>("field"); // of the saved AAA summary row
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("holding quantity, Save")
            << "Edit10"
            << "55"
            << "TSaveBtn" << int(SumQuantity) << QVariant(55.0) << QStringList();
        QTest::newRow("holding name, panel stop")
            << "Edit9"
            << "Alpha Corp"
            << "QuoteInputExitBtn" << int(SumName) << QVariant("Alpha Corp") << QStringList();
        QTest::newRow("grid price cell, Save")
            << "StringGrid1:6"
            << "25"
            << "TSaveBtn" << int(SumPrice) << QVariant(25.0) << QStringList();
        // A refused number leaves the fixture's quantity 40 stored and gives its one message.
        QTest::newRow("holding quantity inf, Save")
            << "Edit10"
            << "inf"
            << "TSaveBtn" << int(SumQuantity) << QVariant(40.0)
            << QStringList { "The Quantity \"inf\" was not taken: it is not a finite number." };
    }
    void typingThenAButtonThatTakesNoFocus()
    {
        QFETCH(QString, where);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(int, field);
        QFETCH(QVariant, stored);
        QFETCH(QStringList, told);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers;
        selectHolding(w, "1001", "AAA");
        // The window is shown and made active so the entry can truly hold keyboard focus.
        // QTRY_COMPARE below waits for that focus, because the test is about the entry that still
        // has it.
        w->show();
        QApplication::setActiveWindow(w.operator->());
        QVERIFY(QTest::qWaitForWindowActive(w.operator->()));
        QWidget *entry = nullptr;
        if (where.contains(':')) {
            auto *grid = w->findChild<QTableView *>(where.section(':', 0, 0));
            const QModelIndex cell = grid->model()->index(0, where.section(':', 1).toInt());
            grid->setFocus();
            grid->setCurrentIndex(cell);
            // edit opens the view's own editor on the cell, the one a user types into. entry is
            // then taken as the view's widget for that cell, and QVERIFY fails if there is none.
            grid->edit(cell);
            entry = grid->indexWidget(cell);
        } else {
            w->Panel6->show(); // the holding panel on AAA
            entry = w->findChild<QLineEdit *>(where);
            // Clearing first makes the typed text the whole value, instead of text added to what
            // the field showed.
            qobject_cast<QLineEdit *>(entry)->clear();
        }
        QVERIFY(entry);
        entry->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), entry);
        QTest::keyClicks(entry, typed);
        auto *pressed = w->findChild<QAbstractButton *>(button);
        // The button must not take focus on a click, so focus stays in the entry. The typed text
        // then has to be taken or refused by the button's own command, before it acts.
        QCOMPARE(pressed->focusPolicy() & Qt::ClickFocus, 0);
        pressed->click();
        QCoreApplication::processEvents();
        QCOMPARE(answers.texts(), told);
        // The value is read from what the store holds for AAA after the command, not from the
        // entry.
        QCOMPARE(StoreFixture::summaryRow("1001", "AAA").value(field), stored);
    }

    // A chosen audio file whose path the options could not keep whole is
    // refused; a path that fits is taken.
    void audioFilePathMustFit_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("taken");
        QTest::newRow("fits exactly") << 150 << true;
        QTest::newRow("one too many") << 151 << false;
    }
    void audioFilePathMustFit()
    {
        QFETCH(int, length);
        QFETCH(bool, taken);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        // The path is a slash, length - 5 letters and ".wav", so it has length characters in all:
        // 150 fits Edit4's size and 151 is one over.
        const QString path = "/" + QString(length - 5, QLatin1Char('a')) + ".wav";
        QList<DialogRequest> asked;
        // The handler records every dialog and accepts each one, but gives the path only to the
        // file chooser, so a second request is the length message.
        ScopedDialogHandler chooser([&](const DialogRequest &r) {
            asked << r;
            return DialogAnswer { true, r.kind == DialogRequest::OpenFile ? path : QString() };
        });
        w->Edit4->setText("/old.wav");
        w->Edit4DblClick();
        QCOMPARE(w->Edit4->text(), taken ? path : QString("/old.wav"));
        // There is one dialog, the chooser, when the path is taken. When it is refused the chooser
        // is followed by a message, and Edit4 keeps the old path.
        QCOMPARE(asked.size(), taken ? 1 : 2);
        if (!taken)
            QVERIFY(asked[1].text.contains("longer than the 150 characters"));
    }
};

LEDGER_TEST_MAIN(EntryFieldsTest)
#include "entryfields_test.moc"
