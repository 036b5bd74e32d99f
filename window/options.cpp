// The Options page: the options row into the controls and state at start-up
// (GetOptions), the controls back into the row on Save (SaveOptions), and the
// settings applied to the window after either (SetOptions).

#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "window/gridsetup.h"
#include "window/gridview.h"
#include "window/ledgerwind.h"
#include "window/themes.h"
#include "window/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMediaPlayer>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>
#include <QUrl>

namespace O = OptionRules;
using namespace FieldPos;

namespace {

// Sets a radio of an exclusive pair, also to "not selected" (which Qt's
// exclusivity would otherwise refuse for the checked one).
void setRadio(QRadioButton *radio, bool checked)
{
    if (radio->isChecked() == checked)
        return;
    if (checked) {
        radio->setChecked(true); // clears its partner
        return;
    }
    const bool exclusive = radio->autoExclusive();
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    radio->setAutoExclusive(exclusive);
}

int selectedRow(const QListWidget *list)
{
    const QModelIndexList rows = list->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// The first item of the theme list whose text is the name; the themes that
// cannot be applied never match.
int themeRow(const QListWidget *list, const QString &name)
{
    for (int i = 0; i < list->count(); ++i)
        if (themeAvailable(i) && list->item(i)->text() == name)
            return i;
    return -1;
}

// Characters the options row keeps of a start account (fewer than a name has).
int startAccountSize()
{
    static const int size = Tables::optionsFields().at(OptStartAccount).size;
    return size;
}

} // namespace

void TLedgerwind1::SelectStoredStartAccount()
{
    int entry = -1;
    try {
        if (ClientDataSet5->isActive() && ClientDataSet5->recNo() >= 0
            && !ClientDataSet5->isNull(OptStartAccount)) {
            QStringList names;
            for (int i = 0; i < CMBSTRTACCNT->count(); ++i)
                names << CMBSTRTACCNT->itemText(i);
            entry = O::startAccountEntry(
                names, ClientDataSet5->text(OptStartAccount), startAccountSize());
        }
    } catch (const DataSetError &) {
        // No options row yet: nothing is chosen.
    }
    CMBSTRTACCNT->setCurrentIndex(entry);
}

void TLedgerwind1::GetOptions()
{
    DataSet *row = ClientDataSet5;
    const auto has = [row](int field) { return !row->isNull(field); };

    // Fields without a value leave their control and state as they are; the
    // two list selections end without a selection instead.
    SelectStoredStartAccount();
    if (has(OptAudioPath))
        Edit4->setText(row->text(OptAudioPath));
    if (has(OptHistSaveBtn))
        setRadio(RDHIST1, row->value(OptHistSaveBtn).toBool());
    if (has(OptHistQoteBtn))
        setRadio(RDHIST2, row->value(OptHistQoteBtn).toBool());
    if (has(OptVertGrid))
        CheckBox1->setChecked(row->value(OptVertGrid).toBool());
    if (has(OptHorzGrid))
        CheckBox2->setChecked(row->value(OptHorzGrid).toBool());
    if (has(OptPlayAudio))
        CheckBox3->setChecked(row->value(OptPlayAudio).toBool());
    if (has(OptAutoQuote))
        CheckBox4->setChecked(row->value(OptAutoQuote).toBool());
    if (has(OptStyle))
        STYLE_NAME = row->text(OptStyle);
    USE_TIMER_FLG = CheckBox4->isChecked();
    if (USE_TIMER_FLG && has(OptQoteDelay))
        TIMER_INTERVAL = row->value(OptQoteDelay).toInt();
    if (has(OptDisplayAll))
        CheckBox5->setChecked(row->value(OptDisplayAll).toBool());

    QStringList intervals;
    for (int i = 0; i < CMBTIME->count(); ++i)
        intervals << CMBTIME->itemText(i);
    CMBTIME->setCurrentIndex(
        has(OptQoteDelay) ? O::intervalEntry(row->value(OptQoteDelay).toInt(), intervals) : -1);

    const int theme = themeRow(ListBox1, STYLE_NAME);
    if (theme >= 0) {
        ListBox1->setCurrentRow(theme);
        STYLE_INDEX = theme;
    }

    try {
        if (has(OptLeft))
            WINLEFT = row->value(OptLeft).toInt();
        if (has(OptTop))
            WINTOP = row->value(OptTop).toInt();
        if (has(OptHeight))
            WINHEIGHT = row->value(OptHeight).toInt();
        if (has(OptWidth))
            WINWIDTH = row->value(OptWidth).toInt();
        if (has(OptCalcCstAveQte))
            CHKAVCST->setChecked(row->value(OptCalcCstAveQte).toBool());
        // A geometry field without a value keeps the layout's place or size.
        move(has(OptLeft) ? WINLEFT : x(), has(OptTop) ? WINTOP : y());
        resize(has(OptWidth) ? WINWIDTH : width(), has(OptHeight) ? WINHEIGHT : height());
    } catch (const DataSetError &) {
    }

    SetOptions();
}

void TLedgerwind1::SaveOptions()
{
    DataSet *row = ClientDataSet5;
    // The first run's row is still being inserted; posting it below inserts it.
    if (row->state() == DataSet::State::Browse)
        row->edit();

    if (CMBSTRTACCNT->currentIndex() >= 0)
        row->setValue(OptStartAccount, CMBSTRTACCNT->currentText());
    row->setValue(OptAudioPath, Edit4->text());
    row->setValue(OptHistSaveBtn, RDHIST1->isChecked());
    row->setValue(OptHistQoteBtn, RDHIST2->isChecked());
    row->setValue(OptVertGrid, CheckBox1->isChecked());
    row->setValue(OptHorzGrid, CheckBox2->isChecked());
    row->setValue(OptPlayAudio, CheckBox3->isChecked());
    row->setValue(OptAutoQuote, CheckBox4->isChecked());
    row->setValue(OptDisplayAll, CheckBox5->isChecked());

    const int interval = CMBTIME->currentIndex();
    if (interval >= 0) {
        // The interval takes effect at once, as it will at the next start:
        // left at 0 until then, it would start a run at every tick.
        TIMER_INTERVAL = O::intervalStored(interval, CMBTIME->itemText(interval));
        row->setValue(OptQoteDelay, TIMER_INTERVAL);
    }

    if (selectedRow(ListBox1) < 0 && ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    row->setValue(OptStyle, STYLE_NAME);
    row->setValue(OptLastUpdated, QDateTime::currentDateTime());

    WINLEFT = x();
    WINTOP = y();
    WINHEIGHT = height();
    WINWIDTH = width();
    row->setValue(OptLeft, WINLEFT);
    row->setValue(OptTop, WINTOP);
    row->setValue(OptHeight, WINHEIGHT);
    row->setValue(OptWidth, WINWIDTH);
    row->setValue(OptCalcCstAveQte, CHKAVCST->isChecked());

    row->post();
    row->edit(); // the row stays in edit mode for the rest of the run
    SetOptions();
}

void TLedgerwind1::SetOptions()
{
    // Grid lines. Only the lines change: the grids keep their editing and
    // whole-row selection whatever the line options are.
    if (const std::optional<O::GridLines> lines
        = O::gridLines(CheckBox1->isChecked(), CheckBox2->isChecked())) {
        for (QTableView *grid :
            { StringGrid1, StringGrid2, StringGrid3, StringGrid4, StringGrid5 }) {
            grid->setAlternatingRowColors(true);
            grid->setTabKeyNavigation(true);
            grid->horizontalHeader()->setVisible(true);
            grid->horizontalHeader()->setSectionsMovable(true);
            grid->horizontalHeader()->setSectionsClickable(true);
            GridLineDelegate::apply(grid, lines->vertical, lines->horizontal);
        }
    }

    // Theme.
    if (selectedRow(ListBox1) < 0 && ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    STYLE_INDEX = selectedRow(ListBox1);
    if (STYLE_INDEX >= 0)
        STYLE_NAME = ListBox1->item(STYLE_INDEX)->text();
    SetStyle(STYLE_INDEX);

    // Start account: the account node whose name part is the stored one.
    QStringList nodes;
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        nodes << TreeView1->topLevelItem(i)->text(0);
    const int match = ClientDataSet5->isNull(OptStartAccount)
        ? -1
        : O::startAccountNode(nodes, ClientDataSet5->text(OptStartAccount), startAccountSize());
    const int examined = match >= 0 ? match : int(nodes.size());
    const QString audio = Edit4->text().trimmed();
    if (examined > 0 && !audio.isEmpty() && QFileInfo::exists(audio))
        AudioPlayer()->setSource(
            QUrl::fromLocalFile(audio)); // a file it cannot play fails later, quietly
    if (match >= 0) {
        QTreeWidgetItem *node = TreeView1->topLevelItem(match);
        TreeView1->setCurrentItem(node);
        // Made current as a click would, also while the row buttons are off
        // (no account has holdings yet), which makes a click do nothing.
        if (!QuoteWorkBusy())
            SelectTreeAccount();
        TreeView1->setFocus();
    }

    SetSummaryFilter();
    USE_TIMER_FLG = CheckBox4->isChecked();
    SetGridFontColorText();
}

void TLedgerwind1::RDHIST1Click()
{
    if (RDHIST1->isChecked())
        setRadio(RDHIST2, false);
}

void TLedgerwind1::RDHIST2Click()
{
    if (RDHIST2->isChecked())
        setRadio(RDHIST1, false);
}
