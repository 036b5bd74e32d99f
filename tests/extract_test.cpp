/*
 * Checks the helpers that pull a quote's price and name out of a fetched page, along with the
 * quote URL builder and the audio file filter. Price cases pass the page through PageHolder first,
 * because positions are counted after each tab becomes four spaces. Each case then asks
 * extractPriceText and extractPrice with the same markers, so the text found and the number made
 * from it are checked together. Missing or empty price text comes back as 0, while text that does
 * not parse gives no price, seen here as NaN.
 */
#include "platform/http/httpclient.h"
#include "quotes/extract.h"
#include "testsupport.h"

using namespace Quotes;

namespace {
const QuoteMarkers kBuiltIn { "range-current", "\"", "range-current", "\"" };
} // namespace

class ExtractTest : public QObject
{
    Q_OBJECT

private slots:
    void inStr_data();
    void inStr();
    void price_data();
    void price();
    void number_data();
    void number();
    void pageHolderExpandsTabs();
    void removeAmpersand_data();
    void removeAmpersand();
    void name_data();
    void name();
    void quoteUrl_data();
    void quoteUrl();
    void audioFilter();
};

void ExtractTest::inStr_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sought");
    QTest::addColumn<int>("expected");
    // Positions are 1-based and 0 means not found, and a match must lie wholly at or after start.
    // An empty sought string returns start only while start is within the text, so it gives 0 on
    // empty text.
    QTest::newRow("first char") << 1 << "abcabc"
                                << "a" << 1;
    QTest::newRow("later start skips first") << 2 << "abcabc"
                                             << "a" << 4;
    QTest::newRow("must occur in full") << 1 << "abcab"
                                        << "abc" << 1;
    QTest::newRow("partial at end is no match") << 4 << "abcab"
                                                << "abc" << 0;
    QTest::newRow("absent") << 1 << "abc"
                            << "x" << 0;
    QTest::newRow("start beyond end") << 4 << "abc"
                                      << "c" << 0;
    QTest::newRow("empty sought gives start") << 2 << "abc"
                                              << "" << 2;
    QTest::newRow("empty sought past end") << 4 << "abc"
                                           << "" << 0;
    QTest::newRow("empty text") << 1 << ""
                                << "" << 0;
}

void ExtractTest::inStr()
{
    QFETCH(int, start);
    QFETCH(QString, text);
    QFETCH(QString, sought);
    QFETCH(int, expected);
    QCOMPARE(InStr(start, text, sought), expected);
}

void ExtractTest::price_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("stock1");
    QTest::addColumn<QString>("fund1");
    QTest::addColumn<QString>("priceText");
    QTest::addColumn<double>("price");

    const QString rc = "range-current";
    // After the stock marker 9 characters are skipped, here ABCDEFGHI. The price is what lies
    // before the end marker within the next 10 characters.
    QTest::newRow("price found after 9-char skip")
        << "<td range-currentABCDEFGHI123.45\" x>" << rc << rc << "123.45" << 123.45;
    // With the 9 digits as the skip, a quote as the 11th character after them is outside the
    // window. As the 10th it ends a 9-character price, and as the 1st it leaves empty text.
    QTest::newRow("end marker outside the window")
        << "range-current123456789" + QString("1234567890\"") << rc << rc << "" << 0.0;
    QTest::newRow("end marker on the window's last char")
        << "range-current123456789" + QString("123456789\"") << rc << rc << "123456789"
        << 123456789.0;
    QTest::newRow("end marker right at window start")
        << "range-current123456789\"12" << rc << rc << "" << 0.0;
    QTest::newRow("no marker") << "<html>nothing here</html>" << rc << rc << "" << 0.0;
    QTest::newRow("page shorter than the skip") << "range-current12" << rc << rc << "" << 0.0;
    // The fund marker is followed by the price directly, and it is used only when the stock marker
    // is absent, even if it comes earlier in the page.
    QTest::newRow("fund branch has no skip") << "<b>NAV:</b>42.10\" more text"
                                             << "range-current"
                                             << "NAV:</b>"
                                             << "42.10" << 42.10;
    QTest::newRow("stock marker wins over fund marker")
        << "NAV:</b>1.5\" range-currentABCDEFGHI7.25\"" << rc << "NAV:</b>"
        << "7.25" << 7.25;
    // The tab becomes four spaces, so the skip is those four and "12345", leaving "9.5". In the
    // next row the spaces after the skip stay in the text and are dropped when parsed.
    QTest::newRow("tab counts four in the skip")
        << "range-current\t123459.5\"" << rc << rc << "9.5" << 9.5;
    QTest::newRow("tab counts four in the window")
        << "range-current123456789\t1.25\"" << rc << rc << "    1.25" << 1.25;
    QTest::newRow("thousands separator in the price")
        << "range-current123456789" + QString("1,234.5\"") << rc << rc << "1,234.5" << 1234.5;
    // Not a number: no price at all (NaN here), so the holding keeps its own.
    QTest::newRow("not a number gives no price")
        << "range-current123456789" + QString("N/A\"") << rc << rc << "N/A" << qQNaN();
    // With both start markers empty nothing is found, rather than a match at the start of the
    // page.
    QTest::newRow("empty start markers never match")
        << "range-current123456789" + QString("5\"") << ""
        << ""
        << "" << 0.0;
}

