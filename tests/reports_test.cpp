/*
 * Drives the three reports of the print dialog (summary, purchases and history) against fixture
 * tables and checks the PDF pages they produce. Each test gets a fresh work directory, main window
 * and dialog from init; the fixture rows are written straight to table files and loaded into the
 * main window's views (ClientDataSet6 for holdings, ClientDataSet2 for transactions,
 * ClientDataSet3 for history). A report is run through a member-function pointer with the printer
 * aimed at a PDF file, and the parsed pages are compared with positions given in inches of an 8.3
 * by 10.8 inch layout, scaled onto the printer's printable rectangle. Other tests cover the
 * dialog's layout and remembered choice, page numbers that carry on from one print to the next,
 * error messages caught by a dialog handler, and the help window.
 */
#include "platform/dataset/dataset.h"
#include "reports/numberformat.h"
#include "reports/printer.h"
#include "reports/prntprmt.h"
#include "reports/reporttext.h"
#include "store/tables.h"
#include "tablefiles.h"
#include "testsupport.h"
#include "window/dialoghook.h"
#include "window/helpwin.h"
#include "window/ledgerwind.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>

#include <memory>

// Prints the reports into PDF files and reads them back with pdftotext: the
// words of each page with their positions in points, so that headers, page
// numbers, columns, totals and page breaks can be checked where they fall.

