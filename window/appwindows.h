#pragma once

// The seven windows of the program, each held in its global for the whole run.
// CreateProgramWindows makes them in their fixed order: the main window first
// (its creation loads the tables), then the confirmation window, the print,
// date-range, names and merge dialogs and the help window. When the main
// window's creation failed (StartupFailed) the dialogs are not made.
void CreateProgramWindows();
// Destroys the dialogs, then the main window (whose tables write their files).
void DestroyProgramWindows();
