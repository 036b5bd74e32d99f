#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_p.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

QList<FieldDef> everyType()
{
    return { { "ID", FieldType::AutoInc }, { "Name", FieldType::Text, 10 },
        { "Amount", FieldType::Float, 0, 4 }, { "When", FieldType::DateTime },
        { "Flag", FieldType::Boolean }, { "Count", FieldType::Integer } };
}

// A holdings-like table: ID, AccountNo, Symbol, Price, DateCreated.
QList<FieldDef> holdings()
{
    return { { "ID", FieldType::AutoInc }, { "AccountNo", FieldType::Text, 20 },
        { "Symbol", FieldType::Text, 10 }, { "Price", FieldType::Float },
        { "DateCreated", FieldType::Text, 26 } };
}

void addHolding(DataSet &t, const QVariant &account, const QVariant &symbol, const QVariant &price,
    const QVariant &key = {})
{
    t.append();
    t.setValue(1, account);
    t.setValue(2, symbol);
    t.setValue(3, price);
    t.setValue(4, key);
    t.post();
}

QStringList column(DataSet &t, int field)
{
    QStringList out;
    for (int r = 0; r < t.recordCount(); ++r)
        out << DataSet::displayText(t.fieldDefs()[field].type, t.valueAt(r, field));
    return out;
}

using TestSupport::readBytes;