namespace {

// One word's box from pdftotext in points; y grows downward, so a smaller y is higher on the page.
struct Word
{
    // Left edge of the word; the column checks compare this against column starts.
    double x = 0;
    double y = 0;
    QString text;
    // Right edge, which must stay before the next column starts.
    double xMax = 0;
    double yMax = 0;
};

// One printed line: the words that share a top edge, left to right.
struct Line
{
    // Top edge of the first word placed on the line; later words join when their tops lie within 2
    // points of it.
    double y = 0;
    QList<Word> words;
    QString text() const
    {
        QStringList parts;
        for (const Word &w : words)
            parts << w.text;
        return parts.join(QLatin1Char(' '));
    }
    // The text that starts at about x inches (the words up to the next gap).
    const Word *at(double xPoints) const
    {
        // Returns the first word, in left-to-right order, whose left edge lies within 1.5 points
        // of the given x in points.
        for (const Word &w : words)
            if (qAbs(w.x - xPoints) < 1.5)
                return &w;
        return nullptr;
    }
};

struct Page
{
    // Page size in points as pdftotext reports it.
    double width = 0;
    double height = 0;
    QList<Line> lines;
};

// Runs pdftotext with -bbox, which writes an HTML-like listing of every word and its box to
// standard output.
QList<Page> readPdf(const QString &pdf)
{
    QProcess process;
    process.start(
        QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    // A timeout after 30 seconds or a non-zero exit gives an empty list, so the page-count checks
    // that follow fail instead of reading garbage.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning() << "pdftotext failed" << process.readAllStandardError();
        return {};
    }
    const QString html = QString::fromUtf8(process.readAllStandardOutput());

    // Non-greedy and with dots matching line ends, so each match holds exactly one page's words
    // even though they span many lines.
    static const QRegularExpression pageRe(
        QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">(.*?)</page>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression wordRe(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">(.*?)</word>"));

    QList<Page> pages;
    for (auto pm = pageRe.globalMatch(html); pm.hasNext();) {
        const auto m = pm.next();
        Page page;
        page.width = m.captured(1).toDouble();
        page.height = m.captured(2).toDouble();
        for (auto wm = wordRe.globalMatch(m.captured(3)); wm.hasNext();) {
            const auto w = wm.next();
            QString text = w.captured(5);
            // The ampersand entity is undone last: "&amp;lt;" then becomes "&lt;" and is not
            // turned into "<" as well.
            text.replace(QStringLiteral("&apos;"), QStringLiteral("'"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            // A ligature reads as its letters.
            text = text.normalized(QString::NormalizationForm_KC);
            const Word word { w.captured(1).toDouble(), w.captured(2).toDouble(), text,
                w.captured(3).toDouble(), w.captured(4).toDouble() };
            // A word joins the first line whose top lies within 2 points of its own, otherwise it
            // starts a new line.
            auto line = std::find_if(page.lines.begin(), page.lines.end(),
                [&](const Line &l) { return qAbs(l.y - word.y) < 2.0; });
            if (line == page.lines.end())
                page.lines.append(Line { word.y, { word } });
            else
                line->words.append(word);
        }
        // Words inside a line arrive in drawing order, so they are put left to right before any
        // column lookup.
        for (Line &line : page.lines)
            std::sort(line.words.begin(), line.words.end(),
                [](const Word &a, const Word &b) { return a.x < b.x; });
        // Lines are sorted top to bottom, which findLine and bodyLines depend on.
        std::sort(page.lines.begin(), page.lines.end(),
            [](const Line &a, const Line &b) { return a.y < b.y; });
        pages << page;
    }
    return pages;
}

// The text in the order it was drawn: a cut name stays whole even where it
// runs into the next column.
QString rawText(const QString &pdf)
{
    // Unlike readPdf, this does not check the exit status; an empty result makes holdsWord checks
    // fail and contains checks pass.
    QProcess process;
    process.start(
        QStringLiteral("pdftotext"), { QStringLiteral("-raw"), pdf, QStringLiteral("-") });
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The raw text holds the text followed by a blank or a line end.
bool holdsWord(const QString &raw, const QString &text)
{
    // The text is escaped so that apostrophes and dots match literally, and the trailing blank
    // demands that the cut name ends right there.
    return raw.contains(
        QRegularExpression(QRegularExpression::escape(text) + QStringLiteral("\\s")));
}

// The first line of the page whose text starts with the given text.
const Line *findLine(const Page &page, const QString &start)
{
    // Searches top to bottom, so on a page the header's line wins over any later line with the
    // same start.
    for (const Line &line : page.lines)
        if (line.text().startsWith(start))
            return &line;
    return nullptr;
}

// Lines below the header's rule (the detail lines, rules and totals).
QList<Line> bodyLines(const Page &page, double ruleY)
{
    // The 3-point margin keeps the rule line itself out, since its top equals ruleY.
    QList<Line> body;
    for (const Line &line : page.lines)
        if (line.y > ruleY + 3)
            body << line;
    return body;
}

// A table written to a file by the engine alone, so no record rule touches
// the fixture's values; the window's views then load it.
QString writeTable(
    const QString &path, const QList<FieldDef> &fields, const QList<QVariantList> &rows)
{
    // Returns the path so the loaders can hand it straight to loadFromFile.
    TestSupport::writeTableFile(path, fields, rows);
    return path;
}

// Builds a summary row in field order: an empty first field, first account, account, symbol, name,
// quantity, price, amount, average cost, difference, percent and a fixed time. For 10 at 150 with
// an average cost of 120: amount 1500, difference 1500 − 1200 = 300, percent 25.
QVariantList summaryRow(const QString &first, const QString &account, const QString &symbol,
    const QString &name, double qty, double price, double aveCost)
{
    const double ext = qty * price;
    const double diff = ext - qty * aveCost;
    // A zero cost gives a percent of 0 instead of a division by zero.
    const double pct = aveCost * qty != 0 ? diff / (aveCost * qty) * 100 : 0;
    return { QVariant(), first, account, symbol, name, qty, price, ext, aveCost, diff, pct,
        QDateTime(QDate(2024, 3, 1), QTime(10, 0)) };
}

// Builds a transaction row: empty first field, first account, account, symbol, name, quantity,
// price, amount at index 7, time, transaction type, key and time again.
QVariantList purchaseRow(const QString &first, const QString &account, const QString &symbol,
    const QString &name, double qty, double price, const QDateTime &when,
    const QString &transaction)
{
    // The key is the date followed by unpadded hour, minute and second: 9:30:05 on 2020-01-02
    // gives "202001029305".
    const QString key = when.toString(QStringLiteral("yyyyMMdd"))
        + QString::number(when.time().hour()) + QString::number(when.time().minute())
        + QString::number(when.time().second());
    return { QVariant(), first, account, symbol, name, qty, price, qty * price, when, transaction,
        key, when };
}

// Builds a history row with the account used as the first account too; the key uses the unpadded
// h, m and s formats, so 14:05:06 on 2024-02-03 gives "2024020314" + "5" + "6".
QVariantList historyRow(const QString &account, const QString &symbol, const QString &name,
    double qty, double price, double aveCost, const QDateTime &updated)
{
    const double ext = qty * price;
    const double diff = ext - qty * aveCost;
    return { QVariant(), account, account, symbol, name, qty, price, ext, aveCost, diff,
        diff / (qty * aveCost) * 100, updated, QStringLiteral("Chart"),
        updated.toString(QStringLiteral("yyyyMMddhms")) };
}

// Long enough to show each report's name cut: 26 characters in the summary, 24 in purchases, 27 in
// history.
const QString Name30 = QStringLiteral("Abcdefghij Klmnopqrst Uvwxyz12"); // 30 characters

// The widest texts a report meets: capital W and M are the widest letters,
// symbols hold 10 characters, account numbers 20, and numbers reach
// -99,99,99,99,999.99.
const QString WideSymbol = QStringLiteral("WMWMWMWMWM");
const QString WideName = QStringLiteral("WMWMWMWMWM MWMWMWMWMW WMWMWMWM"); // 30 characters
const QString WideAccount = QStringLiteral("IRA-5550-1234-567890");
const double WideValue = -99999999999.99;
// A date and time whose month, day, hour, minute and second all have two digits, so none of them
// prints short.
const QDateTime WideWhen(QDate(2024, 12, 28), QTime(23, 58, 58));

} // namespace

class ReportsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dialogLayoutAndChoice();
    void summaryReportOverThreePages();
    void summaryTotalsOnAFullPage();
    void summaryTotalsFollowTheView();
    void purchaseReportOverThreePages();
    void historyReport();
    void pageNumbersRunOnAcrossReports();
    void emptySummaryEndsItsDocument();
    void failedReportEndsItsDocument();
    void helpShowsTheWindow();
    void noPrinterSaysSoAndTheNextReportPrints();
    void widestValuesStayInTheirColumns_data();
    void widestValuesStayInTheirColumns();
    void dialogHoldsItsContentOnScreen();

private:
    // Inches of the assumed page to points of the printed page.
    double xPt(double inches) const { return m_paint.left() + inches * m_paint.width() / 8.3; }
    // Same scaling down the page: yPt(1.22) lies 1.22/10.8 of the printable height below its top.
    double yPt(double inches) const { return m_paint.top() + inches * m_paint.height() / 10.8; }
    void expectAt(const Line &line, double xInches, const QString &text);
    QString print(const QString &name, void (TPrntPrmt1::*report)());
    void render(const QString &pdf, const QString &name, int dpi = 60);
    void expectColumns(const Line &line, const QList<double> &starts, const QStringList &texts);
    void loadSummary(const QList<QVariantList> &rows, const QString &filter = {});
    void loadPurchases(const QList<QVariantList> &rows);
    void loadHistory(const QList<QVariantList> &rows);

    // Made fresh in init and removed in cleanup, so every test's tables and PDFs start from an
    // empty folder.
    std::unique_ptr<TestSupport::ScopedWorkDir> m_dir;
    // The printable rectangle in points, read from each test's new dialog; every inch-to-point
    // conversion scales onto it.
    QRectF m_paint;
    // Numbers each loaded table file (s1.cds, p2.cds, ...), so a reload within one test never
    // overwrites a file a view still holds.
    int m_fixture = 0;
};

void ReportsTest::initTestCase()
{
    // No print server to ask: the printer lookup finds no printer, so a report
    // can only go to a PDF file and nothing ever reaches a real printer.
    qputenv(
        "CUPS_SERVER", QDir::temp().filePath(QStringLiteral("no-print-server.sock")).toLocal8Bit());
}

void ReportsTest::init()
{
    // The work directory comes first so the main window and dialog are created inside it.
    m_dir = std::make_unique<TestSupport::ScopedWorkDir>();
    // The main window is not kept here; from now on it is reached through Ledgerwind1, which
    // cleanup deletes.
    new TLedgerwind1();
    PrntPrmt1 = new TPrntPrmt1();
    m_paint = PrntPrmt1->Printer.paintRectPoints();
}

void ReportsTest::cleanup()
{
    // The dialog goes before the main window, and both globals are reset so the next init starts
    // clean.
    delete PrntPrmt1;
    PrntPrmt1 = nullptr;
    delete Ledgerwind1;
    HelpWin1 = nullptr; // it went with the main window
    m_dir.reset();
}

void ReportsTest::expectAt(const Line &line, double xInches, const QString &text)
{
    // The expected start is given in inches and turned into points before the word lookup.
    const Word *word = line.at(xPt(xInches));
    QVERIFY2(
        word, qPrintable(QStringLiteral("nothing at %1 in: %2").arg(xInches).arg(line.text())));
    // The expected text starts with that word and runs on from it.
    QStringList rest;
    // Words are compared by address inside the same list, so this collects the matched word and
    // every word to its right.
    for (const Word &w : line.words)
        if (&w >= word)
            rest << w.text;
    QVERIFY2(rest.join(QLatin1Char(' ')).startsWith(text),
        qPrintable(
            QStringLiteral("at %1: '%2', expected '%3'").arg(xInches).arg(rest.join(' '), text)));
}

QString ReportsTest::print(const QString &name, void (TPrntPrmt1::*report)())
{
    // The PDF is named after the report run and sits in the test's work directory.
    const QString pdf = QDir(m_dir->path()).filePath(name + QStringLiteral(".pdf"));
    PrntPrmt1->Printer.setPdfOutput(pdf);
    (PrntPrmt1->*report)();
    return pdf;
}

// One page of a report as a picture, for a look by eye.
void ReportsTest::render(const QString &pdf, const QString &name, int dpi)
{
    // Only the first page is rendered; -singlefile makes pdftoppm write the target name plus
    // ".png" with no page suffix.
    const QString target = QDir(TestSupport::outputDir()).filePath(name);
    QProcess::execute(QStringLiteral("pdftoppm"),
        { QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
            QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
            QStringLiteral("-singlefile"), pdf, target });
    QVERIFY(QFile::exists(target + QStringLiteral(".png")));
}

// Each text starts in its column and ends before the next column's start (the
// printable page's right edge for the last), and prints whole. Column starts in
// inches; the texts' blanks do not count, as a narrowed text may lose them.
void ReportsTest::expectColumns(
    const Line &line, const QList<double> &starts, const QStringList &texts)
{
    // Each column runs from its start to the next column's start, both in points.
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const double start = xPt(starts[i]);
        // The last column is bounded by the printable page's right edge.
        const double end = i + 1 < starts.size() ? xPt(starts[i + 1]) : m_paint.right();
        QString printed;
        for (const Word &word : line.words) {
            // Half a point for the rounding to printer dots.
            if (word.x < start - 0.5 || word.x >= end - 0.5)
                continue;
            // A word that starts in its column but runs past the next column's start fails here.
            QVERIFY2(word.xMax <= end,
                qPrintable(QStringLiteral("'%1' ends at %2 pt, its column at %3 pt")
                               .arg(word.text)
                               .arg(word.xMax)
                               .arg(end)));
            printed += word.text;
        }
        // Blanks are removed from both sides, so "Investment Name" is matched as "InvestmentName".
        QCOMPARE(printed, QString(texts[i]).remove(QLatin1Char(' ')));
    }
}

void ReportsTest::loadSummary(const QList<QVariantList> &rows, const QString &filter)
{
    const QString path
        = writeTable(QDir(m_dir->path()).filePath(QStringLiteral("s%1.cds").arg(++m_fixture)),
            Tables::summaryFields(), rows);
    DataSet *view = Ledgerwind1->ClientDataSet6;
    // The view is sorted by account and symbol, and the given filter is applied; an empty filter
    // shows every row.
    view->loadFromFile(path);
    view->setIndexFieldNames(QStringLiteral("AccountNo;Symbol"));
    view->setFilter(filter);
}

void ReportsTest::loadPurchases(const QList<QVariantList> &rows)
{
    const QString path
        = writeTable(QDir(m_dir->path()).filePath(QStringLiteral("p%1.cds").arg(++m_fixture)),
            Tables::purchaseFields(), rows);
    DataSet *view = Ledgerwind1->ClientDataSet2;
    view->loadFromFile(path);
    // Within a holding the transactions are ordered by TransactionDate, whatever order they were
    // written in.
    view->setIndexFieldNames(QStringLiteral("AccountNo;Symbol;TransactionDate"));
}

void ReportsTest::loadHistory(const QList<QVariantList> &rows)
{
    const QString path
        = writeTable(QDir(m_dir->path()).filePath(QStringLiteral("h%1.cds").arg(++m_fixture)),
            Tables::historyFields(), rows);
    DataSet *view = Ledgerwind1->ClientDataSet3;
    view->loadFromFile(path);
    // History rows are grouped by account and symbol, the same order as the holdings.
    view->setIndexFieldNames(QStringLiteral("AccountNo;Symbol"));
}

void ReportsTest::dialogLayoutAndChoice()
{
    TPrntPrmt1 &dialog = *PrntPrmt1;
    QVERIFY(Ledgerwind1->PRINT_FLG);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Print Stock Reports"));
    // 20 right of and 20 above the main window, where the screen has room.
    Ledgerwind1->move(100, 200);
    // A second dialog built after the move shows where a dialog is placed: 100 + 20 across and 200
    // − 20 down.
    QCOMPARE(TPrntPrmt1().pos(), QPoint(120, 180));
    QCOMPARE(dialog.PAGENO, 1);
    QVERIFY(dialog.RDPRINT1->isChecked());
    QCOMPARE(dialog.RDPRINT2->text(), QStringLiteral("Print Purchases and Sales Report"));

    // Shown, it wears the main window's theme.
    Ledgerwind1->setStyleSheet(QStringLiteral("QWidget { color: #123456; }"));
    dialog.show();
    // Once shown, the dialog carries the main window's style sheet.
    QCOMPARE(dialog.styleSheet(), Ledgerwind1->styleSheet());

    // The choice survives closing and showing again, and OK prints the one chosen.
    dialog.RDPRINT3->setChecked(true);
    QVERIFY(!dialog.RDPRINT1->isChecked());
    // Close only hides the dialog, so the radio choice is kept for the next show.
    dialog.CloseBtn->click();
    QVERIFY(!dialog.isVisible());
    dialog.show();
    QVERIFY(dialog.RDPRINT3->isChecked());

    loadSummary({ summaryRow("A1", "A1", "IBM", "International Business", 10, 150, 120) });
    // An empty history view: the one holding prints without history rows, on a single page.
    loadHistory({});
    const QString pdf = QDir(m_dir->path()).filePath(QStringLiteral("ok.pdf"));
    dialog.Printer.setPdfOutput(pdf);
    dialog.OKBtn->click();
    const QList<Page> pages = readPdf(pdf);
    QCOMPARE(pages.size(), 1);
    QVERIFY(findLine(pages[0], QStringLiteral("Stock History Report")));
    QVERIFY(dialog.isVisible()); // OK leaves the dialog open
    dialog.hide();
}

void ReportsTest::summaryReportOverThreePages()
{
    // 50 holdings of account A1, 30 of account B'2: three pages of 38, 38 and 4.
    QList<QVariantList> rows;
    double totalAmount = 0, totalDifference = 0;
    for (int i = 1; i <= 80; ++i) {
        const QString account = i <= 50 ? QStringLiteral("A1") : QStringLiteral("B'2");
        const QString name = i == 1 ? Name30 : QStringLiteral("Holding %1").arg(i);
        rows << summaryRow(account, account, QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')),
            name, 1000 + i, 12.5 * i, 10.0 * i);
        // Totals sum the amount (index 7) and difference (index 9) fields of every row.
        totalAmount += rows.last().at(7).toDouble();
        totalDifference += rows.last().at(9).toDouble();
    }
    loadSummary(rows);

    const QString pdf = print(QStringLiteral("summary"), &TPrntPrmt1::PrintSummaryReport);
    render(pdf, QStringLiteral("report-summary"));
    const QList<Page> pages = readPdf(pdf);
    QCOMPARE(pages.size(), 3);

    // Pages hold rows 1–38, 39–76 and 77–80; page 2 starts with S039, still in A1, so each header
    // names the account of its page's first row.
    const QStringList firstSymbols { "S001", "S039", "S077" };
    const QStringList accounts { "A1", "A1", "B'2" };
    const QList<int> detailCounts { 38, 38, 4 };
    for (int p = 0; p < 3; ++p) {
        const Page &page = pages[p];
        const Line *date = findLine(page, QStringLiteral("Date"));
        QVERIFY(date);
        // The header line holds today's date and the page number, counted from 1.
        QCOMPARE(date->text(),
            QStringLiteral("Date %1 Page No. %2")
                .arg(ReportText::date(QDate::currentDate()))
                .arg(p + 1));
        expectAt(*date, 7.8, QString::number(p + 1));
        const Line *account = findLine(page, QStringLiteral("Time"));
        QVERIFY(account);
        expectAt(*account, 7.0, QStringLiteral("Account ") + accounts[p]);
        QVERIFY(findLine(page, QStringLiteral("Stock Summary Report")));
        const Line *titles = findLine(page, QStringLiteral("Symbol"));
        QVERIFY(titles);
        expectAt(*titles, 0.2, QStringLiteral("Symbol"));
        expectAt(*titles, 0.95, QStringLiteral("Investment Name"));
        expectAt(*titles, 5.2, QStringLiteral("Ave. Cost Amt."));
        expectAt(*titles, 7.4, QStringLiteral("Percent"));
        const Line *rule = findLine(page, QStringLiteral("-----"));
        QVERIFY(rule);
        // A solid rule under the column titles, 152 dashes wide on the summary report.
        QCOMPARE(rule->text(), QString(152, QLatin1Char('-')));

        const QList<Line> body = bodyLines(page, rule->y);
        const int extra = p == 2 ? 2 : 0; // rule and totals after the last row
        QCOMPARE(body.size(), detailCounts[p] + extra);
        QCOMPARE(body.first().words.first().text, firstSymbols[p]);
        // Detail lines fall at 1.22, 1.44, ... inches.
        QVERIFY2(qAbs(body.first().y - yPt(1.22)) < 3, qPrintable(QString::number(body.first().y)));
        // A full page's last detail line is slot 38: 1.22 + 37 × 0.22 = 9.36 inches.
        if (p < 2)
            QVERIFY(qAbs(body.last().y - yPt(9.36)) < 3);
    }

    // The columns of one row.
    const Line *row = findLine(pages[0], QStringLiteral("S002"));
    QVERIFY(row);
    // Row 2 holds 1002 at 25 = 25,050; its cost is 1002 × 20 = 20,040, difference 5,010 and
    // percent 5,010 / 20,040 × 100 = 25.
    expectAt(*row, 0.25, QStringLiteral("S002"));
    expectAt(*row, 0.95, QStringLiteral("Holding 2"));
    expectAt(*row, 2.45, QStringLiteral("1,002.00"));
    expectAt(*row, 3.44, QStringLiteral("25.00"));
    expectAt(*row, 4.43, QStringLiteral("25,050.00"));
    expectAt(*row, 5.42, QStringLiteral("20.00"));
    expectAt(*row, 6.41, QStringLiteral("5,010.00"));
    expectAt(*row, 7.40, QStringLiteral("25.00"));
    // A long name is cut to 26 characters.
    const Line *first = findLine(pages[0], QStringLiteral("S001"));
    QVERIFY(first);
    // The raw text holds the first 26 characters followed by a blank, and nowhere the first 27, so
    // the cut falls exactly at 26.
    QVERIFY(holdsWord(rawText(pdf), Name30.left(26)));
    QVERIFY(!rawText(pdf).contains(Name30.left(27)));

    // The rule and totals close the last page.
    const QList<Line> last = bodyLines(pages[2], findLine(pages[2], QStringLiteral("-----"))->y);
    // Of the last page's body lines, the second last is the totals rule and the last the totals.
    const Line &totalRule = last.at(last.size() - 2);
    const Line &totals = last.last();
    expectAt(totalRule, 4.2, QString(78, QLatin1Char('-')));
    // The fourth row sits at 1.22 + 3 × 0.22; the rule and totals take the next two slots.
    QVERIFY(qAbs(totals.y - yPt(1.22 + 3 * 0.22 + 2 * 0.22)) < 3);
    expectAt(totals, 4.4, FormatNumber(totalAmount));
    expectAt(totals, 6.4, FormatNumber(totalDifference));
    // The total percent is the summed difference over the summed amount.
    expectAt(totals, 7.4, FormatNumber(totalDifference / totalAmount * 100));
}

// Exactly 38 rows fill the page, yet the rule and totals still print on it, at slots 39 and 40.
void ReportsTest::summaryTotalsOnAFullPage()
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 38; ++i)
        rows << summaryRow("A1", "A1", QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')),
            QStringLiteral("Holding"), 1, 100, 80);
    loadSummary(rows);
    const QList<Page> pages
        = readPdf(print(QStringLiteral("full"), &TPrntPrmt1::PrintSummaryReport));
    QCOMPARE(pages.size(), 1);
    const QList<Line> body = bodyLines(pages[0], findLine(pages[0], QStringLiteral("-----"))->y);
    QCOMPARE(body.size(), 40);
    QVERIFY(qAbs(body.at(38).y - yPt(9.58)) < 3);
    QVERIFY(qAbs(body.at(39).y - yPt(9.80)) < 3);
    // 38 rows of 1 at 100 give 3,800; the cost of 38 × 80 = 3,040 leaves 760, and 760 / 3,800 ×
    // 100 = 20.
    expectAt(body.at(39), 4.4, QStringLiteral("3,800.00"));
    expectAt(body.at(39), 6.4, QStringLiteral("760.00"));
    expectAt(body.at(39), 7.4, QStringLiteral("20.00"));
}

