// The data of the walkthrough: writes a small data folder to start the
// program on, and lists the holdings of a summary file afterwards.
//
//   walkthrough_data seed <folder>      writes <folder>/DataFiles/Accounts.cds and Summary.cds
//   walkthrough_data list <file>        prints "account:symbol" per holding, sorted

#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "tablefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTextStream>

namespace {

void seed(const QString &folder)
{
    const QString data = folder + QStringLiteral("/DataFiles/");
    QDir().mkpath(data);
    // The first value of each row is the ID, which the engine gives.
    TestSupport::writeTableFile(data + Tables::AccountsFile, Tables::accountFields(),
        { { {}, "1001", "1001", "Retirement Savings", "Long term" },
            { {}, "1002", "1002", "Brokerage", "" } });
    TestSupport::writeTableFile(data + Tables::SummaryFile, Tables::summaryFields(),
        { { {}, "1001", "1001", "IBM", "Intl Business Machines", 10.0, 100.0, 1000.0 },
            { {}, "1001", "1001", "MSFT", "Microsoft", 4.0, 50.0, 200.0 },
            { {}, "1002", "1002", "T", "AT&T", 5.0, 20.0, 100.0 } });
}

QStringList holdings(const QString &file)
{
    DataSet table;
    table.setFileName(file);
    table.open();
    QStringList keys;
    for (table.first(); !table.eof(); table.next())
        keys << table.text(2) + QLatin1Char(':') + table.text(3);
    keys.sort();
    return keys;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 3 && args[1] == QLatin1String("seed")) {
            seed(args[2]);
            return 0;
        }
        if (args.size() == 3 && args[1] == QLatin1String("list")) {
            QTextStream(stdout) << holdings(args[2]).join(QLatin1Char('\n')) << '\n';
            return 0;
        }
    } catch (const DataSetError &e) {
        QTextStream(stderr) << e.message() << '\n';
        return 1;
    }
    QTextStream(stderr) << "usage: walkthrough_data seed <folder> | list <file>\n";
    return 2;
}
