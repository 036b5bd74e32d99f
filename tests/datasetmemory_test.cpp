#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_p.h"
#include "testsupport.h"

#include <QTemporaryDir>

// The memory large tables take and give back, in a process of its own so
// that no other table's blocks are counted.
class DataSetMemoryTest : public QObject
{
    Q_OBJECT

private slots:
    // A table that grows between reopens (History at every save) asks for a
    // little more each time; what is kept after a close must not pile up.
    void keptMemoryStaysWithinTheTableAsItGrows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Growing.cds"));
        const QList<FieldDef> fields{{QStringLiteral("ID"), FieldType::AutoInc},
                                     {QStringLiteral("Symbol"), FieldType::Text, 10},
                                     {QStringLiteral("Price"), FieldType::Float, 0, 4}};
        const auto addRows = [](DataSet &t, int count) {
            for (int i = 0; i < count; ++i) {
                t.append();
                t.setValue(1, QStringLiteral("S%1").arg(i % 5000));
                t.setValue(2, i * 0.25);
                t.post();
            }
        };
        {
            DataSet t;
            t.setFieldDefs(fields);
            t.setFileName(path);
            t.createDataSet();
            addRows(t, 100000);
            t.saveToFile();
        }
        DataSet t;
        t.setFileName(path);
        size_t tableBytes = 0;
        for (int round = 0; round < 60; ++round) {
            t.open();
            tableBytes = DataSetInternal::largeBytesInUse();
            addRows(t, 1000);
            t.saveToFile();
            t.close();
        }
        QVERIFY(tableBytes > 0);
        QVERIFY2(DataSetInternal::largeBytesKept() <= 2 * tableBytes,
                 qPrintable(QStringLiteral("%1 bytes kept for a table of %2")
                                .arg(DataSetInternal::largeBytesKept())
                                .arg(tableBytes)));
    }
};

LEDGER_TEST_MAIN(DataSetMemoryTest)
#include "datasetmemory_test.moc"
