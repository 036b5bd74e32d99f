/*
 * Gives a dialog its keyboard behaviour through an event filter owned by the dialog. prepare makes
 * every push button auto-default, marks the default button and installs Keys. Each time the dialog
 * is shown, Keys focuses the first Tab-reachable control, and it turns a bare Escape into a click
 * on the close button, consuming the key.
 */
#include "window/dialogkeys.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

namespace DialogKeys {

namespace {

    // The first control the Tab key would reach: of a group of radio buttons
    // the one that is checked.
    QWidget *firstControl(QDialog *dialog)
    {
        // Walks the focus chain from the dialog until it comes back round to it, skipping hidden,
        // disabled and non-Tab controls.
        for (QWidget *w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain()) {
            if (!w->isVisibleTo(dialog) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            // An unchecked exclusive radio button is skipped, so a group is entered at its checked
            // button, and a group with none checked is passed over.
            if (auto *radio = qobject_cast<QRadioButton *>(w);
                radio && radio->autoExclusive() && !radio->isChecked())
                continue;
            return w;
        }
        return nullptr;
    }

    class Keys : public QObject
    {
    public:
        Keys(QDialog *dialog, QPushButton *closeButton)
            : QObject(dialog)
            , m_dialog(dialog)
            , m_close(closeButton)
        {
        }

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::ShowToParent) {
                if (QWidget *first = firstControl(m_dialog))
                    first->setFocus(Qt::TabFocusReason);
            } else if (event->type() == QEvent::KeyPress
                && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
                && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
                m_close->click();
                // Escape with any modifier is not handled here and goes on to the dialog.
                return true;
            }
            return false;
        }

    private:
        QDialog *m_dialog;
        QPushButton *m_close;
    };

} // namespace

void prepare(QDialog *dialog, QPushButton *defaultButton, QPushButton *closeButton)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        button->setAutoDefault(true);
    defaultButton->setDefault(true);
    dialog->installEventFilter(new Keys(dialog, closeButton));
}

void present(QWidget *dialog)
{
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace DialogKeys
