// The theme table as data: names and order, the text colour of each theme,
// the three themes without a variant, and the generated style sheets.
#include "testsupport.h"
#include "window/themes.h"

#include <QRegularExpression>

class ThemeTableTest : public QObject
{
    Q_OBJECT

private slots:
    // themeNames() must give these thirty names in exactly this order, since the other tests pick
    // themes by index. themePalettes() only has to match ThemeCount in size, so the count is
    // pinned by both lists.
    void namesInListOrder()
    {
        const QStringList expected = { "Air", "Amakrits", "AquaGraphite", "Blend", "Copper",
            "Coral Crystal", "Coral Dark", "Dark", "Diamond", "Emerald Crystal", "Emerald Dark",
            "Blue", "Modern", "Modern Dark", "GoldenGraphite", "iOS", "iOSNative", "Jet", "Light",
            "Mac", "MacBlue", "Radiant", "RubyGraphite", "Sterling", "Vapor", "Transparent",
            "SlateGrey", "Purple", "Green", "Black" };
        QCOMPARE(themeNames(), expected);
        QCOMPARE(themePalettes().size(), ThemeCount);
    }

    // Every index from 0 to 26 must be available and every later index below ThemeCount must not,
    // so the last three names (Purchase excluded: Purple, Green, Black) are the ones without a
    // variant. The values -1 and 30 sit just outside both ends of the thirty-name list and must
    // also report false.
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
        // This value is passed to themeTextColor as the colour already held. The table returns it
        // at index 28, so that theme keeps whatever the caller had instead of setting its own text
        // colour.
        const quint32 unchanged = 0xFF123456; // the colour held before
        // Entry i is the expected text colour of theme i, with one entry per name in list order.
        const quint32 table[] = { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF7F50,
            0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF800000, 0xFF000000, 0xFF000000, 0xFF000080,
            0xFF4169E1, 0xFFF0FBFF, 0xFFFFD700, 0xFFDC143C, 0xFF9400D3, 0xFFF0FBFF, 0xFF000000,
            0xFF000000, 0xFF000000, 0xFF000000, 0xFFFF0000, 0xFF808080, 0xFFFFFFFF, 0xFF483D8B,
            0xFF9ACD32, 0xFFF0F8FF, unchanged, 0xFF00008B };
        // With no theme selected (-1) the result is white, whatever colour was held.
        QTest::newRow("no selection is white") << -1 << 0xFFFFFFFFu;
        for (int i = 0; i < ThemeCount; ++i)
            QTest::addRow("%d %s", i, themePalettes().at(i).name) << i << table[i];
    }
    void textColour()
    {
        QFETCH(int, index);
        QFETCH(quint32, expected);
        // The held colour passed here must equal unchanged in the data, or the index-28 row would
        // fail.
        QCOMPARE(themeTextColor(index, 0xFF123456), expected);
    }

    void styleSheetUsesThePalette()
    {
        for (const ThemePalette &p : themePalettes()) {
            const QString sheet = themeStyleSheet(p);
            // An '@' left in the sheet means a template placeholder got no palette value.
            QVERIFY2(!sheet.contains('@'), p.name); // every placeholder filled
            QVERIFY2(sheet.contains(cssColor(p.window)), p.name);
            QVERIFY2(sheet.contains(cssColor(p.base)), p.name);
            QVERIFY2(sheet.contains(cssColor(p.highlight)), p.name);
            // Equal counts of opening and closing braces show that substitution did not split or
            // merge a rule block.
            QCOMPARE(sheet.count('{'), sheet.count('}'));
        }
        // Different themes look different.
        QVERIFY(themeStyleSheet(themePalettes().at(0)) != themeStyleSheet(themePalettes().at(7)));
    }

    // Grid text sits on both row colours of the grids (and of the tree's
    // account nodes), selected rows on the highlight: every theme keeps them
    // at the readable contrast.
    void gridTextReadable()
    {
        // Row text is checked only for palettes that set gridText. Selected-row text is checked on
        // every palette, and the sheet must name that same colour in its selection-color rule, so
        // the computed colour and the generated sheet agree.
        for (const ThemePalette &p : themePalettes()) {
            // On failure the message gives the theme, the place checked and the measured ratio.
            const auto check = [&p](const char *where, quint32 text, quint32 background) {
                const double ratio = contrastRatio(text, background);
                QVERIFY2(ratio >= ReadableContrast,
                    qPrintable(QStringLiteral("%1, %2: %3").arg(p.name, where).arg(ratio)));
            };
            if (p.gridText) {
                check("rows", *p.gridText, p.base);
                check("alternate rows", *p.gridText, p.alternateBase);
            }
            check("selected rows", selectionTextColor(p), p.highlight);
            QVERIFY(
                themeStyleSheet(p).contains("selection-color: " + cssColor(selectionTextColor(p))));
        }
    }

    void contrastRatios_data()
    {
        QTest::addColumn<quint32>("first");
        QTest::addColumn<quint32>("second");
        QTest::addColumn<double>("ratio");
        // 21 and 1.0 are the two ends of the scale, and swapping the arguments must give the same
        // ratio.
        QTest::newRow("black on white") << 0xFF000000u << 0xFFFFFFFFu << 21.0;
        QTest::newRow("same colour") << 0xFF586E85u << 0xFF586E85u << 1.0;
        QTest::newRow("order does not matter") << 0xFFFFFFFFu << 0xFF000000u << 21.0;
        QTest::newRow("grey help text on a slate blue") << 0xFF778899u << 0xFF586E85u << 1.45;
        QTest::newRow("grey on white") << 0xFF778899u << 0xFFFFFFFFu << 3.64;
    }
    void contrastRatios()
    {
        QFETCH(quint32, first);
        QFETCH(quint32, second);
        QFETCH(double, ratio);
        // Expected ratios are given to two decimals (for example 3.64), so a difference under 0.01
        // counts as equal.
        QVERIFY2(std::abs(contrastRatio(first, second) - ratio) < 0.01,
            qPrintable(QString::number(contrastRatio(first, second))));
    }

    // Text chosen for a background reads on it, mid tones included, where
    // neither near-black nor near-white would; the help text keeps its grey
    // only where the grey itself reads.
    void readableTextOnAnyBackground()
    {
        // v runs 0, 5, … 255. The first background is the grey with red, green and blue all at v.
        // The second has red v, green 0x80 and blue 255-v, so v=0 gives 0xFF0080FF and v=255 gives
        // 0xFFFF8000.
        for (int v = 0; v < 256; v += 5) {
            for (const quint32 background :
                { 0xFF000000u | quint32(v) << 16 | quint32(v) << 8 | quint32(v),
                    0xFF000000u | quint32(v) << 16 | 0x8000u | quint32(255 - v) }) {
                QVERIFY2(contrastRatio(readableOn(background), background) >= ReadableContrast,
                    qPrintable(QString::number(background, 16)));
                // The help text must pass the same threshold on each background, so helpTextColor
                // must drop the grey wherever the grey falls short.
                QVERIFY(contrastRatio(helpTextColor(background), background) >= ReadableContrast);
            }
        }
        // On black the grey itself reads, so it is kept. On white and on 0xFF586E85 (where the
        // grey reached only 1.45 above) another colour must be returned.
        QCOMPARE(helpTextColor(0xFF000000), HelpTextGrey);
        QVERIFY(helpTextColor(0xFFFFFFFF) != HelpTextGrey);
        QVERIFY(helpTextColor(0xFF586E85) != HelpTextGrey);
    }

    void cssColours()
    {
        QCOMPARE(cssColor(0xFFFF7F50), QStringLiteral("#ff7f50"));
        // A fully opaque colour becomes six lower-case hex digits with the alpha dropped. A partly
        // transparent one becomes the rgba form with decimal parts, so alpha 0x80 is written as
        // 128.
        QCOMPARE(cssColor(0x80010203), QStringLiteral("rgba(1, 2, 3, 128)"));
    }
};

LEDGER_TEST_MAIN(ThemeTableTest)
#include "themetable_test.moc"
