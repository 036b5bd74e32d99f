#pragma once

// Start-up tests: data files written before the program starts, the program's
// windows made and destroyed as the program routine does, and every modal
// question recorded and answered by the test.

#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "tablefiles.h"
#include "testsupport.h"
#include "window/appwindows.h"
#include "window/dialoghook.h"
#include "window/ledgerwind.h"
#include "window/widgets.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QVariantList>

#include <functional>

namespace Startup {

inline QString dataDir()
{
    return QDir::currentPath() + QStringLiteral("/DataFiles/");
}

inline bool dataFileExists(const QString &name)
{
    return QFile::exists(dataDir() + name);
}

inline QByteArray fileBytes(const QString &name)
{
    return TestSupport::readBytes(dataDir() + name);
}

inline void writeBytes(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(dataDir());
    QFile file(dataDir() + name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Writes a table file whose rows give values by field position (null where a
// row is shorter or holds an invalid QVariant). ID is left to the engine. A
// relative name is taken in the data folder.
inline void writeTable(
    const QString &name, const QList<FieldDef> &fields, const QList<QVariantList> &rows)
{
    QDir().mkpath(dataDir());
    TestSupport::writeTableFile(QDir(dataDir()).filePath(name), fields, rows);
}

// The rows of a data file in the order they were added (a file keeps its
// rows in its table's sort order, so the stored order is not that).
inline QList<QVariantList> readTable(const QString &name)
{
    return TestSupport::readTableFile(dataDir() + name, QStringLiteral("ID"));
}

// An account row: ID, FrstAccountNo, AccountNo, AccountName, AccountDesc.
inline QVariantList account(
    const QString &number, const QString &name = {}, const QString &desc = {})
{
    return { QVariant(), number, number, name, desc, 0.0, 0.0 };
}

// A summary row: ID, FrstAccountNo, AccountNo, Symbol, Name, Quantity, Price,
// Extension, AveCost, Difference.
inline QVariantList holding(const QString &accountNo, const QString &symbol, const QString &name,
    const QVariant &quantity, const QVariant &price, const QVariant &extension,
    const QVariant &difference)
{
    return { QVariant(), accountNo, accountNo, symbol, name, quantity, price, extension, QVariant(),
        difference };
}

// Answers every modal question with the test's function and records it.
class Session
{
public:
    explicit Session(bool accept = false)
        : m_hook([this](const DialogRequest &request) {
            asked << request.text;
            kinds << request.kind;
            return answer ? answer(request) : DialogAnswer { m_accept, {} };
        })
        , m_accept(accept)
    {
    }
    ~Session() { stop(); }

    void start() { CreateProgramWindows(); }
    void stop()
    {
        if (Ledgerwind1)
            DestroyProgramWindows();
    }
    bool failed() const { return Ledgerwind1 && Ledgerwind1->StartupFailed(); }

    QStringList asked;
    QList<DialogRequest::Kind> kinds;
    std::function<DialogAnswer(const DialogRequest &)> answer;

private:
    ScopedDialogHandler m_hook;
    bool m_accept;
};

} // namespace Startup
