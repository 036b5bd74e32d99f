#pragma once

#include "platform/datalink/gridlink.h"
#include "platform/dataset/dataset.h"

#include <QObject>
#include <QPointer>
#include <QString>
class QComboBox;
class QLineEdit;

// The table a set of links reads from (a data-link source).
class BindSource : public QObject
{
    Q_OBJECT

public:
    explicit BindSource(DataSet *dataSet, QObject *parent = nullptr);
    DataSet *dataSet() const { return m_dataSet; }

private:
    QPointer<DataSet> m_dataSet;
};

// Lets the edit take no more characters than the named text field of the
// list holds, so nothing typed is cut when it is stored. An edit for a field
// of another type, or for no field, is left as it is.
void limitToField(QLineEdit *edit, const QList<FieldDef> &fields, const QString &fieldName);

// One field of the table's current row shown in an edit or a combo box. An
// edit writes its text back into the field when the user leaves it (not on
// every keystroke); a combo box writes a changed selection at once. Writing
// puts a browsing table into edit mode; the row is posted by whoever posts it.
class DataControlLink : public QObject
{
    Q_OBJECT

public:
    DataControlLink(
        BindSource *source, QLineEdit *edit, const QString &fieldName, QObject *parent = nullptr);
    DataControlLink(
        BindSource *source, QComboBox *combo, const QString &fieldName, QObject *parent = nullptr);

    void setDisplayFormat(const QString &format);
    // Typed numbers pass this check as well as being finite.
    void setNumberEntryCheck(NumberEntryCheck check);
    void setActive(bool active);
    bool isActive() const { return m_active; }

    // Shows the field of the current row in the control again.
    void refresh();
    // Writes the control's value into the field when it differs.
    void writeBack();

signals:
    // A typed value was not written; the message says why.
    void entryRefused(const QString &message);

private:
    void connectDataSet();
    // The table shown; none while it is still being opened in the
    // background, so that a control never waits for it.
    DataSet *shownTable() const;
    QString fieldText() const;
    int fieldIndex() const;

    QPointer<BindSource> m_source;
    QPointer<QLineEdit> m_edit;
    QPointer<QComboBox> m_combo;
    QString m_fieldName;
    QString m_format;
    bool m_active = true;
    bool m_updating = false;
    NumberEntryCheck m_numberCheck;
};
