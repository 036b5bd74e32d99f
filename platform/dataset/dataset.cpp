#include "platform/dataset/dataset.h"

// Placeholder bodies until the engine lands.
DataSetError::DataSetError(const QString &message) : std::runtime_error(message.toStdString()) {}
QString DataSetError::message() const { return QString::fromStdString(what()); }

struct DataSet::Impl
{
    QList<FieldDef> defs;
    QString fileName, filter, index;
};

static void notYet() { throw DataSetError(QStringLiteral("table engine not built yet")); }

DataSet::DataSet(QObject *parent) : QObject(parent), d(new Impl) {}
DataSet::~DataSet() = default;
void DataSet::setFieldDefs(const QList<FieldDef> &defs) { d->defs = defs; }
const QList<FieldDef> &DataSet::fieldDefs() const { return d->defs; }
int DataSet::fieldCount() const { return d->defs.size(); }
int DataSet::fieldIndex(const QString &) const { return -1; }
int DataSet::recordSize() const { return 0; }
QString DataSet::fileName() const { return d->fileName; }
void DataSet::setFileName(const QString &path) { d->fileName = path; }
void DataSet::createDataSet() { notYet(); }
void DataSet::open() { notYet(); }
void DataSet::close() {}
bool DataSet::isActive() const { return false; }
bool DataSet::isModified() const { return false; }
void DataSet::saveToFile(const QString &) { notYet(); }
void DataSet::loadFromFile(const QString &) { notYet(); }
DataSet::State DataSet::state() const { return State::Inactive; }
void DataSet::append() { notYet(); }
void DataSet::edit() { notYet(); }
void DataSet::post() { notYet(); }
void DataSet::cancel() {}
void DataSet::deleteRecord() { notYet(); }
void DataSet::first() {}
void DataSet::next() {}
void DataSet::prior() {}
void DataSet::last() {}
bool DataSet::eof() const { return true; }
bool DataSet::bof() const { return true; }
int DataSet::recordCount() const { return 0; }
int DataSet::recNo() const { return -1; }
void DataSet::setRecNo(int) {}
QVariant DataSet::value(int) const { return {}; }
QVariant DataSet::value(const QString &) const { return {}; }
void DataSet::setValue(int, const QVariant &) { notYet(); }
void DataSet::setValue(const QString &, const QVariant &) { notYet(); }
bool DataSet::isNull(int) const { return true; }
QString DataSet::text(int) const { return {}; }
QVariant DataSet::valueAt(int, int) const { return {}; }
void DataSet::setFilter(const QString &filter) { d->filter = filter; }
QString DataSet::filter() const { return d->filter; }
void DataSet::setIndexFieldNames(const QString &fields) { d->index = fields; }
QString DataSet::indexFieldNames() const { return d->index; }
bool DataSet::locate(const QString &, const QVariantList &) { return false; }
