#pragma once

#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;

// The date-range dialog of the value chart: filters the History view to the
// holding selected on the History tab and a span of days, then draws the
// chart again. It lives for the whole run; OK leaves it open.
class TSelectDate1 : public QDialog
{
    Q_OBJECT

public:
    explicit TSelectDate1(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr; // "From Date"
    QLabel *Label2 = nullptr; // "To Date"
    QCalendarWidget *Calendar1 = nullptr;
    QCalendarWidget *Calendar2 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

    void FormCreate();
    void FormShow();
    void OKBtnClick();
    void CloseBtnClick();
    void HelpBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TSelectDate1 *SelectDate1;
