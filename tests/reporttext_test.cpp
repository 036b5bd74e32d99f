#include "testsupport.h"

#include "reports/reporttext.h"

// Date and time texts of the reports, in the suite's en_US settings.
class ReportTextTest : public QObject
{
    Q_OBJECT

private slots:
    void dateTimes_data();
    void dateTimes();
};

void ReportTextTest::dateTimes_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("no value") << QVariant() << "";
    QTest::newRow("whole day shows the date only") << QVariant(QDateTime(QDate(2023, 1, 15), QTime(0, 0)))
                                                  << "1/15/23";
    QTest::newRow("time of day, no zone") << QVariant(QDateTime(QDate(2020, 1, 2), QTime(9, 30, 5)))
                                          << "1/2/20 9:30:05 AM";
    QTest::newRow("afternoon") << QVariant(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)))
                               << "12/31/24 11:59:59 PM";
}

void ReportTextTest::dateTimes()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(ReportText::dateTime(value), text);
}

LEDGER_TEST_MAIN(ReportTextTest)
#include "reporttext_test.moc"
