#include "transfer/restart.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace Transfer {

namespace {

    RestartHandler &currentHandler()
    {
        static RestartHandler handler;
        return handler;
    }

} // namespace

bool startOwnExecutable()
{
    return QProcess::startDetached(
        QCoreApplication::applicationFilePath(), {}, QDir::currentPath());
}

void restartProgram()
{
    if (currentHandler())
        currentHandler()();
    else
        startOwnExecutable(); // its outcome is not reported: the window closes all the same
}

RestartHandler setRestartHandler(RestartHandler handler)
{
    RestartHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

} // namespace Transfer
