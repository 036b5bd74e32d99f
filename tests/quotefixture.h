#pragma once

// The quote tests' world: a local HTTPS server trusted by the process, an
// account 1001 with three holdings whose pages are (in symbol order) without
// markers, missing (404) and normal, and an account 1002 never quoted.

#include "httpsserver.h"
#include "storefixture.h"

#include <QByteArray>

namespace QuoteFixture {

// "range-current", nine characters, the price and the end marker.
inline QByteArray pricePage(const QByteArray &price)
{
    return "<html><td class=\"range-current\">$ USD: " + price + "\"</td>\t</html>";
}

inline void writeAccountFiles()
{
    StoreFixture::writeAccounts({ "1001", "1002" });
    StoreFixture::writeSummary({
        { "1001", "AAA", "Alpha", 10, 5, 4 },
        { "1001", "BBB", "Beta", 20, 7, 6 },
        { "1001", "CCC", "Gamma", 1234.56789, 100, 100 },
        { "1002", "ZZZ", "Zeta", 1, 1, 1 },
    });
    StoreFixture::writePurchases({
        { "1001", "AAA", "Purchase", 10, 3, QDate(2020, 1, 2) }, // stored average is 4
        { "1001", "CCC", "Purchase", 1234.56789, 100, QDate(2020, 1, 3) },
    });
}

inline void servePages(HttpsTestServer &server)
{
    server.clearRoutes();
    server.clearRequests();
    server.setPage("/quote/stock/aaa", "<html>no price on this page</html>");
    server.setPage("/quote/stock/ccc", pricePage("123.45"));
    server.setPage("/quote/stock/zzz", pricePage("9"));
}

inline QList<QByteArray> paths(const HttpsTestServer &server)
{
    QList<QByteArray> out;
    for (const auto &r : server.requests())
        out << r.path;
    return out;
}

} // namespace QuoteFixture
