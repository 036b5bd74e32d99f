#pragma once

#include <QColor>
#include <QWidget>

// A small colour field: hue runs left to right, lightness from light at the
// top to dark at the bottom. A click or double click first takes the colour
// under the pointer, then reports the click; the chosen colour is marked.
class ColorPicker : public QWidget
{
    Q_OBJECT

public:
    explicit ColorPicker(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    // The colour the field shows at a point of the widget (clamped inside).
    QColor colorAt(const QPoint &point) const;
    QSize sizeHint() const override { return { 48, 48 }; }

signals:
    void clicked();
    void doubleClicked();
    void colorChanged(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QRect fieldRect() const;

    QColor m_color = Qt::white;
};
