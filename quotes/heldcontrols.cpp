/*
 * Disables each given table's controls from construction until release or destruction; refresh
 * lets them catch up once by enabling and disabling again.
 */
#include "quotes/heldcontrols.h"

#include "platform/dataset/dataset.h"

HeldControls::HeldControls(std::initializer_list<DataSet *> tables)
{
    for (DataSet *table : tables) {
        table->disableControls();
        m_tables.append(table);
    }
}

HeldControls::~HeldControls()
{
    release();
}

void HeldControls::refresh()
{
    for (DataSet *table : std::as_const(m_tables)) {
        if (table) {
            table->enableControls();
            table->disableControls();
        }
    }
}

void HeldControls::release()
{
    for (DataSet *table : std::as_const(m_tables))
        if (table)
            table->enableControls();
    // Cleared so that the destructor's later release enables nothing a second time.
    m_tables.clear();
}
