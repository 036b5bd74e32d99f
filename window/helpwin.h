#pragma once

#include <QDialog>
#include <QStringList>

class QFrame;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

// The help window: one topic of the help text at a time, chosen by the main
// window's active tab or by the dialog whose Help button asked, with a
// contents list, Previous and Next. It lives for the whole run; closing hides it.
class THelpWin1 : public QDialog
{
    Q_OBJECT

public:
    explicit THelpWin1(QWidget *parent = nullptr);

    QFrame *ToolBar1 = nullptr;
    QPushButton *PreviousBtn = nullptr;
    QPushButton *NextBtn = nullptr;
    QPushButton *ContentBtn = nullptr;
    QTextEdit *Memo1 = nullptr; // the topic shown, centred, read-only
    QListWidget *ListBox1 = nullptr; // contents
    QStringList Memo2; // the whole help text, one entry per line
    QLineEdit *Edit1 = nullptr; // takes the focus; Memo1 takes its text colour

    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormResize();
    void ContentBtnClick();
    void ListBox1ItemClick();
    void NextBtnClick();
    void PreviousBtnClick();
    void Memo1DblClick();
    void SetHelpIndex();
    void SetHelp(int topic);

    // What every Help button does: shows the window in front; a window that
    // was already showing chooses its topic anew (a dialog's flag may be set).
    void ShowHelp();

    int currentTopic() const { return m_topic; }
    // The lines Memo1 shows.
    QStringList shownLines() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitButtons();
    void takeReadableTextColour();
    void applyMemoColour();
    int selectedRow() const;

    int m_topic = 0;
    bool m_leftSinceShown = false;
};

extern THelpWin1 *HelpWin1;

// Every Help button: the help window on the asker's topic, created on first use.
void ShowHelpWindow();
