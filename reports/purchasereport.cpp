// The purchase report: the transactions of each holding of the all-accounts
// summary view, with the holding's amount subtotal and average cost.
#include "platform/dataset/dataset.h"
#include "reports/numberformat.h"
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
    { "Price", 3.4_in, 3.4_in },
    { "Amount", 4.3_in, 4.4_in },
    { "Transaction", 5.2_in, 5.2_in },
    { "Transaction Date", 6.3_in, 6.3_in },
};
} // namespace

void TPrntPrmt1::PrintPurchaseHeader()
{
    const DataSet &view = *Ledgerwind1->ClientDataSet2;
    // A page that begins with a holding without transactions has no current
    // transaction: the holding's own summary row gives the account.
    const QString account = view.recordCount() > 0
        ? view.text(PurFrstAccountNo)
        : Ledgerwind1->ClientDataSet6->text(SumFrstAccountNo);
    printHeader(account, Columns, 74);
}

void TPrntPrmt1::PrintPurchaseReport()
{
    DataSet &summary = *Ledgerwind1->ClientDataSet6;
    DataSet &purchases = *Ledgerwind1->ClientDataSet2;
    const auto header = [this] { PrintPurchaseHeader(); };

    beginReport(QStringLiteral("Stock Purchase Report"));
    DocumentGuard guard(Printer);

    summary.first();
    while (!summary.eof()) {
        try {
            purchases.setFilter(
                Tables::holdingFilter(summary.text(SumAccountNo), summary.text(SumSymbol)));
        } catch (const std::exception &) {
            // The report goes on with the view as it stands.
        }

        double subtotal = 0;
        if (purchases.recordCount() == 0) {
            const Fixed4 y = detailLine(header);
            // The whole name: nothing else shares its line.
            printAt(0.2_in, y, summary.text(SumSymbol), 0.95_in);
            printAt(0.95_in, y, summary.text(SumName));
            subtotal = ReportText::amount(summary, SumExtension);
        } else {
            purchases.first();
            while (!purchases.eof()) {
                const Fixed4 y = detailLine(header);
                printColumns(Columns, y,
                    { purchases.text(PurSymbol), ReportText::cut(purchases.text(PurName), 24),
                        ReportText::number(purchases, PurQuantity),
                        ReportText::number(purchases, PurPrice),
                        ReportText::number(purchases, PurExtension), purchases.text(PurTransaction),
                        ReportText::dateTime(purchases.value(PurTransDateDsp)) });
                subtotal += ReportText::amount(purchases, PurExtension);
                purchases.next();
            }
        }

        printAt(4.2_in, Frame.advance(), ReportText::dashes(78));
        const Fixed4 y = Frame.advance();
        printAt(4.3_in, y, FormatNumber(subtotal), 6.0_in);
        printAt(6.0_in, y, QStringLiteral("Ave. Cost: ") + ReportText::number(summary, SumAveCost));
        summary.next();
    }
}
