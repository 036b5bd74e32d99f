/*
 * Checks the date and time texts that ReportText builds against fixed strings and against every
 * locale Qt knows. Each test function takes its rows from the matching _data function. The two
 * time tests change the default locale only for the body of one row, through ScopedDefaultLocale.
 */
#include "reports/reporttext.h"
#include "testsupport.h"

// Date and time texts of the reports, in the suite's en_US settings.
class ReportTextTest : public QObject
{
    Q_OBJECT

private slots:
    void dateTimes_data();
    void dateTimes();
    void timeWithoutZone_data();
    void timeWithoutZone();
    void timeWithoutZoneInEveryLocale_data();
    void timeWithoutZoneInEveryLocale();
};

void ReportTextTest::dateTimes_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    // An empty QVariant is expected to give an empty text, not a formatted default date.
    QTest::newRow("no value") << QVariant() << "";
    // A time of exactly 0:00 is expected to print the short date alone.
    QTest::newRow("whole day shows the date only")
        << QVariant(QDateTime(QDate(2023, 1, 15), QTime(0, 0))) << "1/15/23";
    QTest::newRow("time of day, no zone")
        << QVariant(QDateTime(QDate(2020, 1, 2), QTime(9, 30, 5))) << "1/2/20 9:30:05 AM";
    QTest::newRow("afternoon") << QVariant(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)))
                               << "12/31/24 11:59:59 PM";
}

void ReportTextTest::dateTimes()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(ReportText::dateTime(value), text);
}

// Sets the default locale for one test function and puts the suite's back.
class ScopedDefaultLocale
{
public:
    explicit ScopedDefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~ScopedDefaultLocale() { QLocale::setDefault(m_previous); }

private:
    // Members are built before the constructor body runs, so this default-constructed QLocale
    // holds the default in force before setDefault replaces it.
    QLocale m_previous;
};

void ReportTextTest::timeWithoutZone_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");

    QTest::newRow("zone after a blank") << "de_DE"
                                        << "23:59:59";
    QTest::newRow("zone in parentheses") << "es_ES"
                                         << "23:59:59";
    QTest::newRow("zone in brackets") << "yue_HK"
                                      << "下午11:59:59";
    QTest::newRow("zone after a comma") << "be_BY"
                                        << "23:59:59";
    QTest::newRow("zone after a comma and a day period") << "sq_AL"
                                                         << "11:59:59 E PASDITES";
    QTest::newRow("zone first") << "zh_HK"
                                << "下午11:59:59";
    QTest::newRow("quoted letters stay") << "fr_CA"
                                         << "23 h 59 min 59 s";
    QTest::newRow("quoted abbreviation keeps its point") << "bg_BG"
                                                         << "23:59:59 ч.";
}

void ReportTextTest::timeWithoutZone()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    ScopedDefaultLocale scoped { QLocale(locale) };
    // 23:59:59 gives two-digit fields and an evening day period, so 12-hour locales show their PM
    // marker.
    QCOMPARE(ReportText::time(QTime(23, 59, 59)), text);
}

void ReportTextTest::timeWithoutZoneInEveryLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    // Gives one row per locale, named by its BCP 47 tag so a failure names the locale.
    for (const QLocale &locale :
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
        QTest::newRow(qPrintable(locale.bcp47Name())) << locale;
}

// Whatever a locale puts around its zone goes with it: no empty brackets, no
// separator left at either end, the time itself whole.
void ReportTextTest::timeWithoutZoneInEveryLocale()
{
    QFETCH(QLocale, locale);
    ScopedDefaultLocale scoped(locale);
    const QString text = ReportText::time(QTime(23, 59, 59));
    // Takes the system zone's current abbreviation, which a locale's zone field would show.
    const QString zone = QDateTime::currentDateTime().timeZoneAbbreviation();
    QVERIFY2(!text.contains(zone), qPrintable(text));
    // The third pair is fullwidth parentheses, written as UTF-8 and decoded with fromUtf8.
    for (const char *empty : { "()", "[]", "\uFF08\uFF09" })
        QVERIFY2(!text.contains(QString::fromUtf8(empty)), qPrintable(text));
    // Checked before front() and back(), which need at least one character.
    QVERIFY2(!text.isEmpty(), qPrintable(locale.name()));
    // 0x060C is the Arabic comma.
    for (const QChar end : { text.front(), text.back() })
        QVERIFY2(
            !end.isSpace() && end != QLatin1Char(',') && end != QChar(0x060C), qPrintable(text));
    // locale.toString(59) uses the locale's own digits, so the seconds must appear in native
    // numerals.
    QVERIFY2(text.contains(locale.toString(59)), qPrintable(text));
}

// The moc file included after it supplies the Q_OBJECT code for the class declared in this source
// file.
LEDGER_TEST_MAIN(ReportTextTest)
#include "reporttext_test.moc"
