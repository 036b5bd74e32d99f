/*
 * Small Qt widget subclasses for the main window. The panel and the line edit run the base
 * double-click handling before emitting doubleClicked(). The progress bar works as a busy
 * indicator by switching between an endless range and an idle one. The delegate fixes each row's
 * height, and the calendar works out its minimum size from its own day grid and navigation bar.
 */
#include "window/widgets.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>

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
    // With range 0..1 and value 0 the bar is empty and not animated, and it stays hidden until
    // setAnimating(true).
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

QSize FixedRowHeightDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The width still comes from the base hint; only the height is replaced.
    size.setHeight(m_height);
    return size;
}

Calendar::Calendar(QWidget *parent)
    : QCalendarWidget(parent)
{
}

QSize Calendar::sizeHint() const
{
    // Making the preferred size equal the computed minimum keeps layouts from asking for a smaller
    // calendar.
    return minimumSizeHint();
}

QSize Calendar::minimumSizeHint() const
{
    const QSize estimate = QCalendarWidget::minimumSizeHint();
    // The day grid and the navigation bar are the calendar's own children.
    auto *days = findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    const auto *bar = findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"));
    // If the children are not found under these object names, or the grid has no model yet, Qt's
    // estimate is used as it is.
    if (!days || !bar || !days->model())
        return estimate;
    const QAbstractItemView *grid = days; // the size hints per row and column are public here
    int rowsHeight = 0;
    for (int row = 0; row < days->model()->rowCount(); ++row)
        rowsHeight += qMax(days->verticalHeader()->minimumSectionSize(), grid->sizeHintForRow(row));
    int columnsWidth = 0;
    // Hidden columns add no width, and each shown column gets at least the header's least section
    // width.
    for (int column = 0; column < days->model()->columnCount(); ++column)
        if (!days->isColumnHidden(column))
            columnsWidth += qMax(
                days->horizontalHeader()->minimumSectionSize(), grid->sizeHintForColumn(column));
    const int frame = 2 * days->frameWidth();
    const QMargins margins = contentsMargins();
    const QSize needed(qMax(columnsWidth + frame, bar->sizeHint().width()),
        bar->sizeHint().height() + rowsHeight + frame);
    // Contents margins are added last, and expandedTo keeps Qt's estimate in any dimension where
    // it is already larger.
    return estimate.expandedTo(needed.grownBy(margins));
}
