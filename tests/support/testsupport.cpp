/*
 * Small helpers shared by the tests: environment setup run before any test object, a folder for
 * artefacts, whole-file reads, and a guard object that swaps the current directory for its
 * lifetime.
 */
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

namespace TestSupport {

void prepareEnvironment()
{
    // Set only when the variable is empty, so a platform already chosen in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QStandardPaths::setTestModeEnabled(true);
}

QString outputDir()
{
    // The environment variable wins; otherwise the folder is test-output under the current
    // directory. It is created on every call, so callers can write into it at once.
    QString dir = qEnvironmentVariable("LEDGER_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::currentPath() + "/test-output";
    QDir().mkpath(dir);
    return dir;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// m_previous is taken in the initializer list, before the switch, so the destructor can return
// there. m_dir is declared first, so the folder already exists when the body switches to it.
ScopedWorkDir::ScopedWorkDir()
    : m_previous(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
}

ScopedWorkDir::~ScopedWorkDir()
{
    QDir::setCurrent(m_previous);
}

QString ScopedWorkDir::path() const
{
    return m_dir.path();
}

} // namespace TestSupport
