/*
 * A confirmation dialog that reports its answer through Ledgerwind1->CANCEL_FLG rather than a
 * return value. ShowModal hands the question in Ledgerwind1->MESSAGEWIN_MSG to askUser as a
 * Confirmation request and stores the inverse of its accepted answer. When the widget itself is
 * shown, FormShow copies the main window's style, text and position and presets the flag to
 * cancelled. The OK and Cancel slots then set the flag before closing.
 */
#include "window/messagewin.h"

#include "window/dialoghook.h"
#include "window/ledgerwind.h"

#include <QLabel>
#include <QPushButton>

TMessageWin1 *MessageWin1 = nullptr;

TMessageWin1::TMessageWin1(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MessageWin1"));
    setWindowTitle(QStringLiteral("Message Window"));
    setModal(true);
    // The fixed size fits the absolute geometries given to the label and buttons below, as no
    // layout is used.
    setFixedSize(328, 173);

    Label1
        = new QLabel(QStringLiteral("Are You sure You want to Delete the Current Record ?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(46, 20, 245, 71);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(24, 128, 80, 22);

    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(230, 128, 80, 22);

    connect(OKBtn, &QPushButton::clicked, this, &TMessageWin1::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TMessageWin1::CancelBtnClick);
}

void TMessageWin1::ShowModal()
{
    // Any way of closing other than OK answers cancelled.
    Ledgerwind1->CANCEL_FLG = true;
    DialogRequest request;
    request.kind = DialogRequest::Confirmation;
    request.title = windowTitle();
    request.text = Ledgerwind1->MESSAGEWIN_MSG;
    const DialogAnswer answer = askUser(request);
    Ledgerwind1->CANCEL_FLG = !answer.accepted;
}

void TMessageWin1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TMessageWin1::FormShow()
{
    setStyleSheet(Ledgerwind1->styleSheet());
    Label1->setText(Ledgerwind1->MESSAGEWIN_MSG);
    move(Ledgerwind1->pos());
    // Preset to cancelled because Escape or the title-bar close ends the dialog without calling
    // either button slot.
    Ledgerwind1->CANCEL_FLG = true;
}

void TMessageWin1::OKBtnClick()
{
    Ledgerwind1->CANCEL_FLG = false;
    done(QDialog::Accepted);
}

void TMessageWin1::CancelBtnClick()
{
    Ledgerwind1->CANCEL_FLG = true;
    done(QDialog::Rejected);
}
