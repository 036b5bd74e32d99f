// The summary report: one line per holding of the all-accounts summary view,
// then the amount and difference totals.
#include "platform/dataset/dataset.h"
#include "reports/numberformat.h"
#include "reports/prntprmt.h"
#include "reports/reporttext.h"
#include "store/tables.h"
#include "window/ledgerwind.h"

using namespace FieldPos;

namespace {
// Each value prints a little right of its title. Percent is the only column whose two positions
// are equal.
constexpr ReportColumn Columns[] = {
    { "Symbol", 0.2_in, 0.25_in },
    { "Investment Name", 0.95_in, 0.95_in },
    { "Quantity", 2.4_in, 2.45_in },
    { "Price", 3.4_in, 3.44_in },
    { "Amount", 4.3_in, 4.43_in },
    { "Ave. Cost Amt.", 5.2_in, 5.42_in },
    { "Difference", 6.3_in, 6.41_in },
    { "Percent", 7.4_in, 7.40_in },
};
} // namespace

void TPrntPrmt1::PrintSummaryHeader()
{
    const DataSet &view = *Ledgerwind1->ClientDataSet6;
    // The header takes its account from the row about to print, so a page that begins in a new
    // account names that account.
    printHeader(view.text(SumFrstAccountNo), Columns, 76);
}

void TPrntPrmt1::PrintSummaryReport()
{
    DataSet &view = *Ledgerwind1->ClientDataSet6;
    double totalAmount = 0;
    double totalDifference = 0;

    beginReport(QStringLiteral("Stock Summary Report"));
    DocumentGuard guard(Printer);

    view.first();
    while (!view.eof()) {
        // The lambda reaches detailLine, which calls it only when that method's page check needs a
        // new page.
        const Fixed4 y = detailLine([this] { PrintSummaryHeader(); });
        printColumns(Columns, y,
            { view.text(SumSymbol), ReportText::cut(view.text(SumName), 26),
                ReportText::number(view, SumQuantity), ReportText::number(view, SumPrice),
                ReportText::number(view, SumExtension), ReportText::number(view, SumAveCost),
                ReportText::number(view, SumDifference),
                ReportText::number(view, SumPercentDiff) });
        // The totals use amount, which counts a null as 0, while the line above prints that field
        // as empty text.
        totalAmount += ReportText::amount(view, SumExtension);
        totalDifference += ReportText::amount(view, SumDifference);
        view.next();
    }

    // This rule and the totals take two lines of their own after the last holding.
    printAt(4.2_in, Frame.advance(), ReportText::dashes(78));
    const Fixed4 y = Frame.advance();
    // Each total is narrowed to end before the next column's start: the amount before 6.3in and
    // the difference before 7.4in. With totals of 2000 and 150, the percent printed is 7.5.
    printAt(4.4_in, y, FormatNumber(totalAmount), 6.3_in);
    printAt(6.4_in, y, FormatNumber(totalDifference), 7.4_in);
    // Without a total amount there is no percentage to show.
    if (totalAmount != 0)
        printAt(7.4_in, y, FormatNumber(totalDifference / totalAmount * 100));
}
