#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The confirmation window. Callers put the text into Ledgerwind1->MESSAGEWIN_MSG,
// call ShowModal(), and read Ledgerwind1->CANCEL_FLG: False after OK, True after
// Cancel or closing the window. The question goes through window/dialoghook.h.
class TMessageWin1 : public QDialog
{
    Q_OBJECT

public:
    explicit TMessageWin1(QWidget *parent = nullptr);

    // Shows the window modally through the dialog hook; returns when it closed.
    void ShowModal();

    void FormShow();
    void OKBtnClick();
    void CancelBtnClick();

    QLabel *Label1 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TMessageWin1 *MessageWin1;
