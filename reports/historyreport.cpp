// The history report: the dated snapshots of each holding of the all-accounts
// summary view.
#include "platform/dataset/dataset.h"
#include "reports/prntprmt.h"
#include "reports/reporttext.h"
#include "store/tables.h"
#include "window/ledgerwind.h"

using namespace FieldPos;

namespace {
constexpr ReportColumn Columns[] = {
    { "Symbol", 0.2_in, 0.2_in },
    { "Investment Name", 0.95_in, 0.95_in },
    { "Quantity", 2.4_in, 2.4_in },
    { "Price", 3.2_in, 3.2_in },
    { "Amount", 4.0_in, 4.0_in },
    { "Ave. Cost.", 4.8_in, 4.8_in },
    { "Difference", 5.5_in, 5.6_in },
    { "Percent", 6.2_in, 6.2_in },
    { "Last Updated", 7.0_in, 6.9_in },
};
} // namespace

void TPrntPrmt1::PrintHistoryHeader()
{
    const DataSet &view = *Ledgerwind1->ClientDataSet3;
    // A page that begins with a holding without history has no current
    // history row: the holding's own summary row gives the account.
    const QString account = view.recordCount() > 0
        ? view.text(HisFrstAccountNo)
        : Ledgerwind1->ClientDataSet6->text(SumFrstAccountNo);
    printHeader(account, Columns, 79);
}

void TPrntPrmt1::PrintHistoryReport()
{
    DataSet &summary = *Ledgerwind1->ClientDataSet6;
    DataSet &history = *Ledgerwind1->ClientDataSet3;
    const auto header = [this] { PrintHistoryHeader(); };

    beginReport(QStringLiteral("Stock History Report"));
    DocumentGuard guard(Printer);

    summary.first();
    while (!summary.eof()) {
        try {
            history.setFilter(
                Tables::holdingFilter(summary.text(SumAccountNo), summary.text(SumSymbol)));
        } catch (const std::exception &) {
            // The report goes on with the view as it stands.
        }

        if (history.recordCount() == 0) {
            const Fixed4 y = detailLine(header);
            // The whole name: nothing else shares its line.
            printAt(0.2_in, y, summary.text(SumSymbol), 0.95_in);
            printAt(0.95_in, y, summary.text(SumName));
        } else {
            history.first();
            while (!history.eof()) {
                const Fixed4 y = detailLine(header);
                printColumns(Columns, y,
                    { history.text(HisSymbol), ReportText::cut(history.text(HisName), 27),
                        ReportText::number(history, HisQuantity),
                        ReportText::number(history, HisPrice),
                        ReportText::number(history, HisExtension),
                        ReportText::number(history, HisAveCost),
                        ReportText::number(history, HisDifference),
                        ReportText::number(history, HisPercentDiff),
                        ReportText::dateTime(history.value(HisLastUpdated)) });
                history.next();
            }
        }

        printAt(0.2_in, Frame.advance(), ReportText::dashes(87) + ReportText::dashes(87));
        summary.next();
    }
}
