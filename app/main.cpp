// The program routine: creates the seven windows in order, runs the event loop
// until the main window closes.

#include "window/appwindows.h"
#include "window/ledgerwind.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ledgerwind"));
    QApplication::setOrganizationName(QStringLiteral("Ledgerwind"));

    CreateProgramWindows();
    if (Ledgerwind1->StartupFailed()) {
        // The reason has been shown; the tables were left as they were on disk.
        DestroyProgramWindows();
        return 1;
    }
    Ledgerwind1->show();
    const int result = app.exec();
    DestroyProgramWindows();
    return result;
}