void ReportsTest::summaryTotalsFollowTheView()
{
    // Only the rows the view shows are printed and summed; a total amount of 0
    // leaves the percent empty instead of dividing by zero.
    loadSummary({ summaryRow("A1", "A1", "AAA", "Alpha", 10, 10, 5),
                    summaryRow("B'2", "B'2", "BBB", "Beta", 10, 20, 10),
                    summaryRow("B'2", "B'2", "CCC", "Gamma", 0, 20, 10) },
        Tables::accountFilter(QStringLiteral("B'2")));
    const QList<Page> pages
        = readPdf(print(QStringLiteral("filtered"), &TPrntPrmt1::PrintSummaryReport));
    QCOMPARE(pages.size(), 1);
    QVERIFY(!findLine(pages[0], QStringLiteral("AAA")));
    QVERIFY(findLine(pages[0], QStringLiteral("BBB")));
    const Line totals = bodyLines(pages[0], findLine(pages[0], QStringLiteral("-----"))->y).last();
    // Only BBB and CCC are summed: amount 200 + 0, difference 100 + 0, percent 100 / 200 × 100 =
    // 50.
    QCOMPARE(totals.text(), QStringLiteral("200.00 100.00 50.00"));

    loadSummary({ summaryRow("A1", "A1", "ZZZ", "Zero", 0, 10, 5) });
    const QList<Page> zero
        = readPdf(print(QStringLiteral("zero"), &TPrntPrmt1::PrintSummaryReport));
    QCOMPARE(zero.size(), 1);
    const Line zeroTotals
        = bodyLines(zero[0], findLine(zero[0], QStringLiteral("-----"))->y).last();
    // Quantity 0 gives an amount and difference of 0, so only two totals print.
    QCOMPARE(zeroTotals.text(), QStringLiteral("0.00 0.00"));
}

