#include "platform/dataset/dataset.h"
#include "testsupport.h"

class DataSetTest : public QObject
{
    Q_OBJECT
private slots:
    void fieldDefsKept()
    {
        DataSet table;
        table.setFieldDefs({{"ID", FieldType::AutoInc}, {"Name", FieldType::Text, 20}});
        QCOMPARE(table.fieldCount(), 2);
    }
};

LEDGER_TEST_MAIN(DataSetTest)
#include "dataset_test.moc"
