/*
 * Tests the helpers that turn numbers, dates and times into display text and back again, together
 * with DataGridLink, a Qt item model that shows a DataSet as a grid. Data-driven tests fix the
 * exact text expected in both directions, including date forms that depend on the locale the
 * process runs under. The grid tests attach a link to a four-row holdings table, often with
 * QAbstractItemModelTester watching it. They then change the table (filter, sort order, append,
 * post, delete, close, background open) or drive the model (setData, selection changes, going
 * inactive). Each time they check that the row count, cells, flags, the current index and the
 * table's cursor still agree.
 */
#include "platform/datalink/gridlink.h"
#include "platform/dataset/dataset.h"
#include "testsupport.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QSignalSpy>

#include <memory>

namespace {

// As the displayFormat rows show, this format groups thousands with commas, keeps at most four
// decimals, drops trailing zeros and drops the point of a whole number.
const QString kFormat = QStringLiteral("#,###,###,###.####");

// Rows go in as IBM, AAPL, MSFT, KO, each with Price 12.5, and the cursor is left on IBM.
// Unsorted, row 0 is IBM and row 1 keeps Quantity 10, which the refusal tests check is left
// untouched.
std::unique_ptr<DataSet> holdings()
{
    auto table = std::make_unique<DataSet>();
    table->setFieldDefs({ { "ID", FieldType::AutoInc }, { "Symbol", FieldType::Text, 10 },
        { "Quantity", FieldType::Float }, { "Price", FieldType::Float } });
    table->createDataSet();
    const QList<std::pair<QString, double>> rows
        = { { "IBM", 1234.5 }, { "AAPL", 10 }, { "MSFT", 0.12345 }, { "KO", 2500000 } };
    for (const auto &[symbol, quantity] : rows) {
        table->append();
        table->setValue(1, symbol);
        table->setValue(2, quantity);
        table->setValue(3, 12.5);
        table->post();
    }
    table->first();
    return table;
}

} // namespace

class DataLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void displayFormat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped thousands") << 1234567.891 << kFormat << "1,234,567.891";
        // 1.23456 rounded to four decimals is 1.2346.
        QTest::newRow("four decimals at most") << 1.23456 << kFormat << "1.2346";
        QTest::newRow("trailing zeros dropped") << 2.5 << kFormat << "2.5";
        // 2.00001 rounds to 2.0000, so both the zeros and the point are dropped.
        QTest::newRow("whole number has no point") << 2.00001 << kFormat << "2";
        QTest::newRow("zero") << 0.0 << kFormat << "0";
        QTest::newRow("below one keeps its zero") << 0.5 << kFormat << "0.5";
        QTest::newRow("negative") << -2500.25 << kFormat << "-2,500.25";
        // -0.00001 rounds to zero and loses its minus sign rather than showing "-0".
        QTest::newRow("tiny negative rounds to zero") << -0.00001 << kFormat << "0";
        QTest::newRow("trillions") << 1e12 << kFormat << "1,000,000,000,000";
        // An empty format gives the general form, with no grouping.
        QTest::newRow("no format: general form") << 1234.5 << QString() << "1234.5";
    }
    void displayFormat()
    {
        QFETCH(double, value);
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(formatDisplayFloat(value, format), text);
    }

    void parseEditedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("grouped") << "1,234.5" << true << 1234.5;
        QTest::newRow("plain") << "42" << true << 42.0;
        QTest::newRow("blanks around") << "  7.25 " << true << 7.25;
        QTest::newRow("negative") << "-3,000" << true << -3000.0;
        QTest::newRow("not a number") << "abc" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        // An overflowing number still parses as ok and comes back as infinity, so refusing
        // non-finite values is left to the links, as their typedNumbersRefused tests show.
        QTest::newRow("too large reads as infinity") << "1e309" << true << qInf();
    }
    void parseEditedText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        bool parsed = false;
        QCOMPARE(parseDisplayFloat(text, &parsed), value);
        QCOMPARE(parsed, ok);
    }

    // Typed dates in the forms of the locale the test runs under (the same
    // table runs under en_US, de_DE and C): short and long forms, with or
    // without leading zeros, ISO; a two-digit year lands within 50 years of
    // today, not in the 1900s. Anything else is refused with a message that
    // shows the form to type.
    void typedDates_data()
    {
        QTest::addColumn<QString>("en_US");
        QTest::addColumn<QString>("de_DE");
        QTest::addColumn<QString>("C");
        QTest::addColumn<QDate>("date"); // invalid: refused
        const int year = QDate::currentDate().year();
        // Gives the last two digits of a year, padded to two, so a year ending in 5 gives "05".
        const auto yy = [](int y) { return QString::number(y % 100).rightJustified(2, '0'); };
        const QDate march5(2016, 3, 5);
        QTest::newRow("short, no leading zeros") << "3/5/16"
                                                 << "5.3.16"
                                                 << "3/5/16" << march5;
        QTest::newRow("short, leading zeros") << "03/05/16"
                                              << "05.03.16"
                                              << "03/05/16" << march5;
        QTest::newRow("four-digit year") << "3/5/2016"
                                         << "5.3.2016"
                                         << "3/5/2016" << march5;
        QTest::newRow("four-digit year, leading zeros") << "03/05/2016"
                                                        << "05.03.2016"
                                                        << "03/05/2016" << march5;
        // Each column holds the text its locale displays for this date, so what the links show can
        // be read back in.
        QTest::newRow("as shown") << "3/5/2016"
                                  << "05.03.2016"
                                  << "5 Mar 2016" << march5;
        QTest::newRow("long form") << "Saturday, March 5, 2016"
                                   << "Samstag, 5. März 2016"
                                   << "Saturday, 5 March 2016" << march5;
        QTest::newRow("long form without the weekday") << "March 5, 2016"
                                                       << "5. März 2016"
                                                       << "5 March 2016" << march5;
        QTest::newRow("ISO") << "2016-03-05"
                             << "2016-03-05"
                             << "2016-03-05" << march5;
        // A trailing time is accepted; only the date part is compared.
        QTest::newRow("with a time") << "3/5/16 9:30 AM"
                                     << "05.03.16 09:30"
                                     << "5 Mar 2016 09:30:00" << march5;
        QTest::newRow("four digits keep an old year") << "3/5/1916"
                                                      << "5.3.1916"
                                                      << "3/5/1916" << QDate(1916, 3, 5);
        // Year+50 and year-50 share their last two digits, so the row for +49 reads forward while
        // the row for +50 reads back to year-50. The two-digit window therefore runs from 50 years
        // back to 49 years ahead.
        QTest::newRow("49 years ahead") << "1/2/" + yy(year + 49) << "2.1." + yy(year + 49)
                                        << "1/2/" + yy(year + 49) << QDate(year + 49, 1, 2);
        QTest::newRow("50 years back") << "1/2/" + yy(year + 50) << "2.1." + yy(year + 50)
                                       << "1/2/" + yy(year + 50) << QDate(year - 50, 1, 2);
        QTest::newRow("no such month") << "13/32/16"
                                       << "32.13.16"
                                       << "13/32/16" << QDate();
        QTest::newRow("no such day") << "2/30/16"
                                     << "30.2.16"
                                     << "2/30/16" << QDate();
        // The other locale's day/month order is refused rather than read with day and month
        // swapped: 31.12 under en_US and 12/31 under de_DE.
        QTest::newRow("another locale's form") << "31.12.2016"
                                               << "12/31/2016"
                                               << "31.12.2016" << QDate();
        QTest::newRow("not a date") << "soon"
                                    << "bald"
                                    << "soon" << QDate();
    }
    void typedDates()
    {
        // The locale the test runs under (LC_ALL), not the tests' usual en_US.
        const QLocale previous;
        // Switching to the system locale lets one run per LC_ALL setting cover each column. The
        // guard puts the previous default back even when QSKIP or a failed compare returns early.
        QLocale::setDefault(QLocale::system());
        const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
        const QString locale = QLocale().name();
        // The text the refusal message shows for each locale, namely how 31 December 2016 is
        // written there. Locales without an entry are skipped.
        const QHash<QString, QString> example { { "en_US", "12/31/2016" },
            { "de_DE", "31.12.2016" }, { "C", "31 Dec 2016" } };
        if (!example.contains(locale))
            QSKIP(qPrintable("no column for the locale " + locale));
        QFETCH(QString, en_US);
        QFETCH(QString, de_DE);
        QFETCH(QString, C);
        // Picks the column that matches the running locale.
        const QString text = QHash<QString, QString> { { "en_US", en_US }, { "de_DE", de_DE },
            { "C", C } }[locale];
        QFETCH(QDate, date);
        const QDateTime moment = parseDisplayDateTime(text);
        QCOMPARE(moment.date(), date);
        // Only refused rows check the message, which shows the typed text and the locale's own
        // example.
        if (!date.isValid())
            QCOMPARE(dateEntryRefusal(text),
                "The date \"" + text + "\" was not taken: type it as " + example[locale] + ".");
    }

    void datesShowFourDigitYears_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("en_US") << "en_US"
                               << "3/5/2016";
        QTest::newRow("de_DE") << "de_DE"
                               << "05.03.2016";
    }
    void datesShowFourDigitYears()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        const QLocale previous;
        QLocale::setDefault(QLocale(locale));
        const QString day = formatDisplayValue(
            FieldType::DateTime, QDateTime(QDate(2016, 3, 5), QTime(0, 0)), {});
        const QString withTime = formatDisplayValue(
            FieldType::DateTime, QDateTime(QDate(2016, 3, 5), QTime(9, 30)), {});
        // The default is restored before the compares, because a failed QCOMPARE returns at once
        // and would leave the changed locale for the tests after it.
        QLocale::setDefault(previous);
        QCOMPARE(day, text);
        // With a time, the text starts with the same date and a space; the form of the time is not
        // fixed here.
        QVERIFY2(withTime.startsWith(text + ' '), qPrintable(withTime));
        // What is shown reads back as the same day.
        QLocale::setDefault(QLocale(locale));
        const QDate back = parseDisplayDateTime(day).date();
        QLocale::setDefault(previous);
        QCOMPARE(back, QDate(2016, 3, 5));
    }

    // The model stays consistent through everything the table does to its view.
    void modelConsistentUnderTableChanges()
    {
        auto table = holdings();
        DataGridLink link;
        link.setDataSet(table.get());
        // The tester checks the model's invariants on every signal the link emits and reports any
        // breach as a QtTest failure.
        QAbstractItemModelTester tester(
            &link, QAbstractItemModelTester::FailureReportingMode::QtTest);

        QCOMPARE(link.columnCount(), 4);
        QCOMPARE(link.rowCount(), 4);
        // Only the IBM row passes the filter.
        table->setFilter("[Symbol] = 'IBM'");
        QCOMPARE(link.rowCount(), 1);
        table->setFilter({});
        // Sorting by Symbol brings AAPL to row 0 in column 1.
        table->setIndexFieldNames("Symbol");
        QCOMPARE(link.index(0, 1).data().toString(), QString("AAPL"));
        table->append(); // the pending row shows before it is posted
        QCOMPARE(link.rowCount(), 5);
        table->setValue(1, "ZZ");
        // The pending row sits at the table's recNo, and column 1 is Symbol.
        QCOMPARE(link.index(table->recNo(), 1).data().toString(), QString("ZZ"));
        table->post();
        QCOMPARE(link.rowCount(), 5);
        // Deleting the current record brings the count back to four.
        table->deleteRecord();
        QCOMPARE(link.rowCount(), 4);
        // A closed table shows no rows.
        table->close();
        QCOMPARE(link.rowCount(), 0);
    }

    void cellsFollowFieldsAndFormats()
    {
        auto table = holdings();
        DataGridLink link;
        link.setDataSet(table.get());
        link.setDisplayFormat("Quantity", kFormat);
        // The header shows the field name.
        QCOMPARE(link.headerData(2, Qt::Horizontal).toString(), QString("Quantity"));
        QCOMPARE(link.index(0, 2).data().toString(), QString("1,234.5"));
        // 0.12345 keeps four decimals and rounds to "0.1235", and 2,500,000 is grouped in threes.
        QCOMPARE(link.index(2, 2).data().toString(), QString("0.1235"));
        QCOMPARE(link.index(3, 2).data().toString(), QString("2,500,000"));
        // Price has no format: the general form.
        QCOMPARE(link.index(0, 3).data().toString(), QString("12.5"));
    }

    void editingWritesTheField()
    {
        auto table = holdings();
        DataGridLink link;
        link.setDataSet(table.get());
        link.setDisplayFormat("Quantity", kFormat);
        QVERIFY(link.flags(link.index(1, 2)) & Qt::ItemIsEditable);
        // The AutoInc ID column cannot be edited, while the Float column can.
        QVERIFY(!(link.flags(link.index(1, 0)) & Qt::ItemIsEditable)); // the auto-number
        // setData moves the table's cursor to the edited row (recNo 1) and writes the grouped text
        // parsed as 3000.5.
        QVERIFY(link.setData(link.index(1, 2), "3,000.5"));
        QCOMPARE(table->recNo(), 1);
        QCOMPARE(table->value(2).toDouble(), 3000.5);
        // Text that does not parse makes setData return false and leaves 3000.5 in place.
        QVERIFY(!link.setData(link.index(1, 2), "lots")); // refused, field kept
        QCOMPARE(table->value(2).toDouble(), 3000.5);

        // Read-only clears the edit flag and makes setData refuse every write.
        link.setReadOnly(true);
        QVERIFY(!(link.flags(link.index(1, 2)) & Qt::ItemIsEditable));
        QVERIFY(!link.setData(link.index(1, 2), "1"));
    }

    // Typed numbers that are not finite never reach the field, nor do those
    // the link's check refuses; each refusal is told once, with its reason.
    void typedNumbersRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // "" when the number is taken
        const QString notFinite = "The Quantity \"%1\" was not taken: it is not a finite number.";
        QTest::newRow("nan") << "nan" << notFinite.arg("nan");
        QTest::newRow("NaN") << "NaN" << notFinite.arg("NaN");
        QTest::newRow("inf") << "inf" << notFinite.arg("inf");
        // The blanks around the typed text are trimmed before it is quoted in the message.
        QTest::newRow("-inf") << " -inf " << notFinite.arg("-inf");
        // 1e309 overflows to infinity, so the not-finite message is reported, not the check's
        // reason.
        QTest::newRow("too large for a double") << "1e309" << notFinite.arg("1e309");
        QTest::newRow("refused by the check") << "1e308"
                                              << "The Quantity \"1e308\" was not taken: too large.";
        QTest::newRow("finite and accepted") << "1e290"
                                             << "";
    }
    void typedNumbersRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto table = holdings();
        DataGridLink link;
        link.setDataSet(table.get());
        // Multiplies the typed value by the row's Price of 12.5: 1e308 gives 1.25e309, which is
        // above 1e300 and refused, while 1e290 gives 1.25e291 and is taken.
        link.setNumberEntryCheck([](const DataSet &t, int row, int field, double value) {
            const double price = t.valueAt(row, 3).toDouble();
            return field == 2 && value * price > 1e300 ? QStringLiteral("too large") : QString();
        });
        QSignalSpy refused(&link, &DataGridLink::entryRefused);
        QCOMPARE(link.setData(link.index(1, 2), typed), message.isEmpty());
        // A refused entry leaves AAPL's Quantity at 10.
        QCOMPARE(table->valueAt(1, 2).toDouble(), message.isEmpty() ? 1e290 : 10.0);
        QCOMPARE(refused.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(refused[0][0].toString(), message);
    }

    // A text cell's editor may take as many characters as its field keeps.
    void textCellsGiveTheirFieldSize()
    {
        auto table = holdings();
        DataGridLink link;
        link.setDataSet(table.get());
        // Symbol is Text(10), so its editor may take 10 characters, while a Float cell gives no
        // limit at all.
        QCOMPARE(link.index(0, 1).data(DataGridLink::MaxLengthRole), QVariant(10));
        QVERIFY(!link.index(0, 2).data(DataGridLink::MaxLengthRole).isValid());
    }

    // The current cell follows the table in the first shown column, never in
    // the hidden ones before it, and the current row is selected whole.
    void currentCellStaysInShownColumns()
    {
        auto table = holdings();
        DataGridLink link;
        link.setDataSet(table.get());
        QItemSelectionModel selection(&link);
        link.setSelectionModel(&selection);
        // With no home column set, the current cell is at column 0, the ID column.
        QCOMPARE(selection.currentIndex(), link.index(0, 0)); // no home set: Qt's own first cell
        // Setting a home column moves the current cell on the current row to that column.
        link.setHomeColumn(1);
        QCOMPARE(selection.currentIndex(), link.index(0, 1));
        for (int row : { 2, 1, 3 }) {
            table->setRecNo(row);
            QCOMPARE(selection.currentIndex(), link.index(row, 1));
            QVERIFY(selection.isRowSelected(row));
            // The whole row is selected: as many selected cells as there are columns.
            QCOMPARE(selection.selectedIndexes().size(), link.columnCount());
        }
        // A column the user chose is kept while the table moves.
        selection.setCurrentIndex(link.index(3, 3), QItemSelectionModel::ClearAndSelect);
        table->setRecNo(0);
        QCOMPARE(selection.currentIndex(), link.index(0, 3));
        // A reload puts it back in the first shown column.
        table->setFilter("[Symbol] = 'KO'");
        QCOMPARE(selection.currentIndex(), link.index(0, 1));
    }

    void currentRowFollowedBothWays()
    {
        auto table = holdings();
        DataGridLink link;
        link.setDataSet(table.get());
        QItemSelectionModel selection(&link);
        link.setSelectionModel(&selection);

        // The table's cursor moves the current index, and a current-index change from the view
        // moves recNo back.
        table->setRecNo(2);
        QCOMPARE(selection.currentIndex().row(), 2);
        selection.setCurrentIndex(link.index(1, 1), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(table->recNo(), 1);
        table->last();
        QCOMPARE(selection.currentIndex().row(), 3);
    }

    void inactiveLinkShowsNothing()
    {
        auto table = holdings();
        DataGridLink link;
        link.setDataSet(table.get());
        QItemSelectionModel selection(&link);
        link.setSelectionModel(&selection);
        // Inactive, the model reports no rows or columns.
        link.setActive(false);
        QCOMPARE(link.rowCount(), 0);
        QCOMPARE(link.columnCount(), 0);
        table->setRecNo(3); // not followed while off
        // Switching back on shows every row and places the current index on row 3, where the table
        // was moved while the link was off.
        link.setActive(true);
        QCOMPARE(link.rowCount(), 4);
        QCOMPARE(selection.currentIndex().row(), 3);
    }

    // A table being read in the background shows empty and is not waited
    // for; its rows and current row show once it is taken over.
    void tableOpeningShowsEmptyUntilItIsIn()
    {
        TestSupport::ScopedWorkDir dir;
        {
            // The seed table goes out of scope at the end of its block, before h.cds is opened
            // again.
            auto seed = holdings();
            seed->saveToFile("h.cds");
        }
        DataSet table;
        table.setFileName("h.cds");
        DataGridLink link;
        link.setDataSet(&table);
        QItemSelectionModel selection(&link);
        link.setSelectionModel(&selection);
        QAbstractItemModelTester tester(
            &link, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // While the rows are read in the background, the model reports no rows, no columns and no
        // header data, and none of these calls blocks.
        table.openInBackground();
        QCOMPARE(link.rowCount(), 0);
        QCOMPARE(link.columnCount(), 0);
        QCOMPARE(link.headerData(1, Qt::Horizontal), QVariant());
        QVERIFY(table.isOpening()); // nothing above waited for the rows

        // QTRY_COMPARE keeps processing events until the rows appear, so the take-over arrives
        // through the event loop; the first row then becomes current.
        QTRY_COMPARE(link.rowCount(), 4);
        QCOMPARE(link.columnCount(), 4);
        QCOMPARE(link.index(0, 1).data().toString(), QString("IBM"));
        QCOMPARE(selection.currentIndex().row(), 0);
    }
};

LEDGER_TEST_MAIN(DataLinkTest)
#include "datalink_test.moc"
