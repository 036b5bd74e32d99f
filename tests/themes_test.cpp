// Themes on the main window: each theme applies with its text colour, the
// three without a variant stay hidden and are refused, colours picked by
// hand, and screenshots of the window in contrasting themes.
#include "storefixture.h"
#include "testsupport.h"
#include "window/appwindows.h"
#include "window/colorpicker.h"
#include "window/helpwin.h"
#include "window/ledgerwind.h"
#include "window/themes.h"
#include "window/widgets.h"

#include <QChart>
#include <QChartView>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

// Qt Test runs each private slot below as a test, with init before and cleanup after every one, so
// each test starts with a fresh work directory and freshly created program windows.
class ThemesTest : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary work directory for one test; cleanup releases it only after the windows
    // are destroyed, so nothing still open refers to files being removed.
    std::unique_ptr<TestSupport::ScopedWorkDir> m_dir;
    // Borrowed from the global Ledgerwind1 in init and never deleted here; DestroyProgramWindows
    // does the teardown, after which the pointer is cleared.
    TLedgerwind1 *w = nullptr;

    // Selecting the row and then calling the item-click handler directly stands in for a user
    // click on the theme list.
    void clickTheme(int row)
    {
        w->ListBox1->setCurrentRow(row);
        w->ListBox1ItemClick();
    }

    // Builds the exact style sheet each grid is expected to carry for a text colour, so the
    // comparison is a whole-string match.
    QString gridSheet(quint32 colour) const
    {
        return QStringLiteral("QTableView { color: %1; }").arg(cssColor(colour));
    }

    // Checks all three places a text colour lands: the FONT_COLOR field, the style sheet of the
    // five grids, and the foreground of every top-level tree item.
    void verifyTextColour(quint32 colour)
    {
        QCOMPARE(quint32(w->FONT_COLOR), colour);
        for (QTableView *grid :
            { w->StringGrid1, w->StringGrid2, w->StringGrid3, w->StringGrid4, w->StringGrid5 })
            QCOMPARE(grid->styleSheet(), gridSheet(colour));
        // Guards against an empty tree, which would let the loop below pass without checking
        // anything.
        QVERIFY(w->TreeView1->topLevelItemCount() > 0);
        for (int i = 0; i < w->TreeView1->topLevelItemCount(); ++i)
            QCOMPARE(w->TreeView1->topLevelItem(i)->foreground(0).color().rgba(), colour);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<TestSupport::ScopedWorkDir>();
        // Two accounts and two summary rows are written before the windows exist, so the tree has
        // top-level items for verifyTextColour.
        StoreFixture::writeAccounts({ "A1", "A2" });
        StoreFixture::writeSummary(
            { { "A1", "AAA", "Aaa Inc", 10, 30, 20 }, { "A1", "BBB", "Bbb Inc", 5, 20, 25 } });
        CreateProgramWindows();
        QVERIFY(Ledgerwind1);
        w = Ledgerwind1;
        // A fixed size keeps pixel positions and screenshots the same from run to run.
        w->resize(1161, 649);
        w->show();
        // Grabbing and pixel sampling need the window actually exposed, not just shown.
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    void cleanup()
    {
        DestroyProgramWindows();
        w = nullptr;
        m_dir.reset();
    }

    void eachThemeAppliesWithItsTextColour_data()
    {
        QTest::addColumn<int>("theme");
        // One data row per visible theme, indices 0 to 26, tagged with the index and palette name.
        for (int n = 0; n < 27; ++n)
            QTest::addRow("%d %s", n, themePalettes().at(n).name) << n;
    }
    void eachThemeAppliesWithItsTextColour()
    {
        QFETCH(int, theme);
        clickTheme(theme);
        const ThemePalette &palette = themePalettes().at(theme);
        QCOMPARE(w->STYLE_INDEX, theme);
        QCOMPARE(w->STYLE_NAME, QString::fromLatin1(palette.name));
        QCOMPARE(w->styleSheet(), themeStyleSheet(palette));
        verifyTextColour(*palette.gridText);
        // The window really wears it: an unselected item of the theme list
        // shows the theme's base colour.
        QListWidgetItem *other = w->ListBox1->item(theme == 0 ? 1 : 0);
        // Scrolling and then processing events makes sure the item is laid out and painted before
        // its rectangle is read and the viewport grabbed.
        w->ListBox1->scrollToItem(other);
        QCoreApplication::processEvents();
        const QRect r = w->ListBox1->visualItemRect(other);
        const QImage list = w->ListBox1->viewport()->grab().toImage();
        // Samples three pixels in from the item's right edge at its vertical centre, away from the
        // text, and compares RGB only, ignoring alpha.
        QCOMPARE(list.pixelColor(r.right() - 3, r.center().y()).rgb(),
            QColor::fromRgba(palette.base).rgb());
    }

    void hiddenThemesStayHiddenAndAreRefused()
    {
        // Indices 27 to 29 exist in the list but are hidden, so the list count is 30 while only 27
        // themes apply.
        QCOMPARE(w->ListBox1->count(), 30);
        for (int n = 0; n < 30; ++n)
            QCOMPARE(w->ListBox1->item(n)->isHidden(), n >= 27);
        clickTheme(13);
        const QString sheet = w->styleSheet();
        // Each refused index, hidden or out of range, must return false and leave the Modern Dark
        // sheet untouched.
        for (int n : { 27, 28, 29, -1, 30 }) {
            QVERIFY(!w->SetStyle(n));
            QCOMPARE(w->styleSheet(), sheet);
        }
        QVERIFY(w->SetStyle(4));
        QCOMPARE(w->styleSheet(), themeStyleSheet(themePalettes().at(4)));
        // A tab switch keeps them hidden.
        w->TabControl1->setCurrentIndex(4);
        w->TabControl1->setCurrentIndex(0);
        for (int n = 27; n < 30; ++n)
            QVERIFY(w->ListBox1->item(n)->isHidden());
    }

    void noSelectionGivesWhite()
    {
        w->ListBox1->clearSelection();
        // FONT_COLOR is set to opaque black first so the expected white can only come from
        // SetGridFontColorText.
        w->FONT_COLOR = 0xFF000000;
        w->SetGridFontColorText();
        verifyTextColour(0xFFFFFFFF);
    }

    void colourPickedByHandLastsUntilTheNextThemeClick()
    {
        clickTheme(12); // Modern: royal blue
        w->ColorPicker1->setColor(QColor(0x11, 0x88, 0x22));
        // setColor alone is not expected to apply; the click handler pushes the picked colour to
        // the grids and tree.
        w->ColorPicker1Click();
        verifyTextColour(0xFF118822);
        // A picked colour survives tab switches.
        w->TabControl1->setCurrentIndex(1);
        w->TabControl1->setCurrentIndex(0);
        QCOMPARE(quint32(w->FONT_COLOR), 0xFF118822u);
        // A theme click replaces the hand-picked colour with the theme's own grid text colour.
        clickTheme(11); // Blue: navy, not black
        verifyTextColour(0xFF000080);
    }

    void pickerTakesTheColourUnderThePointer()
    {
        ColorPicker *picker = w->ColorPicker1;
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(picker->color().rgb(), QColor(Qt::white).rgb()); // top row is white
        const QPoint middle(1, picker->height() / 2);
        QTest::mouseClick(picker, Qt::LeftButton, {}, middle);
        // The picker's colour after a click must equal colorAt for the same point.
        QCOMPARE(picker->color(), picker->colorAt(middle));
        QCOMPARE(quint32(w->FONT_COLOR), picker->color().rgba()); // the click applied it
    }

    void chartColourPanel()
    {
        // The change-colour menu item is hidden on the start tab; after switching to tab 2 its
        // handler shows Panel4.
        QVERIFY(!w->pmnuChangeColor->isVisible());
        w->TabControl1->setCurrentIndex(2);
        w->pmnuChangeColorClick();
        QVERIFY(w->Panel4->isVisible());
        w->ColorPicker2->setColor(QColor(0x30, 0x40, 0x50));
        w->ColorPicker2DblClick();
        QCOMPARE(w->Chart1->chart()->backgroundBrush().color(), QColor(0x30, 0x40, 0x50));
    }

    // Screenshots of the window in three contrasting themes, and of the help window.
    void screenshots()
    {
        const QList<int> themes = { 18 /* Light */, 13 /* Modern Dark */, 4 /* Copper */ };
        for (int n : themes) {
            clickTheme(n);
            // Each theme is shot on a different tab: 18 on tab 0, 13 on tab 4, 4 on tab 3.
            w->TabControl1->setCurrentIndex(n == 18 ? 0 : n == 13 ? 4 : 3);
            QCoreApplication::processEvents();
            const QString file
                = QStringLiteral("%1/theme-%2.png")
                      .arg(TestSupport::outputDir(),
                          QString::fromLatin1(themePalettes().at(n).name).replace(' ', '-'));
            QVERIFY(w->grab().save(file));
        }
        clickTheme(24); // Vapor
        w->TabControl1->setCurrentIndex(4);
        w->THelpBtnClick();
        QVERIFY(HelpWin1->isVisible());
        // The help window is expected to carry the same style sheet as the main window.
        QCOMPARE(HelpWin1->styleSheet(), w->styleSheet());
        QCoreApplication::processEvents();
        QVERIFY(HelpWin1->grab().save(TestSupport::outputDir() + "/help-window.png"));
    }
};

LEDGER_TEST_MAIN(ThemesTest)
#include "themes_test.moc"
