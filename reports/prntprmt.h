#pragma once

#include "reports/pageframe.h"
#include "reports/printer.h"

#include <QDialog>
#include <QString>

#include <exception>
#include <functional>
#include <initializer_list>
#include <limits>
#include <span>

class DataSet;

// A column of a report: its title in the page header and its values on the
// detail lines, each at its own x. The column starts at the smaller x.
struct ReportColumn
{
    const char *title;
    Fixed4 titleX;
    Fixed4 valueX;
    constexpr Fixed4 start() const { return titleX < valueX ? titleX : valueX; }
};
class QGroupBox;
class QPushButton;
class QRadioButton;

// The print dialog: chooses and prints the summary, purchase and history
// reports. It lives for the whole run and is only shown and hidden, so the
// radio choice and the page numbering carry on between reports.
class TPrntPrmt1 : public QDialog
{
    Q_OBJECT

public:
    explicit TPrntPrmt1(QWidget *parent = nullptr);

    // --- controls
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RDPRINT1 = nullptr;
    QRadioButton *RDPRINT2 = nullptr;
    QRadioButton *RDPRINT3 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

    // --- state
    int PAGENO = 1; // number the next page header prints
    PageFrame Frame; // PageX, PageY, WkXRes, WkYRes and the running line position
    Fixed4 PRINT_Y; // where detail lines continue after a page header
    double WkTxtWidth = 0; // width in dots of the title as the last header measured it
    ReportPrinter Printer; // the printing service; tests point it at a PDF file

    // --- handlers
    void FormCreate();
    void FormShow();
    void FormClose();
    void OKBtnClick();
    void CloseBtnClick();
    void HelpBtnClick();

    // --- page frame and text
    // Room: the widest the text may print, in dots; a wider text is narrowed.
    void PrintText(int X, int Y, const QString &Text, int Room = std::numeric_limits<int>::max());
    void PrintSummaryHeader();
    void PrintPurchaseHeader();
    void PrintHistoryHeader();

    // --- the reports
    void PrintSummaryReport();
    void PrintPurchaseReport();
    void PrintHistoryReport();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    static constexpr int DialogMargin = 11; // kept right of and below the controls, as designed

    // Grows controls, group box and window to what the current font needs.
    void fitToContent();
    void beginReport(const QString &title);
    // The page check before a detail line, then its advance; returns its y.
    Fixed4 detailLine(const std::function<void()> &header);
    // A text at (x, y) that ends before a column starting at end.
    void printAt(Fixed4 x, Fixed4 y, const QString &text, Fixed4 end = PageFrame::AssumedWidth);
    // One text per column at the columns' value positions.
    void printColumns(
        std::span<const ReportColumn> columns, Fixed4 y, std::initializer_list<QString> texts);
    void printHeader(const QString &account, std::span<const ReportColumn> columns, int dashes);
    void reportFailed(const std::exception &error);
};

extern TPrntPrmt1 *PrntPrmt1;
