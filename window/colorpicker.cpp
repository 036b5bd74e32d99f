/*
 * Draws a hue-by-lightness colour field and turns a click into the colour under the pointer.
 * colorAt maps a point into the field (the widget less a one-pixel border). paintEvent uses it to
 * build the field image pixel by pixel, and the mouse handlers pass its result to setColor before
 * emitting clicked or doubleClicked. setColor repaints and emits colorChanged only when the colour
 * differs.
 */
#include "window/colorpicker.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

ColorPicker::ColorPicker(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
    setToolTip(tr("Click to pick a colour"));
}

void ColorPicker::setColor(const QColor &color)
{
    // An unchanged colour neither repaints nor emits colorChanged, though a click on it still
    // emits clicked.
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit colorChanged(m_color);
}

QRect ColorPicker::fieldRect() const
{
    return rect().adjusted(1, 1, -1, -1);
}

QColor ColorPicker::colorAt(const QPoint &point) const
{
    const QRect field = fieldRect();
    // A field too small to divide by gives back the current colour instead of dividing by zero or
    // a negative width.
    if (field.width() < 2 || field.height() < 2)
        return m_color;
    // Each axis runs from 0 to 1 across the field: at the 48-pixel size hint the field is 46 wide,
    // so x=1 gives 0 and x=46 gives 1, and points on the border clamp.
    const double fx = std::clamp(double(point.x() - field.left()) / (field.width() - 1), 0.0, 1.0);
    const double fy = std::clamp(double(point.y() - field.top()) / (field.height() - 1), 0.0, 1.0);
    // Top row white, bottom row black, the pure hues half way down.
    return QColor::fromHslF(float(std::min(fx, 0.999)), 1.0f, float(1.0 - fy));
}

void ColorPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect field = fieldRect();
    QImage image(field.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, colorAt(field.topLeft() + QPoint(x, y)).rgb());
    painter.drawImage(field.topLeft(), image);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The chosen colour as a swatch in the corner.
    const QRect swatch(field.right() - 11, field.bottom() - 11, 11, 11);
    painter.setBrush(m_color);
    painter.setPen(Qt::black);
    painter.drawRect(swatch);
}

void ColorPicker::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    // A press dragged out and released outside the widget takes no colour and emits no click.
    if (!rect().contains(at))
        return;
    setColor(colorAt(at));
    emit clicked();
}

void ColorPicker::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    setColor(colorAt(event->position().toPoint()));
    emit doubleClicked();
}
