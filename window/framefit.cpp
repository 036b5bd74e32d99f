#include "window/framefit.h"

#include "window/windowfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace FrameFit {

namespace {

    bool framed(const QWidget *window)
    {
        return window->frameGeometry() != window->geometry();
    }

    void fit(QWidget *window, bool mayShrink)
    {
        const QRect frame = window->frameGeometry();
        const QSize margins = frame.size() - window->size();
        const QScreen *screen = QGuiApplication::screenAt(frame.center());
        if (!screen)
            screen = window->screen();
        if (!screen)
            return;
        const QSize least = mayShrink
            ? window->minimumSize().expandedTo(window->minimumSizeHint()) + margins
            : frame.size();
        const QRect place = WindowFit::ontoScreen(frame, screen->availableGeometry(), least);
        if (place == frame)
            return;
        if (place.size() != frame.size())
            window->resize(place.size() - margins);
        // A place for the frame. Once the frame is known a move converts it; before
        // the window manager has framed the window a move would put the client
        // area there and the title bar above it, so the frame's place is asked for.
        QWindow *handle = window->windowHandle();
        if (handle && !framed(window))
            handle->setFramePosition(place.topLeft());
        else
            window->move(place.topLeft());
    }

    class Watcher : public QObject
    {
    public:
        Watcher(QWidget *window, bool mayShrink)
            : QObject(window)
            , m_mayShrink(mayShrink)
        {
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *window = static_cast<QWidget *>(watched);
            switch (event->type()) {
            case QEvent::ShowToParent: // after the window's own placing on show
                fit(window, m_mayShrink);
                m_awaitingFrame = !framed(window);
                break;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Paint: // shown on the screen: framed by now under a window manager
            case QEvent::WindowActivate:
                if (m_awaitingFrame && framed(window)) {
                    m_awaitingFrame = false;
                    fit(window, m_mayShrink);
                }
                break;
            default:
                break;
            }
            return false;
        }

    private:
        bool m_mayShrink;
        bool m_awaitingFrame = false;
    };

} // namespace

void watch(QWidget *window, bool mayShrink)
{
    window->installEventFilter(new Watcher(window, mayShrink));
}

} // namespace FrameFit
