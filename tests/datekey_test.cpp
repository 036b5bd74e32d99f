/*
 * Checks the text key FlopDate builds from a moment: the date as eight digits (yyyyMMdd), then
 * hour, minute and second, each without leading zeros, with milliseconds left out. Each data row
 * gives key() one moment and its expected key. The last test compares keys of neighbouring days as
 * plain text.
 */
#include "store/datekey.h"
#include "testsupport.h"

class DateKeyTest : public QObject
{
    Q_OBJECT
private slots:
    void key_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("key");
        // Builds a local QDateTime; ms defaults to 0, so only the milliseconds row sets it.
        auto at = [](int y, int mo, int d, int h, int mi, int s, int ms = 0) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
        };
        QTest::newRow("midnight") << at(2016, 3, 5, 0, 0, 0) << "20160305000";
        QTest::newRow("single-digit time parts") << at(2016, 3, 5, 9, 7, 3) << "20160305973";
        QTest::newRow("two-digit month and day") << at(2016, 12, 25, 14, 30, 0) << "2016122514300";
        QTest::newRow("last second of the year")
            << at(2016, 12, 31, 23, 59, 59) << "20161231235959";
        QTest::newRow("early in the day") << at(2016, 1, 2, 2, 34, 56) << "2016010223456";
        // 23:04:56 gives "23"+"4"+"56" and 2:34:56 gives "2"+"34"+"56", so both rows expect
        // "2016010223456".
        QTest::newRow("late, same key as early") << at(2016, 1, 2, 23, 4, 56) << "2016010223456";
        QTest::newRow("before ten") << at(2016, 1, 2, 9, 59, 59) << "2016010295959";
        // 10:00:00 gives "10"+"0"+"0", four characters after the date, while 9:59:59 gives five.
        QTest::newRow("ten o'clock") << at(2016, 1, 2, 10, 0, 0) << "201601021000";
        QTest::newRow("milliseconds dropped") << at(2016, 3, 5, 0, 0, 0, 999) << "20160305000";
    }
    void key()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, key);
        QCOMPARE(FlopDate(moment), key);
    }

    void keysOfDifferentDaysSortAsText()
    {
        // The date part always has eight characters, so days compare in calendar order.
        const QString late = FlopDate(QDateTime(QDate(2016, 1, 2), QTime(23, 59, 59)));
        const QString next = FlopDate(QDateTime(QDate(2016, 1, 3), QTime(0, 0, 0)));
        QVERIFY(late < next);
    }
};

LEDGER_TEST_MAIN(DateKeyTest)
#include "datekey_test.moc"
