#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_p.h"
#include "platform/dataset/datasetimpl.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <sys/mman.h>

namespace {

using DataSetInternal::Store;

// A store as a table file gives it, read from the file: `texts` as one
// text field, a null for each invalid entry.
Store loadedTexts(const QList<QByteArray> &texts, int fieldSize = 20)
{
    Store written;
    written.setDefs({ { QStringLiteral("Text"), FieldType::Text, fieldSize } });
    for (const QByteArray &text : texts) {
        const size_t row = written.addRow();
        written.cols[0].setText(row, text);
        written.cols[0].setNull(row, text.isNull());
    }
    QTemporaryFile file;
    if (!file.open())
        qFatal("no temporary file");
    DataSetInternal::writeTable(written, [&file](const char *data, size_t size) {
        return file.write(data, qint64(size)) == qint64(size);
    });
    file.flush();
    return DataSetInternal::decodeTable({ file.handle(), size_t(file.size()) });
}

// Every live row's text, in row order; a null as a null QByteArray.
QList<QByteArray> textsOf(const Store &store)
{
    QList<QByteArray> out;
    const DataSetInternal::Column &c = store.cols[0];
    for (size_t row = 0; row < store.rows; ++row)
        if (!store.isDead(row))
            out << (c.isNull(row) ? QByteArray()
                                  : QByteArray(c.textData(row), qsizetype(c.txt[row].len)));
    return out;
}

// The store as a file holds it: written, then decoded again; empty when
// the write fails.
Store writtenAndReadBack(const Store &store)
{
    QByteArray file;
    const bool written = DataSetInternal::writeTable(store, [&file](const char *data, size_t size) {
        file.append(data, qsizetype(size));
        return true;
    });
    if (!written) { // no rows: the comparison that follows fails
        Store none;
        none.setDefs(store.defs);
        return none;
    }
    return DataSetInternal::decodeTable({ file.constData(), size_t(file.size()) });
}

} // namespace

