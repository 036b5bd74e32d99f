#pragma once

#include <QHash>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;
class QTableView;

// The horizontal header of a grid: shows a caption of its own over a column
// where the window's column set-up gives one, the field name elsewhere.
class GridHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit GridHeader(QWidget *parent = nullptr);

    void setSectionText(int logicalIndex, const QString &text);
    // The caption the column shows: its own text, else the model's.
    QString sectionText(int logicalIndex) const;

    // The grid's GridHeader, put in place of its plain header on first use
    // with the same settings.
    static GridHeader *of(QTableView *grid);

    // The column set-up to apply again whenever the grid gets its columns
    // back (a link switched on again shows the plain columns otherwise).
    void setColumnSetup(std::function<void()> setup);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QHash<int, QString> m_texts;
    std::function<void()> m_setup;
    bool m_applying = false;
};

// The cell delegate of a grid: a text cell's editor takes no more characters
// than the cell's field keeps (DataGridLink::MaxLengthRole).
class GridCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit GridCellDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;

    // Gives the grid a cell delegate unless it has one.
    static void install(QTableView *grid);
};

// Draws the vertical and/or horizontal cell lines of a grid, for the two
// grid-line options that Qt's single show-grid switch cannot tell apart.
class GridLineDelegate : public GridCellDelegate
{
    Q_OBJECT

public:
    explicit GridLineDelegate(QObject *parent = nullptr);

    void setLines(bool vertical, bool horizontal);
    bool vertical() const { return m_vertical; }
    bool horizontal() const { return m_horizontal; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;

    // Gives the grid the lines: both through the grid's own grid, one of them
    // through a GridLineDelegate.
    static void apply(QTableView *grid, bool vertical, bool horizontal);
    // The lines the grid shows now.
    static bool showsVertical(const QTableView *grid);
    static bool showsHorizontal(const QTableView *grid);

private:
    bool m_vertical = false;
    bool m_horizontal = false;
};

// Tells of a click on the cell that already was the grid's current cell: the
// grid reports no selection change for it, yet the user chose that row.
class CurrentCellClick : public QObject
{
    Q_OBJECT

public:
    explicit CurrentCellClick(QAbstractItemView *grid);

signals:
    void clickedAgain();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_grid;
    QPersistentModelIndex m_atPress;
};
