#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

// Paints a window at a bounded rate while a long run changes it after every
// holding: its updates are off, and a timer brings it up to date (the
// beforePaint step) and paints it whole every interval, also while the run
// waits for a page in a local event loop. So the window shows the run's
// progress without a full repaint per holding. Updates come back on (with one
// paint) when this goes out of scope. A window whose updates are already off
// is left alone.
class PacedRepaint : public QObject
{
public:
    static constexpr int kIntervalMs = 200;

    PacedRepaint(QWidget *window, std::function<void()> beforePaint, int intervalMs = kIntervalMs);
    ~PacedRepaint() override;
    PacedRepaint(const PacedRepaint &) = delete;
    PacedRepaint &operator=(const PacedRepaint &) = delete;

private:
    void paint();

    QPointer<QWidget> m_window;
    std::function<void()> m_beforePaint;
    QTimer m_timer;
    bool m_held = false;
};
