/*
 * Keeps one field of a table's current row and a line edit or combo box in step, both ways. The
 * constructors connect the control's change signal to writeBack and the table's reset, row and
 * value signals to refresh. refresh formats the current value with formatDisplayValue and puts it
 * in the control. writeBack parses the control's text by the field's type, refuses bad numbers or
 * dates through entryRefused, and sets the value, putting a browsing table into edit mode. The
 * m_updating flag stops either path from setting off the other.
 */
#include "platform/datalink/controllink.h"

#include "platform/datalink/gridlink.h"
#include "platform/dataset/dataset.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QLocale>

// The first definition with the name decides; a name not in the list, a non-text field or a size
// of zero or less leaves the edit's limit as it is.
void limitToField(QLineEdit *edit, const QList<FieldDef> &fields, const QString &fieldName)
{
    for (const FieldDef &def : fields) {
        if (def.name != fieldName)
            continue;
        // Setting the same length again would reset the edit's cursor and undo.
        if (def.type == FieldType::Text && def.size > 0 && edit->maxLength() != def.size)
            edit->setMaxLength(def.size);
        return;
    }
}

BindSource::BindSource(DataSet *dataSet, QObject *parent)
    : QObject(parent)
    , m_dataSet(dataSet)
{
}

DataControlLink::DataControlLink(
    BindSource *source, QLineEdit *edit, const QString &fieldName, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_edit(edit)
    , m_fieldName(fieldName)
{
    // Written back when the user leaves the edit, not on every keystroke.
    connect(edit, &QLineEdit::editingFinished, this, &DataControlLink::writeBack);
    // Neither constructor fills the control; it shows the field only after a table signal or a
    // call to refresh, setActive or setDisplayFormat.
    connectDataSet();
    if (DataSet *table = source ? source->dataSet() : nullptr)
        limitToField(edit, table->fieldDefs(), fieldName);
}

DataControlLink::DataControlLink(
    BindSource *source, QComboBox *combo, const QString &fieldName, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_combo(combo)
    , m_fieldName(fieldName)
{
    // A changed selection reaches the field at once.
    connect(combo, &QComboBox::currentIndexChanged, this, &DataControlLink::writeBack);
    connectDataSet();
}

void DataControlLink::connectDataSet()
{
    DataSet *table = m_source ? m_source->dataSet() : nullptr;
    if (!table)
        return;
    connect(table, &DataSet::viewReset, this, &DataControlLink::refresh);
    connect(table, &DataSet::currentRowChanged, this, &DataControlLink::refresh);
    connect(table, &DataSet::currentValuesChanged, this, &DataControlLink::refresh);
}

void DataControlLink::setDisplayFormat(const QString &format)
{
    m_format = format;
    refresh();
}

void DataControlLink::setNumberEntryCheck(NumberEntryCheck check)
{
    m_numberCheck = std::move(check);
}

void DataControlLink::setActive(bool active)
{
    m_active = active;
    refresh();
}

DataSet *DataControlLink::shownTable() const
{
    DataSet *table = m_source ? m_source->dataSet() : nullptr;
    // A table still opening counts as no table, so fieldText returns empty text and writeBack does
    // nothing.
    return table && !table->isOpening() ? table : nullptr;
}

int DataControlLink::fieldIndex() const
{
    DataSet *table = shownTable();
    return table ? table->fieldIndex(m_fieldName) : -1;
}

QString DataControlLink::fieldText() const
{
    DataSet *table = shownTable();
    const int field = fieldIndex();
    // No current row (recNo below zero), a closed table or an unknown field shows as empty text.
    if (!table || field < 0 || !table->isActive() || table->recNo() < 0)
        return {};
    QVariant value;
    try {
        value = table->value(field);
    } catch (const DataSetError &) {
        return {};
    }
    return formatDisplayValue(table->fieldDefs().at(field).type, value, m_format);
}

void DataControlLink::refresh()
{
    // Setting the combo's index below emits currentIndexChanged; the writeBack it calls returns at
    // once because m_updating is set.
    if (!m_active || m_updating)
        return;
    m_updating = true;
    const QString text = fieldText();
    if (DataSet *table = shownTable(); m_edit && table)
        limitToField(m_edit, table->fieldDefs(), m_fieldName);
    if (m_edit && m_edit->text() != text)
        m_edit->setText(text);
    if (m_combo) {
        // An exact item match is selected; otherwise an editable combo shows the text and a fixed
        // one keeps its old selection.
        const int at = m_combo->findText(text);
        if (at >= 0)
            m_combo->setCurrentIndex(at);
        else if (m_combo->isEditable())
            m_combo->setEditText(text);
    }
    m_updating = false;
}

void DataControlLink::writeBack()
{
    if (!m_active || m_updating)
        return;
    DataSet *table = shownTable();
    const int field = fieldIndex();
    if (!table || field < 0 || !table->isActive())
        return;
    const QString text = m_edit ? m_edit->text() : m_combo->currentText();
    // Unchanged text writes nothing, so leaving an edit untouched does not put the table into edit
    // mode.
    if (text == fieldText())
        return;
    if (table->state() == DataSet::State::Browse && table->recordCount() == 0)
        return; // nothing to write into
    QVariant stored;
    const FieldType type = table->fieldDefs().at(field).type;
    if (text.trimmed().isEmpty()) {
        stored = QVariant();
    } else if (type == FieldType::Float || type == FieldType::Integer) {
        bool ok = false;
        const double number = parseDisplayFloat(text, &ok);
        const QString refusal = numberEntryRefusal(
            *table, table->recNo(), field, text, ok ? number : qQNaN(), m_numberCheck);
        if (!refusal.isEmpty()) {
            // The control gets the field's current text back before the refusal is announced.
            refresh();
            emit entryRefused(refusal);
            return;
        }
        stored = number; // an integer field rounds it, and refuses one out of its range
    } else if (type == FieldType::DateTime) {
        const QDateTime moment = parseDisplayDateTime(text);
        if (!moment.isValid()) {
            refresh();
            emit entryRefused(dateEntryRefusal(text));
            return;
        }
        stored = moment;
    } else {
        stored = text;
    }
    // Held while writing so that signals from edit() and setValue do not refresh the control
    // mid-write; the refresh afterwards shows the stored value in display form, e.g. a typed
    // "2.50" as "2.5" when no format is set.
    m_updating = true;
    // A failing edit or setValue is dropped silently; the refresh below then shows what the field
    // really holds.
    try {
        if (table->state() == DataSet::State::Browse)
            table->edit();
        table->setValue(field, stored);
    } catch (const DataSetError &) {
    }
    m_updating = false;
    refresh();
}
