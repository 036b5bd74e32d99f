#pragma once

#include <QDialog>
#include <QString>

class DataSet;
class QComboBox;
class QLabel;
class QPushButton;

// The account-copy dialog ("Merge Accounts"): copies one account's holdings,
// transactions and history rows into another account. It lives for the whole
// run, shown modeless; Close hides it.
class TMergeAcc1 : public QDialog
{
    Q_OBJECT

public:
    explicit TMergeAcc1(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr; // the copy text, hidden at first
    QLabel *Label4 = nullptr;
    QComboBox *CMBFRACC = nullptr; // source account
    QComboBox *CMBTOACC = nullptr; // target account
    QPushButton *OKBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

    // The dialog's own tables over Purchases.cds and History.cds (other
    // objects than the main window's views of the same names).
    DataSet *ClientDataSet1 = nullptr;
    DataSet *ClientDataSet2 = nullptr;

    QString WKFRST_ACCOUNT;
    QString WKACCOUNTNO;

    void FormCreate();
    void FormShow();
    void FormClose();
    void LoadComboBoxes();
    void CMBFRACCClick();
    void CMBTOACCChange();
    void OKBtnClick();
    void CloseBtnClick();
    void HelpBtnClick();
    bool CopyAccounts(const QString &source, const QString &target);
    void OpenDataFile();
    void OpenDataFile2();

    // The account number of a list entry "number - name": the text before
    // its first "-", less the character just before it; empty without "-".
    static QString accountNumberOfItem(const QString &item);
    // The copy text shown once both lists have a selection.
    static QString copyText(const QString &sourceItem, const QString &targetItem);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TMergeAcc1 *MergeAcc1;
