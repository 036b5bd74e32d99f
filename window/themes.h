#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The 30 themes of the theme list, kept as data: one named palette per list
// item, in list order. A theme's look is a Qt style sheet generated from its
// palette; the grids' and account nodes' text colour is not part of the sheet
// (the program sets it separately, FONT_COLOR) but travels with the theme.
// Colours are 32-bit ARGB (0xAARRGGBB).

struct ThemePalette
{
    const char *name; // the theme list's item text
    quint32 window; // window and page background
    quint32 windowText; // labels, check boxes, group box titles
    quint32 panel; // tool bar, status bar, headers, inactive tabs
    quint32 base; // grids, lists, edits
    quint32 alternateBase; // alternating grid rows
    quint32 button;
    quint32 buttonText;
    quint32 highlight; // selection, active tab marker, focus frame
    quint32 highlightText;
    quint32 border;
    std::optional<quint32> gridText; // the text colour that goes with it; none: unchanged
    bool available; // false: no variant for this platform, never applied
};

constexpr int ThemeCount = 30;

// All 30 palettes, in list order (theme number = position).
const QList<ThemePalette> &themePalettes();

// Theme names in list order.
QStringList themeNames();

// True for theme numbers that can be applied (0..26); false for the three
// without a variant (27..29) and for numbers outside 0..29.
bool themeAvailable(int themeNumber);

// The text colour for the theme list's selected index (-1: none selected);
// `current` comes back unchanged where the theme has no colour of its own.
quint32 themeTextColor(int selectedIndex, quint32 current);

// The style sheet of a palette, for the main window and the dialogs that take
// its theme.
QString themeStyleSheet(const ThemePalette &palette);

// WCAG 2 contrast ratio of two opaque colours, from 1 to 21.
double contrastRatio(quint32 first, quint32 second);

// The least contrast at which text reads easily (WCAG AA for body text).
constexpr double ReadableContrast = 4.5;

// Text for a background: near-black or near-white, whichever reads better,
// and pure black or white where neither reaches ReadableContrast.
quint32 readableOn(quint32 background);

// The text of selected rows and items: the palette's own where it reads on
// the highlight, else readableOn(highlight).
quint32 selectionTextColor(const ThemePalette &palette);

// The help text's own colour, light slate grey.
constexpr quint32 HelpTextGrey = 0xFF778899;

// The help text's colour on a background: its own grey where that reads,
// else readableOn(background).
quint32 helpTextColor(quint32 background);

// "#rrggbb", or "rgba(r, g, b, a)" when the colour is not opaque.
QString cssColor(quint32 argb);
