#pragma once

#include "window/ledgerwind.h"

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;

// The names dialog: fills in the names of the current account's holdings
// from their quote pages, either only the blank ones or all of them. It is
// modeless and lives for the whole run; Close only hides it.
class TReName1 : public QDialog
{
    Q_OBJECT

public:
    explicit TReName1(QWidget *parent = nullptr);

    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RDName1 = nullptr; // only blank names
    QRadioButton *RDName2 = nullptr; // every name of the account
    QPushButton *OKBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

    void FormCreate();
    void FormShow();
    void FormClose();
    void OKBtnClick();
    void CloseBtnClick();
    void HelpBtnClick();

    // The names run over the holdings of the current account.
    void GetStockNames();
    QString RemoveAmpersand(const QString &text) const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Requests one holding's page (once more after a failure) and writes the
    // name it carries into that holding's row.
    void fetchName(const TLedgerwind1::HoldingKey &holding);
};

extern TReName1 *ReName1;
