#pragma once

#include "platform/dataset/dataset.h"

#include <QList>
#include <QString>

// The six tables of the program: their field lists (fields are addressed by
// position everywhere, so the order here is binding), their file names, and
// the filter texts built over them.

namespace Tables {

inline const QString SummaryFile = QStringLiteral("Summary.cds");
inline const QString PurchasesFile = QStringLiteral("Purchases.cds");
inline const QString HistoryFile = QStringLiteral("History.cds");
inline const QString AccountsFile = QStringLiteral("Accounts.cds");
inline const QString OptionsFile = QStringLiteral("Options.cds");
inline const QString SrchCodesFile = QStringLiteral("SrchCodes.cds");

// The holdings' order and key: account, then symbol.
inline const QString HoldingIndex = QStringLiteral("AccountNo;Symbol");

QList<FieldDef> summaryFields();
QList<FieldDef> purchaseFields();
QList<FieldDef> historyFields();
QList<FieldDef> accountFields();
QList<FieldDef> optionsFields();
QList<FieldDef> srchCodesFields();

} // namespace Tables

// The position of every field in the field lists above. These are the only
// names for field positions: the file format is positional, so a position
// typed anywhere else would drift from its field unnoticed.
namespace FieldPos {

enum SummaryField {
    SumID,
    SumFrstAccountNo,
    SumAccountNo,
    SumSymbol,
    SumName,
    SumQuantity,
    SumPrice,
    SumExtension,
    SumAveCost,
    SumDifference,
    SumPercentDiff,
    SumLastUpdated
};
enum PurchaseField {
    PurID,
    PurFrstAccountNo,
    PurAccountNo,
    PurSymbol,
    PurName,
    PurQuantity,
    PurPrice,
    PurExtension,
    PurTransDateDsp,
    PurTransaction,
    PurTransactionDate,
    PurLastUpdated
};
// History starts with the summary's fields in the summary's order: a history
// row is written as a copy of a summary row.
enum HistoryField {
    HisID,
    HisFrstAccountNo,
    HisAccountNo,
    HisSymbol,
    HisName,
    HisQuantity,
    HisPrice,
    HisExtension,
    HisAveCost,
    HisDifference,
    HisPercentDiff,
    HisLastUpdated,
    HisTranType,
    HisDateCreated
};
enum AccountField {
    AccID,
    AccFrstAccountNo,
    AccAccountNo,
    AccAccountName,
    AccAccountDesc,
    AccTotal,
    AccNetAmt,
    AccDateCreated,
    AccLastUpdated
};
enum OptionsField {
    OptID,
    OptStartAccount,
    OptAudioPath,
    OptHistSaveBtn,
    OptHistQoteBtn,
    OptVertGrid,
    OptHorzGrid,
    OptPlayAudio,
    OptAutoQuote,
    OptQoteDelay,
    OptStyle,
    OptDisplayAll,
    OptLastUpdated,
    OptLeft,
    OptTop,
    OptHeight,
    OptWidth,
    OptCalcCstAveQte
};
enum SrchCodesField {
    SrcID,
    SrcSrchStckFr,
    SrcSrchStckTo,
    SrcSrchMutFdFr,
    SrcSrchMutFdTo,
    SrcLastUpdated
};

} // namespace FieldPos

namespace Tables {

// Display format of Quantity, Extension and Difference in the summary views.
inline const QString QuantityFormat = QStringLiteral("#,###,###,###.####");

// An account number as the Accounts table keeps it: no blanks at either end,
// and no more characters than its field holds, so that a later save or
// look-up of the same typed number finds the row written before.
QString accountNumberToStore(const QString &typed);

// A filter value: single quotes around it, inner single quotes doubled.
QString quoted(const QString &value);
// "[AccountNo] = 'n'"
QString accountFilter(const QString &accountNo);
// "[AccountNo] = 'n' AND [Symbol] = 's'"
QString holdingFilter(const QString &accountNo, const QString &symbol);

// The names among `folderEntries` that are temporaries left by a save of one
// of the six tables, or of a received file, that never finished.
QStringList leftoverTemporaries(const QStringList &folderEntries);

// The options layout check. The earlier layout of Options.cds is the current
// field list without its last field (CalcCstAveQte); the table engine reports
// its rows as 266 bytes (DataSet::recordSize()), the current ones as 269. A
// file of the earlier layout is deleted and recreated empty; any other field
// list is left alone.
inline constexpr int EarlierOptionsRecordSize = 266;
bool isEarlierOptionsLayout(int recordSize);

} // namespace Tables
