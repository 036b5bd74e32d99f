#pragma once

#include <functional>

// Starting the program again after a received transfer: the program's own
// executable, directly, with no command interpreter in between. Tests replace
// the handler so that nothing is really started.
namespace Transfer {

using RestartHandler = std::function<void()>;

// Runs the current handler (the real restart unless replaced).
void restartProgram();
// Replaces the handler; an empty function restores the real restart.
// Returns the previous handler.
RestartHandler setRestartHandler(RestartHandler handler);
// The real restart: this executable, no arguments, in the current directory
// (where the data folder lies). False when it could not be started.
bool startOwnExecutable();

} // namespace Transfer
