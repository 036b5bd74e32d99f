/*
 * Adapts Qt table views to the window's grids through a header, two cell delegates and a click
 * watcher. GridHeader keeps captions of its own by logical column and runs the stored column
 * set-up again each time the section count rises from zero. GridCellDelegate caps line editors at
 * the field length the model reports. GridLineDelegate extends it to draw only the vertical or
 * only the horizontal cell lines, which Qt's single grid switch can't do. CurrentCellClick
 * remembers the current cell at each mouse press so that a click on that same cell can still be
 * reported.
 */
#include "window/gridview.h"

#include "platform/datalink/gridlink.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTableView>

GridHeader::GridHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // Runs only when the count goes from zero to some columns. m_applying stops the set-up from
    // running again when it changes the columns itself.
    connect(this, &QHeaderView::sectionCountChanged, this, [this](int oldCount, int newCount) {
        if (oldCount != 0 || newCount == 0 || !m_setup || m_applying)
            return;
        m_applying = true;
        try {
            // Exceptions such as ColumnsMissing are caught here because a signal handler has no
            // caller to report them to.
            m_setup();
        } catch (const std::exception &) {
            // A grid whose columns do not fit keeps what it could take.
        }
        m_applying = false;
    });
}

void GridHeader::setColumnSetup(std::function<void()> setup)
{
    m_setup = std::move(setup);
}

void GridHeader::setSectionText(int logicalIndex, const QString &text)
{
    // An unchanged caption causes no repaint; a new one repaints only its own section.
    if (m_texts.value(logicalIndex) == text)
        return;
    m_texts.insert(logicalIndex, text);
    updateSection(logicalIndex);
}

QString GridHeader::sectionText(int logicalIndex) const
{
    const auto it = m_texts.constFind(logicalIndex);
    if (it != m_texts.constEnd())
        return *it;
    // Without a model there is no field name, so the caption is empty.
    return model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
}

GridHeader *GridHeader::of(QTableView *grid)
{
    if (auto *header = qobject_cast<GridHeader *>(grid->horizontalHeader()))
        return header;
    const QHeaderView *plain = grid->horizontalHeader();
    // The plain header's settings are copied before setHorizontalHeader, because that call removes
    // the plain header. Resize mode is always Interactive, whatever the plain header used.
    auto *header = new GridHeader(grid);
    header->setObjectName(plain->objectName());
    header->setSectionsMovable(plain->sectionsMovable());
    header->setSectionsClickable(plain->sectionsClickable());
    header->setHighlightSections(plain->highlightSections());
    header->setDefaultSectionSize(plain->defaultSectionSize());
    header->setMinimumSectionSize(plain->minimumSectionSize());
    header->setStretchLastSection(plain->stretchLastSection());
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setVisible(!plain->isHidden());
    grid->setHorizontalHeader(header); // deletes the plain one
    return header;
}

void GridHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // The base class fills in the model's caption first; an own caption then replaces only the
    // text.
    const auto it = m_texts.constFind(logicalIndex);
    if (it != m_texts.constEnd())
        option->text = *it;
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    const auto it = m_texts.constFind(logicalIndex);
    // A 16-pixel margin is added so the caption is not clipped. For example, a caption 60 pixels
    // wide makes the section at least 76 wide.
    if (it != m_texts.constEnd())
        size.setWidth(std::max(size.width(), fontMetrics().horizontalAdvance(*it) + 16));
    return size;
}

GridCellDelegate::GridCellDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWidget *GridCellDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    const QVariant most = index.data(DataGridLink::MaxLengthRole);
    // Only line editors are capped, and only when the model gives the role a value; other editors
    // are returned unchanged.
    if (auto *line = qobject_cast<QLineEdit *>(editor); line && most.isValid())
        line->setMaxLength(most.toInt());
    return editor;
}

void GridCellDelegate::install(QTableView *grid)
{
    // A GridLineDelegate is also a GridCellDelegate, so a grid that already draws its own lines
    // keeps its delegate.
    if (!qobject_cast<GridCellDelegate *>(grid->itemDelegate()))
        grid->setItemDelegate(new GridCellDelegate(grid));
}

GridLineDelegate::GridLineDelegate(QObject *parent)
    : GridCellDelegate(parent)
{
}

void GridLineDelegate::setLines(bool vertical, bool horizontal)
{
    m_vertical = vertical;
    m_horizontal = horizontal;
}

void GridLineDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Lines are drawn on each cell's right and bottom edges only, so neighbouring cells share one
    // line rather than drawing two.
    QStyledItemDelegate::paint(painter, option, index);
    if (!m_vertical && !m_horizontal)
        return;
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : nullptr;
    // Uses the style's grid-line colour so the lines match Qt's own grid, or the palette's Mid
    // colour when there is no widget or style.
    const QColor color = style ? QColor::fromRgba(static_cast<QRgb>(
                             style->styleHint(QStyle::SH_Table_GridLineColor, &option, widget)))
                               : option.palette.color(QPalette::Mid);
    painter->save();
    painter->setPen(color);
    const QRect r = option.rect;
    if (m_vertical)
        painter->drawLine(r.topRight(), r.bottomRight());
    if (m_horizontal)
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}

void GridLineDelegate::apply(QTableView *grid, bool vertical, bool horizontal)
{
    auto *delegate = qobject_cast<GridLineDelegate *>(grid->itemDelegate());
    // When both lines are wanted, Qt's own grid draws them and the delegate's lines are switched
    // off so nothing is drawn twice.
    if (vertical && horizontal) {
        grid->setShowGrid(true);
        if (delegate)
            delegate->setLines(false, false);
    } else {
        // With only one line or none, Qt's grid is switched off. With neither, the delegate gets
        // both flags false and its paint returns before drawing.
        grid->setShowGrid(false);
        if (!delegate) {
            auto *cells = qobject_cast<GridCellDelegate *>(grid->itemDelegate());
            delegate = new GridLineDelegate(grid);
            grid->setItemDelegate(delegate);
            if (cells)
                cells->deleteLater(); // it limits editors as the new one does
        }
        delegate->setLines(vertical, horizontal);
    }
    grid->viewport()->update();
}

bool GridLineDelegate::showsVertical(const QTableView *grid)
{
    const auto *delegate = qobject_cast<GridLineDelegate *>(grid->itemDelegate());
    // Qt's grid counts as showing both lines.
    return grid->showGrid() || (delegate && delegate->vertical());
}

bool GridLineDelegate::showsHorizontal(const QTableView *grid)
{
    const auto *delegate = qobject_cast<GridLineDelegate *>(grid->itemDelegate());
    return grid->showGrid() || (delegate && delegate->horizontal());
}

CurrentCellClick::CurrentCellClick(QAbstractItemView *grid)
    : QObject(grid)
    , m_grid(grid)
{
    grid->viewport()->installEventFilter(this);
    // A click counts only when it lands on the cell that was current at the press, so a click that
    // moves to another cell is not reported.
    connect(grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index == m_atPress)
            emit clickedAgain();
    });
}

bool CurrentCellClick::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        m_atPress = m_grid->currentIndex(); // before the press moves it
    // Returning false lets the grid handle the press as usual.
    return false;
}