void ExtractTest::price()
{
    QFETCH(QString, page);
    QFETCH(QString, stock1);
    QFETCH(QString, fund1);
    QFETCH(QString, priceText);
    QFETCH(double, price);
    PageHolder holder; // positions are taken after tab expansion
    holder.setLine0(page);
    // Both end markers are a double quote; only the start markers vary by row.
    const QuoteMarkers markers { stock1, "\"", fund1, "\"" };
    QCOMPARE(extractPriceText(holder.line0(), markers), priceText);
    // QCOMPARE on doubles counts two NaNs as equal, so value_or(qQNaN()) lets "no price" be
    // compared like any other number.
    QCOMPARE(extractPrice(holder.line0(), markers).value_or(qQNaN()), price);
}

void ExtractTest::number_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("empty") << "" << qQNaN();
    QTest::newRow("plain") << "123.45" << 123.45;
    QTest::newRow("quantity as shown") << "5,678.25" << 5678.25;
    QTest::newRow("grouped four decimals") << "1,234,567.1235" << 1234567.1235;
    QTest::newRow("leading and trailing blanks") << "  12.5 " << 12.5;
    QTest::newRow("sign and exponent") << "-1.5e2" << -150.0;
    QTest::newRow("fraction only") << ".5" << 0.5;
    QTest::newRow("trailing junk") << "12.5x" << qQNaN();
    QTest::newRow("blanks only") << "   " << qQNaN();
    // Commas are dropped wherever they stand, so "12,5" reads as 125. Anything left over, as in
    // "12.5x", or nothing at all, gives no number.
    QTest::newRow("decimal comma is a separator") << "12,5" << 125.0;
}

void ExtractTest::number()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(parseNumber(text).value_or(qQNaN()), expected);
    QCOMPARE(RemoveCommas(text).contains(','), false);
}

void ExtractTest::pageHolderExpandsTabs()
{
    PageHolder holder;
    holder.setLine0("a\tb\r\nc\t\t");
    // Every tab becomes exactly four spaces, not the next tab stop: "c" and two tabs give "c" and
    // eight spaces.
    QCOMPARE(holder.line0(), QString("a    b\r\nc        ")); // kept whole, line breaks too
    // A second setLine0 replaces the first page instead of adding to it.
    holder.setLine0("second");
    QCOMPARE(holder.line0(), QString("second"));
}

void ExtractTest::removeAmpersand_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("entity in the middle") << "Smith &amp; Sons"
                                          << "Smith  Sons";
    // Only the first "&amp;" goes, and the blanks around it stay. The result is trimmed when that
    // leaves a blank at an end, while text with no entity keeps its own blanks.
    QTest::newRow("only the first") << "A &amp; B &amp; C"
                                    << "A  B &amp; C";
    QTest::newRow("at the end is trimmed") << "Fund &amp;"
                                           << "Fund";
    QTest::newRow("none, blanks kept") << " Acme "
                                       << " Acme ";
}

