/*
 * Checks that the FieldPos constants agree with the field lists that Tables builds. Each data row
 * pairs one table's field list with every constant of that table and the name expected at it. The
 * test function requires one constant per field, and each constant must index a field of that
 * name.
 */
#include "store/tables.h"
#include "testsupport.h"

#include <QTest>

using namespace FieldPos;

namespace {
using Positions = QList<QPair<int, QString>>;
}

class TablesTest : public QObject
{
    Q_OBJECT

private slots:
    // Each table's positions, in order, against its field list: every position
    // names the field stored there, and every field has its position.
    void positionsNameTheirFields_data()
    {
        // fields is what the production code defines; positions is the hand-written map this test
        // holds it to.
        QTest::addColumn<QList<FieldDef>>("fields");
        QTest::addColumn<Positions>("positions");

        // Summary has 12 fields, from ID to LastUpdated.
        QTest::newRow("Summary") << Tables::summaryFields()
                                 << Positions { { SumID, "ID" },
                                        { SumFrstAccountNo, "FrstAccountNo" },
                                        { SumAccountNo, "AccountNo" }, { SumSymbol, "Symbol" },
                                        { SumName, "Name" }, { SumQuantity, "Quantity" },
                                        { SumPrice, "Price" }, { SumExtension, "Extension" },
                                        { SumAveCost, "AveCost" }, { SumDifference, "Difference" },
                                        { SumPercentDiff, "PercentDiff" },
                                        { SumLastUpdated, "LastUpdated" } };
        // Purchases also has 12 fields. It shares Summary's first eight names, then has
        // TransDateDsp, Transaction and TransactionDate where Summary has AveCost, Difference and
        // PercentDiff.
        QTest::newRow("Purchases")
            << Tables::purchaseFields()
            << Positions { { PurID, "ID" }, { PurFrstAccountNo, "FrstAccountNo" },
                   { PurAccountNo, "AccountNo" }, { PurSymbol, "Symbol" }, { PurName, "Name" },
                   { PurQuantity, "Quantity" }, { PurPrice, "Price" },
                   { PurExtension, "Extension" }, { PurTransDateDsp, "TransDateDsp" },
                   { PurTransaction, "Transaction" }, { PurTransactionDate, "TransactionDate" },
                   { PurLastUpdated, "LastUpdated" } };
        // History is Summary's 12 names followed by TranType and DateCreated, 14 in all.
        QTest::newRow("History") << Tables::historyFields()
                                 << Positions { { HisID, "ID" },
                                        { HisFrstAccountNo, "FrstAccountNo" },
                                        { HisAccountNo, "AccountNo" }, { HisSymbol, "Symbol" },
                                        { HisName, "Name" }, { HisQuantity, "Quantity" },
                                        { HisPrice, "Price" }, { HisExtension, "Extension" },
                                        { HisAveCost, "AveCost" }, { HisDifference, "Difference" },
                                        { HisPercentDiff, "PercentDiff" },
                                        { HisLastUpdated, "LastUpdated" },
                                        { HisTranType, "TranType" },
                                        { HisDateCreated, "DateCreated" } };
        // Accounts has 9 fields.
        QTest::newRow("Accounts") << Tables::accountFields()
                                  << Positions { { AccID, "ID" },
                                         { AccFrstAccountNo, "FrstAccountNo" },
                                         { AccAccountNo, "AccountNo" },
                                         { AccAccountName, "AccountName" },
                                         { AccAccountDesc, "AccountDesc" }, { AccTotal, "Total" },
                                         { AccNetAmt, "NetAmt" }, { AccDateCreated, "DateCreated" },
                                         { AccLastUpdated, "LastUpdated" } };
        // Options has 18 fields. A constant added without its field, or a field without its
        // constant, breaks the size check.
        QTest::newRow("Options")
            << Tables::optionsFields()
            << Positions { { OptID, "ID" }, { OptStartAccount, "StartAccount" },
                   { OptAudioPath, "AudioPath" }, { OptHistSaveBtn, "HistSaveBtn" },
                   { OptHistQoteBtn, "HistQoteBtn" }, { OptVertGrid, "VertGrid" },
                   { OptHorzGrid, "HorzGrid" }, { OptPlayAudio, "PlayAudio" },
                   { OptAutoQuote, "AutoQuote" }, { OptQoteDelay, "QoteDelay" },
                   { OptStyle, "Style" }, { OptDisplayAll, "DisplayAll" },
                   { OptLastUpdated, "LastUpdated" }, { OptLeft, "Left" }, { OptTop, "Top" },
                   { OptHeight, "Height" }, { OptWidth, "Width" },
                   { OptCalcCstAveQte, "CalcCstAveQte" } };
        // SrchCodes has 6 fields.
        QTest::newRow("SrchCodes")
            << Tables::srchCodesFields()
            << Positions { { SrcID, "ID" }, { SrcSrchStckFr, "SrchStckFr" },
                   { SrcSrchStckTo, "SrchStckTo" }, { SrcSrchMutFdFr, "SrchMutFdFr" },
                   { SrcSrchMutFdTo, "SrchMutFdTo" }, { SrcLastUpdated, "LastUpdated" } };
    }
    void positionsNameTheirFields()
    {
        QFETCH(QList<FieldDef>, fields);
        QFETCH(Positions, positions);
        // Equal counts, plus a matching name at each listed position, leave no field without a
        // constant, as long as the names within one table differ.
        QCOMPARE(positions.size(), fields.size());
        for (const auto &[position, name] : positions) {
            // This is checked before at(), which must not get an index outside the list. The name
            // in the message tells which constant is off.
            QVERIFY2(position >= 0 && position < fields.size(), qPrintable(name));
            // For example, in the Accounts row AccTotal must index the field named Total.
            QCOMPARE(fields.at(position).name, name);
        }
    }
};

LEDGER_TEST_MAIN(TablesTest)
#include "tables_test.moc"
