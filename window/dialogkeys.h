#pragma once

class QDialog;
class QPushButton;
class QWidget;

// The keyboard in the program's dialogs: each opens with the focus on its
// first control, Enter presses the button that has the focus or else the
// dialog's default button, and Escape does what its Close or Cancel button
// does.
namespace DialogKeys {

void prepare(QDialog *dialog, QPushButton *defaultButton, QPushButton *closeButton);

// Shows a dialog that lives for the whole run, also when it is open already
// (behind the main window): raised and active, so the keyboard goes to it.
void present(QWidget *dialog);

} // namespace DialogKeys