void ExtractTest::removeAmpersand()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(RemoveAmpersand(text), expected);
}

void ExtractTest::name_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "<title>IBM News - Acme Corp - Quote</title>" << true << "Acme Corp";
    QTest::newRow("ampersand") << "News -  Smith &amp; Sons  - x" << true << "Smith  Sons";
    QTest::newRow("no start marker") << "<title>Acme Corp - Quote</title>" << false << "";
    // In every found case "News - " comes before the name, which ends at the next " - " and is
    // trimmed with its first "&amp;" removed. 97 letters and the 3 characters of " - " make
    // exactly 100 and still count; with 100 letters, or no end, the name is empty.
    QTest::newRow("no end within 100") << "News - " + QString(100, 'x') + " - " << true << "";
    QTest::newRow("end just inside 100")
        << "News - " + QString(97, 'y') + " - " << true << QString(97, 'y');
    QTest::newRow("page ends early") << "News - Acme" << true << "";
}

void ExtractTest::name()
{
    QFETCH(QString, page);
    QFETCH(bool, found);
    QFETCH(QString, name);
    QString got = "unchanged";
    QCOMPARE(extractName(page, got), found);
    // When nothing is found the out parameter is left as it was.
    QCOMPARE(got, found ? name : QString("unchanged"));
}

void ExtractTest::quoteUrl_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("expected");
    // The URL uses https with the host as given, then /quote/stock/ and the symbol as a single
    // path segment, with "/", "?" and "#" percent-encoded.
    QTest::newRow("lower-case symbol") << "quotes.example"
                                       << "ibm"
                                       << "https://quotes.example/quote/stock/ibm";
    QTest::newRow("empty symbol, bare path") << "quotes.example"
                                             << ""
                                             << "https://quotes.example/quote/stock/";
    QTest::newRow("host with port") << "127.0.0.1:4443"
                                    << "brk.b"
                                    << "https://127.0.0.1:4443/quote/stock/brk.b";
    QTest::newRow("ipv6 host") << "[::1]:4443"
                               << "x"
                               << "https://[::1]:4443/quote/stock/x";
    QTest::newRow("slash and query stay in the segment")
        << "q.example"
        << "a/../b?c#d"
        << "https://q.example/quote/stock/a%2F..%2Fb%3Fc%23d";
    // A ".." symbol, a host carrying a path or user info, and an empty host all give an invalid
    // URL, compared here as empty text.
    QTest::newRow("dot-dot cannot climb") << "q.example"
                                          << ".."
                                          << "";
    QTest::newRow("host with a path is refused") << "q.example/evil"
                                                 << "x"
                                                 << "";
    QTest::newRow("host with user info is refused") << "me@q.example"
                                                    << "x"
                                                    << "";
    QTest::newRow("empty host is refused") << ""
                                           << "x"
                                           << "";
}

void ExtractTest::quoteUrl()
{
    QFETCH(QString, host);
    QFETCH(QString, symbol);
    QFETCH(QString, expected);
    const QUrl url = HttpClient::quoteUrl(host, symbol);
    QCOMPARE(url.isValid() ? url.toString(QUrl::FullyEncoded) : QString(), expected);
}

void ExtractTest::audioFilter()
{
    // toQtNameFilter gives Qt's form of the filter: each entry as a name with its patterns in
    // brackets, joined by ";;".
    QCOMPARE(toQtNameFilter(AudioFilter),
        QString("MP3 (*.mp3);;WMA (*.wma);;MID (*.wmv);;RMI (*.mpg);;WAV (*.wav);;"
                "All Audio Files (*.wma *.mid *.rmi *.wav *.mp3)"));
}

LEDGER_TEST_MAIN(ExtractTest)
#include "extract_test.moc"
