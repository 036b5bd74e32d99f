/*
 * Defines the field layouts of the six table files as FieldDef lists built by small helpers, along
 * with the filter texts and the leftover-file check the store uses. accountNumberToStore reads a
 * field of these lists by its FieldPos position, so the order inside each list matters. quoted,
 * accountFilter and holdingFilter build filter expressions with single-quoted values.
 * leftoverTemporaries picks out atomic-write temporaries of each table file and of that file's
 * name with 2 appended.
 */
#include "store/tables.h"

#include "platform/file/atomicfile.h"

namespace Tables {

namespace {

    FieldDef text(const char *name, int size)
    {
        // Text fields carry a size and no precision; flt does the reverse, and its precision is 0
        // when none is given, as for the summary numbers.
        return { QString::fromLatin1(name), FieldType::Text, size, 0 };
    }

    FieldDef flt(const char *name, int precision = 0)
    {
        return { QString::fromLatin1(name), FieldType::Float, 0, precision };
    }

    FieldDef field(const char *name, FieldType type)
    {
        return { QString::fromLatin1(name), type, 0, 0 };
    }

    // Every layout starts with this autoincrementing ID at position 0.
    FieldDef id()
    {
        return field("ID", FieldType::AutoInc);
    }

} // namespace

QList<FieldDef> summaryFields()
{
    return { id(), text("FrstAccountNo", 20), text("AccountNo", 20), text("Symbol", 10),
        text("Name", 100), flt("Quantity"), flt("Price"), flt("Extension"), flt("AveCost"),
        flt("Difference"), flt("PercentDiff"), field("LastUpdated", FieldType::DateTime) };
}

QList<FieldDef> purchaseFields()
{
    return { id(), text("FrstAccountNo", 20), text("AccountNo", 20), text("Symbol", 10),
        text("Name", 100), flt("Quantity", 4), flt("Price", 4), flt("Extension", 4),
        field("TransDateDsp", FieldType::DateTime), text("Transaction", 20),
        text("TransactionDate", 22), field("LastUpdated", FieldType::DateTime) };
}

QList<FieldDef> historyFields()
{
    return { id(), text("FrstAccountNo", 20), text("AccountNo", 20), text("Symbol", 10),
        text("Name", 100), flt("Quantity", 4), flt("Price", 4), flt("Extension", 4),
        flt("AveCost", 4), flt("Difference", 4), flt("PercentDiff", 4),
        field("LastUpdated", FieldType::DateTime), text("TranType", 10), text("DateCreated", 26) };
}

QList<FieldDef> accountFields()
{
    return { id(), text("FrstAccountNo", 20), text("AccountNo", 20), text("AccountName", 50),
        text("AccountDesc", 150), flt("Total", 4), flt("NetAmt"), text("DateCreated", 20),
        field("LastUpdated", FieldType::DateTime) };
}

QString accountNumberToStore(const QString &typed)
{
    // Computed once, on the first call, from the size of the field at AccAccountNo. A typed number
    // is trimmed and then cut to that size, so "  ABC " is stored as "ABC", and a longer number
    // keeps only its leading characters.
    static const int size = accountFields().at(FieldPos::AccAccountNo).size;
    return typed.trimmed().left(size);
}

QList<FieldDef> optionsFields()
{
    return { id(), text("StartAccount", 20), text("AudioPath", 150),
        field("HistSaveBtn", FieldType::Boolean), field("HistQoteBtn", FieldType::Boolean),
        field("VertGrid", FieldType::Boolean), field("HorzGrid", FieldType::Boolean),
        field("PlayAudio", FieldType::Boolean), field("AutoQuote", FieldType::Boolean),
        field("QoteDelay", FieldType::Integer), text("Style", 30),
        field("DisplayAll", FieldType::Boolean), field("LastUpdated", FieldType::DateTime),
        field("Left", FieldType::Integer), field("Top", FieldType::Integer),
        field("Height", FieldType::Integer), field("Width", FieldType::Integer),
        field("CalcCstAveQte", FieldType::Boolean) };
}

QList<FieldDef> srchCodesFields()
{
    return { id(), text("SrchStckFr", 50), text("SrchStckTo", 2), text("SrchMutFdFr", 50),
        text("SrchMutFdTo", 2), field("LastUpdated", FieldType::DateTime) };
}

QString quoted(const QString &value)
{
    QString inner = value;
    // Doubling each single quote keeps the value inside one literal: A'B becomes 'A''B'.
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString accountFilter(const QString &accountNo)
{
    // For account 123 this gives [AccountNo] = '123'.
    return QStringLiteral("[AccountNo] = ") + quoted(accountNo);
}

QString holdingFilter(const QString &accountNo, const QString &symbol)
{
    return accountFilter(accountNo) + QStringLiteral(" AND [Symbol] = ") + quoted(symbol);
}

bool isEarlierOptionsLayout(int recordSize)
{
    // The earlier layout is recognised only by its record size; a file of any other size counts as
    // current.
    return recordSize == EarlierOptionsRecordSize;
}

QStringList leftoverTemporaries(const QStringList &folderEntries)
{
    QStringList leftovers;
    for (const QString &entry : folderEntries) {
        for (const QString &table :
            { SummaryFile, PurchasesFile, HistoryFile, AccountsFile, OptionsFile, SrchCodesFile }) {
            // Each entry is tested against every table name and that name with 2 appended; the
            // break keeps an entry that matches several names from being listed twice.
            if (AtomicFile::isTemporaryOf(entry, table)
                || AtomicFile::isTemporaryOf(entry, table + QLatin1Char('2'))) {
                leftovers << entry;
                break;
            }
        }
    }
    return leftovers;
}

} // namespace Tables
