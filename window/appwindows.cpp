/*
 * Creates the program's windows at start-up, each into its global, and deletes them at the end in
 * the reverse order, setting each global back to null. The main window comes first, and its
 * StartupFailed check decides whether any dialog is made. The dialogs then get their key buttons,
 * and every window gets its frame fitting.
 */
#include "window/appwindows.h"

#include "quotes/rename.h"
#include "reports/prntprmt.h"
#include "store/mergeacc.h"
#include "window/dialogkeys.h"
#include "window/framefit.h"
#include "window/helpwin.h"
#include "window/ledgerwind.h"
#include "window/messagewin.h"
#include "window/selectdate.h"

void CreateProgramWindows()
{
    new TLedgerwind1; // sets Ledgerwind1
    // On failure the dialog globals are left as they were and no window is watched.
    if (Ledgerwind1->StartupFailed())
        return;
    MessageWin1 = new TMessageWin1;
    PrntPrmt1 = new TPrntPrmt1;
    SelectDate1 = new TSelectDate1;
    ReName1 = new TReName1;
    MergeAcc1 = new TMergeAcc1;
    HelpWin1 = new THelpWin1;

    // Every window keeps its title bar on the screen; the dialogs keep their
    // size, the main and help windows may shrink to fit.
    FrameFit::watch(Ledgerwind1, true);
    FrameFit::watch(HelpWin1, true);
    // The print prompt and the help window get no DialogKeys.
    DialogKeys::prepare(MessageWin1, MessageWin1->OKBtn, MessageWin1->CancelBtn);
    DialogKeys::prepare(SelectDate1, SelectDate1->OKBtn, SelectDate1->CloseBtn);
    DialogKeys::prepare(ReName1, ReName1->OKBtn, ReName1->CloseBtn);
    DialogKeys::prepare(MergeAcc1, MergeAcc1->OKBtn, MergeAcc1->CloseBtn);
    for (QWidget *dialog :
        std::initializer_list<QWidget *> { MessageWin1, SelectDate1, ReName1, MergeAcc1 })
        FrameFit::watch(dialog, false);
}

void DestroyProgramWindows()
{
    delete HelpWin1;
    HelpWin1 = nullptr;
    delete MergeAcc1;
    MergeAcc1 = nullptr;
    delete ReName1;
    ReName1 = nullptr;
    delete SelectDate1;
    SelectDate1 = nullptr;
    delete PrntPrmt1;
    PrntPrmt1 = nullptr;
    delete MessageWin1;
    MessageWin1 = nullptr;
    delete Ledgerwind1; // clears Ledgerwind1
}
