#pragma once

#include <QCalendarWidget>
#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyledItemDelegate>

// Small widget kinds the main window needs beyond the stock Qt ones.

// A panel: a frame that remembers whether it was left open (Tag 1) so a tab
// switch can show it again, and reports double clicks.
class Panel : public QFrame
{
    Q_OBJECT

public:
    explicit Panel(QWidget *parent = nullptr);
    int Tag = 0;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// An edit that reports double clicks (file and date pickers open on them).
class DblClickLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DblClickLineEdit(QWidget *parent = nullptr);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// The busy indicator of the toolbar: idle it shows nothing, while a quote run
// is in progress it animates.
class BusyIndicator : public QProgressBar
{
    Q_OBJECT

public:
    explicit BusyIndicator(QWidget *parent = nullptr);
    void setAnimating(bool animating);
    bool isAnimating() const { return m_animating; }

private:
    bool m_animating = false;
};

// Rows of a fixed height (the account tree's 32).
class FixedRowHeightDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    FixedRowHeightDelegate(int height, QObject *parent = nullptr);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_height;
};

// A calendar whose size hint holds its whole day grid and navigation bar:
// Qt's own estimate leaves out the least height of a week row and the width
// the navigation bar asks for, so the last week or the month name was cut.
class Calendar : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit Calendar(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
