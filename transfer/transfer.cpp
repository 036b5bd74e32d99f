// Sending the four data files to the selected device, and receiving them.

#include "platform/dataset/dataset.h"
#include "platform/tethering/tethering.h"
#include "transfer/restart.h"
#include "transfer/transferfiles.h"
#include "window/dialoghook.h"
#include "window/ledgerwind.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>

namespace {

const QString kSwapQuestion
    = QStringLiteral("Do You want to Repace all Data with Data just Sent ?");

} // namespace

void TLedgerwind1::SendFileBtnClick()
{
    const int index = CMBUSERS->currentIndex();
    if (index < 0)
        return;
    const auto remote = CMBUSERS->itemData(index).value<TetheringProfileInfo>();

    setCursor(Qt::WaitCursor);
    SendFileBtn->setCursor(Qt::WaitCursor);
    const QList<DataSet *> tables { ClientDataSet1, ClientDataSet2, ClientDataSet3,
        ClientDataSet4 };
    QString failure;
    try {
        for (DataSet *table : tables)
            table->close(); // writes unsaved changes, so the files are current
        for (const QString &name : Transfer::transferredFiles()) {
            if (!CONNECTED)
                CONNECTED = TetheringAppProfile1->Connect(remote);
            QFile file(ROOTPATH + FILE_DELIM + name);
            if (!file.open(QIODevice::ReadOnly)) {
                failure
                    = QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString());
                break;
            }
            // The profile takes a copy of the bytes; a refused send shows nothing.
            TetheringAppProfile1->SendStream(remote, Transfer::streamDescription(name), &file);
            file.close();
            TetheringAppProfile1->Disconnect(remote);
            CONNECTED = false;
        }
    } catch (const DataSetError &error) {
        failure = error.message();
    }

    // Also after a failure: the window never stays busy with its tables closed.
    unsetCursor();
    SendFileBtn->unsetCursor();
    for (DataSet *table : tables) {
        try {
            table->open();
        } catch (const DataSetError &error) {
            if (failure.isEmpty())
                failure = error.message();
        }
    }
    if (!failure.isEmpty())
        askUser({ DialogRequest::Message, kProgramTitle, failure });
}

// The profile's stream target has written the stream to its staged file by
// now; a stream that could not be written never arrives here.
void TLedgerwind1::TetheringAppProfile1ResourceReceived(const QString &description)
{
    if (!description.startsWith(QStringLiteral("File"))
        || Transfer::stagedFileName(description).isEmpty())
        return;
    ++WKRECV_COUNT;
    if (WKRECV_COUNT != 4)
        return;

    if (askUser({ DialogRequest::WarningYesNo, kProgramTitle, kSwapQuestion }).accepted) {
        QString failure;
        for (DataSet *table : { ClientDataSet1, ClientDataSet6, ClientDataSet2, ClientDataSet3 }) {
            try {
                table->close();
            } catch (const DataSetError &error) {
                failure = error.message();
            }
        }
        try {
            if (ClientDataSet4->isActive())
                ClientDataSet4->close();
        } catch (const DataSetError &error) {
            failure = error.message();
        }
        // A table that could not write its changes is still open and would
        // write them over the received file as the program ends: swap only
        // when every table closed cleanly, else keep the staged files.
        if (failure.isEmpty()) {
            const Transfer::SwapOutcome outcome
                = Transfer::swapInStagedFiles(ROOTPATH + FILE_DELIM);
            if (!outcome.refused.isEmpty())
                askUser({ DialogRequest::Message, kProgramTitle,
                    Transfer::refusalMessage(outcome.refused) });
        } else {
            askUser({ DialogRequest::Message, kProgramTitle, failure });
        }
    }
    Transfer::restartProgram();
    close();
}