// The memory large tables take and give back, in a process of its own so
// that no other table's blocks are counted.
class DataSetMemoryTest : public QObject
{
    Q_OBJECT

private slots:
    // A loaded text equal to the row before's shares its bytes. Writing a
    // row's text, nulling or dropping it must leave every other row as it
    // was, compaction must keep the sharing, and the file written after
    // must give every row back.
    void sharedTextsStayApart_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<QByteArray>>("expected");
        const QList<QByteArray> loaded { "AC1", "AC1", "AC1", "", "", "B", "B", "AC1", {}, {} };
        QTest::newRow("as loaded") << QStringList() << loaded;
        QTest::newRow("inside a run, shorter")
            << QStringList { "1=X" }
            << QList<QByteArray> { "AC1", "X", "AC1", "", "", "B", "B", "AC1", {}, {} };
        QTest::newRow("first of a run, as long, then the others") << QStringList { "0=ZZZ", "1=QQ",
            "0=Y" } << QList<QByteArray> { "Y", "QQ", "AC1", "", "", "B", "B", "AC1", {}, {} };
        QTest::newRow("one row written twice, then its old partner")
            << QStringList { "1=QQQ", "1=R", "2=S" }
            << QList<QByteArray> { "AC1", "R", "S", "", "", "B", "B", "AC1", {}, {} };
        QTest::newRow("null and empty in a run") << QStringList { "6=null",
            "0=" } << QList<QByteArray> { "", "AC1", "AC1", "", "", "B", {}, "AC1", {}, {} };
        QTest::newRow("rows dropped and compacted") << QStringList { "kill 1", "kill 5", "kill 3",
            "compact" } << QList<QByteArray> { "AC1", "AC1", "", "B", "AC1", {}, {} };
        QTest::newRow("written, then the arena compacted")
            << QStringList { "1=A LONGER TEXT", "5=C", "0=D", "kill 6", "compact text" }
            << QList<QByteArray> { "D", "A LONGER TEXT", "AC1", "", "", "C", "AC1", {}, {} };
        QTest::newRow("every row of a run written, then compacted")
            << QStringList { "5=E", "6=F", "compact text", "6=G" }
            << QList<QByteArray> { "AC1", "AC1", "AC1", "", "", "E", "G", "AC1", {}, {} };
    }
    void sharedTextsStayApart()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<QByteArray>, expected);
        Store store = loadedTexts({ "AC1", "AC1", "AC1", "", "", "B", "B", "AC1", {}, {} });
        DataSetInternal::Column &c = store.cols[0];
        QCOMPARE(c.arena.size(), size_t(7)); // "AC1", "B", "AC1": the copies share
        for (const QString &step : steps) {
            const size_t arenaBefore = c.arena.size();
            if (step.startsWith(QLatin1String("kill "))) {
                store.killRow(step.mid(5).toUInt());
            } else if (step == QLatin1String("compact")) {
                store.compact();
                QVERIFY(c.arena.size() <= arenaBefore);
            } else if (step == QLatin1String("compact text")) {
                c.compactArena(store.dead);
                QVERIFY(c.arena.size() <= arenaBefore);
                QCOMPARE(c.garbage, size_t(0));
            } else {
                const size_t row = step.section(u'=', 0, 0).toUInt();
                const QString text = step.section(u'=', 1);
                DataSetInternal::writeCell(
                    c, row, text == QLatin1String("null") ? QVariant() : QVariant(text));
            }
        }
        QCOMPARE(textsOf(store), expected);
        // Compaction of what the steps left must not grow the arena either.
        const size_t arenaBefore = c.arena.size();
        c.compactArena(store.dead);
        QVERIFY(c.arena.size() <= arenaBefore);
        QCOMPARE(textsOf(store), expected);

        QCOMPARE(textsOf(writtenAndReadBack(store)), expected);
    }

    // An appended text equal to the row before's shares its bytes as a
    // loaded one does. Steps: "+T" appends a row with text T, "~T" writes T
    // into the row being appended, "post" and "drop" end it, "R=T" rewrites
    // row R; the rest as above. Sharing must show in the arena's size and
    // leave every row as written, through compaction and a save.
    void appendedTextsShareWithTheRowBefore_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::addColumn<int>("arena");
        QTest::newRow("a run kept once")
            << QStringList { "+AC1", "+AC1", "+AC1", "+B", "+B", "+AC1" }
            << QList<QByteArray> { "AC1", "AC1", "AC1", "B", "B", "AC1" } << 7;
        QTest::newRow("non-ASCII run") << QStringList { "+Zoë €", "+Zoë €", "+Zoë €" }
                                       << QList<QByteArray> { "Zoë €", "Zoë €", "Zoë €" } << 8;
        QTest::newRow("appended row written again, as long")
            << QStringList { "+AC1", "~AC1", "~XY1", "post" } << QList<QByteArray> { "AC1", "XY1" }
            << 6;
        QTest::newRow("own text, then the row before's")
            << QStringList { "+AC1", "~LONGER", "~AC1", "post", "+AC1" }
            << QList<QByteArray> { "AC1", "AC1", "AC1" } << 9;
        QTest::newRow("appended row dropped")
            << QStringList { "+AC1", "~AC1", "drop", "~B", "drop", "+AC1" }
            << QList<QByteArray> { "AC1", "AC1" } << 4;
        QTest::newRow("run rewritten as long")
            << QStringList { "+AC1", "+AC1", "+AC1", "1=ZZZ", "0=YYY" }
            << QList<QByteArray> { "YYY", "ZZZ", "AC1" } << 9;
        QTest::newRow("appended after a rewritten row")
            << QStringList { "+AC1", "+AC1", "1=ZZ", "+ZZ", "1=Q" }
            << QList<QByteArray> { "AC1", "Q", "ZZ" } << 6;
        QTest::newRow("run killed in part and compacted")
            << QStringList { "+A", "+A", "+A", "+B", "kill 0", "kill 3", "compact", "+A" }
            << QList<QByteArray> { "A", "A", "A" } << 1;
        QTest::newRow("after the arena compacted")
            << QStringList { "+A", "+LONG", "1=X", "compact text", "+X", "+X" }
            << QList<QByteArray> { "A", "X", "X", "X" } << 2;
    }
    void appendedTextsShareWithTheRowBefore()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<QByteArray>, expected);
        QFETCH(int, arena);
        Store store;
        store.setDefs({ { QStringLiteral("Text"), FieldType::Text, 20 } });
        DataSetInternal::Column &c = store.cols[0];
        const auto stage = [&](const QString &text) {
            QVERIFY(DataSetInternal::writeExact(c, store.stageRow(), store.defs[0], text));
        };
        for (const QString &step : steps) {
            if (step.startsWith(u'+')) {
                stage(step.mid(1));
                store.commitStagedRow();
            } else if (step.startsWith(u'~')) {
                stage(step.mid(1));
            } else if (step == QLatin1String("post")) {
                store.commitStagedRow();
            } else if (step == QLatin1String("drop")) {
                store.dropStagedRow();
            } else if (step.startsWith(QLatin1String("kill "))) {
                store.killRow(step.mid(5).toUInt());
            } else if (step == QLatin1String("compact")) {
                store.compact();
            } else if (step == QLatin1String("compact text")) {
                c.compactArena(store.dead);
            } else {
                DataSetInternal::writeCell(
                    c, step.section(u'=', 0, 0).toUInt(), QVariant(step.section(u'=', 1)));
            }
        }
        QCOMPARE(textsOf(store), expected);
        QCOMPARE(c.arena.size(), size_t(arena));
        c.compactArena(store.dead);
        QVERIFY(c.arena.size() <= size_t(arena));
        QCOMPARE(textsOf(store), expected);
        QCOMPARE(textsOf(writtenAndReadBack(store)), expected);
    }

    // The file is read in pieces of some hundred kilobytes, and texts run
    // across their borders: runs of equal texts must still share and every
    // row come back.
    void textsSharedAcrossReadPieces()
    {
        // The first text alone runs over more than one piece.
        QList<QByteArray> texts(2, QByteArray(150000, 'x'));
        size_t distinct = 150000;
        for (int run = 0; run < 4000; ++run) {
            const QByteArray text = QByteArray::number(run).repeated(30).left(80 + run % 13);
            distinct += size_t(text.size());
            for (int i = 0; i <= run % 3; ++i)
                texts << text;
        }
        const Store store = loadedTexts(texts, 100000);
        QCOMPARE(textsOf(store), texts);
        QCOMPARE(store.cols[0].arena.size(), distinct);
    }

    // The same through the table: a file whose rows repeat their neighbours'
    // texts is loaded, rows are changed, nulled, deleted (enough for the
    // table to compact) and added; saving appends a block, which a later
    // load applies over the shared texts. Every row must read back.
    void sharedTextsSurviveEditsSavesAndBlocks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("History.cds"));
        const QList<FieldDef> fields { { QStringLiteral("ID"), FieldType::AutoInc },
            { QStringLiteral("AccountNo"), FieldType::Text, 20 },
            { QStringLiteral("Symbol"), FieldType::Text, 10 },
            { QStringLiteral("TranType"), FieldType::Text, 10 } };
        QMap<int, QStringList> expected; // by ID: account, symbol, type ("<null>" for null)
        const auto textOf = [](const QVariant &v) {
            return v.isValid() ? v.toString() : QStringLiteral("<null>");
        };
        const auto check = [&](DataSet &t) {
            QCOMPARE(t.recordCount(), expected.size());
            for (int r = 0; r < t.recordCount(); ++r) {
                const int id = t.valueAt(r, 0).toInt();
                QCOMPARE((QStringList { textOf(t.valueAt(r, 1)), textOf(t.valueAt(r, 2)),
                             textOf(t.valueAt(r, 3)) }),
                    expected.value(id));
            }
        };
        {
            DataSet t;
            t.setFieldDefs(fields);
            t.setFileName(path);
            t.createDataSet();
            for (int i = 0; i < 10000; ++i) {
                t.append();
                const QStringList row { QStringLiteral("AC%1").arg(i / 1000),
                    QStringLiteral("S%1").arg(i / 50), QStringLiteral("Chart") };
                for (int f = 0; f < 3; ++f)
                    t.setValue(f + 1, row[f]);
                t.post();
                expected.insert(i + 1, row);
            }
            t.saveToFile();
        }
        DataSet t;
        t.setFileName(path);
        t.open();
        // Rows inside runs written shorter, as long and longer, and nulled.
        for (const int id : { 2, 3, 51, 1000, 1001, 4999 }) {
            QVERIFY(t.locate(QStringLiteral("ID"), { id }));
            t.edit();
            const QStringList row { QStringLiteral("A%1").arg(id), QStringLiteral("S%1X").arg(id),
                QStringLiteral("<null>") };
            t.setValue(1, row[0]);
            t.setValue(2, row[1]);
            t.setValue(3, QVariant());
            t.post();
            expected.insert(id, row);
        }
        check(t);
        t.saveToFile(); // one block: the edited rows
        // Most of the rows deleted, which compacts the table's columns.
        t.first();
        while (!t.eof()) {
            const int id = t.value(0).toInt();
            if (id % 3 != 0 && id != 2 && id != 1001) {
                t.deleteRecord();
                expected.remove(id);
            } else {
                t.next();
            }
        }
        check(t);
        for (int i = 0; i < 5; ++i) {
            t.append();
            t.setValue(1, QStringLiteral("AC9"));
            t.setValue(2, QStringLiteral("NEW"));
            t.setValue(3, QStringLiteral("Chart"));
            t.post();
            expected.insert(t.value(0).toInt(),
                { QStringLiteral("AC9"), QStringLiteral("NEW"), QStringLiteral("Chart") });
        }
        check(t);
        t.saveToFile();
        t.close();
        t.open();
        check(t);
    }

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

    // Fresh room for a bulk read can be left to be entered as it is
    // written, so that another thread may enter it a page at a time.
    void freshFloatBufferEnteredAsWritten()
    {
        // Longer than twice what is kept: no kept block serves it.
        const size_t bytes = std::max(DataSetInternal::largeBytesKept() * 2, size_t(8) << 20);
        const qsizetype count = qsizetype(bytes / sizeof(double));
        const size_t pages = bytes / 4096;
        const auto resident = [pages](const double *p) {
            std::vector<unsigned char> in(pages);
            if (::mincore(const_cast<double *>(p), pages * 4096, in.data()) != 0)
                return size_t(-1);
            return size_t(
                std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
        };
        const std::shared_ptr<double[]> buffer = DataSet::floatBuffer(count, false);
        QCOMPARE(resident(buffer.get()), size_t(0));
        buffer[0] = 1.5;
        const size_t entered = resident(buffer.get());
        QVERIFY(entered >= 1 && entered < pages);
        QCOMPARE(buffer[0], 1.5);
    }
};

LEDGER_TEST_MAIN(DataSetMemoryTest)
#include "datasetmemory_test.moc"