// Why loading `path` into `t` was refused; empty when it loaded.
QString loadRefusal(DataSet &t, const QString &path)
{
    try {
        t.loadFromFile(path);
    } catch (const DataSetError &e) {
        return e.message();
    }
    return {};
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Saves a small table of every field type to `path`.
void makeSample(const QString &path)
{
    DataSet t;
    t.setFieldDefs(everyType());
    t.createDataSet();
    for (int i = 0; i < 5; ++i) {
        t.append();
        t.setValue(1, QStringLiteral("row %1").arg(i));
        t.setValue(2, i * 1.25);
        t.setValue(3, QDateTime(QDate(2020, 1, i + 1), QTime(i, 30)));
        t.setValue(4, i % 2 == 0);
        t.setValue(5, i * 100);
        t.post();
    }
    t.saveToFile(path);
}

// IDs of the view in view order.
QList<int> ids(const DataSet &t)
{
    QList<int> out;
    for (int r = 0; r < t.recordCount(); ++r)
        out << t.valueAt(r, 0).toInt();
    return out;
}

// A holdings table on `path` with rows in no particular order, keys repeated
// and a symbol holding a quote.
void makeHoldings(DataSet &t, const QString &path)
{
    t.setFieldDefs(holdings());
    t.setFileName(path);
    t.createDataSet();
    const QStringList accounts { "200", "100", "300", "100", "" };
    const QStringList symbols { "MSFT", "IBM", "O'NE", "AAPL", "IBM", "" };
    for (int i = 0; i < 60; ++i)
        addHolding(t, accounts[i % accounts.size()], symbols[(i * 7) % symbols.size()], double(i),
            QStringLiteral("201603%1%2").arg(10 + i % 13).arg(i % 4));
}

// makeHoldings() written to the file `path`.
void writeHoldingsFile(const QString &path)
{
    DataSet seed;
    makeHoldings(seed, path);
    seed.close();
}

// What a filter and an index must give, worked out by scanning every row
// and sorting the survivors (stable) by the index fields.
QList<int> expectedView(DataSet &t, const QString &filter, const QString &index)
{
    DataSet all;
    all.setFieldDefs(t.fieldDefs());
    all.createDataSet();
    QList<QVariantList> rows;
    for (int r = 0; r < t.recordCount(); ++r) {
        QVariantList row;
        for (int f = 0; f < t.fieldCount(); ++f)
            row << t.valueAt(r, f);
        rows << row;
    }
    std::sort(rows.begin(), rows.end(),
        [](const QVariantList &a, const QVariantList &b) { return a[0].toInt() < b[0].toInt(); });
    QList<int> fields;
    for (const QString &name : index.split(';', Qt::SkipEmptyParts))
        fields << t.fieldIndex(name);
    // Survivors of the filter, by a scan.
    DataSet scan;
    scan.setFieldDefs(t.fieldDefs());
    scan.createDataSet();
    for (const QVariantList &row : rows) {
        scan.append();
        for (int f = 1; f < row.size(); ++f)
            scan.setValue(f, row[f]);
        scan.post();
    }
    scan.setFilter(filter);
    QList<QPair<QVariantList, int>> kept;
    for (int r = 0; r < scan.recordCount(); ++r) {
        QVariantList key;
        for (int f : fields)
            key << scan.valueAt(r, f).toString();
        kept << qMakePair(key, rows[scan.valueAt(r, 0).toInt() - 1][0].toInt());
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) {
        for (int i = 0; i < a.first.size(); ++i) {
            const int c = a.first[i].toString().toUtf8().compare(b.first[i].toString().toUtf8());
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    QList<int> out;
    for (const auto &k : kept)
        out << k.second;
    return out;
}

// A table whose every column is longer than the piece a file is read in,
// with nulls, Booleans and text lengths of all three widths.
QList<FieldDef> wideColumns()
{
    return { { "ID", FieldType::AutoInc }, { "Code", FieldType::Text, 20 },
        { "Memo", FieldType::Text, 30000 }, { "Note", FieldType::Text, 100 },
        { "Held", FieldType::Boolean }, { "Qty", FieldType::Integer },
        { "Price", FieldType::Float, 0, 4 }, { "When", FieldType::DateTime } };
}
constexpr int wideRows = 140000;
QVariantList wideRow(int i)
{
    const QDateTime start(QDate(2015, 1, 1), QTime(9, 0));
    return { i + 1, QStringLiteral("C%1").arg(i % 1000), QStringLiteral("m%1").arg(i),
        i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("note %1").arg(i)),
        i % 11 == 0 ? QVariant() : QVariant(i % 3 == 0), i * 3 - 70000, i * 0.5,
        start.addSecs(qint64(i) * 60) };
}
// The file of that table, written once.
const QByteArray &wideColumnsFile()
{
    static const QByteArray bytes = [] {
        TestSupport::ScopedWorkDir dir;
        DataSet t;
        t.setFieldDefs(wideColumns());
        t.createDataSet();
        for (int i = 0; i < wideRows; ++i) {
            t.append();
            const QVariantList row = wideRow(i);
            for (int f = 1; f < row.size(); ++f)
                t.setValue(f, row[f]);
            t.post();
        }
        t.saveToFile("wide.cds");
        return readBytes("wide.cds");
    }();
    return bytes;
}

// Where the parts of a table file lie, walked as the file lays them out.
struct FileLayout
{
    qsizetype rowCount = 0;
    QList<qsizetype> nullFlags; // -1 for a column without nulls
    QList<qsizetype> values; // for text, the lengths
    QList<qsizetype> textTotal; // -1 for a column that is not text
    qsizetype trailer = 0;
};
FileLayout layoutOf(const QByteArray &bytes, const QList<FieldDef> &defs)
{
    const auto read = [&](qsizetype at, int width) {
        quint64 v = 0;
        std::memcpy(&v, bytes.constData() + at, size_t(width));
        return qsizetype(v);
    };
    FileLayout out;
    qsizetype at = 24 + 4;
    for (const FieldDef &f : defs)
        at += 1 + 4 + 4 + 2 + f.name.toUtf8().size();
    out.rowCount = at + 4;
    const qsizetype rows = read(out.rowCount, 4);
    at = out.rowCount + 4;
    for (const FieldDef &f : defs) {
        const bool nulls = bytes[at++] != 0;
        out.nullFlags << (nulls ? at : -1);
        at += nulls ? rows : 0;
        out.values << at;
        out.textTotal << -1;
        switch (f.type) {
        case FieldType::Boolean:
            at += rows;
            break;
        case FieldType::AutoInc:
        case FieldType::Integer:
            at += rows * 4;
            break;
        case FieldType::Float:
        case FieldType::DateTime:
            at += rows * 8;
            break;
        case FieldType::Text:
            at += rows * (f.size * 3 <= 0xff ? 1 : f.size * 3 <= 0xffff ? 2 : 4);
            out.textTotal.last() = at;
            at += 8 + read(at, 8);
            break;
        }
    }
    out.trailer = at;
    return out;
}
} // namespace

class DataSetTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTripOfEveryFieldType()
    {
        TestSupport::ScopedWorkDir dir;
        const QDateTime when(QDate(2016, 12, 25), QTime(14, 30, 5, 250));
        {
            DataSet t;
            t.setFieldDefs(everyType());
            t.setFileName("types.cds");
            t.createDataSet();
            t.append();
            t.setValue(1, QStringLiteral("Zoë's €"));
            t.setValue(2, -1234.56789012345);
            t.setValue(3, when);
            t.setValue(4, true);
            t.setValue(5, -2147483647);
            t.post();
            t.append(); // every field null
            t.post();
            t.append();
            t.setValue(1, QString(""));
            t.setValue(2, 0.0);
            t.setValue(4, false);
            t.setValue(5, 0);
            t.post();
            t.close();
        }
        DataSet t;
        t.setFileName("types.cds");
        t.open();
        QCOMPARE(t.fieldDefs(), everyType());
        QCOMPARE(t.recordCount(), 3);
        QCOMPARE(t.value(0).toInt(), 1);
        QCOMPARE(t.value("Name").toString(), QStringLiteral("Zoë's €"));
        QCOMPARE(t.value(2).toDouble(), -1234.56789012345);
        QCOMPARE(t.value(3).toDateTime(), when);
        QCOMPARE(t.value(4).toBool(), true);
        QCOMPARE(t.value(5).toInt(), -2147483647);
        t.next();
        QCOMPARE(t.value(0).toInt(), 2);
        for (int f = 1; f < 6; ++f)
            QVERIFY2(t.isNull(f), qPrintable(t.fieldDefs()[f].name));
        QCOMPARE(t.text(2), QString());
        t.next();
        QVERIFY(!t.isNull(1));
        QCOMPARE(t.value(1).toString(), QString(""));
        QCOMPARE(t.value(2).toDouble(), 0.0);
        QVERIFY(!t.isNull(4));
        QCOMPARE(t.text(4), QStringLiteral("False"));
    }

    void valueConversions_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("in");
        QTest::addColumn<QVariant>("stored"); // invalid: conversion must fail
        QTest::newRow("text cut to size")
            << 1 << QVariant("ABCDEFGHIJKL") << QVariant("ABCDEFGHIJ");
        QTest::newRow("text from number") << 1 << QVariant(12.5) << QVariant("12.5");
        QTest::newRow("float from text") << 2 << QVariant(" 3.25 ") << QVariant(3.25);
        QTest::newRow("float empty text is null") << 2 << QVariant("") << QVariant();
        QTest::newRow("float bad text")
            << 2 << QVariant("12,5x") << QVariant(QStringLiteral("error"));
        QTest::newRow("integer from float rounds") << 5 << QVariant(2.6) << QVariant(3);
        QTest::newRow("integer out of range")
            << 5 << QVariant(qint64(1) << 40) << QVariant(QStringLiteral("error"));
        QTest::newRow("boolean from text") << 4 << QVariant("True") << QVariant(true);
        QTest::newRow("date from ISO text")
            << 3 << QVariant("2016-03-05T09:07:03")
            << QVariant(QDateTime(QDate(2016, 3, 5), QTime(9, 7, 3)));
        QTest::newRow("date from date") << 3 << QVariant(QDate(2016, 3, 5))
                                        << QVariant(QDateTime(QDate(2016, 3, 5), QTime(0, 0)));
        QTest::newRow("date bad text")
            << 3 << QVariant("yesterday") << QVariant(QStringLiteral("error"));
        // Dates Qt holds but the millisecond count of the file cannot.
        QTest::newRow("date far ahead")
            << 3 << QVariant(QDate(1000000000, 1, 1)) << QVariant(QStringLiteral("error"));
        QTest::newRow("date far back")
            << 3 << QVariant(QDate(-1000000000, 1, 1)) << QVariant(QStringLiteral("error"));
        QTest::newRow("auto-increment is read-only")
            << 0 << QVariant(7) << QVariant(QStringLiteral("error"));
    }
    void valueConversions()
    {
        QFETCH(int, field);
        QFETCH(QVariant, in);
        QFETCH(QVariant, stored);
        DataSet t;
        t.setFieldDefs(everyType());
        t.createDataSet();
        t.append();
        if (stored == QVariant(QStringLiteral("error"))) {
            QVERIFY_THROWS_EXCEPTION(DataSetError, t.setValue(field, in));
            return;
        }
        t.setValue(field, in);
        t.post();
        QCOMPARE(t.value(field), stored);
    }

    // A value set on a new row reads back, before and after the post and
    // from the file, as the field converts it: values of the field's own
    // type go straight into the columns, the rest are converted first.
    void appendedValuesReadBack_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("in");
        QTest::addColumn<QVariant>("pending"); // what the row shows before the post
        QTest::addColumn<QVariant>("stored");
        const QString loneSurrogate = QStringLiteral("ab") + QChar(0xD800) + u'c';
        const QString smile = QStringLiteral("123456789") + QString::fromUtf8("\xF0\x9F\x98\x80");
        const QDateTime when(QDate(2016, 12, 25), QTime(14, 30, 5, 250));
        QTest::newRow("ASCII text") << 1 << QVariant("IBM") << QVariant("IBM") << QVariant("IBM");
        QTest::newRow("text cut to size")
            << 1 << QVariant("ABCDEFGHIJKL") << QVariant("ABCDEFGHIJ") << QVariant("ABCDEFGHIJ");
        QTest::newRow("cut before a surrogate pair")
            << 1 << QVariant(smile) << QVariant("123456789") << QVariant("123456789");
        QTest::newRow("non-ASCII text")
            << 1 << QVariant("Zoë's €") << QVariant("Zoë's €") << QVariant("Zoë's €");
        QTest::newRow("lone surrogate") << 1 << QVariant(loneSurrogate) << QVariant(loneSurrogate)
                                        << QVariant(QString::fromUtf8(loneSurrogate.toUtf8()));
        QTest::newRow("empty text")
            << 1 << QVariant(QString("")) << QVariant(QString("")) << QVariant(QString(""));
        QTest::newRow("null string")
            << 1 << QVariant(QString()) << QVariant(QString()) << QVariant(QString(""));
        QTest::newRow("text from number")
            << 1 << QVariant(12.5) << QVariant("12.5") << QVariant("12.5");
        QTest::newRow("null text") << 1 << QVariant() << QVariant() << QVariant();
        QTest::newRow("float") << 2 << QVariant(-0.125) << QVariant(-0.125) << QVariant(-0.125);
        QTest::newRow("float from text")
            << 2 << QVariant(" 3.25 ") << QVariant(3.25) << QVariant(3.25);
        QTest::newRow("float from integer") << 2 << QVariant(7) << QVariant(7.0) << QVariant(7.0);
        QTest::newRow("null float")
            << 2 << QVariant::fromValue(nullptr) << QVariant() << QVariant();
        QTest::newRow("date-time") << 3 << QVariant(when) << QVariant(when) << QVariant(when);
        QTest::newRow("date-time from date") << 3 << QVariant(QDate(2016, 3, 5))
                                             << QVariant(QDateTime(QDate(2016, 3, 5), QTime(0, 0)))
                                             << QVariant(QDateTime(QDate(2016, 3, 5), QTime(0, 0)));
        QTest::newRow("Boolean") << 4 << QVariant(false) << QVariant(false) << QVariant(false);
        QTest::newRow("Boolean from text")
            << 4 << QVariant("True") << QVariant(true) << QVariant(true);
        QTest::newRow("integer") << 5 << QVariant(-2147483647) << QVariant(-2147483647)
                                 << QVariant(-2147483647);
        QTest::newRow("integer from float") << 5 << QVariant(2.6) << QVariant(3) << QVariant(3);
        QTest::newRow("null integer") << 5 << QVariant() << QVariant() << QVariant();
    }
    void appendedValuesReadBack()
    {
        QFETCH(int, field);
        QFETCH(QVariant, in);
        QFETCH(QVariant, pending);
        QFETCH(QVariant, stored);
        const auto same = [&](const QVariant &got, const QVariant &want) {
            QCOMPARE(got, want);
            QCOMPARE(got.metaType(), want.metaType());
            if (want.typeId() == QMetaType::QString)
                QCOMPARE(got.toString().isNull(), want.toString().isNull());
        };
        TestSupport::ScopedWorkDir dir;
        DataSet t;
        t.setFieldDefs(everyType());
        t.setFileName("types.cds");
        t.createDataSet();
        t.append(); // a row without nulls first
        t.setValue(1, "x");
        t.setValue(2, 1.0);
        t.setValue(3, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        t.setValue(4, true);
        t.setValue(5, 1);
        t.post();
        t.append();
        t.setValue(field, in);
        same(t.value(field), pending);
        QCOMPARE(t.isNull(field), !pending.isValid());
        same(t.valueAt(t.recordCount(), field), pending);
        t.post();
        same(t.value(field), stored);
        t.close();
        t.open();
        t.last();
        same(t.value(field), stored);
        t.first();
        QCOMPARE(t.value(1).toString(), QStringLiteral("x")); // the row before is untouched
    }

    // The new row's fields may be set over and over, by values of the
    // field's own type or converted ones, and the row dropped: only the
    // last value of each field reaches the table, a field not set since
    // append() is null, and a dropped row leaves nothing behind, not even in
    // a save made while it was pending.
    void appendedRowKeepsOnlyItsLastValues()
    {
        TestSupport::ScopedWorkDir dir;
        DataSet t;
        t.setFieldDefs(everyType());
        t.setFileName("types.cds");
        t.createDataSet();
        t.append();
        t.setValue(1, "a long one");
        t.setValue(1, "short");
        t.setValue(2, " 3.25 "); // converted
        t.setValue(2, 4.5); // then one of the field's own type
        t.setValue(5, 7);
        t.setValue(5, "8");
        t.setValue(4, true);
        t.setValue(4, QVariant());
        QCOMPARE(t.value(0), QVariant()); // given on post
        t.post();
        QCOMPARE(t.value(0).toInt(), 1);
        QCOMPARE(t.value(1).toString(), QStringLiteral("short"));
        QCOMPARE(t.value(2).toDouble(), 4.5);
        QCOMPARE(t.value(5).toInt(), 8);
        QVERIFY(t.isNull(4));
        QVERIFY(t.isNull(3));

        // A dropped row: its values go with it, also from a save made
        // while it was pending.
        t.append();
        t.setValue(1, "dropped");
        t.setValue(2, 99.0);
        t.setValue(3, QDateTime(QDate(2020, 2, 2), QTime(2, 2)));
        t.setValue(4, false);
        t.setValue(5, 99);
        t.saveToFile();
        QCOMPARE(t.state(), DataSet::State::Insert);
        {
            DataSet reader;
            reader.setFileName("types.cds");
            reader.open();
            QCOMPARE(reader.recordCount(), 1);
        }
        t.cancel();
        QCOMPARE(t.recordCount(), 1);

        // The next rows set some fields only: the rest are null, whatever
        // the rows before held.
        for (const QString &name : { QStringLiteral("next"), QStringLiteral("Zoë") }) {
            t.append();
            t.setValue(1, name);
            t.post();
            QCOMPARE(t.value(1).toString(), name);
            for (int f = 2; f < 6; ++f)
                QVERIFY2(t.isNull(f), qPrintable(t.fieldDefs()[f].name));
        }
        QCOMPARE(t.value(0).toInt(), 3); // the dropped row took no number
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.setValue(0, 7));
        t.saveToFile();
        t.close();
        t.open();
        QCOMPARE(column(t, 1), (QStringList { "short", "next", "Zoë" }));
        QCOMPARE(column(t, 2), (QStringList { "4.5", "", "" }));
        QCOMPARE(ids(t), (QList<int> { 1, 2, 3 }));
    }

    // Appended rows are written into blank cells made ahead of them, and
    // the columns grow from the heap into large blocks as rows come. Every
    // value must read back: after rows were cancelled where new room is
    // made and where a column moves, after the table compacted its columns
    // under that room, after a save and reload, and once the loaded columns
    // outgrow the room a load leaves.
    void appendedRowsSurviveColumnGrowth()
    {
        TestSupport::ScopedWorkDir dir;
        const QString path = QStringLiteral("Grown.cds");
        const QList<FieldDef> fields { { QStringLiteral("ID"), FieldType::AutoInc },
            { QStringLiteral("Symbol"), FieldType::Text, 6 },
            { QStringLiteral("Name"), FieldType::Text, 40 },
            { QStringLiteral("Price"), FieldType::Float, 0, 4 },
            { QStringLiteral("When"), FieldType::DateTime },
            { QStringLiteral("Count"), FieldType::Integer },
            { QStringLiteral("Open"), FieldType::Boolean } };
        // Row i's values as set (an invalid QVariant: left unset) and as
        // read back.
        const auto setOf = [](int i) {
            return QVariantList { i % 7 == 0 ? QVariant()
                    : i % 11 == 0            ? QVariant(QStringLiteral("LONGSYM%1").arg(i))
                                             : QVariant(QStringLiteral("S%1").arg(i % 5000)),
                i % 13 == 0 ? QStringLiteral("Société n° %1 — €").arg(i)
                            : QStringLiteral("Holding %1").arg(i),
                i % 5 == 0 ? QVariant() : QVariant(i * 0.25),
                QDateTime(QDate(2020, 1, 1).addDays(i % 3000), QTime(i % 24, 30)),
                i >= 50000 && i % 1000 == 0 ? QVariant() : QVariant(i), i % 2 == 0 };
        };
        const auto readOf = [&](int i) {
            QVariantList row = setOf(i);
            if (i % 11 == 0 && i % 7 != 0)
                row[0] = row[0].toString().left(6);
            return QVariantList { i + 1 } + row;
        };
        QList<int> expected; // the i of each row, in the table's order
        const auto add = [&](DataSet &t, int from, int to) {
            for (int i = from; i < to; ++i) {
                if (i % 8192 == 0 || i == 32767 || i == 32768 || i == 65535) {
                    t.append(); // cancelled, and its ID never given
                    t.setValue(1, QStringLiteral("GONE"));
                    t.setValue(2, QStringLiteral("Cancelled row with a long name"));
                    t.setValue(5, QVariant());
                    t.cancel();
                }
                t.append();
                const QVariantList row = setOf(i);
                for (int f = 0; f < row.size(); ++f)
                    if (row[f].isValid())
                        t.setValue(f + 1, row[f]);
                t.post();
                expected << i;
            }
        };
        // The first value that differs, or nothing.
        const auto mismatch = [&](DataSet &t) {
            if (t.recordCount() != expected.size())
                return QStringLiteral("%1 rows").arg(t.recordCount());
            for (int r = 0; r < expected.size(); ++r) {
                const QVariantList want = readOf(expected[r]);
                for (int f = 0; f < want.size(); ++f)
                    if (t.valueAt(r, f) != want[f])
                        return QStringLiteral("row %1 field %2: %3, not %4")
                            .arg(r)
                            .arg(f)
                            .arg(t.valueAt(r, f).toString(), want[f].toString());
            }
            return QString();
        };
        {
            DataSet t;
            t.setFieldDefs(fields);
            t.setFileName(path);
            t.createDataSet();
            add(t, 0, 40000);
            QCOMPARE(mismatch(t), QString());
            // The last 30,000 rows deleted: the table compacts its columns,
            // twice; then more rows than it held before.
            t.last();
            for (int i = 0; i < 30000; ++i)
                t.deleteRecord();
            expected.resize(10000);
            add(t, 40000, 80000);
            QCOMPARE(mismatch(t), QString());
            t.saveToFile();
        }
        DataSet t;
        t.setFileName(path);
        t.open();
        QCOMPARE(mismatch(t), QString());
        add(t, 80000, 85000);
        QCOMPARE(mismatch(t), QString());
        t.saveToFile();
        t.close();
        t.open();
        QCOMPARE(mismatch(t), QString());
    }

    // Signals go to whoever listens, also to a receiver connected after
    // rows were appended without one, and stop when it goes.
    void signalsFollowTheirReceivers()
    {
        DataSet t;
        t.setFieldDefs(holdings());
        t.createDataSet();
        addHolding(t, "100", "A", 1.0); // nobody listens yet
        int values = 0, posts = 0;
        {
            QObject receiver;
            connect(&t, &DataSet::currentValuesChanged, &receiver, [&] { ++values; });
            connect(&t, &DataSet::afterPost, &receiver, [&] { ++posts; });
            addHolding(t, "100", "B", 1.0);
            QCOMPARE(values, 5); // append, then four values
            QCOMPARE(posts, 1);
            disconnect(&t, &DataSet::afterPost, &receiver, nullptr);
            addHolding(t, "100", "C", 1.0);
            QCOMPARE(values, 10);
            QCOMPARE(posts, 1);
        }
        addHolding(t, "100", "D", 1.0); // the receiver is gone
        QCOMPARE(values, 10);
        QSignalSpy resets(&t, &DataSet::viewReset);
        addHolding(t, "100", "E", 1.0);
        QCOMPARE(resets.count(), 2); // append and post
        QCOMPARE(column(t, 2), (QStringList { "A", "B", "C", "D", "E" }));
    }

    void closeWritesOnlyWhenNeeded()
    {
        TestSupport::ScopedWorkDir dir;
        DataSet t;
        t.setFieldDefs(holdings());
        t.setFileName("h.cds");
        t.createDataSet();
        QVERIFY(!QFile::exists("h.cds"));
        t.close(); // no file yet: written even without rows
        QVERIFY(QFile::exists("h.cds"));

        // Unchanged since load: the file is left alone.
        makeSample("other.cds");
        t.open();
        QVERIFY(QFile::remove("h.cds"));
        QVERIFY(QFile::copy("other.cds", "h.cds"));
        t.close();
        QCOMPARE(readBytes("h.cds"), readBytes("other.cds"));

        // A post since load: written.
        QVERIFY(QFile::remove("h.cds"));
        t.setFieldDefs(holdings());
        t.createDataSet();
        t.close();
        t.open();
        addHolding(t, "100", "IBM", 10.0);
        QVERIFY(t.isModified());
        t.close();
        t.open();
        QCOMPARE(t.recordCount(), 1);

        // Saved: no longer modified; a save elsewhere does not count.
        addHolding(t, "100", "AAPL", 5.0);
        t.saveToFile("copy.cds");
        QVERIFY(t.isModified());
        t.saveToFile();
        QVERIFY(!t.isModified());
    }

    void pendingRowIsDroppedOnClose_data()
    {
        QTest::addColumn<bool>("editExisting");
        QTest::newRow("appended row") << false;
        QTest::newRow("edited row") << true;
    }
    void pendingRowIsDroppedOnClose()
    {
        QFETCH(bool, editExisting);
        TestSupport::ScopedWorkDir dir;
        DataSet t;
        t.setFieldDefs(holdings());
        t.setFileName("h.cds");
        t.createDataSet();
        addHolding(t, "100", "IBM", 10.0);
        t.close();
        t.open();
        if (editExisting)
            t.edit();
        else
            t.append();
        t.setValue(2, "MSFT");
        t.close();
        t.open();
        QCOMPARE(column(t, 2), QStringList { "IBM" });
        QCOMPARE(t.state(), DataSet::State::Browse);
    }

    void movingOffAPendingRow_data()
    {
        QTest::addColumn<bool>("touched");
        QTest::addColumn<QStringList>("symbols");
        QTest::newRow("changed row is posted") << true << QStringList { "IBM", "ZZZ" };
        QTest::newRow("untouched row is dropped") << false << QStringList { "IBM" };
    }
    void movingOffAPendingRow()
    {
        QFETCH(bool, touched);
        QFETCH(QStringList, symbols);
        DataSet t;
        t.setFieldDefs(holdings());
        t.createDataSet();
        addHolding(t, "100", "IBM", 10.0);
        // Values set by a new-row handler are not a change of the row.
        connect(&t, &DataSet::newRecord, &t, [&t] { t.setValue(2, "ZZZ"); });
        t.append();
        QCOMPARE(t.recNo(), 1);
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.valueAt(1, 2).toString(), QStringLiteral("ZZZ"));
        QVERIFY(!t.eof());
        if (touched)
            t.setValue(3, 1.0);
        t.first();
        QCOMPARE(t.state(), DataSet::State::Browse);
        QCOMPARE(column(t, 2), symbols);
    }

    void postEventsAndCurrentRow()
    {
        DataSet t;
        t.setFieldDefs(holdings());
        t.createDataSet();
        t.setIndexFieldNames("Symbol");
        addHolding(t, "100", "B", 1.0);
        addHolding(t, "100", "D", 1.0);
        QStringList seen;
        connect(&t, &DataSet::beforePost, &t, [&] {
            seen << "before";
            QVERIFY(t.state() != DataSet::State::Browse);
            t.setValue(3, t.value(3).toDouble() * 2); // a rule writing into the row
        });
        connect(&t, &DataSet::afterPost, &t, [&] {
            seen << "after:" + t.value(2).toString();
            QCOMPARE(t.state(), DataSet::State::Browse);
        });
        addHolding(t, "100", "A", 21.0);
        QCOMPARE(seen, (QStringList { "before", "after:A" }));
        QCOMPARE(t.recNo(), 0); // followed to its sorted place
        QCOMPARE(t.value(3).toDouble(), 42.0);
        QCOMPARE(t.value(0).toInt(), 3);

        // An edit that moves the row in the order.
        t.edit();
        t.setValue(2, "E");
        t.post();
        QCOMPARE(column(t, 2), (QStringList { "B", "D", "E" }));
        QCOMPARE(t.recNo(), 2);
        QCOMPARE(t.value(2).toString(), QStringLiteral("E"));
    }

    void postedRowLeavesTheFilter()
    {
        DataSet t;
        t.setFieldDefs(holdings());
        t.createDataSet();
        addHolding(t, "100", "A", 1.0);
        addHolding(t, "100", "B", 1.0);
        addHolding(t, "200", "C", 1.0);
        t.setFilter("[AccountNo] = '100'");
        QCOMPARE(t.recordCount(), 2);
        t.edit();
        t.setValue(1, "200");
        t.post();
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.value(2).toString(), QStringLiteral("B"));
        addHolding(t, "300", "D", 1.0); // appended outside the filter: not shown
        QCOMPARE(column(t, 2), QStringList { "B" });
        t.setFilter(QString());
        QCOMPARE(t.recordCount(), 4);
    }

    void disabledControlsHearOnceAtTheEnd()
    {
        DataSet t;
        t.setFieldDefs(holdings());
        t.createDataSet();
        t.setIndexFieldNames("Symbol");
        addHolding(t, "100", "A", 1.0);
        addHolding(t, "100", "B", 2.0);
        QSignalSpy resets(&t, &DataSet::viewReset);
        QSignalSpy moves(&t, &DataSet::currentRowChanged);
        QSignalSpy values(&t, &DataSet::currentValuesChanged);
        int rules = 0;
        connect(&t, &DataSet::beforePost, &t, [&] { ++rules; });

        t.disableControls();
        t.disableControls(); // calls nest
        t.first();
        t.edit();
        t.setValue(3, 5.0);
        t.post();
        addHolding(t, "100", "C", 3.0);
        t.enableControls();
        QVERIFY(t.controlsDisabled());
        QCOMPARE(resets.count() + moves.count() + values.count(), 0);
        QCOMPARE(rules, 2); // the record rules still run on every post
        t.enableControls();
        QVERIFY(!t.controlsDisabled());
        QCOMPARE(resets.count(), 1);
        QCOMPARE(moves.count(), 1);
        QCOMPARE(moves.constFirst().constFirst().toInt(), 2); // where the table is now
        QCOMPARE(values.count(), 0);

        // Nothing held back: nothing sent; unbalanced enables do no harm.
        t.disableControls();
        t.enableControls();
        t.enableControls();
        QCOMPARE(resets.count(), 1);
        t.first();
        QCOMPARE(moves.count(), 2);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("symbols");
        QTest::newRow("empty shows all") << "" << QStringList { "A", "B", "C", "D", "E", "F" };
        QTest::newRow("account") << "[AccountNo] = '100'" << QStringList { "A", "B", "C" };
        QTest::newRow("case counts") << "[AccountNo] = 'x-1'" << QStringList {};
        QTest::newRow("inner quote doubled")
            << "[AccountNo] = 'O''Brien'" << QStringList { "D", "E" };
        QTest::newRow("holding") << "[AccountNo] = 'O''Brien' AND [Symbol] = 'E'"
                                 << QStringList { "E" };
        QTest::newRow("value quoted by quoteValue")
            << "[AccountNo] = " + DataSet::quoteValue("O'Brien") << QStringList { "D", "E" };
        QTest::newRow("date-key range, From day in, To day out")
            << "[AccountNo] = '100' AND [DateCreated] >= '20160305' AND [DateCreated] <= '20160307'"
            << QStringList { "B", "C" };
        QTest::newRow("keys compare as text") << "[DateCreated] <= '2016'" << QStringList { "F" };
        QTest::newRow("number compares as number")
            << "[Price] >= '9.5'" << QStringList { "A", "D" };
        QTest::newRow("empty text matches null and empty")
            << "[DateCreated] = ''" << QStringList { "F" };
        QTest::newRow("bare names, lower-case and")
            << "AccountNo='100' and Symbol='A'" << QStringList { "A" };
    }
    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, symbols);
        DataSet t;
        t.setFieldDefs(holdings());
        t.createDataSet();
        addHolding(t, "100", "A", 10.0, "20160304235959");
        addHolding(t, "100", "B", 1.0, "20160305000");
        addHolding(t, "100", "C", 2.0, "2016030623456");
        addHolding(t, "O'Brien", "D", 100.0, "2016030700");
        addHolding(t, "O'Brien", "E", 3.0, "20160308");
        addHolding(t, "X-1", "F", QVariant(), QVariant());
        t.setFilter(filter);
        QCOMPARE(column(t, 2), symbols);
        QCOMPARE(t.recNo(), symbols.isEmpty() ? -1 : 0);
        QCOMPARE(t.eof(), symbols.isEmpty());
    }

    void badFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing closing quote") << "[AccountNo] = '100"
                                               << "missing closing quote";
        QTest::newRow("unquoted value") << "[AccountNo] = 100"
                                        << "single quotes";
        QTest::newRow("unknown operator") << "[AccountNo] <> '1'"
                                          << "expected =";
        QTest::newRow("missing AND") << "[AccountNo] = '1' [Symbol] = 'A'"
                                     << "expected AND";
        QTest::newRow("trailing AND") << "[AccountNo] = '1' AND"
                                      << "expected a field name";
        QTest::newRow("unclosed bracket") << "[AccountNo = '1'"
                                          << "missing ]";
        QTest::newRow("unknown field") << "[Acount] = '1'"
                                       << "not found";
        QTest::newRow("bad number") << "[Price] >= 'cheap'"
                                    << "not a valid float";
    }
    void badFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, reason);
        DataSet t;
        t.setFieldDefs(holdings());
        t.createDataSet();
        addHolding(t, "1", "A", 1.0);
        t.setFilter("[Symbol] = 'A'");
        try {
            t.setFilter(filter);
            QFAIL("no error");
        } catch (const DataSetError &e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        QCOMPARE(t.filter(), QStringLiteral("[Symbol] = 'A'")); // the old filter holds
        QCOMPARE(t.recordCount(), 1);
    }

    void sorting_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<int>("field");
        QTest::addColumn<QStringList>("order"); // Symbol column after sorting
        QTest::newRow("none keeps insertion order")
            << "" << 2 << QStringList { "c", "a", "b", "d", "e" };
        QTest::newRow("text, nulls and empty first, stable")
            << "DateCreated" << 2 << QStringList { "b", "d", "e", "c", "a" };
        QTest::newRow("float, nulls first")
            << "Price" << 2 << QStringList { "d", "e", "a", "b", "c" };
        QTest::newRow("text then float")
            << "AccountNo;Price" << 2 << QStringList { "a", "c", "d", "e", "b" };
        QTest::newRow("text ascending") << "Symbol" << 2 << QStringList { "a", "b", "c", "d", "e" };
        QTest::newRow("ID") << "ID" << 2 << QStringList { "c", "a", "b", "d", "e" };
    }
    void sorting()
    {
        QFETCH(QString, index);
        QFETCH(int, field);
        QFETCH(QStringList, order);
        DataSet t;
        t.setFieldDefs(holdings());
        t.createDataSet();
        addHolding(t, "1", "c", 3.0, "2016");
        addHolding(t, "1", "a", 1.0, "2017");
        addHolding(t, "2", "b", 2.0, QVariant());
        addHolding(t, "2", "d", QVariant(), "");
        addHolding(t, "2", "e", QVariant(), QVariant());
        t.setIndexFieldNames(index);
        QCOMPARE(column(t, field), order);
    }

    void sortKeepsCurrentRowAndMixedTypes()
    {
        DataSet t;
        t.setFieldDefs(everyType());
        t.createDataSet();
        const QList<QVariantList> rows
            = { { "x", 2.0, QDateTime(QDate(2020, 1, 2), QTime(0, 0)), true, 5 },
                  { "y", 1.0, QDateTime(QDate(2019, 1, 1), QTime(0, 0)), false, 5 },
                  { "z", 3.0, QVariant(), true, 4 } };
        for (const QVariantList &r : rows) {
            t.append();
            for (int f = 0; f < r.size(); ++f)
                t.setValue(f + 1, r[f]);
            t.post();
        }
        t.setRecNo(1); // "y"
        t.setIndexFieldNames("Count;When");
        QCOMPARE(column(t, 1), (QStringList { "z", "y", "x" }));
        QCOMPARE(t.value(1).toString(), QStringLiteral("y"));
        t.setIndexFieldNames("Flag;Amount");
        QCOMPARE(column(t, 1), (QStringList { "y", "x", "z" }));
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.setIndexFieldNames("Count;Nope"));
    }

    // The engine's sort against a plain reference order on random rows with
    // long shared text prefixes, nulls, NaN, -0 and negative numbers.
    void sortMatchesReferenceOrder_data()
    {
        QTest::addColumn<QString>("index");
        for (const char *index : { "Code", "Code;Amount", "Amount;Code", "Count;When;Code",
                 "Flag;Code;Count", "Note;Amount;Count", "Note", "Tag;Note" })
            QTest::newRow(index) << QString::fromLatin1(index);
    }
    void sortMatchesReferenceOrder()
    {
        QFETCH(QString, index);
        const QList<FieldDef> defs
            = { { "ID", FieldType::AutoInc }, { "Code", FieldType::Text, 30 },
                  { "Amount", FieldType::Float }, { "Count", FieldType::Integer },
                  { "When", FieldType::DateTime }, { "Flag", FieldType::Boolean },
                  { "Note", FieldType::Text, 5 }, { "Tag", FieldType::Text, 7 } };
        const QStringList codes = { "ACCOUNT-0001-B", "ACCOUNT-0001-A", "ACCOUNT-0001", "ACCOUNT-",
            "", "Z", "a", "ACCOUNT-0001-A2", QString::fromUtf8("ACCOUNT-Ã©") };
        const QList<double> amounts = { 0.0, -0.0, -1.5, 2.25, qQNaN(), -1e300, 1e300, 7 };
        QRandomGenerator rng(7);
        DataSet t;
        t.setFieldDefs(defs);
        t.createDataSet();
        QList<QVariantList> rows;
        for (int i = 0; i < 1500; ++i) {
            QVariantList r = { QVariant(i + 1) };
            r << (rng.bounded(8) == 0 ? QVariant()
                                      : QVariant(codes[int(rng.bounded(codes.size()))]));
            r << (rng.bounded(8) == 0 ? QVariant()
                                      : QVariant(amounts[int(rng.bounded(amounts.size()))]));
            r << (rng.bounded(8) == 0 ? QVariant() : QVariant(int(rng.bounded(7)) - 3));
            r << (rng.bounded(8) == 0
                    ? QVariant()
                    : QVariant(QDateTime(QDate(1999 + int(rng.bounded(3)), 1, 1), QTime(0, 0))));
            r << (rng.bounded(8) == 0 ? QVariant() : QVariant(rng.bounded(2) == 1));
            r << (rng.bounded(8) == 0 ? QVariant() : QVariant(QString("n%1").arg(rng.bounded(3))));
            // Short texts, prefixes of each other, with control characters.
            const QStringList tags = { "", "n", "n0", QStringLiteral("n\u0001"),
                QStringLiteral("n\u0000"), QStringLiteral("\u0001"), "ab", "n0\u0001",
                QString::fromUtf8("\xc3\xa9"), "ABCDEFG", "ABCDEF", QStringLiteral("ABCDEF\u0001"),
                QStringLiteral("\u007f") };
            r << (rng.bounded(8) == 0 ? QVariant() : QVariant(tags[int(rng.bounded(tags.size()))]));
            t.append();
            for (int f = 1; f < r.size(); ++f)
                t.setValue(f, r[f]);
            t.post();
            rows << r;
        }
        const auto cmp = [&](const QVariant &a, const QVariant &b, FieldType type) {
            if (type == FieldType::Text) {
                const QByteArray x = a.toString().toUtf8(), y = b.toString().toUtf8();
                return x < y ? -1 : y < x ? 1 : 0;
            }
            if (!a.isValid() || !b.isValid())
                return a.isValid() == b.isValid() ? 0 : a.isValid() ? 1 : -1;
            if (type == FieldType::Float) {
                const double x = a.toDouble(), y = b.toDouble();
                if (qIsNaN(x) || qIsNaN(y))
                    return qIsNaN(x) == qIsNaN(y) ? 0 : qIsNaN(x) ? 1 : -1;
                return x < y ? -1 : y < x ? 1 : 0;
            }
            if (type == FieldType::DateTime)
                return a.toDateTime() < b.toDateTime() ? -1
                    : b.toDateTime() < a.toDateTime()  ? 1
                                                       : 0;
            return a.toInt() < b.toInt() ? -1 : b.toInt() < a.toInt() ? 1 : 0;
        };
        QList<int> fields;
        for (const QString &name : index.split(';'))
            fields << t.fieldIndex(name);
        std::stable_sort(
            rows.begin(), rows.end(), [&](const QVariantList &a, const QVariantList &b) {
                for (int f : fields)
                    if (const int c = cmp(a[f], b[f], defs[f].type))
                        return c < 0;
                return false;
            });
        t.setIndexFieldNames(index);
        QList<int> expected, actual;
        for (int r = 0; r < rows.size(); ++r) {
            expected << rows[r][0].toInt();
            actual << t.valueAt(r, 0).toInt();
        }
        QCOMPARE(actual, expected);
        // Posting keeps the order: an edited row lands where a re-sort puts it.
        t.setRecNo(100);
        t.edit();
        t.setValue(1, codes[2]);
        t.setValue(2, -0.0);
        t.post();
        QList<int> afterPost;
        for (int r = 0; r < t.recordCount(); ++r)
            afterPost << t.valueAt(r, 0).toInt();
        t.setIndexFieldNames(QString());
        t.setIndexFieldNames(index);
        QList<int> resorted;
        for (int r = 0; r < t.recordCount(); ++r)
            resorted << t.valueAt(r, 0).toInt();
        QCOMPARE(afterPost, resorted);
    }

    // The short-key sort: a radix sort over the key bytes given, in the
    // smallest word that holds them; ties must keep the rows' order, and rows
    // that do not come in ascending order are refused untouched.
    void radixSortRowsMatchesAComparisonSort_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("distinctKeys"); // 0: every key random
        QTest::addColumn<QString>("rowOrder");
        QTest::newRow("one byte, many ties") << 1 << 20000 << 40 << "ascending";
        QTest::newRow("five bytes, many ties") << 5 << 30000 << 200 << "gaps";
        QTest::newRow("four bytes in 32 bits") << 4 << 20000 << 0 << "gaps";
        QTest::newRow("eight bytes in 64 bits") << 8 << 20000 << 300 << "gaps";
        QTest::newRow("nine bytes in 128 bits") << 9 << 20000 << 300 << "ascending";
        QTest::newRow("sixteen bytes") << 16 << 20000 << 0 << "ascending";
        QTest::newRow("no bytes differ") << 0 << 5000 << 1 << "gaps";
        QTest::newRow("descending rows refused") << 4 << 5000 << 40 << "descending";
        QTest::newRow("shuffled rows refused") << 12 << 5000 << 40 << "shuffled";
        QTest::newRow("one row") << 3 << 1 << 1 << "ascending";
        QTest::newRow("no rows") << 3 << 0 << 1 << "ascending";
    }
    void radixSortRowsMatchesAComparisonSort()
    {
        QFETCH(int, bytes);
        QFETCH(int, count);
        QFETCH(int, distinctKeys);
        QFETCH(QString, rowOrder);
        using Wide = unsigned __int128;
        const Wide mask = bytes == 16 ? ~Wide(0) : (Wide(1) << (8 * bytes)) - 1;
        QRandomGenerator rng(11);
        const auto randomKey
            = [&] { return (Wide(rng.generate64()) << 64 | rng.generate64()) & mask; };
        std::vector<Wide> pool;
        for (int i = 0; i < distinctKeys; ++i)
            pool.push_back(randomKey());
        std::vector<std::pair<Wide, uint32_t>> expected;
        for (int i = 0; i < count; ++i) {
            const uint32_t row = rowOrder == "descending" ? uint32_t(count - i)
                : rowOrder == "gaps"                      ? uint32_t(3 * i + 1)
                                                          : uint32_t(i);
            expected.emplace_back(
                distinctKeys ? pool[rng.bounded(distinctKeys)] : randomKey(), row);
        }
        if (rowOrder == "shuffled")
            std::shuffle(expected.begin(), expected.end(), rng);
        std::vector<uint32_t> rows;
        for (const auto &entry : expected)
            rows.push_back(entry.second);
        const std::vector<uint32_t> given = rows;
        const auto sort = [&](auto zero) {
            DataSetInternal::ScratchPodVector<decltype(zero)> keys;
            for (const auto &entry : expected)
                keys.push_back(decltype(zero)(entry.first));
            return DataSetInternal::radixSortRows(rows.data(), rows.size(), keys, bytes);
        };
        // Keys of up to five bytes are also sorted in one word with their row.
        std::vector<uint32_t> inWords = rows;
        if (bytes <= 5) {
            constexpr int rowBits = 23;
            DataSetInternal::ScratchPodVector<uint64_t> words;
            for (const auto &entry : expected)
                words.push_back(uint64_t(entry.first) << rowBits | entry.second);
            const bool wordsSorted
                = DataSetInternal::sortRowsInWords(inWords.data(), inWords.size(), words, rowBits);
            QCOMPARE(wordsSorted, rowOrder != "descending" && rowOrder != "shuffled");
        }
        const bool sorted = bytes <= 4 ? sort(uint32_t())
            : bytes <= 8               ? sort(uint64_t())
                                       : sort(Wide());
        if (bytes <= 5)
            QCOMPARE(inWords, rows);
        const bool ascending = rowOrder != "descending" && rowOrder != "shuffled";
        QCOMPARE(sorted, ascending);
        if (!ascending) {
            QCOMPARE(rows, given);
            return;
        }
        std::sort(expected.begin(), expected.end());
        for (size_t i = 0; i < expected.size(); ++i)
            QCOMPARE(rows[i], expected[i].second);
    }

    void locate()
    {
        DataSet t;
        t.setFieldDefs(holdings());
        t.createDataSet();
        addHolding(t, "100", "IBM", 1.0);
        addHolding(t, "200", "IBM", 2.0);
        addHolding(t, "200", "O'X", 3.0);
        t.setIndexFieldNames("AccountNo;Symbol");
        QVERIFY(t.locate("AccountNo;Symbol", { "200", "IBM" }));
        QCOMPARE(t.value(3).toDouble(), 2.0);
        QVERIFY(t.locate("Symbol", { "O'X" }));
        QCOMPARE(t.recNo(), 2);
        QVERIFY(!t.locate("AccountNo;Symbol", { "100", "ibm" }));
        QCOMPARE(t.recNo(), 2); // no move on a miss
        QVERIFY(t.locate("Price", { 1 }));
        QCOMPARE(t.recNo(), 0);
        t.setFilter("[AccountNo] = '200'");
        QVERIFY(!t.locate("AccountNo", { "100" })); // only the view is searched
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.locate("AccountNo;Symbol", { "200" }));
    }

    void navigationAndDeleteLoop()
    {
        DataSet t;
        t.setFieldDefs(holdings());
        t.createDataSet();
        QVERIFY(t.eof() && t.bof());
        QCOMPARE(t.recNo(), -1);
        for (int i = 0; i < 6; ++i)
            addHolding(t, i % 2 ? "odd" : "even", QString::number(i), double(i));
        t.setFilter("[AccountNo] = 'odd'");
        int visited = 0;
        for (t.first(); !t.eof(); t.next())
            ++visited;
        QCOMPARE(visited, 3);
        t.first();
        while (!t.eof())
            t.deleteRecord();
        QCOMPARE(t.recordCount(), 0);
        t.setFilter(QString());
        QCOMPARE(column(t, 2), (QStringList { "0", "2", "4" }));
        t.last();
        QVERIFY(t.eof());
        QCOMPARE(t.value(2).toString(), QStringLiteral("4"));
        // Deleting the last row leaves the one before it current.
        t.deleteRecord();
        QCOMPARE(t.value(2).toString(), QStringLiteral("2"));
        t.setFilter("[AccountNo] = 'none'");
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.deleteRecord());
        // edit() on an empty view starts a new row.
        t.edit();
        QCOMPARE(t.state(), DataSet::State::Insert);
    }

    void idsNeverRepeatWithinAFile()
    {
        TestSupport::ScopedWorkDir dir;
        {
            DataSet t;
            t.setFieldDefs(holdings());
            t.setFileName("h.cds");
            t.createDataSet();
            for (int i = 0; i < 3; ++i)
                addHolding(t, "1", "S", 1.0);
            t.last();
            t.deleteRecord(); // ID 3 gone
            t.close();
        }
        DataSet t;
        t.setFileName("h.cds");
        t.open();
        t.append();
        t.cancel(); // a cancelled row takes no number
        addHolding(t, "1", "T", 1.0);
        QCOMPARE(t.value(0).toInt(), 4);
    }

    void twoTablesOnOneFile()
    {
        TestSupport::ScopedWorkDir dir;
        DataSet seed;
        seed.setFieldDefs(holdings());
        seed.setFileName("s.cds");
        seed.createDataSet();
        addHolding(seed, "1", "A", 1.0);
        seed.close();

        DataSet one, two;
        one.setFileName("s.cds");
        two.setFileName("s.cds");
        one.open();
        two.open();
        addHolding(one, "1", "B", 1.0);
        QCOMPARE(two.recordCount(), 1); // separate copies
        addHolding(two, "1", "C", 1.0);
        one.close();
        two.close(); // the last writer wins
        one.open();
        QCOMPARE(column(one, 2), (QStringList { "A", "C" }));
    }

    // Filters on the leading index fields are answered from the sorted rows;
    // every filter must still give exactly the rows a scan finds, in index
    // order, also after rows were added, changed and deleted.
    void indexedFiltersMatchAScan_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("filter");
        QTest::newRow("account") << "AccountNo;Symbol"
                                 << "[AccountNo] = '100'";
        QTest::newRow("holding") << "AccountNo;Symbol"
                                 << "[AccountNo] = '100' AND [Symbol] = 'IBM'";
        QTest::newRow("terms in other order") << "AccountNo;Symbol"
                                              << "[Symbol] = 'IBM' AND [AccountNo] = '100'";
        QTest::newRow("quoted value") << "AccountNo;Symbol"
                                      << "[AccountNo] = '300' AND [Symbol] = 'O''NE'";
        QTest::newRow("empty account") << "AccountNo;Symbol"
                                       << "[AccountNo] = ''";
        QTest::newRow("no such account") << "AccountNo;Symbol"
                                         << "[AccountNo] = '150'";
        QTest::newRow("second field only") << "AccountNo;Symbol"
                                           << "[Symbol] = 'IBM'";
        QTest::newRow("date range")
            << "AccountNo;Symbol;DateCreated"
            << "[AccountNo] = '100' AND [Symbol] = 'IBM' AND [DateCreated] >= '20160312' "
               "AND [DateCreated] <= '20160318'";
        QTest::newRow("other field") << "AccountNo;Symbol"
                                     << "[AccountNo] = '100' AND [Price] >= '20'";
        QTest::newRow("no filter") << "AccountNo;Symbol;DateCreated"
                                   << "";
    }
    void indexedFiltersMatchAScan()
    {
        QFETCH(QString, index);
        QFETCH(QString, filter);
        TestSupport::ScopedWorkDir dir;
        DataSet t;
        makeHoldings(t, "h.cds");
        t.setIndexFieldNames(index);
        t.setFilter(filter);
        QCOMPARE(ids(t), expectedView(t, filter, index));

        // Changes while the sorted rows are kept: new rows before, among and
        // after the others (one changed and one deleted again before the
        // order is next read), a changed key, a deleted row; then the same
        // filter again.
        t.setFilter({});
        addHolding(t, "100", "IBM", 99.0, "20160315");
        addHolding(t, "", "", 98.0);
        addHolding(t, "300", "ZZZ", 97.0);
        addHolding(t, "100", "AAPL", 96.0, "20160311");
        addHolding(t, "200", "MSFT", 95.0, "20160312");
        t.edit();
        t.setValue(1, "100");
        t.post();
        QVERIFY(t.locate("Price", { 97.0 }));
        t.deleteRecord();
        t.setRecNo(3);
        t.edit();
        t.setValue(1, "100");
        t.setValue(2, "IBM");
        t.post();
        t.setRecNo(10);
        t.deleteRecord();
        t.setFilter(filter);
        QCOMPARE(ids(t), expectedView(t, filter, index));
    }

    void locateFindsTheFirstMatchInViewOrder()
    {
        TestSupport::ScopedWorkDir dir;
        DataSet t;
        makeHoldings(t, "h.cds");
        t.setIndexFieldNames("AccountNo;Symbol");
        QVERIFY(t.locate("AccountNo;Symbol", { "100", "IBM" }));
        const int at = t.recNo();
        QVERIFY(at > 0);
        QCOMPARE(
            t.valueAt(at - 1, 2).toString() == "IBM" && t.valueAt(at - 1, 1).toString() == "100",
            false);
        QCOMPARE(t.value(2).toString(), QStringLiteral("IBM"));
        QVERIFY(!t.locate("AccountNo;Symbol", { "100", "ZZZ" }));
        QCOMPARE(t.recNo(), at); // no move when nothing matches
        QVERIFY(t.locate("AccountNo", { "300" }));
        QCOMPARE(t.value(1).toString(), QStringLiteral("300"));
    }

    // The bulk read of a float field gives what valueAt gives, row for row
    // of a filtered, sorted view, the row being edited with its edited value.
    void floatsReadInBulkAsValueAt()
    {
        DataSet t;
        t.setFieldDefs(holdings());
        t.createDataSet();
        addHolding(t, "200", "ZZZ", 5.5);
        addHolding(t, "100", "BBB", {}); // null
        addHolding(t, "100", "AAA", -1.25);
        addHolding(t, "300", "CCC", 9.0);
        addHolding(t, "100", "CCC", 2.0);
        t.setFilter("[AccountNo] <= '200'");
        t.setIndexFieldNames("AccountNo;Symbol");
        const auto bulk = [&t](int from, int count) {
            QList<double> out(count);
            t.floatsAt(from, count, 3, -7.0, out.data());
            return out;
        };
        QCOMPARE(bulk(0, 4), (QList<double> { -1.25, -7.0, 2.0, 5.5 }));
        QCOMPARE(bulk(1, 2), (QList<double> { -7.0, 2.0 }));
        QVERIFY(bulk(4, 0).isEmpty());

        t.setRecNo(2);
        t.edit();
        t.setValue(3, 42.0);
        QCOMPARE(bulk(1, 3), (QList<double> { -7.0, 42.0, 5.5 }));
        t.setValue(3, QVariant());
        QCOMPARE(bulk(2, 1), (QList<double> { -7.0 }));
        t.cancel();
        QCOMPARE(bulk(2, 1), (QList<double> { 2.0 }));

        double one = 0;
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.floatsAt(0, 1, 2, 0, &one)); // a text field
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.floatsAt(3, 2, 3, 0, &one)); // past the view
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.floatsAt(-1, 1, 3, 0, &one));
    }

    // Two view rows' texts compare as valueAt gives them, null as "", in a
    // filtered, sorted view of a loaded table (whose equal texts share their
    // bytes) and with a row pending, edited or inserted.
    void textsComparedInPlaceAsValueAt()
    {
        TestSupport::ScopedWorkDir dir;
        {
            DataSet made;
            makeHoldings(made, "h.cds");
            made.append();
            made.setValue(1, "100");
            made.setValue(2, QVariant()); // a null beside the empty texts
            made.post();
            made.saveToFile();
        }
        DataSet t;
        t.setFileName("h.cds");
        t.open();
        t.setFilter("[AccountNo] <= '200'");
        t.setIndexFieldNames("Symbol;AccountNo");
        const auto checkAllPairs = [&t](int rows) {
            for (int field : { 1, 2 })
                for (int a = 0; a < rows; ++a)
                    for (int b = 0; b < rows; ++b)
                        QCOMPARE(t.sameTextAt(a, b, field),
                            t.valueAt(a, field).toString() == t.valueAt(b, field).toString());
        };
        checkAllPairs(t.recordCount());
        QVERIFY(t.sameTextAt(0, 1, 2)); // the null and an empty symbol

        t.setRecNo(3);
        t.edit();
        t.setValue(2, "ZZZ");
        checkAllPairs(t.recordCount());
        t.cancel();
        t.append();
        t.setValue(1, "100");
        t.setValue(2, "IBM");
        checkAllPairs(t.recordCount() + 1);
        t.cancel();

        QVERIFY_THROWS_EXCEPTION(DataSetError, t.sameTextAt(0, 1, 3)); // a float field
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.sameTextAt(0, t.recordCount(), 1));
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.sameTextAt(-1, 0, 1));
        t.close();
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.sameTextAt(0, 0, 1));
    }

    // A table is stored in its sort order, so the next open finds it sorted;
    // the rows and their order under the index are the same after reloading.
    void storedInIndexOrder()
    {
        TestSupport::ScopedWorkDir dir;
        QList<int> before;
        {
            DataSet t;
            makeHoldings(t, "h.cds");
            t.setIndexFieldNames("AccountNo;Symbol");
            before = ids(t);
            t.close();
        }
        DataSet raw;
        raw.setFileName("h.cds");
        raw.open(); // no index: the stored order
        QCOMPARE(ids(raw), before);
        raw.close();

        DataSet t;
        t.setFileName("h.cds");
        t.setIndexFieldNames("AccountNo;Symbol");
        t.open();
        QCOMPARE(ids(t), before);
        // Rows added after a sorted head are merged in at their places.
        addHolding(t, "100", "AAPL", 1.0);
        addHolding(t, "", "ZZZ", 2.0);
        t.close();
        t.open();
        t.setIndexFieldNames("AccountNo;Symbol");
        QCOMPARE(ids(t), expectedView(t, {}, "AccountNo;Symbol"));
    }

    // A table opened in the background is the table open() gives, whether
    // the event loop or a call takes it over: rows in index order under the
    // filter, one reset, and the file's record, so that closing it writes
    // nothing and a later change is appended.
    void openedInBackgroundAsOpenWouldOpenIt_data()
    {
        QTest::addColumn<QString>("takenBy");
        QTest::newRow("the event loop") << "events";
        QTest::newRow("a read") << "recordCount";
        QTest::newRow("a move") << "last";
        QTest::newRow("a new row") << "append";
        QTest::newRow("a filter") << "setFilter";
        QTest::newRow("a text compared") << "sameTextAt";
    }
    void openedInBackgroundAsOpenWouldOpenIt()
    {
        QFETCH(QString, takenBy);
        TestSupport::ScopedWorkDir dir;
        writeHoldingsFile("h.cds");
        const QByteArray stored = readBytes("h.cds");
        const QString index = "AccountNo;Symbol", filter = "[AccountNo] = '100'";
        DataSet reference;
        reference.setFileName("h.cds");
        reference.setIndexFieldNames(index);
        reference.setFilter(filter);
        reference.open();

        DataSet t;
        t.setFileName("h.cds");
        t.setIndexFieldNames(index);
        t.setFilter(filter);
        QSignalSpy resets(&t, &DataSet::viewReset);
        t.openInBackground();
        QVERIFY(t.isOpening());
        if (takenBy == "events") {
            QTRY_VERIFY(!t.isOpening());
        } else if (takenBy == "recordCount") {
            QCOMPARE(t.recordCount(), reference.recordCount());
        } else if (takenBy == "last") {
            t.last();
            QCOMPARE(t.recNo(), reference.recordCount() - 1);
            t.first();
        } else if (takenBy == "append") {
            t.append();
            QCOMPARE(t.state(), DataSet::State::Insert);
            t.cancel();
        } else if (takenBy == "sameTextAt") {
            QVERIFY(t.sameTextAt(0, 1, 1)); // both of account 100
        } else {
            t.setFilter(filter);
        }
        QVERIFY(!t.isOpening());
        QVERIFY(t.isActive());
        QVERIFY(resets.size() >= 1);
        QCOMPARE(ids(t), ids(reference));
        QCOMPARE(t.recNo(), 0);
        QVERIFY(t.matchesFile());
        t.close();
        QCOMPARE(readBytes("h.cds"), stored);

        t.openInBackground();
        addHolding(t, "100", "ZZZ", 9.0);
        t.close();
        QVERIFY(readBytes("h.cds").startsWith(stored)); // appended, not rewritten
        DataSet again;
        again.setFileName("h.cds");
        again.open();
        QCOMPARE(again.recordCount(), 61);
    }

    // A file that cannot be read leaves the table closed, as open() would,
    // with the reason in what later calls say; nothing is written over it,
    // and a table that goes before its rows are in waits for them.
    void backgroundOpenThatFailsOrIsLeft()
    {
        TestSupport::ScopedWorkDir dir;
        makeSample("good.cds");
        QByteArray bytes = readBytes("good.cds");
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
        writeBytes("bad.cds", bytes);
        {
            DataSet t;
            t.setFileName("bad.cds");
            QSignalSpy resets(&t, &DataSet::viewReset);
            t.openInBackground();
            QTRY_VERIFY(!t.isOpening());
            QVERIFY(!t.isActive());
            QCOMPARE(resets.size(), 0);
            try {
                t.first();
                QFAIL("a table that could not be loaded moved");
            } catch (const DataSetError &e) {
                QVERIFY2(e.message().contains("could not be loaded")
                        && e.message().contains("checksum mismatch"),
                    qPrintable(e.message()));
            }
            t.close();
        }
        QCOMPARE(readBytes("bad.cds"), bytes);

        const QByteArray good = readBytes("good.cds");
        {
            auto gone = std::make_unique<DataSet>();
            gone->setFileName("good.cds");
            gone->openInBackground();
            gone.reset(); // waits for the read; its call to take the rows is dropped
            QTest::qWait(20);
            DataSet closed;
            closed.setFileName("good.cds");
            closed.openInBackground();
            closed.close();
            QVERIFY(!closed.isActive() && !closed.isOpening());
        }
        QCOMPARE(readBytes("good.cds"), good);
    }

    // The rows come in order up to one that does not: the check of the
    // order already there must find that row, whether the texts pack into
    // keys (short ones, empty, null) or not (eight bytes and more).
    void orderAlreadyThereEndsAtTheFirstRowOutOfPlace_data()
    {
        QTest::addColumn<QVariantList>("accounts");
        QTest::addColumn<QVariantList>("symbols");
        QTest::newRow("second field back")
            << QVariantList { "100", "100", "100" } << QVariantList { "A", "C", "B" };
        QTest::newRow("first field back")
            << QVariantList { "100", "200", "150" } << QVariantList { "A", "A", "Z" };
        QTest::newRow("shorter after longer")
            << QVariantList { "100", "100", "100" } << QVariantList { "A", "AB", "A" };
        // The byte after the shorter text is the longer one's last.
        QTest::newRow("prefix after longer")
            << QVariantList { "100", "100", "100" } << QVariantList { "AB", "A", "B" };
        QTest::newRow("null after a text")
            << QVariantList { "100", "100", "100" } << QVariantList { "", "B", QVariant() };
        QTest::newRow("null account first")
            << QVariantList { QVariant(), "", "100", "" } << QVariantList { "X", "Y", "A", "W" };
        QTest::newRow("long texts") << QVariantList { "100", "100", "100" }
                                    << QVariantList { "ABCDEFGHA", "ABCDEFGHZ", "ABCDEFGHB" };
        QTest::newRow("long then short") << QVariantList { "100", "100", "100", "100" }
                                         << QVariantList { "B", "ABCDEFGHIJ", "C", "A" };
        QTest::newRow("all in order") << QVariantList { QVariant(), "100", "100", "100" }
                                      << QVariantList { "Z", "A", "ABCDEFGHIJ", "B" };
    }
    void orderAlreadyThereEndsAtTheFirstRowOutOfPlace()
    {
        QFETCH(QVariantList, accounts);
        QFETCH(QVariantList, symbols);
        TestSupport::ScopedWorkDir dir;
        DataSet t;
        t.setFieldDefs(holdings());
        t.createDataSet();
        for (int i = 0; i < accounts.size(); ++i)
            addHolding(t, accounts[i], symbols[i], double(i));
        // Equal keys again after the break: the rest is sorted too. The last
        // row's long symbol leaves eight bytes after every short one.
        addHolding(t, accounts[0], symbols[0], 99.0);
        addHolding(t, "999", "ZZZZZZZZZZ", 0.0);
        t.setIndexFieldNames("AccountNo;Symbol");
        QCOMPARE(ids(t), expectedView(t, {}, "AccountNo;Symbol"));
    }

    // Columns of a few hundred thousand rows live in their own mapped
    // blocks (huge pages where the system has them): every value must come
    // back through growth, a save, a load and a sort.
    void largeTableKeepsEveryValue_data()
    {
        QTest::addColumn<QString>("index");
        QTest::newRow("text then float") << "AccountNo;Price";
        QTest::newRow("short texts") << "AccountNo;Symbol";
    }
    void largeTableKeepsEveryValue()
    {
        QFETCH(QString, index);
        TestSupport::ScopedWorkDir dir;
        constexpr int rows = 300000; // 2.4 MB per float column
        {
            DataSet t;
            t.setFieldDefs(holdings());
            t.setFileName("big.cds");
            t.createDataSet();
            t.disableControls();
            for (int i = 0; i < rows; ++i)
                addHolding(t, QString::number(i % 97), QStringLiteral("S%1").arg(i), i * 0.5);
            t.close();
        }
        DataSet t;
        t.setFileName("big.cds");
        t.setIndexFieldNames(index);
        t.open();
        QCOMPARE(t.recordCount(), rows);
        const int second = t.fieldIndex(index.section(';', 1));
        double sum = 0;
        for (int r = 0; r < rows; ++r) {
            const int id = t.valueAt(r, 0).toInt();
            QCOMPARE(t.valueAt(r, 2).toString(), QStringLiteral("S%1").arg(id - 1));
            QCOMPARE(t.valueAt(r, 3).toDouble(), (id - 1) * 0.5);
            if (r > 0) {
                const QString account = t.valueAt(r, 1).toString(),
                              before = t.valueAt(r - 1, 1).toString();
                QVERIFY(before < account
                    || (before == account
                        && (second == 3
                                ? t.valueAt(r - 1, 3).toDouble() < t.valueAt(r, 3).toDouble()
                                : t.valueAt(r - 1, 2).toString() < t.valueAt(r, 2).toString())));
            }
            sum += t.valueAt(r, 3).toDouble();
        }
        QCOMPARE(sum, 0.5 * (double(rows) - 1) * rows / 2);
    }

    // Saving a table loaded from its file appends one block with the rows
    // added, changed and deleted since, instead of writing it whole; a
    // reload gives back exactly the rows, and numbers are never reused.
    void saveAppendsTheChanges()
    {
        TestSupport::ScopedWorkDir dir;
        {
            DataSet t;
            makeHoldings(t, "h.cds");
            t.close();
        }
        const qint64 whole = QFileInfo("h.cds").size();
        DataSet t;
        t.setFileName("h.cds");
        t.open();
        addHolding(t, "900", "NEW", 1.5, "20200101");
        t.first();
        t.edit();
        t.setValue(2, "CHG");
        t.post();
        t.last();
        t.deleteRecord();
        t.saveToFile();
        const qint64 after = QFileInfo("h.cds").size();
        QVERIFY2(after > whole && after < whole + 400, qPrintable(QString::number(after - whole)));
        QVERIFY(!t.isModified());
        const QList<int> memory = ids(t);
        const QStringList symbols = column(t, 2);
        DataSet reader;
        reader.setFileName("h.cds");
        reader.open();
        QCOMPARE(ids(reader), memory);
        QCOMPARE(column(reader, 2), symbols);
        reader.close();
        QCOMPARE(QFileInfo("h.cds").size(), after); // a table that only read the file leaves it

        t.close();
        t.open();
        QCOMPARE(ids(t), memory);
        QCOMPARE(column(t, 2), symbols);
        addHolding(t, "900", "NXT", 1.0);
        t.last();
        QCOMPARE(t.value(0).toInt(), 62); // 61 was used by the appended row
    }

    // reopen() is close() then open(): the pending row goes, changes are
    // written, the first row is current and the rows are the file's. The
    // rows read back must match in every case: the file left as this table
    // wrote it (kept in memory, its block stays), unsaved changes, and the
    // file written since by another table on it.
    void reopenGivesTheFileRows_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("saved by this table") << "saved";
        QTest::newRow("changes not saved") << "unsaved";
        QTest::newRow("written since by another table") << "other";
    }
    void reopenGivesTheFileRows()
    {
        QFETCH(QString, before);
        TestSupport::ScopedWorkDir dir;
        writeHoldingsFile("h.cds");
        DataSet t;
        t.setFileName("h.cds");
        t.setIndexFieldNames("AccountNo;Symbol");
        t.setFilter("[AccountNo] = '100'");
        t.open();
        addHolding(t, "100", "NEW", 1.5);
        t.first();
        t.edit();
        t.setValue(2, "CHG");
        t.post();
        if (before != "unsaved")
            t.saveToFile();
        const qint64 saved = QFileInfo("h.cds").size();
        if (before == "other") {
            DataSet other;
            other.setFileName("h.cds");
            other.open();
            addHolding(other, "100", "OTH", 2.0);
            other.close();
        }
        t.setRecNo(3);
        t.append();
        t.setValue(2, "PENDING");
        QSignalSpy resets(&t, &DataSet::viewReset);

        t.reopen();
        QCOMPARE(t.state(), DataSet::State::Browse);
        QCOMPARE(t.recNo(), 0);
        QVERIFY(t.bof());
        QVERIFY(!t.isModified());
        QVERIFY(resets.count() >= 1);
        DataSet reader;
        reader.setFileName("h.cds");
        reader.setIndexFieldNames("AccountNo;Symbol");
        reader.setFilter("[AccountNo] = '100'");
        reader.open();
        QCOMPARE(ids(t), ids(reader));
        QCOMPARE(column(t, 2), column(reader, 2));
        QVERIFY(column(t, 2).contains("CHG"));
        QVERIFY(!column(t, 2).contains("PENDING"));
        QCOMPARE(column(t, 2).contains("OTH"), before == "other");
        if (before == "saved")
            QCOMPARE(QFileInfo("h.cds").size(), saved); // not written again
    }

    // A block cut short at the end (a crash or a full disk in mid-append) is
    // ignored: the table loads as it was before that save. The next save
    // cuts the broken block off before it appends.
    void tornBlockIsIgnoredAndCutOff_data()
    {
        QTest::addColumn<int>("keep"); // bytes of the last block left in the file
        QTest::newRow("only its first bytes") << 3;
        QTest::newRow("magic and length") << 16;
        QTest::newRow("half of it") << -2;
        QTest::newRow("all but the checksum's last byte") << -1;
        QTest::newRow("zeros in its place") << 0;
    }
    void tornBlockIsIgnoredAndCutOff()
    {
        QFETCH(int, keep);
        TestSupport::ScopedWorkDir dir;
        DataSet t;
        makeHoldings(t, "h.cds");
        t.close();
        t.open();
        addHolding(t, "900", "ONE", 1.0);
        t.saveToFile();
        const QByteArray good = readBytes("h.cds");
        addHolding(t, "900", "TWO", 2.0);
        t.saveToFile();
        QByteArray bytes = readBytes("h.cds");
        const int block = int(bytes.size() - good.size());
        const int cut = keep == 0 ? 0 : keep == -2 ? block / 2 : keep == -1 ? block - 1 : keep;
        bytes.truncate(good.size() + cut);
        if (keep == 0) // the file grew, its new bytes never written
            bytes.append(QByteArray(block, '\0'));
        writeBytes("h.cds", bytes);

        t.close();
        t.open();
        QCOMPARE(t.recordCount(), 61);
        QVERIFY(column(t, 2).contains("ONE"));
        QVERIFY(!column(t, 2).contains("TWO"));

        addHolding(t, "900", "THREE", 3.0);
        t.saveToFile();
        const QByteArray now = readBytes("h.cds");
        QCOMPARE(now.left(good.size()), good); // the broken block is gone, not built upon
        t.close();
        t.open();
        QCOMPARE(t.recordCount(), 62);
        QVERIFY(column(t, 2).contains("THREE"));
    }

    // Only the last block can be cut short by a crash; it alone is dropped.
    // A bad block anywhere else, or one that is all there but fails its
    // check, is damage: the file is refused, naming it and the block, and
    // nothing is written over it.
    void damagedBlocksAreRefused_data()
    {
        QTest::addColumn<int>("block"); // 1 to 3
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("loads");
        for (int block = 1; block <= 3; ++block) {
            const char *where = block == 1 ? "first" : block == 2 ? "middle" : "last";
            QTest::addRow("%s block flipped", where) << block << "flipped" << false;
            QTest::addRow("%s block torn", where) << block << "torn" << (block == 3);
            QTest::addRow("%s block marker flipped", where) << block << "marker" << false;
            QTest::addRow("%s block length flipped", where) << block << "length" << false;
        }
        QTest::newRow("bytes after the last block") << 4 << "garbage" << false;
    }
    void damagedBlocksAreRefused()
    {
        QFETCH(int, block);
        QFETCH(QString, damage);
        QFETCH(bool, loads);
        TestSupport::ScopedWorkDir dir;
        QList<qint64> ends; // where the base and each block end
        {
            DataSet t;
            makeHoldings(t, "h.cds");
            for (int n = 0; n < 200; ++n) // room for three blocks within a quarter of the file
                addHolding(t, "800", QStringLiteral("S%1").arg(n), 1.0);
            t.close();
            ends << QFileInfo("h.cds").size();
            t.open();
            for (const char *symbol : { "ONE", "TWO", "THREE" }) {
                addHolding(t, "900", symbol, 1.0);
                t.saveToFile();
                ends << QFileInfo("h.cds").size();
            }
        }
        QByteArray bytes = readBytes("h.cds");
        QCOMPARE(bytes.size(), ends.last()); // three blocks appended, nothing folded
        const qint64 start = ends.value(block - 1);
        const qint64 length = ends.value(block) - start;
        if (damage == "flipped")
            bytes[start + length / 2] = char(bytes[start + length / 2] ^ 0x10);
        else if (damage == "torn")
            bytes.remove(start + length / 2, length - length / 2);
        else if (damage == "marker")
            bytes[start + 2] = char(bytes[start + 2] ^ 0x01);
        else if (damage == "length") // the length now reaches past the end of the file
            bytes[start + 13] = char(bytes[start + 13] ^ 0x01);
        else
            bytes.append("stray bytes");
        writeBytes("h.cds", bytes);

        DataSet t;
        t.setFileName("h.cds");
        if (loads) {
            t.open();
            QCOMPARE(column(t, 2).filter(QRegularExpression("^(ONE|TWO|THREE)$")),
                QStringList({ "ONE", "TWO" }));
            return;
        }
        try {
            t.open();
            QFAIL("a file with a damaged block loaded");
        } catch (const DataSetError &e) {
            const QString blockNamed = QStringLiteral("block of changes %1").arg(block);
            QVERIFY2(e.message().contains("h.cds") && e.message().contains("damaged")
                    && e.message().contains(blockNamed),
                qPrintable(e.message()));
        }
        QVERIFY(!t.isActive());
        t.close();
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.reopen());
        QCOMPARE(readBytes("h.cds"), bytes);
    }

    // Closing writes only what is not on disk yet: after saves that appended
    // their changes nothing at all, after a further change one more block.
    void closeWritesOnlyWhatIsNotOnDisk()
    {
        TestSupport::ScopedWorkDir dir;
        writeHoldingsFile("h.cds");
        DataSet t;
        t.setFileName("h.cds");
        t.open();
        addHolding(t, "900", "ONE", 1.0);
        t.saveToFile();
        const QByteArray saved = readBytes("h.cds");
        const auto inode = [] {
            struct stat st;
            return ::stat("h.cds", &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t before = inode();
        t.close();
        QCOMPARE(readBytes("h.cds"), saved);
        QCOMPARE(inode(), before);

        t.open();
        addHolding(t, "900", "TWO", 2.0);
        t.close();
        const QByteArray closed = readBytes("h.cds");
        QCOMPARE(closed.left(saved.size()), saved);
        QVERIFY2(closed.size() < saved.size() + 400,
            qPrintable(QString::number(closed.size() - saved.size())));
        QCOMPARE(inode(), before);
        t.open();
        QCOMPARE(t.recordCount(), 62);
        QVERIFY(column(t, 2).contains("TWO"));
    }

    // Appending is only safe to the very file this table last read or wrote.
    // When another table wrote it since, the save writes it whole: the last
    // writer wins, as with whole writes.
    void staleTableWritesWhole()
    {
        TestSupport::ScopedWorkDir dir;
        writeHoldingsFile("h.cds");
        DataSet one, two;
        one.setFileName("h.cds");
        two.setFileName("h.cds");
        one.open();
        two.open();
        addHolding(one, "900", "ONE", 1.0);
        one.saveToFile(); // appended
        addHolding(two, "900", "TWO", 1.0);
        two.saveToFile(); // the file is not the one it read: whole
        DataSet check;
        check.setFileName("h.cds");
        check.open();
        QVERIFY(column(check, 2).contains("TWO"));
        QVERIFY(!column(check, 2).contains("ONE"));
        addHolding(one, "900", "THREE", 1.0);
        one.saveToFile();
        check.close();
        check.open();
        QVERIFY(column(check, 2).contains("ONE") && column(check, 2).contains("THREE"));
        QVERIFY(!column(check, 2).contains("TWO"));
    }

    // Whether loading the file again would give back the table's rows.
    void matchesFileUntilChangedOrWrittenElsewhere()
    {
        TestSupport::ScopedWorkDir dir;
        DataSet one, two;
        makeHoldings(one, "h.cds");
        QVERIFY(!one.matchesFile()); // made in memory, no file yet
        one.saveToFile();
        QVERIFY(one.matchesFile());
        two.setFileName("h.cds");
        two.open();
        QVERIFY(two.matchesFile());

        addHolding(one, "900", "ONE", 1.0);
        QVERIFY(!one.matchesFile()); // a change not saved
        one.saveToFile(); // appended
        QVERIFY(one.matchesFile());
        QVERIFY(!two.matchesFile()); // the file grew under it
        two.loadFromFile();
        QVERIFY(two.matchesFile());

        two.first();
        two.edit();
        QVERIFY(!two.matchesFile()); // a pending row
        two.cancel();
        QVERIFY(two.matchesFile());
        one.setIndexFieldNames("Symbol");
        one.saveToFile(); // saved again: the file changes under the other
        QVERIFY(one.matchesFile());
        QVERIFY(!two.matchesFile());
        one.close();
        QVERIFY(!one.matchesFile());
    }

    // Once the appended part would pass a quarter of the file, the save
    // writes the table whole again: the file is then exactly a whole write.
    void appendedPartStaysSmall()
    {
        TestSupport::ScopedWorkDir dir;
        DataSet t;
        makeHoldings(t, "h.cds");
        t.close();
        t.open();
        qint64 largest = 0;
        for (int i = 0; i < 40; ++i) {
            addHolding(t, "900", QStringLiteral("S%1").arg(i), 1.0);
            t.saveToFile();
            largest = std::max(largest, QFileInfo("h.cds").size());
        }
        t.saveToFile("whole.cds");
        QVERIFY(largest < QFileInfo("whole.cds").size() * 5 / 4 + 200);
        t.close();
        t.open();
        QCOMPARE(t.recordCount(), 100);
    }

    void recordSizeRecognisesTheEarlierOptionsLayout()
    {
        QList<FieldDef> options
            = { { "ID", FieldType::AutoInc }, { "StartAccount", FieldType::Text, 20 },
                  { "AudioPath", FieldType::Text, 150 }, { "HistSaveBtn", FieldType::Boolean },
                  { "HistQoteBtn", FieldType::Boolean }, { "VertGrid", FieldType::Boolean },
                  { "HorzGrid", FieldType::Boolean }, { "PlayAudio", FieldType::Boolean },
                  { "AutoQuote", FieldType::Boolean }, { "QoteDelay", FieldType::Integer },
                  { "Style", FieldType::Text, 30 }, { "DisplayAll", FieldType::Boolean },
                  { "LastUpdated", FieldType::DateTime }, { "Left", FieldType::Integer },
                  { "Top", FieldType::Integer }, { "Height", FieldType::Integer },
                  { "Width", FieldType::Integer }, { "CalcCstAveQte", FieldType::Boolean } };
        DataSet t;
        t.setFieldDefs(options);
        QCOMPARE(t.recordSize(), 269);
        options.removeLast();
        QCOMPARE(DataSet::recordSizeOf(options), 266);
    }

    void invalidDefinitionsAndStates()
    {
        DataSet t;
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.value(0)); // not open
        t.setFieldDefs({ { "A", FieldType::Text, 0 } });
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.createDataSet());
        t.setFieldDefs({ { "A", FieldType::Text, 5 }, { "a", FieldType::Integer } });
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.createDataSet());
        t.setFieldDefs({ { "A", FieldType::Text, 5 } });
        t.createDataSet();
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.setValue(0, "x")); // browse mode
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.setFieldDefs({}));
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.createDataSet());
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.saveToFile()); // no file name
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.value(3));
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.text(3));
    }

    void saveFailureKeepsThePreviousFile()
    {
        TestSupport::ScopedWorkDir dir;
        makeSample("t.cds");
        const QByteArray before = readBytes("t.cds");
        DataSet t;
        t.setFileName("missing-folder/t.cds");
        t.setFieldDefs(everyType());
        t.createDataSet();
        try {
            t.close();
            QFAIL("no error");
        } catch (const DataSetError &e) {
            QVERIFY2(e.message().contains("missing-folder/t.cds"), qPrintable(e.message()));
        }
        QVERIFY(t.isActive()); // nothing lost: still open
        t.setFileName("t.cds");
        t.loadFromFile();
        QCOMPARE(t.recordCount(), 5);
        QCOMPARE(readBytes("t.cds"), before);
    }

    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty file") << "empty"
                                    << "empty";
        QTest::newRow("truncated in magic") << "cut:5"
                                            << "truncated";
        QTest::newRow("truncated in header") << "cut:20"
                                             << "truncated";
        QTest::newRow("truncated in fields") << "cut:40"
                                             << "truncated";
        QTest::newRow("truncated in rows") << "cut:-40"
                                           << "truncated";
        QTest::newRow("checksum cut") << "cut:-1"
                                      << "truncated";
        QTest::newRow("flipped byte in rows") << "flip:-30"
                                              << "damaged";
        QTest::newRow("flipped byte in a name") << "flip:40"
                                                << "damaged";
        QTest::newRow("wrong magic") << "magic"
                                     << "not a Ledgerwind table file";
        QTest::newRow("foreign text file") << "text"
                                           << "not a Ledgerwind table file";
        QTest::newRow("newer version") << "version"
                                       << "newer version";
    }
    void damagedFilesAreRefused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        TestSupport::ScopedWorkDir dir;
        makeSample("good.cds");
        QByteArray bytes = readBytes("good.cds");
        const auto at = [&](const QString &s) {
            const int n = s.section(':', 1).toInt();
            return n < 0 ? bytes.size() + n : n;
        };
        if (damage == "empty")
            bytes.clear();
        else if (damage.startsWith("cut:"))
            bytes.truncate(at(damage));
        else if (damage.startsWith("flip:"))
            bytes[at(damage)] = char(bytes[at(damage)] ^ 0x10);
        else if (damage == "magic")
            bytes[0] = 'X';
        else if (damage == "text")
            bytes = "AccountNo,Symbol\n100,IBM\n";
        else if (damage == "version")
            bytes[8] = 2;
        writeBytes("bad.cds", bytes);

        // A table holding rows keeps them when a load is refused.
        DataSet t;
        t.setFileName("good.cds");
        t.open();
        const QString refusal = loadRefusal(t, "bad.cds");
        QVERIFY2(refusal.contains("bad.cds") && refusal.contains(reason), qPrintable(refusal));
        QCOMPARE(t.recordCount(), 5);

        // Opening it by name fails too, and closing writes nothing over it.
        {
            DataSet u;
            u.setFileName("bad.cds");
            QVERIFY_THROWS_EXCEPTION(DataSetError, u.open());
            QVERIFY(!u.isActive());
            u.close();
        }
        QCOMPARE(readBytes("bad.cds"), bytes);
    }

    // Random byte flips must end in a clean load or a DataSetError, never a
    // crash or a hang: once as they come (the checksum refuses them), once
    // with the checksum made to fit so that the parser itself is exercised.
    void randomByteFlipsNeverCrash()
    {
        TestSupport::ScopedWorkDir dir;
        makeSample("good.cds");
        const QByteArray good = readBytes("good.cds");
        QRandomGenerator rng(20260214);
        int loaded = 0, refused = 0;
        for (int round = 0; round < 600; ++round) {
            QByteArray bytes = good;
            const int flips = 1 + int(rng.bounded(4));
            for (int i = 0; i < flips; ++i) {
                const int pos = int(rng.bounded(bytes.size()));
                bytes[pos] = char(bytes[pos] ^ (1 + rng.bounded(255)));
            }
            const bool fixSum = round % 2 == 1;
            if (fixSum && bytes.size() >= 32) {
                const uint64_t sum
                    = DataSetInternal::checksum64(bytes.constData(), size_t(bytes.size()) - 8);
                std::memcpy(bytes.data() + bytes.size() - 8, &sum, 8);
            }
            DataSet t;
            try {
                t.loadFromFile(writeAndName(bytes));
                ++loaded;
                for (t.first(); !t.eof(); t.next())
                    for (int f = 0; f < t.fieldCount(); ++f)
                        t.text(f);
            } catch (const DataSetError &) {
                ++refused;
            }
        }
        QCOMPARE(loaded + refused, 600);
        QVERIFY(refused >= 300); // every unfixed flip at least
    }

    // A file is read into the columns a piece at a time: whatever the
    // pieces cut through (null flags, Booleans, text lengths of every width,
    // values, text), every cell comes back as written.
    void everyCellComesBackAcrossReadPieces()
    {
        TestSupport::ScopedWorkDir dir;
        writeBytes("wide.cds", wideColumnsFile());
        DataSet t;
        t.setFileName("wide.cds");
        t.open();
        QCOMPARE(t.recordCount(), wideRows);
        for (int r = 0; r < wideRows; ++r) {
            const QVariantList row = wideRow(r);
            for (int f = 0; f < row.size(); ++f)
                if (t.valueAt(r, f) != row[f])
                    QFAIL(qPrintable(QStringLiteral("row %1, field %2: %3 instead of %4")
                                         .arg(r)
                                         .arg(f)
                                         .arg(t.valueAt(r, f).toString(), row[f].toString())));
        }
    }

    // Damage anywhere in a large file is refused and nothing of it is taken.
    // A wrong checksum is named whatever the parse trips over first; with the
    // checksum made to fit, the parse's own checks name the fault.
    void damageAcrossReadPiecesIsRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("fitSum");
        QTest::addColumn<QString>("reason");
        const QString sum = QStringLiteral("checksum mismatch");
        QTest::newRow("row count") << "row count" << false << sum;
        QTest::newRow("row count, sum fits") << "row count" << true << "row count";
        QTest::newRow("text length") << "text length" << false << sum;
        QTest::newRow("text length, sum fits")
            << "text length" << true << "text lengths of field Code";
        QTest::newRow("wide text length, sum fits")
            << "wide text length" << true << "text lengths of field Memo";
        QTest::newRow("text total, sum fits")
            << "text total" << true << "text lengths of field Memo";
        QTest::newRow("null flag") << "null flag" << false << sum;
        QTest::newRow("null flag, sum fits") << "null flag" << true << "null flag of field Note";
        QTest::newRow("Boolean, sum fits") << "Boolean" << true << "Boolean value of field Held";
        QTest::newRow("a price") << "price" << false << sum;
        QTest::newRow("trailer") << "trailer" << false << sum;
        QTest::newRow("cut short") << "cut" << false << "truncated";
    }
    void damageAcrossReadPiecesIsRefused()
    {
        QFETCH(QString, damage);
        QFETCH(bool, fitSum);
        QFETCH(QString, reason);
        TestSupport::ScopedWorkDir dir;
        QByteArray bytes = wideColumnsFile();
        writeBytes("wide.cds", bytes);
        const FileLayout at = layoutOf(bytes, wideColumns());
        const QHash<QString, qsizetype> where { { "row count", at.rowCount + 2 },
            { "text length", at.values[1] + 100 },
            { "wide text length", at.values[2] + qsizetype(wideRows - 1) * 4 + 2 },
            { "text total", at.textTotal[2] }, { "null flag", at.nullFlags[3] + 130000 },
            { "Boolean", at.values[4] + 135000 },
            { "price", at.values[6] + qsizetype(wideRows / 2) * 8 + 3 },
            { "trailer", at.trailer + 3 } };
        if (damage == "cut") {
            bytes.chop(1000);
        } else {
            QVERIFY(where.contains(damage));
            bytes[where[damage]] = char(bytes[where[damage]] ^ 0x10);
        }
        if (fitSum) {
            const uint64_t fitting
                = DataSetInternal::checksum64(bytes.constData(), size_t(at.trailer));
            std::memcpy(bytes.data() + at.trailer, &fitting, 8);
        }
        writeBytes("bad.cds", bytes);

        DataSet t;
        t.setFileName("wide.cds");
        t.open();
        const QString refusal = loadRefusal(t, "bad.cds");
        QVERIFY2(refusal.contains("bad.cds") && refusal.contains(reason), qPrintable(refusal));
        QCOMPARE(t.recordCount(), wideRows);
        QCOMPARE(t.valueAt(wideRows - 1, 2), wideRow(wideRows - 1)[2]);
    }

private:
    QString writeAndName(const QByteArray &bytes)
    {
        writeBytes("fuzz.cds", bytes);
        return QStringLiteral("fuzz.cds");
    }
};

LEDGER_TEST_MAIN(DataSetTest)
#include "dataset_test.moc"
