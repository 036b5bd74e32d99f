#include "platform/datalink/controllink.h"
#include "platform/dataset/dataset.h"
#include "testsupport.h"

#include <QComboBox>
#include <QLineEdit>

#include <memory>

namespace {

std::unique_ptr<DataSet> trades()
{
    auto table = std::make_unique<DataSet>();
    table->setFieldDefs({{"ID", FieldType::AutoInc},
                         {"Quantity", FieldType::Float},
                         {"Transaction", FieldType::Text, 20}});
    table->createDataSet();
    for (double quantity : {1500.0, 7.0}) {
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
        link.setDisplayFormat("#,###,###,###.####");
        QCOMPARE(edit.text(), QString("1,500"));
        table->next();
        QCOMPARE(edit.text(), QString("7"));

        edit.setText("2,000.25"); // typing alone writes nothing
        QCOMPARE(table->value(1).toDouble(), 7.0);
        QCOMPARE(table->state(), DataSet::State::Browse);
        emit edit.editingFinished(); // leaving the edit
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
        table.setFieldDefs({{"ID", FieldType::AutoInc}, {"TransDateDsp", FieldType::DateTime}});
        table.createDataSet();
        table.append();
        table.setValue(1, QDateTime(QDate(2016, 3, 5), QTime(0, 0)));
        table.post();
        table.first();
        BindSource source(&table);
        QLineEdit edit;
        DataControlLink link(&source, &edit, "TransDateDsp");
        link.refresh();
        QCOMPARE(edit.text(), QString("3/5/2016"));
        edit.setText("4/6/16");
        emit edit.editingFinished();
        QCOMPARE(table.value(1).toDateTime(), QDateTime(QDate(2016, 4, 6), QTime(0, 0)));
        QCOMPARE(edit.text(), QString("4/6/2016"));
    }

    void comboWritesAtOnce()
    {
        auto table = trades();
        BindSource source(table.get());
        QComboBox combo;
        combo.addItems({"Purchase", "Sell", "Split"});
        DataControlLink link(&source, &combo, "Transaction");
        QCOMPARE(combo.currentText(), QString("Purchase"));
        combo.setCurrentIndex(1);
        QCOMPARE(table->value(2).toString(), QString("Sell"));
        table->post();
        table->next();
        QCOMPARE(combo.currentText(), QString("Purchase"));
    }
};

LEDGER_TEST_MAIN(ControlLinkTest)
#include "controllink_test.moc"
