#pragma once

#include <QList>
#include <QPointer>

#include <initializer_list>

class DataSet;

// Holds back the controls (grids, edits) of the tables a batch writes, so
// they follow its many posts at chosen moments instead of after each one.
// Released, at the latest, when it goes out of scope.
class HeldControls
{
public:
    explicit HeldControls(std::initializer_list<DataSet *> tables);
    ~HeldControls();
    HeldControls(const HeldControls &) = delete;
    HeldControls &operator=(const HeldControls &) = delete;

    // The controls take the tables as they are now, and stay held.
    void refresh();
    // The controls follow their tables again.
    void release();

private:
    QList<QPointer<DataSet>> m_tables;
};
