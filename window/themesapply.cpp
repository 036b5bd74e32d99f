// Themes and text colours of the main window: the theme list, the theme's
// style sheet, and the text colour of the grids and the account nodes.
#include "window/colorpicker.h"
#include "window/ledgerwind.h"
#include "window/themes.h"
#include "window/widgets.h"

#include <QChart>
#include <QChartView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QTableView>
#include <QTreeWidget>

namespace {

// The theme list's selected row, -1 when nothing is selected.
int selectedThemeRow(const QListWidget *list)
{
    const QModelIndexList rows = list->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace

bool TLedgerwind1::SetStyle(int themeNumber)
{
    // Outside the list nothing happens; the themes without a variant for this
    // platform are refused and the window keeps its look.
    if (!themeAvailable(themeNumber))
        return false;
    ApplyStyleBook(themeNumber + 1);
    return true;
}

void TLedgerwind1::ApplyStyleBook(int bookNumber)
{
    if (!themeAvailable(bookNumber - 1))
        return;
    const QString sheet = themeStyleSheet(themePalettes().at(bookNumber - 1));
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

void TLedgerwind1::SetGridFontColorText()
{
    FONT_COLOR = themeTextColor(selectedThemeRow(ListBox1), FONT_COLOR);
    SetGridFontColor();
}

void TLedgerwind1::SetGridFontColor()
{
    // The grids' own sheets win over the theme's, so the colour survives any
    // later theme change until it is applied anew.
    const QString sheet = QStringLiteral("QTableView { color: %1; }").arg(cssColor(FONT_COLOR));
    for (QTableView *grid : { StringGrid1, StringGrid2, StringGrid3, StringGrid4, StringGrid5 })
        if (grid && grid->styleSheet() != sheet)
            grid->setStyleSheet(sheet);
    // Account nodes only; holding nodes keep the theme's colour.
    if (TreeView1)
        for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
            TreeView1->topLevelItem(i)->setForeground(0, QColor::fromRgba(FONT_COLOR));
}

void TLedgerwind1::ListBox1ItemClick()
{
    const int row = ListBox1->currentRow();
    if (row >= 0) {
        STYLE_NAME = ListBox1->item(row)->text();
        STYLE_INDEX = row;
        SetStyle(STYLE_INDEX); // a theme that cannot be applied is ignored here
    }
    SetGridFontColorText();
    // The list shows no check boxes.
    for (int i = 0; i < ListBox1->count(); ++i)
        ListBox1->item(i)->setFlags(ListBox1->item(i)->flags() & ~Qt::ItemIsUserCheckable);
}

void TLedgerwind1::ColorPicker1Click()
{
    FONT_COLOR = ColorPicker1->color().rgba();
    SetGridFontColor();
}

void TLedgerwind1::pmnuChangeColorClick()
{
    Panel4->show();
    Panel4->raise();
}

void TLedgerwind1::ColorPicker2DblClick()
{
    Chart1->chart()->setBackgroundBrush(ColorPicker2->color());
}
