/*
 * Routes every modal question through one replaceable handler. askUser calls the installed
 * DialogHandler, or showRealDialog when none is set. setDialogHandler swaps the handler kept in a
 * function-local static and hands back the old one, which ScopedDialogHandler restores on
 * destruction, so nested scopes unwind in order. showRealDialog picks the widget by request kind
 * and packs the outcome into a DialogAnswer.
 */
#include "window/dialoghook.h"

#include "window/ledgerwind.h"
#include "window/messagewin.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

DialogHandler &currentHandler()
{
    static DialogHandler handler;
    return handler;
}

QString titleOf(const DialogRequest &request)
{
    return request.title.isEmpty() ? kProgramTitle : request.title;
}

DialogAnswer runFileDialog(QFileDialog *dialog, const DialogRequest &request, bool save)
{
    dialog->setWindowTitle(titleOf(request));
    dialog->setNameFilter(request.filter);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving, or an open request with folderByName, accepts a name no file has yet; a plain open
    // needs an existing file.
    dialog->setFileMode(
        save || request.folderByName ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.fileName.isEmpty())
        dialog->selectFile(request.fileName);
    DialogAnswer answer;
    // Cancel, or an accept with no file selected, leaves accepted false and path empty.
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
        answer.accepted = true;
        answer.path = dialog->selectedFiles().constFirst();
    }
    return answer;
}

} // namespace

DialogAnswer showRealDialog(const DialogRequest &request)
{
    QWidget *parent = Ledgerwind1;
    switch (request.kind) {
    case DialogRequest::Confirmation: {
        // The window itself keeps CANCEL_FLG; its answer is OK or not.
        if (!MessageWin1 || !Ledgerwind1)
            return {};
        MessageWin1->exec();
        // The answer is read from CANCEL_FLG after exec returns, not from exec's own result.
        return { !Ledgerwind1->CANCEL_FLG, {} };
    }
    case DialogRequest::WarningYesNo: {
        const auto button = QMessageBox::warning(parent, titleOf(request), request.text,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        return { button == QMessageBox::Yes, {} };
    }
    case DialogRequest::Message:
        QMessageBox::warning(parent, titleOf(request), request.text, QMessageBox::Ok);
        return { true, {} };
    case DialogRequest::OpenFile:
    case DialogRequest::SaveFile: {
        const bool save = request.kind == DialogRequest::SaveFile;
        // Without the main window a dialog on the stack is used and discarded, so it keeps no last
        // folder.
        if (!Ledgerwind1) {
            QFileDialog local(parent);
            return runFileDialog(&local, request, save);
        }
        // The window's dialogs are made on first use (each costs start-up
        // time) and then kept, so they remember the folder last shown.
        QFileDialog *&dialog = save ? Ledgerwind1->SaveDialog1 : Ledgerwind1->OpenDialog1;
        if (!dialog) {
            // Assigning through the reference stores the new dialog in the window's member, and
            // parenting it to the window ties its lifetime to the window's.
            dialog = new QFileDialog(Ledgerwind1);
            dialog->setObjectName(
                save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
        }
        return runFileDialog(dialog, request, save);
    }
    }
    return {};
}

DialogAnswer askUser(const DialogRequest &request)
{
    const DialogHandler &handler = currentHandler();
    return handler ? handler(request) : showRealDialog(request);
}

DialogHandler setDialogHandler(DialogHandler handler)
{
    DialogHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

ScopedDialogHandler::ScopedDialogHandler(DialogHandler handler)
    : m_previous(setDialogHandler(std::move(handler)))
{
}

ScopedDialogHandler::~ScopedDialogHandler()
{
    setDialogHandler(std::move(m_previous));
}
