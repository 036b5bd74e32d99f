/*
 * Holds the theme table and turns a palette into what the window applies: a Qt style sheet, a grid
 * text colour and readable text colours. Each theme's number is its position in the table, and
 * themeAvailable guards every lookup by number except themeTextColor, which does its own range
 * checks. The contrast helpers follow the WCAG luminance and contrast formulas, and readableOn,
 * selectionTextColor and helpTextColor use them to replace a colour that would not reach
 * ReadableContrast. themeStyleSheet fills a placeholder template with cssColor strings, some taken
 * straight from the palette and some computed by the helpers.
 */
#include "window/themes.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Opaque white and black in 0xAARRGGBB form; readableOn falls back to these when neither soft tone
// reaches ReadableContrast.
constexpr quint32 White = 0xFFFFFFFF;
constexpr quint32 Black = 0xFF000000;

// The grid text colour of each theme decides its grid background: light text
// sits on a dark base, dark text on a light one, and a mid tone (RubyGraphite's
// red, Sterling's grey) on a near-black one: the grid text of every theme
// reaches ReadableContrast on both row colours.
// clang-format off
const QList<ThemePalette> Palettes = {
    //  name               window      windowText  panel       base        altBase     button      buttonText  highlight   hlText      border      gridText     available
    {"Air",             0xFF5D7A96, White,      0xFF6E8AA5, 0xFF3E5873, 0xFF46617D, 0xFF7A95B0, White,      0xFFA8C8E8, 0xFF10202F, 0xFF89A3BC, White,       true},
    {"Amakrits",        0xFF2D2A26, 0xFFF0E6D8, 0xFF3A3631, 0xFF23201D, 0xFF2B2824, 0xFF4A443C, 0xFFF0E6D8, 0xFFD9822B, Black,      0xFF5A5248, White,       true},
    {"AquaGraphite",    0xFF3A3F44, 0xFFE8EEF2, 0xFF454B51, 0xFF2E3236, 0xFF353A3E, 0xFF50575E, White,      0xFF2FA4C7, White,      0xFF5F676F, White,       true},
    {"Blend",           0xFF4B4453, 0xFFEFE9F4, 0xFF574F60, 0xFF3B3542, 0xFF433C4A, 0xFF62596C, White,      0xFF9B7FC0, White,      0xFF6E6478, White,       true},
    {"Copper",          0xFF3B2A22, 0xFFF3DFD3, 0xFF4A3429, 0xFF2A1D17, 0xFF33241D, 0xFF6B4331, 0xFFF3DFD3, 0xFFB87333, White,      0xFF7A5240, 0xFFFF7F50,  true},
    {"Coral Crystal",   0xFFFDEEEA, 0xFF3A2A2A, 0xFFF9DCD4, White,      0xFFFFF5F2, 0xFFF8C9BD, 0xFF3A2A2A, 0xFFFF7F66, White,      0xFFE8B0A2, 0xFF0000FF,  true},
    {"Coral Dark",      0xFF3D2B2B, 0xFFF6DDD6, 0xFF4C3535, 0xFFFBE3DC, 0xFFF5D6CD, 0xFF6E4540, 0xFFF6DDD6, 0xFFFF7F66, Black,      0xFF7E5650, 0xFF0000FF,  true},
    {"Dark",            0xFF2B2B2B, 0xFFE0E0E0, 0xFF363636, 0xFFD8DDE6, 0xFFCBD1DC, 0xFF474747, 0xFFE0E0E0, 0xFF5A8BD6, White,      0xFF555555, 0xFF0000FF,  true},
    {"Diamond",         0xFFF4F6F8, 0xFF2C3440, 0xFFE4E9EE, White,      0xFFF3F6F9, 0xFFDDE3EA, 0xFF2C3440, 0xFF9FB7CF, Black,      0xFFB8C4D0, 0xFF800000,  true},
    {"Emerald Crystal", 0xFFE6F5EC, 0xFF1E3A2B, 0xFFCDEBD9, White,      0xFFF0FAF4, 0xFFB9E2C9, 0xFF1E3A2B, 0xFF2E8B57, White,      0xFF93C9A8, Black,       true},
    {"Emerald Dark",    0xFF1F3D2F, 0xFFDCEFE4, 0xFF284B3A, 0xFFCFE8D8, 0xFFC2DFCC, 0xFF2F5E47, 0xFFDCEFE4, 0xFF3CB371, Black,      0xFF3F6E56, Black,       true},
    {"Blue",            0xFFDCE8F7, 0xFF102A4C, 0xFFC6D9F1, White,      0xFFEEF4FC, 0xFFB3CDEE, 0xFF102A4C, 0xFF3A6FC4, White,      0xFF8FB0DC, 0xFF000080,  true},
    {"Modern",          0xFFF0F0F0, 0xFF202020, 0xFFE2E2E2, White,      0xFFFAFAFA, 0xFFE0E0E0, 0xFF202020, 0xFF4169E1, White,      0xFFBDBDBD, 0xFF4169E1,  true},
    {"Modern Dark",     0xFF252526, 0xFFE6E6E6, 0xFF2D2D30, 0xFF1E1E1E, 0xFF262628, 0xFF3E3E42, 0xFFE6E6E6, 0xFF3A6EA5, White,      0xFF4A4A4F, 0xFFF0FBFF,  true},
    {"GoldenGraphite",  0xFF3A3A3A, 0xFFEDE3C8, 0xFF454545, 0xFF2A2A2A, 0xFF323232, 0xFF555555, 0xFFEDE3C8, 0xFFB8860B, Black,      0xFF666666, 0xFFFFD700,  true},
    {"iOS",             0xFFF2F2F7, 0xFF1C1C1E, 0xFFE5E5EA, White,      0xFFF7F7FA, 0xFFE5E5EA, 0xFF007AFF, 0xFF007AFF, White,      0xFFC7C7CC, 0xFFDC143C,  true},
    {"iOSNative",       0xFFF7F7F7, 0xFF1C1C1E, 0xFFEAEAEA, White,      0xFFF9F9F9, 0xFFEFEFF4, 0xFF5856D6, 0xFF5856D6, White,      0xFFD1D1D6, 0xFF9400D3,  true},
    {"Jet",             0xFF111317, 0xFFD9DEE5, 0xFF1A1D22, 0xFF1A1D22, 0xFF20242A, 0xFF2A2F36, 0xFFD9DEE5, 0xFF3D7AB8, White,      0xFF353B44, 0xFFF0FBFF,  true},
    {"Light",           0xFFFAFAFA, 0xFF202020, 0xFFEFEFEF, White,      0xFFF7F7F7, 0xFFEDEDED, 0xFF202020, 0xFFCDE3F7, Black,      0xFFCFCFCF, Black,       true},
    {"Mac",             0xFFECECEC, 0xFF1E1E1E, 0xFFDDDDDD, White,      0xFFF4F5F5, 0xFFFDFDFD, 0xFF1E1E1E, 0xFF3875D7, White,      0xFFB5B5B5, Black,       true},
    {"MacBlue",         0xFFDBE6F4, 0xFF1A2433, 0xFFC8D8EE, White,      0xFFF1F6FC, 0xFFEAF1FA, 0xFF1A2433, 0xFF2F6AD0, White,      0xFF9DB6D8, Black,       true},
    {"Radiant",         0xFFFFF8E7, 0xFF3B2F1A, 0xFFFCEBC2, 0xFFFFFDF6, 0xFFFFF6DF, 0xFFFFE09A, 0xFF3B2F1A, 0xFFF5A623, Black,      0xFFE6C77A, Black,       true},
    {"RubyGraphite",    0xFF333333, 0xFFEAEAEA, 0xFF3D3D3D, 0xFF101010, 0xFF151515, 0xFF4D4D4D, 0xFFEAEAEA, 0xFF9B111E, White,      0xFF5C5C5C, 0xFFFF0000,  true},
    {"Sterling",        0xFFE9ECEF, 0xFF2B2F33, 0xFFD9DEE3, 0xFF0E1012, 0xFF141618, 0xFFCED4DA, 0xFF2B2F33, 0xFF6C7A89, White,      0xFFADB5BD, 0xFF808080,  true},
    {"Vapor",           0xFF1B1530, 0xFFF2E9FF, 0xFF261D42, 0xFF231B3D, 0xFF2A2148, 0xFF3A2C63, 0xFFF2E9FF, 0xFFFF2FA0, White,      0xFF4B3B7A, White,       true},
    {"Transparent",     0xFFEEF0F6, 0xFF24213F, 0xFFE0E3EE, 0xFFFBFBFF, 0xFFF3F4FA, 0xFFDCDFEC, 0xFF24213F, 0xFF7B73C2, White,      0xFFC3C7DA, 0xFF483D8B,  true},
    {"SlateGrey",       0xFF2F3B45, 0xFFDDE4EA, 0xFF384652, 0xFF25303A, 0xFF2B3741, 0xFF465663, 0xFFDDE4EA, 0xFF708090, White,      0xFF52626F, 0xFF9ACD32,  true},
    {"Purple",          0xFF2E1A47, 0xFFEDE3F7, 0xFF3A2259, 0xFF24143A, 0xFF2B1845, 0xFF4A2D70, 0xFFEDE3F7, 0xFF9B59B6, White,      0xFF563A7E, 0xFFF0F8FF,  false},
    {"Green",           0xFF1E4D2B, 0xFFE3F2E6, 0xFF265C34, 0xFFE8F5E9, 0xFFDCEFDE, 0xFF2E6B3E, 0xFFE3F2E6, 0xFF43A047, White,      0xFF3B7A4B, std::nullopt, false},
    {"Black",           0xFF000000, 0xFFE0E0E0, 0xFF121212, 0xFFDFE3EE, 0xFFD3D8E5, 0xFF222222, 0xFFE0E0E0, 0xFF4A6FA5, White,      0xFF333333, 0xFF00008B,  false},
};
// clang-format on

} // namespace

