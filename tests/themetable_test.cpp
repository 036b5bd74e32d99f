// The theme table as data: names and order, the text colour of each theme,
// the three themes without a variant, and the generated style sheets.
#include "testsupport.h"

#include "window/themes.h"

#include <QRegularExpression>

class ThemeTableTest : public QObject
{
    Q_OBJECT

private slots:
    void namesInListOrder()
    {
        const QStringList expected = {
            "Air",     "Amakrits",    "AquaGraphite", "Blend",           "Copper",       "Coral Crystal",
            "Coral Dark", "Dark",     "Diamond",      "Emerald Crystal", "Emerald Dark", "Blue",
            "Modern",  "Modern Dark", "GoldenGraphite", "iOS",           "iOSNative",    "Jet",
            "Light",   "Mac",         "MacBlue",      "Radiant",         "RubyGraphite", "Sterling",
            "Vapor",   "Transparent", "SlateGrey",    "Purple",          "Green",        "Black"};
        QCOMPARE(themeNames(), expected);
        QCOMPARE(themePalettes().size(), ThemeCount);
    }

    void onlyTheLastThreeAreUnavailable()
    {
        for (int n = 0; n < ThemeCount; ++n)
            QCOMPARE(themeAvailable(n), n < 27);
        QVERIFY(!themeAvailable(-1));
        QVERIFY(!themeAvailable(30));
    }

    void textColour_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<quint32>("expected");
        const quint32 unchanged = 0xFF123456; // the colour held before
        const quint32 table[] = {
            0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF7F50, 0xFF0000FF, 0xFF0000FF,
            0xFF0000FF, 0xFF800000, 0xFF000000, 0xFF000000, 0xFF000080, 0xFF4169E1, 0xFFF0FBFF,
            0xFFFFD700, 0xFFDC143C, 0xFF9400D3, 0xFFF0FBFF, 0xFF000000, 0xFF000000, 0xFF000000,
            0xFF000000, 0xFFFF0000, 0xFF808080, 0xFFFFFFFF, 0xFF483D8B, 0xFF9ACD32, 0xFFF0F8FF,
            unchanged,  0xFF00008B};
        QTest::newRow("no selection is white") << -1 << 0xFFFFFFFFu;
        for (int i = 0; i < ThemeCount; ++i)
            QTest::addRow("%d %s", i, themePalettes().at(i).name) << i << table[i];
    }
    void textColour()
    {
        QFETCH(int, index);
        QFETCH(quint32, expected);
        QCOMPARE(themeTextColor(index, 0xFF123456), expected);
    }

    void styleSheetUsesThePalette()
    {
        for (const ThemePalette &p : themePalettes()) {
            const QString sheet = themeStyleSheet(p);
            QVERIFY2(!sheet.contains('@'), p.name); // every placeholder filled
            QVERIFY2(sheet.contains(cssColor(p.window)), p.name);
            QVERIFY2(sheet.contains(cssColor(p.base)), p.name);
            QVERIFY2(sheet.contains(cssColor(p.highlight)), p.name);
            QCOMPARE(sheet.count('{'), sheet.count('}'));
        }
        // Different themes look different.
        QVERIFY(themeStyleSheet(themePalettes().at(0)) != themeStyleSheet(themePalettes().at(7)));
    }

    // Grid text sits on the grid base: every theme with a text colour of its
    // own must keep it legible there (contrast ratio of at least 3).
    void gridTextReadableOnBase()
    {
        auto luminance = [](quint32 c) {
            auto channel = [](int v) {
                const double s = v / 255.0;
                return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel((c >> 16) & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF)
                   + 0.0722 * channel(c & 0xFF);
        };
        for (const ThemePalette &p : themePalettes()) {
            if (!p.gridText)
                continue;
            const double a = luminance(*p.gridText), b = luminance(p.base);
            const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
            QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1: %2").arg(p.name).arg(ratio)));
        }
    }

    void cssColours()
    {
        QCOMPARE(cssColor(0xFFFF7F50), QStringLiteral("#ff7f50"));
        QCOMPARE(cssColor(0x80010203), QStringLiteral("rgba(1, 2, 3, 128)"));
    }
};

LEDGER_TEST_MAIN(ThemeTableTest)
#include "themetable_test.moc"
