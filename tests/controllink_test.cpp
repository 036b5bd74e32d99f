/*
 * Tests that DataControlLink ties one field of a DataSet's current row, reached through a
 * BindSource, to a QLineEdit or a QComboBox and keeps the two in step in both directions. Each
 * test builds a small table, wraps it in a BindSource and attaches a link to a widget. It then
 * moves the table's cursor and checks the widget, or changes the widget and checks the field and
 * the table's state. A line edit writes only when editing finishes, which puts the table in Edit
 * state, while a combo writes as soon as its index changes. Refused or unreadable entries leave
 * the field alone and show its value again.
 */
#include "platform/datalink/controllink.h"
#include "platform/dataset/dataset.h"
#include "testsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

#include <memory>

namespace {

// Builds two rows, both "Purchase", with quantities 1500 and 7, and leaves the cursor on the 1500
// row, which the tests expect to be shown first. setValue counts fields from zero, so 1 is
// Quantity and 2 is Transaction, and ID is never set.
std::unique_ptr<DataSet> trades()
{
    auto table = std::make_unique<DataSet>();
    table->setFieldDefs({ { "ID", FieldType::AutoInc }, { "Quantity", FieldType::Float },
        { "Transaction", FieldType::Text, 20 } });
    table->createDataSet();
    for (double quantity : { 1500.0, 7.0 }) {
        table->append();
        table->setValue(1, quantity);
        table->setValue(2, "Purchase");
        table->post();
    }
    table->first();
    return table;
}

} // namespace

class ControlLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void editShowsCurrentRowAndWritesWhenLeft()
    {
        auto table = trades();
        BindSource source(table.get());
        QLineEdit edit;
        DataControlLink link(&source, &edit, "Quantity");
        // Once the format is set, 1500 shows as "1,500": thousands are grouped, and the point is
        // dropped because there is no fraction.
        link.setDisplayFormat("#,###,###,###.####");
        QCOMPARE(edit.text(), QString("1,500"));
        // Moving the table's cursor is enough to update the edit; no refresh call is needed.
        table->next();
        QCOMPARE(edit.text(), QString("7"));

        edit.setText("2,000.25"); // typing alone writes nothing
        QCOMPARE(table->value(1).toDouble(), 7.0);
        QCOMPARE(table->state(), DataSet::State::Browse);
        emit edit.editingFinished(); // leaving the edit
        // The link opens the edit itself, and the test posts it so that the next entry starts
        // again from Browse.
        QCOMPARE(table->state(), DataSet::State::Edit);
        QCOMPARE(table->value(1).toDouble(), 2000.25);
        table->post();

        edit.setText("many");
        emit edit.editingFinished(); // not a number: the field wins
        QCOMPARE(table->value(1).toDouble(), 2000.25);
        QCOMPARE(edit.text(), QString("2,000.25"));
    }

    // A transaction date typed with a two-digit year is stored in this century
    // and shown again with four digits.
    void dateEditKeepsTheCentury()
    {
        DataSet table;
        table.setFieldDefs(
            { { "ID", FieldType::AutoInc }, { "TransDateDsp", FieldType::DateTime } });
        table.createDataSet();
        table.append();
        table.setValue(1, QDateTime(QDate(2016, 3, 5), QTime(0, 0)));
        table.post();
        table.first();
        BindSource source(&table);
        QLineEdit edit;
        DataControlLink link(&source, &edit, "TransDateDsp");
        // The date is shown with a four-digit year even though the next entry types only two
        // digits.
        link.refresh();
        QCOMPARE(edit.text(), QString("3/5/2016"));
        edit.setText("4/6/16");
        emit edit.editingFinished();
        QCOMPARE(table.value(1).toDateTime(), QDateTime(QDate(2016, 4, 6), QTime(0, 0)));
        QCOMPARE(edit.text(), QString("4/6/2016"));
    }

    // An edit bound to a text field takes no more than the field keeps; one
    // bound to another type keeps Qt's own limit.
    void editTakesItsFieldSize_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("maxLength");
        QTest::newRow("text(20)") << "Transaction" << 20;
        // The constructed QLineEdit gives Qt's default limit, so a Float field and an unknown
        // field name both leave the edit's limit as it was.
        QTest::newRow("float") << "Quantity" << QLineEdit().maxLength();
        QTest::newRow("no such field") << "Nothing" << QLineEdit().maxLength();
    }
    void editTakesItsFieldSize()
    {
        QFETCH(QString, field);
        QFETCH(int, maxLength);
        auto table = trades();
        BindSource source(table.get());
        QLineEdit edit;
        DataControlLink link(&source, &edit, field);
        QCOMPARE(edit.maxLength(), maxLength);
        // Thirty key clicks are cut to 20 by the Text(20) field, while Qt's default limit, which
        // is far above 30, keeps all of them.
        QTest::keyClicks(&edit, QString(30, QLatin1Char('7')));
        QCOMPARE(edit.text().size(), std::min(maxLength, 30));
    }

    // A typed number that is not finite, or that the check refuses, leaves the
    // field as it was, shows it again and says why.
    void typedNumbersRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("inf") << "inf"
                             << "The Quantity \"inf\" was not taken: it is not a finite number.";
        QTest::newRow("nan") << "nan"
                             << "The Quantity \"nan\" was not taken: it is not a finite number.";
        QTest::newRow("refused by the check") << "-5"
                                              << "The Quantity \"-5\" was not taken: below zero.";
    }
    void typedNumbersRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto table = trades();
        BindSource source(table.get());
        QLineEdit edit;
        DataControlLink link(&source, &edit, "Quantity");
        // The check gets the table, a row, a field and the parsed value. An empty string accepts
        // the value, and any other string becomes the reason quoted after "was not taken:".
        link.setNumberEntryCheck([](const DataSet &, int, int, double value) {
            return value < 0 ? QStringLiteral("below zero") : QString();
        });
        link.refresh();
        QSignalSpy refused(&link, &DataControlLink::entryRefused);
        edit.setText(typed);
        emit edit.editingFinished();
        // A refused entry never opens an edit, so the table stays in Browse.
        QCOMPARE(table->state(), DataSet::State::Browse);
        QCOMPARE(table->value(1).toDouble(), 1500.0);
        // With no display format the value shows in the general form, "1500", not "1,500".
        QCOMPARE(edit.text(), QString("1500"));
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused[0][0].toString(), message);
    }

    void comboWritesAtOnce()
    {
        auto table = trades();
        BindSource source(table.get());
        QComboBox combo;
        combo.addItems({ "Purchase", "Sell", "Split" });
        DataControlLink link(&source, &combo, "Transaction");
        QCOMPARE(combo.currentText(), QString("Purchase"));
        // Changing the index writes "Sell" at once, with no editingFinished needed; the test then
        // posts it and moves on to the second row, which shows its own "Purchase".
        combo.setCurrentIndex(1);
        QCOMPARE(table->value(2).toString(), QString("Sell"));
        table->post();
        table->next();
        QCOMPARE(combo.currentText(), QString("Purchase"));
    }
};

LEDGER_TEST_MAIN(ControlLinkTest)
#include "controllink_test.moc"