void ReportsTest::purchaseReportOverThreePages()
{
    // N1 has no transactions, O'K two, X1 eighty: N1 and O'K take seven line
    // slots, so X1's 32nd transaction starts page 2 and its 70th page 3.
    loadSummary({ summaryRow("A1", "A1", "N1", Name30, 5, 40, 30),
        summaryRow("A1", "A1", "O'K", "Quote Holding", 5, 10, 8),
        summaryRow("A1", "A1", "X1", "Cross Holding Incorporated Ltd", 80, 2, 1.5) });
    QList<QVariantList> trans;
    // Entered out of order: the report follows the date key.
    trans << purchaseRow(
        "A1", "A1", "O'K", "Quote Holding", -2, 12, QDateTime(QDate(2023, 5, 2), QTime()), "Sell")
          << purchaseRow("A1", "A1", "O'K", "Quote Holding", 7, 8,
                 QDateTime(QDate(2023, 1, 15), QTime()), "Purchase");
    double subtotal = 0;
    // Written in descending order with dates 2020-01-01 plus i days, so the report's ascending
    // order is the reverse of the writing order.
    for (int i = 80; i >= 1; --i) {
        // Transaction 32 alone carries a different first account, and page 2's header must name
        // it.
        const QString first = i == 32 ? QStringLiteral("OLD-A1") : QStringLiteral("A1");
        trans << purchaseRow(first, "A1", "X1", "Cross Holding Incorporated Ltd", 1, i,
            QDateTime(QDate(2020, 1, 1).addDays(i), QTime(9, 30, 5)), "Purchase");
        subtotal += i;
    }
    // Another account's transaction of the same symbol stays out.
    trans << purchaseRow(
        "B1", "B1", "X1", "Cross", 1, 999, QDateTime(QDate(2020, 1, 1), QTime()), "Purchase");
    loadPurchases(trans);

    const QString pdf = print(QStringLiteral("purchases"), &TPrntPrmt1::PrintPurchaseReport);
    render(pdf, QStringLiteral("report-purchases"));
    const QList<Page> pages = readPdf(pdf);
    QCOMPARE(pages.size(), 3);

    QList<QList<Line>> bodies;
    for (const Page &page : pages) {
        const Line *rule = findLine(page, QStringLiteral("-----"));
        QVERIFY(rule);
        QCOMPARE(rule->text(), QString(148, QLatin1Char('-')));
        QVERIFY(findLine(page, QStringLiteral("Stock Purchase Report")));
        bodies << bodyLines(page, rule->y);
    }
    // Page 2 holds transactions 32–69; page 3 holds 70–80 plus the rule and subtotal.
    QCOMPARE(bodies[0].size(), 38);
    QCOMPARE(bodies[1].size(), 38);
    QCOMPARE(bodies[2].size(), 11 + 2);

    // Holding without transactions: symbol and whole name, rule, its amount and average cost.
    QCOMPARE(bodies[0][0].text(), QStringLiteral("N1 ") + Name30);
    expectAt(bodies[0][1], 4.2, QString(78, QLatin1Char('-')));
    // N1 has 5 at 40 = 200, and its average cost comes from the summary row.
    expectAt(bodies[0][2], 4.3, QStringLiteral("200.00"));
    expectAt(bodies[0][2], 6.0, QStringLiteral("Ave. Cost: 30.00"));

    // The quoted symbol still selects its rows, in date-key order.
    const Line &buy = bodies[0][3];
    expectAt(buy, 0.2, QStringLiteral("O'K"));
    expectAt(buy, 0.95, QStringLiteral("Quote Holding"));
    expectAt(buy, 2.4, QStringLiteral("7.00"));
    expectAt(buy, 3.4, QStringLiteral("8.00"));
    expectAt(buy, 4.4, QStringLiteral("56.00"));
    expectAt(buy, 5.2, QStringLiteral("Purchase"));
    expectAt(buy, 6.3, ReportText::date(QDate(2023, 1, 15)));
    expectAt(bodies[0][4], 2.4, QStringLiteral("-2.00"));
    expectAt(bodies[0][4], 5.2, QStringLiteral("Sell"));
    // O'K's subtotal is 7 × 8 − 2 × 12 = 56 − 24 = 32.
    expectAt(bodies[0][6], 4.3, QStringLiteral("32.00"));
    expectAt(bodies[0][6], 6.0, QStringLiteral("Ave. Cost: 8.00"));

    // A cut name, and the time of a transaction that has one.
    const Line &x1 = bodies[0][7];
    expectAt(x1, 0.95, QStringLiteral("Cross Holding"));
    const QString raw = rawText(pdf);
    // In the purchase report the name is cut to 24 characters.
    QVERIFY(holdsWord(raw, QStringLiteral("Cross Holding Incorporat")));
    QVERIFY(!raw.contains(QStringLiteral("Cross Holding Incorporate")));
    expectAt(x1, 3.4, QStringLiteral("1.00"));
    expectAt(x1, 6.3, ReportText::dateTime(QDateTime(QDate(2020, 1, 2), QTime(9, 30, 5))));
    expectAt(bodies[0][37], 3.4, QStringLiteral("31.00"));

    // Page 2 begins with transaction 32 and names its account.
    expectAt(bodies[1][0], 3.4, QStringLiteral("32.00"));
    expectAt(*findLine(pages[1], QStringLiteral("Time")), 7.0, QStringLiteral("Account OLD-A1"));
    expectAt(*findLine(pages[2], QStringLiteral("Time")), 7.0, QStringLiteral("Account A1"));
    expectAt(bodies[2][0], 3.4, QStringLiteral("70.00"));
    // X1's subtotal is 1 + 2 + ... + 80 = 3,240.
    expectAt(bodies[2].last(), 4.3, FormatNumber(subtotal));
    expectAt(bodies[2].last(), 6.0, QStringLiteral("Ave. Cost: 1.5"));
    // The B1 transaction at 999 is in the view but must not print on any page.
    for (const QList<Line> &body : bodies)
        for (const Line &line : body)
            QVERIFY(!line.text().contains(QStringLiteral("999.00")));

    // The view stays filtered to the last holding printed.
    QCOMPARE(Ledgerwind1->ClientDataSet2->filter(), Tables::holdingFilter("A1", "X1"));
}

