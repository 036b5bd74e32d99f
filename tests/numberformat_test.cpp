/*
 * Checks FormatNumber against a table of values and their expected text, one row per rule:
 * grouping, fraction length, sign, scientific form and non-finite values.
 */
#include "reports/numberformat.h"
#include "testsupport.h"

#include <limits>

class NumberFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
};

void NumberFormatTest::formats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0.0 << "0.00";
    QTest::newRow("negative zero") << -0.0 << "0.00";
    QTest::newRow("small whole") << 7.0 << "7.00";
    // Whole numbers get two decimals, while a fraction keeps its own digits without padding.
    QTest::newRow("short fraction not padded") << 12.5 << "12.5";
    QTest::newRow("three digits, no separator") << 999.0 << "999.00";
    QTest::newRow("first group of three") << 2500.0 << "2,500.00";
    QTest::newRow("five digits") << 98765.0 << "98,765.00";
    // Past the first three digits, groups are of two: 750000 splits into 7, 50 and 000.
    QTest::newRow("second group of two") << 750000.0 << "7,50,000.00";
    QTest::newRow("groups of two go on") << 5000000.0 << "50,00,000.00";
    QTest::newRow("fraction kept with groups") << 5000000.125 << "50,00,000.125";
    // Fractions keep at most four digits and are truncated, so .98765 becomes .9876.
    QTest::newRow("fraction cut at four") << 5678.98765 << "5,678.9876";
    QTest::newRow("two thirds cut") << 2.0 / 3.0 << "0.6666";
    QTest::newRow("cut, not rounded") << 0.99999 << "0.9999";
    QTest::newRow("negative whole") << -567.0 << "-567.00";
    QTest::newRow("negative with fraction") << -5678.5 << "-5,678.5";
    QTest::newRow("negative, second group") << -750000.0 << "-7,50,000.00";
    QTest::newRow("no separator behind sign") << -98765.0 << "-98,765.00";
    QTest::newRow("no separator behind sign, six") << -987654.0 << "-9,87,654.00";
    QTest::newRow("smallest plain") << 0.0001 << "0.0001";
    // In binary, 0.1 + 0.2 is slightly above 0.3. Cut to four digits and with trailing zeros
    // dropped, it shows as 0.3.
    QTest::newRow("binary fraction noise") << 0.1 + 0.2 << "0.3";
    QTest::newRow("largest plain") << 999999999999999.0 << "99,99,99,99,99,99,999.00";
    QTest::newRow("scientific keeps its exponent") << 1.23456789e20 << "1.2345E20";
    // 1e15 is the first value past the largest plain row, so it switches to mantissa-and-exponent
    // form, with the mantissa following the same decimal rules.
    QTest::newRow("scientific whole mantissa") << 1e15 << "1.00E15";
    QTest::newRow("scientific small") << -0.00002 << "-2.00E-5";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "NAN";
    QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << "-INF";
}

void NumberFormatTest::formats()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatNumber(value), text);
}

LEDGER_TEST_MAIN(NumberFormatTest)
#include "numberformat_test.moc"
