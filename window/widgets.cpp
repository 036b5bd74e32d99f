#include "window/widgets.h"

#include <QMouseEvent>

Panel::Panel(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
}

void Panel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QFrame::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

DblClickLineEdit::DblClickLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void DblClickLineEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

BusyIndicator::BusyIndicator(QWidget *parent)
    : QProgressBar(parent)
{
    setTextVisible(false);
    setRange(0, 1);
    setValue(0);
    setFixedSize(60, 12);
    setVisible(false);
}

void BusyIndicator::setAnimating(bool animating)
{
    m_animating = animating;
    // A zero range is Qt's endless "busy" animation.
    setRange(0, animating ? 0 : 1);
    setVisible(animating);
}

FixedRowHeightDelegate::FixedRowHeightDelegate(int height, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_height(height)
{
}

QSize FixedRowHeightDelegate::sizeHint(const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(m_height);
    return size;
}