void ReportsTest::historyReport()
{
    // H9 has history rows but no holding, so it does not print; H2 is a holding without history.
    loadSummary({ summaryRow("A1", "A1", "H1", "History Holding With Long Name", 10, 30, 20),
        summaryRow("A1", "A1", "H2", Name30, 1, 1, 1) });
    const QDateTime when(QDate(2024, 2, 3), QTime(14, 5, 6));
    loadHistory({ historyRow("A1", "H1", "History Holding With Long Name", 10, 25, 20, when),
        historyRow("A1", "H1", "History Holding With Long Name", 10, 30, 20, when.addDays(1)),
        historyRow("A1", "H9", "Other", 1, 1, 1, when) });

    const QString pdf = print(QStringLiteral("history"), &TPrntPrmt1::PrintHistoryReport);
    render(pdf, QStringLiteral("report-history"));
    const QList<Page> pages = readPdf(pdf);
    QCOMPARE(pages.size(), 1);
    const Page &page = pages[0];
    QVERIFY(findLine(page, QStringLiteral("Stock History Report")));
    const Line *titles = findLine(page, QStringLiteral("Symbol"));
    QVERIFY(titles);
    expectAt(*titles, 3.2, QStringLiteral("Price"));
    expectAt(*titles, 4.8, QStringLiteral("Ave. Cost."));
    expectAt(*titles, 7.0, QStringLiteral("Last Updated"));
    const Line *rule = findLine(page, QStringLiteral("-----"));
    QCOMPARE(rule->text(), QString(158, QLatin1Char('-')));

    const QList<Line> body = bodyLines(page, rule->y);
    // Two H1 rows, the long rule, H2's name and its long rule.
    QCOMPARE(body.size(), 2 + 1 + 1 + 1);
    const Line &row = body[0];
    expectAt(row, 0.2, QStringLiteral("H1"));
    expectAt(row, 0.95, QStringLiteral("History Holding"));
    const QString raw = rawText(pdf);
    // In the history report the name is cut to 27 characters.
    QVERIFY(holdsWord(raw, QStringLiteral("History Holding With Long N")));
    QVERIFY(!raw.contains(QStringLiteral("History Holding With Long Na")));
    // The first H1 row: 10 at 25 = 250, cost 10 × 20 = 200, difference 50, percent 50 / 200 × 100
    // = 25.
    expectAt(row, 2.4, QStringLiteral("10.00"));
    expectAt(row, 3.2, QStringLiteral("25.00"));
    expectAt(row, 4.0, QStringLiteral("250.00"));
    expectAt(row, 4.8, QStringLiteral("20.00"));
    expectAt(row, 5.6, QStringLiteral("50.00"));
    expectAt(row, 6.2, QStringLiteral("25.00"));
    expectAt(row, 6.9, ReportText::dateTime(when));
    expectAt(body[1], 3.2, QStringLiteral("30.00"));
    expectAt(body[2], 0.2, QString(174, QLatin1Char('-')));
    // Holding without history: symbol and whole name, then the long rule.
    QCOMPARE(body[3].text(), QStringLiteral("H2 ") + Name30);
    QCOMPARE(body[4].text(), QString(174, QLatin1Char('-')));
    // H2's rule falls in slot 5: 1.22 + 4 × 0.22 = 2.10 inches.
    QVERIFY(qAbs(body[4].y - yPt(1.22 + 4 * 0.22)) < 3);

    // After the run the history view stays filtered to the last holding printed.
    QCOMPARE(Ledgerwind1->ClientDataSet3->filter(), Tables::holdingFilter("A1", "H2"));
}

