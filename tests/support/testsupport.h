#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace TestSupport {

// Headless, fixed locale (en_US: comma thousands, point decimals), test-mode
// standard paths. Called by LEDGER_TEST_MAIN before the test object runs.
void prepareEnvironment();

// Folder where tests leave artefacts worth a look (screenshots, rendered pages).
QString outputDir();

// The bytes of a file; empty when it cannot be read.
QByteArray readBytes(const QString &path);

// Switches the current directory to a fresh temporary folder for the lifetime
// of the object and back again when it ends.
class ScopedWorkDir
{
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    QString path() const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

} // namespace TestSupport

// Like QTEST_MAIN, with the environment of the test suite prepared first.
#define LEDGER_TEST_MAIN(TestObject)                                                               \
    QTEST_MAIN_WRAPPER(TestObject, TestSupport::prepareEnvironment(); QTEST_MAIN_SETUP())