// The list is built once at static initialisation, and the reference stays valid for the whole
// program run.
const QList<ThemePalette> &themePalettes()
{
    return Palettes;
}

QStringList themeNames()
{
    // Names come out in table order, so the row a name has in the theme list is its theme number;
    // each name is converted from Latin-1.
    QStringList names;
    for (const ThemePalette &p : Palettes)
        names << QString::fromLatin1(p.name);
    return names;
}

bool themeAvailable(int themeNumber)
{
    // The bounds are checked before at(), so -1 or 30 gives false rather than an out-of-range
    // access; within range only Purple, Green and Black (27..29) are flagged false.
    return themeNumber >= 0 && themeNumber < Palettes.size() && Palettes.at(themeNumber).available;
}

// Example: index 4 (Copper) gives 0xFFFF7F50, index 28 (Green) has no grid colour and returns
// `current`, and 30 or more also returns `current`.
quint32 themeTextColor(int selectedIndex, quint32 current)
{
    // No selection and the first four themes give white.
    if (selectedIndex < 0)
        return White;
    // A row past the table leaves the colour as it is rather than reading past the end.
    if (selectedIndex >= Palettes.size())
        return current;
    // An empty gridText means the theme keeps whatever text colour was set before.
    return Palettes.at(selectedIndex).gridText.value_or(current);
}