void ReportsTest::pageNumbersRunOnAcrossReports()
{
    QList<QVariantList> rows;
    // 40 holdings at 38 a page make a summary of two pages.
    for (int i = 1; i <= 40; ++i)
        rows << summaryRow(
            "A1", "A1", QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), "N", 1, 1, 1);
    loadSummary(rows);
    loadPurchases({});

    const auto pageNumbers = [this](const QString &pdf) {
        QStringList numbers;
        for (const Page &page : readPdf(pdf)) {
            const Line *date = findLine(page, QStringLiteral("Date"));
            // The page number is the last word of the header line; a page without a header gives
            // an empty entry.
            numbers << (date ? date->words.last().text : QString());
        }
        return numbers;
    };
    // OK twice: the second copy's pages are numbered on from the first.
    PrntPrmt1->RDPRINT1->setChecked(true);
    const QString first = QDir(m_dir->path()).filePath(QStringLiteral("first.pdf"));
    PrntPrmt1->Printer.setPdfOutput(first);
    PrntPrmt1->OKBtn->click();
    QCOMPARE(pageNumbers(first), QStringList({ "1", "2" }));
    const QString second = QDir(m_dir->path()).filePath(QStringLiteral("second.pdf"));
    PrntPrmt1->Printer.setPdfOutput(second);
    PrntPrmt1->OKBtn->click();
    // The second click's pages go on from 3, since the dialog keeps its page counter.
    QCOMPARE(pageNumbers(second), QStringList({ "3", "4" }));
    // Purchase report of 40 holdings without transactions: 13 holdings a page.
    QCOMPARE(pageNumbers(print(QStringLiteral("third"), &TPrntPrmt1::PrintPurchaseReport)),
        QStringList({ "5", "6", "7", "8" }));

    // A new run starts at 1 again.
    delete PrntPrmt1;
    PrntPrmt1 = new TPrntPrmt1();
    QCOMPARE(pageNumbers(print(QStringLiteral("fresh"), &TPrntPrmt1::PrintSummaryReport)),
        QStringList({ "1", "2" }));
}

