#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_p.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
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
        const QList<FieldDef> fields { { QStringLiteral("ID"), FieldType::AutoInc },
            { QStringLiteral("Symbol"), FieldType::Text, 10 },
            { QStringLiteral("Price"), FieldType::Float, 0, 4 } };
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

    // A table file of many megabytes is read a piece at a time straight
    // into its columns: every value must still come back, and damage
    // anywhere in it must still be found.
    void largeFileLoadsPieceByPiece()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Large.cds"));
        const QList<FieldDef> fields { { QStringLiteral("ID"), FieldType::AutoInc },
            { QStringLiteral("Name"), FieldType::Text, 100 },
            { QStringLiteral("Price"), FieldType::Float, 0, 4 } };
        constexpr int rows = 300000;
        const auto nameOf = [](int i) {
            return QStringLiteral("Holding %1 of a portfolio large enough to page").arg(i);
        };
        {
            DataSet t;
            t.setFieldDefs(fields);
            t.setFileName(path);
            t.createDataSet();
            for (int i = 0; i < rows; ++i) {
                t.append();
                t.setValue(1, nameOf(i));
                t.setValue(2, i * 0.25);
                t.post();
            }
            t.saveToFile();
        }
        QVERIFY(QFileInfo(path).size() > 16 << 20);
        {
            DataSet t;
            t.setFileName(path);
            t.open();
            QCOMPARE(t.recordCount(), rows);
            for (int r = 0; r < rows; ++r) {
                QCOMPARE(t.valueAt(r, 0).toInt(), r + 1);
                QCOMPARE(t.valueAt(r, 1).toString(), nameOf(r));
                QCOMPARE(t.valueAt(r, 2).toDouble(), r * 0.25);
            }
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        for (const qint64 at : { file.size() / 2, file.size() - 100 }) {
            QVERIFY(file.seek(at));
            char byte = 0;
            QVERIFY(file.getChar(&byte));
            QVERIFY(file.seek(at));
            QVERIFY(file.putChar(char(byte ^ 0x10)));
            QVERIFY(file.flush());
            DataSet t;
            t.setFileName(path);
            try {
                t.open();
                QFAIL("a damaged file was loaded");
            } catch (const DataSetError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("checksum mismatch")),
                    qPrintable(e.message()));
            }
            QVERIFY(file.seek(at));
            QVERIFY(file.putChar(byte));
            QVERIFY(file.flush());
        }
    }

    // Room for a large bulk read takes a block a closed table gave back,
    // and gives it back when the last copy of it goes.
    void floatBuffersReuseWhatTablesGaveBack()
    {
        constexpr int rows = 50000;
        {
            DataSet t;
            t.setFieldDefs({ { QStringLiteral("Price"), FieldType::Float, 0, 4 } });
            t.createDataSet();
            for (int i = 0; i < rows; ++i) {
                t.append();
                t.setValue(0, i * 0.5);
                t.post();
            }
        }
        const size_t kept = DataSetInternal::largeBytesKept();
        QVERIFY(kept >= rows * sizeof(double));
        std::shared_ptr<double[]> copy;
        {
            const std::shared_ptr<double[]> buffer = DataSet::floatBuffer(rows);
            QVERIFY(DataSetInternal::largeBytesKept() < kept);
            std::fill(buffer.get(), buffer.get() + rows, 1.5);
            copy = buffer;
        }
        QCOMPARE(copy[rows - 1], 1.5);
        QVERIFY(DataSetInternal::largeBytesKept() < kept);
        copy.reset();
        QCOMPARE(DataSetInternal::largeBytesKept(), kept);
    }
};

LEDGER_TEST_MAIN(DataSetMemoryTest)
#include "datasetmemory_test.moc"
