#include "quotes/pacedrepaint.h"

#include <QWidget>

PacedRepaint::PacedRepaint(QWidget *window, std::function<void()> beforePaint, int intervalMs)
    : m_window(window)
    , m_beforePaint(std::move(beforePaint))
{
    if (!m_window || !m_window->updatesEnabled())
        return;
    m_held = true;
    m_window->setUpdatesEnabled(false);
    connect(&m_timer, &QTimer::timeout, this, &PacedRepaint::paint);
    m_timer.start(intervalMs);
}

PacedRepaint::~PacedRepaint()
{
    m_timer.stop();
    if (!m_held || !m_window)
        return;
    m_window->setUpdatesEnabled(true);
    // At once: Qt drops the update request that was pending while the
    // updates were off, and an update() queued now would wait on it.
    if (m_window->isVisible())
        m_window->repaint();
}

void PacedRepaint::paint()
{
    if (!m_window || !m_window->isVisible())
        return;
    if (m_beforePaint)
        m_beforePaint();
    m_window->setUpdatesEnabled(true);
    m_window->repaint();
    m_window->setUpdatesEnabled(false);
}