void ReportsTest::emptySummaryEndsItsDocument()
{
    loadSummary({});
    loadPurchases({});
    loadHistory({});
    // Each report is run on empty views in turn, all writing to the same file name.
    for (auto report : { &TPrntPrmt1::PrintSummaryReport, &TPrntPrmt1::PrintPurchaseReport,
             &TPrntPrmt1::PrintHistoryReport }) {
        const QList<Page> pages = readPdf(print(QStringLiteral("empty"), report));
        QCOMPARE(pages.size(), 1);
        QVERIFY(!findLine(pages[0], QStringLiteral("Date"))); // no header without a row
        // Every report ends its document even when it has nothing to print.
        QVERIFY(!PrntPrmt1->Printer.Printing());
    }
    // No page was numbered, so the counter stays at 1.
    QCOMPARE(PrntPrmt1->PAGENO, 1);
}

void ReportsTest::failedReportEndsItsDocument()
{
    QStringList told;
    // Every message the code would show is collected here and answered at once, so the test never
    // blocks on a dialog.
    ScopedDialogHandler answer([&](const DialogRequest &request) {
        told << request.text;
        return DialogAnswer { true, {} };
    });

    // A document that cannot start: the user is told, nothing stays open.
    loadSummary({ summaryRow("A1", "A1", "IBM", "International Business", 10, 150, 120) });
    // A folder that does not exist, so the PDF cannot be created.
    PrntPrmt1->Printer.setPdfOutput(QStringLiteral("/nonexistent-folder/report.pdf"));
    PrntPrmt1->OKBtn->click();
    QCOMPARE(told.size(), 1);
    QVERIFY(told[0].contains(QStringLiteral("could not")));
    QVERIFY(!PrntPrmt1->Printer.Printing());

    // A summary table of a foreign layout (no number fields) fails at its
    // first line: the document still ends and stays readable.
    const QString foreign = writeTable(QDir(m_dir->path()).filePath(QStringLiteral("foreign.cds")),
        Tables::summaryFields().mid(0, 5),
        { { QVariant(), "A1", "A1", "IBM", "International Business" } });
    Ledgerwind1->ClientDataSet6->loadFromFile(foreign);
    // The filter is cleared so the one foreign row is seen by the report.
    Ledgerwind1->ClientDataSet6->setFilter(QString());
    const QString broken = QDir(m_dir->path()).filePath(QStringLiteral("broken.pdf"));
    PrntPrmt1->Printer.setPdfOutput(broken);
    PrntPrmt1->OKBtn->click();
    QCOMPARE(told.size(), 2);
    QVERIFY(!PrntPrmt1->Printer.Printing());
    const QList<Page> half = readPdf(broken);
    // The page begun before the failure is still written out, title included.
    QCOMPARE(half.size(), 1);
    QVERIFY(findLine(half[0], QStringLiteral("Stock Summary Report")));

    // The next report begins its own document.
    loadSummary({ summaryRow("A1", "A1", "IBM", "International Business", 10, 150, 120) });
    const QList<Page> next
        = readPdf(print(QStringLiteral("after"), &TPrntPrmt1::PrintSummaryReport));
    QCOMPARE(next.size(), 1);
    QVERIFY(findLine(next[0], QStringLiteral("IBM")));
    // The good report after the failures adds no message.
    QCOMPARE(told.size(), 2);

    // A document left open is ended by the next BeginDoc.
    ReportPrinter &printer = PrntPrmt1->Printer;
    const QString again = QDir(m_dir->path()).filePath(QStringLiteral("again.pdf"));
    printer.setPdfOutput(again);
    // A document is begun by hand and left open before the report starts its own.
    printer.BeginDoc();
    QVERIFY(printer.Printing());
    PrntPrmt1->PrintSummaryReport();
    QVERIFY(!printer.Printing());
    QVERIFY(findLine(readPdf(again).value(0), QStringLiteral("IBM")));
}

void ReportsTest::helpShowsTheWindow()
{
    // The report-printing topic, whichever tab of the main window is active.
    Ledgerwind1->HELPWIN_FLG = false;
    Ledgerwind1->TabControl1->setCurrentIndex(Ledgerwind1->TabControl1->count() - 1);
    PrntPrmt1->HelpBtn->click();
    QVERIFY(HelpWin1);
    QVERIFY(HelpWin1->isVisible());
    // The help window opens at topic 6 whatever tab the main window shows.
    QCOMPARE(HelpWin1->currentTopic(), 6);
    QVERIFY(!Ledgerwind1->FRMPRNT_FLG);
    HelpWin1->hide();
}

void ReportsTest::noPrinterSaysSoAndTheNextReportPrints()
{
    // Only without installed printers can the printer path be run without printing on one.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        QSKIP("a printer is installed here; this test never prints on one");
    QStringList told;
    ScopedDialogHandler answer([&](const DialogRequest &request) {
        told << request.text;
        return DialogAnswer { true, {} };
    });
    loadSummary({ summaryRow("A1", "A1", "IBM", "International Business", 10, 150, 120) });

    // OK aimed at the printer, twice: each time the user learns why.
    PrntPrmt1->Printer.setPdfOutput(QString());
    PrntPrmt1->OKBtn->click();
    PrntPrmt1->OKBtn->click();
    QCOMPARE(told, QStringList({ "No printer is installed.", "No printer is installed." }));
    QVERIFY(!PrntPrmt1->Printer.Printing());
    // Neither attempt opened a document or used up a page number.
    QCOMPARE(PrntPrmt1->PAGENO, 1);

    // The same run can still print to a file.
    const QList<Page> pages
        = readPdf(print(QStringLiteral("after-no-printer"), &TPrntPrmt1::PrintSummaryReport));
    QCOMPARE(pages.size(), 1);
    QVERIFY(findLine(pages[0], QStringLiteral("IBM")));
    QCOMPARE(told.size(), 2);
}

void ReportsTest::widestValuesStayInTheirColumns_data()
{
    // Index into the three report methods, in the order summary, purchases, history.
    QTest::addColumn<int>("report");
    QTest::addColumn<QList<double>>("starts"); // title or values, whichever lies further left
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("values");

    const QString n = FormatNumber(WideValue);
    const QString when = ReportText::dateTime(WideWhen);
    // The summary cuts the name to 26 characters, purchases to 24 and history to 27.
    QTest::newRow("summary") << 0 << QList<double> { 0.2, 0.95, 2.4, 3.4, 4.3, 5.2, 6.3, 7.4 }
                             << QStringList { "Symbol", "Investment Name", "Quantity", "Price",
                                    "Amount", "Ave. Cost Amt.", "Difference", "Percent" }
                             << QStringList { WideSymbol, WideName.left(26), n, n, n, n, n, n };
    QTest::newRow("purchases") << 1 << QList<double> { 0.2, 0.95, 2.4, 3.4, 4.3, 5.2, 6.3 }
                               << QStringList { "Symbol", "Investment Name", "Quantity", "Price",
                                      "Amount", "Transaction", "Transaction Date" }
                               << QStringList { WideSymbol, WideName.left(24), n, n, n, "Purchase",
                                      when };
    QTest::newRow("history") << 2 << QList<double> { 0.2, 0.95, 2.4, 3.2, 4.0, 4.8, 5.5, 6.2, 6.9 }
                             << QStringList { "Symbol", "Investment Name", "Quantity", "Price",
                                    "Amount", "Ave. Cost.", "Difference", "Percent",
                                    "Last Updated" }
                             << QStringList { WideSymbol, WideName.left(27), n, n, n, n, n, n,
                                    when };
}

