#pragma once

#include <QString>

#include <functional>
#include <utility>

// The program's name as the title of its message boxes.
inline const QString kProgramTitle = QStringLiteral("Windledger");

// The one place where the program asks the user something modally: the
// confirmation window, warning boxes with Yes/No or OK, and the open and save
// file dialogs. Every such question goes through askUser(); tests replace the
// handler with a function that answers (and records) the requests, so no
// real modal loop ever runs in a test.
//
//   DialogAnswer a = askUser({DialogRequest::WarningYesNo, kProgramTitle, text});
//   if (a.accepted) ...                       // Yes
//
//   DialogRequest r{DialogRequest::OpenFile, "Select Audio File"};
//   r.filter = "Audio files (*.mp3 *.wav)";
//   QString path = askUser(r).path;           // empty when cancelled
//
// The confirmation window (TMessageWin1) is shown with MessageWin1->ShowModal(),
// which follows the MESSAGEWIN_MSG / CANCEL_FLG protocol and itself asks
// through askUser() with kind Confirmation and text MESSAGEWIN_MSG.
//
// In a test:
//   ScopedDialogHandler answer([&](const DialogRequest &r) {
//       asked << r.text;
//       return DialogAnswer{true};            // OK / Yes
//   });

struct DialogRequest
{
    enum Kind {
        Confirmation, // the confirmation window: OK → accepted, Cancel or close → not
        WarningYesNo, // warning box with Yes and No: Yes → accepted
        Message, // warning / message box with OK only: accepted after OK
        OpenFile, // open-file dialog: accepted and path when a file was chosen
        SaveFile, // save-file dialog: accepted and path when a name was chosen
    };

    DialogRequest(Kind requestKind = Message, QString requestTitle = {}, QString requestText = {},
        QString requestFilter = {}, QString requestFileName = {})
        : kind(requestKind)
        , title(std::move(requestTitle))
        , text(std::move(requestText))
        , filter(std::move(requestFilter))
        , fileName(std::move(requestFileName))
    {
    }

    Kind kind = Message;
    QString title;
    QString text;
    QString filter; // file dialogs: "Data files (*.cds);;All files (*)"
    QString fileName; // file dialogs: suggested file name or starting path
    // Open dialogs: also accept a name that no file has, when the folder it
    // is in is what the caller wants.
    bool folderByName = false;
};

struct DialogAnswer
{
    bool accepted = false; // OK / Yes / a file chosen
    QString path; // file dialogs: the chosen path
};

using DialogHandler = std::function<DialogAnswer(const DialogRequest &)>;

// Asks the current handler (the real dialogs unless a test replaced them).
DialogAnswer askUser(const DialogRequest &request);

// Replaces the handler; an empty function restores the real dialogs.
// Returns the previous handler.
DialogHandler setDialogHandler(DialogHandler handler);

// The real dialogs: the handler installed at start.
DialogAnswer showRealDialog(const DialogRequest &request);

// Installs a handler for the lifetime of the object (tests).
class ScopedDialogHandler
{
public:
    explicit ScopedDialogHandler(DialogHandler handler);
    ~ScopedDialogHandler();
    ScopedDialogHandler(const ScopedDialogHandler &) = delete;
    ScopedDialogHandler &operator=(const ScopedDialogHandler &) = delete;

private:
    DialogHandler m_previous;
};
