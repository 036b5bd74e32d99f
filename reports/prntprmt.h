#pragma once

#include "reports/pageframe.h"
#include "reports/printer.h"

#include <QDialog>
#include <QString>

#include <exception>
#include <functional>
#include <initializer_list>

class DataSet;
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
    int PAGENO = 1;          // number the next page header prints
    PageFrame Frame;         // PageX, PageY, WkXRes, WkYRes and the running line position
    Fixed4 PRINT_Y;          // where detail lines continue after a page header
    double WkTxtWidth = 0;   // width in dots of the title as the last header measured it
    ReportPrinter Printer;   // the printing service; tests point it at a PDF file

    // --- handlers
    void FormCreate();
    void FormShow();
    void FormClose();
    void OKBtnClick();
    void CloseBtnClick();
    void HelpBtnClick();

    // --- page frame and text
    void PrintText(int X, int Y, const QString &Text);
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
    struct Column
    {
        const char *title;
        Fixed4 x;
    };

    void beginReport(const QString &title);
    // The page check before a detail line, then its advance; returns its y.
    Fixed4 detailLine(const std::function<void()> &header);
    void printAt(Fixed4 x, Fixed4 y, const QString &text);
    void printHeader(const QString &account, std::initializer_list<Column> columns, int dashes);
    void reportFailed(const std::exception &error);
};

extern TPrntPrmt1 *PrntPrmt1;