void ReportsTest::widestValuesStayInTheirColumns()
{
    QFETCH(int, report);
    QFETCH(QList<double>, starts);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, values);

    // One holding of the widest values with two rows in each view, and one
    // without rows that prints its whole name.
    QVariantList wide = summaryRow(WideAccount, WideAccount, WideSymbol, WideName, 1, 1, 1);
    // Fields 5 to 10 are quantity, price, amount, average cost, difference and percent.
    for (int field : { 5, 6, 7, 8, 9, 10 })
        wide[field] = WideValue;
    loadSummary({ wide, summaryRow(WideAccount, WideAccount, "ZZ", Name30, 1, 1, 1) });
    QVariantList bought = purchaseRow(
        WideAccount, WideAccount, WideSymbol, WideName, WideValue, WideValue, WideWhen, "Purchase");
    // Index 7 is the amount, set apart from quantity × price so it is the widest value too.
    bought[7] = WideValue;
    loadPurchases({ bought, bought });
    QVariantList snapshot = historyRow(WideAccount, WideSymbol, WideName, 1, 1, 1, WideWhen);
    for (int field : { 5, 6, 7, 8, 9, 10 })
        snapshot[field] = WideValue;
    loadHistory({ snapshot, snapshot });

    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const auto reports = { &TPrntPrmt1::PrintSummaryReport, &TPrntPrmt1::PrintPurchaseReport,
        &TPrntPrmt1::PrintHistoryReport };
    // The data row's index picks the report's member pointer from the list.
    const QString pdf = print(QStringLiteral("widest-") + tag, *(reports.begin() + report));
    // The picture's name shows whether the condensed face was available, since the widths depend
    // on the face.
    const bool condensed = QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans Condensed"));
    render(pdf, QStringLiteral("report-widest-") + tag + (condensed ? "" : "-plain-face"), 100);
    const QList<Page> pages = readPdf(pdf);
    QCOMPARE(pages.size(), 1);
    const Page &page = pages[0];

    // US letter, and every word inside the printable page.
    QCOMPARE(qRound(page.width), 612);
    QCOMPARE(qRound(page.height), 792);
    // Every word, headers included, must lie inside the printable rectangle, allowing half a point
    // for rounding.
    for (const Line &line : page.lines)
        for (const Word &word : line.words)
            QVERIFY2(word.x >= m_paint.left() - 0.5 && word.xMax <= m_paint.right() + 0.5
                    && word.y >= m_paint.top() - 0.5 && word.yMax <= m_paint.bottom() + 0.5,
                qPrintable(
                    QStringLiteral("'%1' at %2..%3").arg(word.text).arg(word.x).arg(word.xMax)));

    const Line *account = findLine(page, QStringLiteral("Time"));
    QVERIFY(account);
    // The account is the last word of the header line that starts with the time.
    QCOMPARE(account->words.last().text, WideAccount);
    const Line *titleLine = findLine(page, QStringLiteral("Symbol"));
    QVERIFY(titleLine);
    expectColumns(*titleLine, starts, titles);
    int details = 0;
    // Detail lines are the ones that start with the wide symbol; the summary has one such row, the
    // other reports two.
    for (const Line &line : page.lines) {
        if (line.words.first().text != WideSymbol)
            continue;
        ++details;
        expectColumns(line, starts, values);
    }
    QCOMPARE(details, report == 0 ? 1 : 2);
}

void ReportsTest::dialogHoldsItsContentOnScreen()
{
    // At the platform's default font each control has the room its text
    // needs, in its designed place, and the window holds them all.
    TPrntPrmt1 &dialog = *PrntPrmt1;
    dialog.show();
    const QList<QWidget *> controls { dialog.GroupBox1, dialog.RDPRINT1, dialog.RDPRINT2,
        dialog.RDPRINT3, dialog.OKBtn, dialog.CloseBtn, dialog.HelpBtn };
    // Designed positions in pixels, in the same order as the controls above.
    const QList<QPoint> places { { 14, 18 }, { 16, 22 }, { 16, 50 }, { 16, 80 }, { 18, 160 },
        { 124, 160 }, { 226, 160 } };
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QWidget *control = controls[i];
        const QString name = control->objectName();
        QCOMPARE(control->pos(), places[i]);
        QVERIFY2(control->width() >= control->sizeHint().width()
                && control->height() >= control->sizeHint().height(),
            qPrintable(QStringLiteral("%1: %2x%3, needs %4x%5")
                           .arg(name)
                           .arg(control->width())
                           .arg(control->height())
                           .arg(control->sizeHint().width())
                           .arg(control->sizeHint().height())));
        const QWidget *parent = control->parentWidget();
        // Controls inside the group box must fit its contents area; the others must fit the
        // dialog.
        const QRect room
            = parent == dialog.GroupBox1 ? dialog.GroupBox1->contentsRect() : dialog.rect();
        QVERIFY2(room.contains(control->geometry()), qPrintable(name));
    }
    // The dialog itself must be at least 320 by 218 pixels.
    QVERIFY(dialog.width() >= 320 && dialog.height() >= 218);

    // A main window at the screen's top edge does not push it above the screen.
    dialog.hide();
    // A dialog placed 20 pixels above a main window at the top edge would leave the screen.
    Ledgerwind1->move(0, 0);
    delete PrntPrmt1;
    // A new dialog is built because the position is worked out from the main window when the
    // dialog is created.
    PrntPrmt1 = new TPrntPrmt1();
    PrntPrmt1->show();
    const QRect screen = PrntPrmt1->screen()->availableGeometry();
    QVERIFY2(screen.contains(PrntPrmt1->frameGeometry()),
        qPrintable(QStringLiteral("%1,%2").arg(PrntPrmt1->x()).arg(PrntPrmt1->y())));
    PrntPrmt1->hide();
}

LEDGER_TEST_MAIN(ReportsTest)
#include "reports_test.moc"