namespace {

// WCAG relative luminance of an sRGB colour.
double relativeLuminance(quint32 argb)
{
    // Maps one 8-bit sRGB channel to linear light: 0 gives 0 and 255 gives 1, and values up to
    // about 10 take the straight segment instead of the power curve.
    auto channel = [](quint32 value) {
        const double s = double(value & 0xFF) / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // The shifts select red, green and blue, and the lambda masks each to its low byte, so alpha
    // never counts. The weights add up to 1, which gives white a luminance of 1 and black 0.
    return 0.2126 * channel(argb >> 16) + 0.7152 * channel(argb >> 8) + 0.0722 * channel(argb);
}

// The one of two colours that reads better on the background.
quint32 betterOn(quint32 background, quint32 first, quint32 second)
{
    // When both colours read equally well the first one wins.
    return contrastRatio(first, background) >= contrastRatio(second, background) ? first : second;
}

} // namespace

double contrastRatio(quint32 first, quint32 second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The result does not depend on the order of the arguments. White on black gives (1 + 0.05) /
    // (0 + 0.05) = 21, and a colour against itself gives 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Example: on white, 0xFF1A1A1A has luminance about 0.0103, a ratio of about 1.05 / 0.0603 = 17.4,
// so the soft dark tone is returned.
quint32 readableOn(quint32 background)
{
    // Softer than pure black and white where that still reads; on mid tones
    // only pure black or white does.
    const quint32 soft = betterOn(background, 0xFF1A1A1A, 0xFFF2F2F2);
    // The soft tone chosen can still miss on mid-grey backgrounds, where both soft tones fall
    // below 4.5.
    if (contrastRatio(soft, background) >= ReadableContrast)
        return soft;
    // Pure black or white gives the most contrast any text colour can reach on this background.
    return betterOn(background, Black, White);
}

quint32 selectionTextColor(const ThemePalette &palette)
{
    // The palette's own highlight text is kept whenever it already reads on the highlight, so a
    // theme's chosen selection colour changes only where it would be hard to read.
    return contrastRatio(palette.highlightText, palette.highlight) >= ReadableContrast
        ? palette.highlightText
        : readableOn(palette.highlight);
}

quint32 helpTextColor(quint32 background)
{
    // The grey is kept only when it reaches 4.5 against this background; otherwise it is swapped
    // for near-black, near-white or pure black or white.
    return contrastRatio(HelpTextGrey, background) >= ReadableContrast ? HelpTextGrey
                                                                       : readableOn(background);
}

QString cssColor(quint32 argb)
{
    // Takes the four bytes of 0xAARRGGBB apart, from alpha down to blue.
    const int a = int((argb >> 24) & 0xFF);
    const int r = int((argb >> 16) & 0xFF);
    const int g = int((argb >> 8) & 0xFF);
    const int b = int(argb & 0xFF);
    // Opaque colours become six lowercase, zero-padded hex digits, so 0xFF0000FF gives "#0000ff".
    if (a == 0xFF)
        return QStringLiteral("#%1%2%3")
            .arg(r, 2, 16, QChar('0'))
            .arg(g, 2, 16, QChar('0'))
            .arg(b, 2, 16, QChar('0'));
    // Translucent colours keep alpha as a byte count from 0 to 255: 0x80FF0000 gives "rgba(255, 0,
    // 0, 128)".
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(r).arg(g).arg(b).arg(a);
}

// Every selector in the template uses @-named placeholders instead of colours. The table below
// lists each key with its colour, and the keys are substituted into the template in the table's
// order.
QString themeStyleSheet(const ThemePalette &p)
{
    // Named placeholders keep the sheet readable; each is replaced once below.
    QString sheet = QStringLiteral(R"(
QWidget { background-color: @window; color: @text; selection-background-color: @highlight; selection-color: @hltext; }
QToolBar, QStatusBar, QMenuBar { background-color: @panel; color: @text; border: none; }
QMenu { background-color: @panel; color: @text; border: 1px solid @border; }
QMenu::item:selected, QMenuBar::item:selected { background-color: @highlight; color: @hltext; }
QPushButton, QToolButton { background-color: @button; color: @btntext; border: 1px solid @border; border-radius: 3px; padding: 2px 8px; }
QPushButton:hover, QToolButton:hover { border-color: @highlight; }
QPushButton:pressed, QToolButton:pressed { background-color: @highlight; color: @hltext; }
QPushButton:disabled, QToolButton:disabled { color: @border; }
QTabWidget::pane { border: 1px solid @border; }
QTabBar::tab { background-color: @panel; color: @text; border: 1px solid @border; padding: 4px 10px; }
QTabBar::tab:selected { background-color: @window; border-top: 2px solid @highlight; }
QTableView, QTreeView, QListView { background-color: @base; alternate-background-color: @altbase; gridline-color: @border; border: 1px solid @border; }
QListView, QTreeView { color: @basetext; }
QHeaderView::section { background-color: @panel; color: @text; border: 1px solid @border; padding: 2px 4px; }
QTableCornerButton::section { background-color: @panel; border: 1px solid @border; }
QLineEdit, QComboBox, QPlainTextEdit, QTextEdit, QSpinBox { background-color: @base; color: @basetext; border: 1px solid @border; border-radius: 2px; }
QComboBox { padding: 1px 4px; }
QComboBox QAbstractItemView { background-color: @base; color: @basetext; }
QLineEdit:focus, QComboBox:focus, QPlainTextEdit:focus { border-color: @highlight; }
QGroupBox { border: 1px solid @border; border-radius: 3px; margin-top: 10px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }
QFrame#Panel1, QFrame#Panel3, QFrame#Panel4, QFrame#Panel5, QFrame#Panel6 { background-color: @panel; border: 1px solid @border; border-radius: 4px; }
QSplitter::handle { background-color: @border; }
QCalendarWidget QAbstractItemView { background-color: @base; color: @basetext; }
QCheckBox::indicator, QRadioButton::indicator { width: 12px; height: 12px; background-color: @base; border: 1px solid @border; }
QRadioButton::indicator { border-radius: 7px; }
QCheckBox::indicator:checked, QRadioButton::indicator:checked { background-color: @highlight; border-color: @basetext; }
QScrollBar:horizontal { height: 12px; background-color: @panel; border: none; }
QScrollBar:vertical { width: 12px; background-color: @panel; border: none; }
QScrollBar::handle { background-color: @button; border: 1px solid @border; border-radius: 3px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)");
    // Text on the base (lists, tree, edits) takes whichever of near-black and
    // near-white reads on it; the grids get their text colour separately.
    const struct
    {
        // The placeholder exactly as it appears in the template, '@' included.
        const char *key;
        // The ARGB colour that cssColor writes in place of the key.
        quint32 colour;
    } keys[] = {
        { "@basetext", readableOn(p.base) }, // before "@base", which it begins with
        { "@window", p.window },
        { "@text", p.windowText },
        { "@panel", p.panel },
        { "@base", p.base },
        { "@altbase", p.alternateBase },
        { "@btntext", p.buttonText },
        { "@button", p.button },
        { "@highlight", p.highlight },
        { "@hltext", selectionTextColor(p) },
        { "@border", p.border },
    };
    // QString::replace changes every occurrence of a key, so each key needs only one pass. The
    // order of the table matters: a key replaced before a longer key that begins with it would
    // break the longer one.
    for (const auto &k : keys)
        sheet.replace(QLatin1String(k.key), cssColor(k.colour));
    // Trimming removes the line breaks the raw string literal starts and ends with.
    return sheet.trimmed();
}
