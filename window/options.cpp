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
    static const int size = Tables::optionsFields().at(O::StartAccount).size;
    return size;
}

} // namespace

void TLedgerwind1::SelectStoredStartAccount()
{
    int entry = -1;
    try {
        if (ClientDataSet5->isActive() && ClientDataSet5->recNo() >= 0
            && !ClientDataSet5->isNull(O::StartAccount)) {
            QStringList names;
            for (int i = 0; i < CMBSTRTACCNT->count(); ++i)
                names << CMBSTRTACCNT->itemText(i);
            entry = O::startAccountEntry(
                names, ClientDataSet5->text(O::StartAccount), startAccountSize());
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
    if (has(O::AudioPath))
        Edit4->setText(row->text(O::AudioPath));
    if (has(O::HistSaveBtn))
        setRadio(RDHIST1, row->value(O::HistSaveBtn).toBool());
    if (has(O::HistQoteBtn))
        setRadio(RDHIST2, row->value(O::HistQoteBtn).toBool());
    if (has(O::VertGrid))
        CheckBox1->setChecked(row->value(O::VertGrid).toBool());
    if (has(O::HorzGrid))
        CheckBox2->setChecked(row->value(O::HorzGrid).toBool());
    if (has(O::PlayAudio))
        CheckBox3->setChecked(row->value(O::PlayAudio).toBool());
    if (has(O::AutoQuote))
        CheckBox4->setChecked(row->value(O::AutoQuote).toBool());
    if (has(O::Style))
        STYLE_NAME = row->text(O::Style);
    USE_TIMER_FLG = CheckBox4->isChecked();
    if (USE_TIMER_FLG && has(O::QoteDelay))
        TIMER_INTERVAL = row->value(O::QoteDelay).toInt();
    if (has(O::DisplayAll))
        CheckBox5->setChecked(row->value(O::DisplayAll).toBool());

    QStringList intervals;
    for (int i = 0; i < CMBTIME->count(); ++i)
        intervals << CMBTIME->itemText(i);
    CMBTIME->setCurrentIndex(
        has(O::QoteDelay) ? O::intervalEntry(row->value(O::QoteDelay).toInt(), intervals) : -1);

    const int theme = themeRow(ListBox1, STYLE_NAME);
    if (theme >= 0) {
        ListBox1->setCurrentRow(theme);
        STYLE_INDEX = theme;
    }

    try {
        if (has(O::Left))
            WINLEFT = row->value(O::Left).toInt();
        if (has(O::Top))
            WINTOP = row->value(O::Top).toInt();
        if (has(O::Height))
            WINHEIGHT = row->value(O::Height).toInt();
        if (has(O::Width))
            WINWIDTH = row->value(O::Width).toInt();
        if (has(O::CalcCstAveQte))
            CHKAVCST->setChecked(row->value(O::CalcCstAveQte).toBool());
        // A geometry field without a value keeps the layout's place or size.
        move(has(O::Left) ? WINLEFT : x(), has(O::Top) ? WINTOP : y());
        resize(has(O::Width) ? WINWIDTH : width(), has(O::Height) ? WINHEIGHT : height());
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
        row->setValue(O::StartAccount, CMBSTRTACCNT->currentText());
    row->setValue(O::AudioPath, Edit4->text());
    row->setValue(O::HistSaveBtn, RDHIST1->isChecked());
    row->setValue(O::HistQoteBtn, RDHIST2->isChecked());
    row->setValue(O::VertGrid, CheckBox1->isChecked());
    row->setValue(O::HorzGrid, CheckBox2->isChecked());
    row->setValue(O::PlayAudio, CheckBox3->isChecked());
    row->setValue(O::AutoQuote, CheckBox4->isChecked());
    row->setValue(O::DisplayAll, CheckBox5->isChecked());

    const int interval = CMBTIME->currentIndex();
    if (interval >= 0) {
        // The interval takes effect at once, as it will at the next start:
        // left at 0 until then, it would start a run at every tick.
        TIMER_INTERVAL = O::intervalStored(interval, CMBTIME->itemText(interval));
        row->setValue(O::QoteDelay, TIMER_INTERVAL);
    }

    if (selectedRow(ListBox1) < 0 && ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    row->setValue(O::Style, STYLE_NAME);
    row->setValue(O::LastUpdated, QDateTime::currentDateTime());

    WINLEFT = x();
    WINTOP = y();
    WINHEIGHT = height();
    WINWIDTH = width();
    row->setValue(O::Left, WINLEFT);
    row->setValue(O::Top, WINTOP);
    row->setValue(O::Height, WINHEIGHT);
    row->setValue(O::Width, WINWIDTH);
    row->setValue(O::CalcCstAveQte, CHKAVCST->isChecked());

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
    const int match = ClientDataSet5->isNull(O::StartAccount)
        ? -1
        : O::startAccountNode(nodes, ClientDataSet5->text(O::StartAccount), startAccountSize());
    const int examined = match >= 0 ? match : int(nodes.size());
    const QString audio = Edit4->text().trimmed();
    if (examined > 0 && !audio.isEmpty() && QFileInfo::exists(audio))
        MediaPlayer1->setSource(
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
