/*
 * Builds the column set-ups of the five grids and the rules for sort orders, tool buttons, tab
 * switches, the Menu button and the Options page, as plain values that hold no widgets. Each
 * grid's set-up list starts with the three hidden leading fields and then lists shown fields with
 * widths and captions. The other lookups read only from that list: the column count it needs and
 * the first column it shows. The Options helpers turn interval texts into seconds and back, and
 * find the stored start account among node texts or list entries, accepting a stored value that
 * was cut short.
 */
#include "window/gridsetup.h"

#include "store/tables.h"

#include <array>

using namespace FieldPos;

namespace GridSetup {

namespace {

    // Builds a set-up that changes only visibility: its empty header and zero width leave the
    // link's caption and width in place.
    ColumnSetup at(int column, bool hidden = false)
    {
        ColumnSetup s;
        s.column = column;
        s.hidden = hidden;
        return s;
    }

    // ID, FrstAccountNo and AccountNo lead every table shown in a grid and
    // are never shown.
    QList<ColumnSetup> hideFirstThree()
    {
        return { at(SumID, true), at(SumFrstAccountNo, true), at(SumAccountNo, true) };
    }

    // SetGrid4 and SetGrid5: the summary view, narrower and with three headers.
    QList<ColumnSetup> summaryCompact()
    {
        QList<ColumnSetup> list = hideFirstThree();
        // Every field from SumName to SumLastUpdated gets width 125. Only three of them get a
        // caption of their own; the rest keep the field name.
        for (int c = SumName; c <= SumLastUpdated; ++c) {
            ColumnSetup s = at(c);
            s.width = 125;
            if (c == SumAveCost)
                s.header = QStringLiteral("Ave Cost");
            else if (c == SumPercentDiff)
                s.header = QStringLiteral("Percent");
            else if (c == SumLastUpdated)
                s.header = QStringLiteral("Last Updated");
            list.append(s);
        }
        return list;
    }

    QList<ColumnSetup> grid1()
    {
        QList<ColumnSetup> list = hideFirstThree();
        // The widths are indexed from SumSymbol, so the loop's range has to span exactly nine
        // fields. For example, SumSymbol takes 135 and the field after it takes 160.
        const std::array<int, 9> widths { 135, 160, 70, 70, 135, 135, 135, 135, 180 };
        for (int c = SumSymbol; c <= SumLastUpdated; ++c) {
            ColumnSetup s = at(c);
            s.width = widths[c - SumSymbol];
            if (c == SumAveCost)
                s.header = QStringLiteral("Ave Cost");
            else if (c == SumPercentDiff)
                s.header = QStringLiteral("Percent");
            else if (c == SumLastUpdated)
                s.header = QStringLiteral("Last Updated");
            list.append(s);
        }
        return list;
    }

    QList<ColumnSetup> grid2()
    {
        QList<ColumnSetup> list = hideFirstThree();
        for (int c = PurName; c <= PurTransactionDate; ++c) {
            ColumnSetup s = at(c);
            s.width = 125;
            // Only the PurTransaction column gets the Quotes grid's popup menu; no other column in
            // any grid sets quotesMenu.
            if (c == PurTransDateDsp)
                s.header = QStringLiteral("Trans Date");
            else if (c == PurTransaction)
                s.quotesMenu = true;
            else if (c == PurTransactionDate)
                s.header = QStringLiteral("Last Updated"); // stands over the date key column
            list.append(s);
        }
        // PurLastUpdated is added after the loop, hidden, so the date key column's caption "Last
        // Updated" is the only one shown.
        list.append(at(PurLastUpdated, true));
        return list;
    }

    QList<ColumnSetup> grid3()
    {
        QList<ColumnSetup> list = hideFirstThree();
        for (int c = HisName; c <= HisLastUpdated; ++c) {
            ColumnSetup s = at(c);
            s.width = 125;
            list.append(s);
        }
        return list;
    }

} // namespace

const QList<ColumnSetup> &columns(int grid)
{
    // Built once on the first call and kept for the program's life, so callers can hold the
    // returned reference. Grids 4 and 5 each get their own copy of the same compact summary
    // set-up.
    static const std::array<QList<ColumnSetup>, 5> all { grid1(), grid2(), grid3(),
        summaryCompact(), summaryCompact() };
    // The range is checked after the array is built, so even the first call with a bad number
    // builds all five set-ups before it throws.
    if (grid < 1 || grid > 5)
        throw std::out_of_range("no such grid");
    return all[grid - 1];
}

int requiredColumnCount(int grid)
{
    // Starting at -1 means an empty list would need 0 columns. If the largest position listed is
    // 11, the grid needs 12.
    int most = -1;
    for (const ColumnSetup &s : columns(grid))
        most = std::max(most, s.column);
    return most + 1;
}

int firstShownColumn(int grid)
{
    int column = 0;
    // The walk moves past a column only when the entry at the current candidate is hidden, so it
    // depends on the hidden leaders coming first in ascending order. With the three leaders at
    // positions 0, 1 and 2, the result is 3; a hidden entry further on, such as grid 2's
    // PurLastUpdated, is not reached.
    for (const ColumnSetup &s : columns(grid)) {
        if (s.column == column && s.hidden)
            ++column;
    }
    return column;
}

// For example, grid 2 with 8 columns and a need of 12 reads "StringGrid2 holds 8 columns, its
// set-up needs 12".
ColumnsMissing::ColumnsMissing(int grid, int have, int need)
    : DataSetError(QStringLiteral("StringGrid%1 holds %2 columns, its set-up needs %3")
                       .arg(grid)
                       .arg(have)
                       .arg(need))
{
}

} // namespace GridSetup

namespace SortOrder {

QString indexText(Command command)
{
    switch (command) {
    case Command::Symbol:
        return symbolOrder;
    case Command::Name:
        return nameOrder;
    case Command::Price:
        // Every order starts with AccountNo, so rows stay grouped by account and are sorted by the
        // named field within each group. Amount sorts on the Extension field.
        return QStringLiteral("AccountNo;Price");
    case Command::AveCost:
        return QStringLiteral("AccountNo;AveCost");
    case Command::Amount:
        return QStringLiteral("AccountNo;Extension");
    case Command::PurchaseDate:
        // The summary row's own time stamp, not a transaction date.
        return QStringLiteral("AccountNo;LastUpdated");
    }
    // Reached only for a value outside the enum.
    return symbolOrder;
}

QString sortButtonNext(const QString &currentIndex)
{
    return currentIndex == nameOrder ? symbolOrder : nameOrder;
}

} // namespace SortOrder

namespace TabRules {

std::optional<bool> buttonState(ButtonSet set, Button button)
{
    // Enable switches every button on. SetOff and SetOn switch every button except New, Save and
    // Help, which they leave as they are.
    switch (set) {
    case ButtonSet::Enable:
        return true;
    case ButtonSet::Disable:
        // Only the buttons that change rows are switched off.
        return !(button == Button::Save || button == Button::AddRow || button == Button::Delete);
    case ButtonSet::SetOff:
    case ButtonSet::SetOn:
        if (button == Button::New || button == Button::Save || button == Button::Help)
            return std::nullopt;
        return set == ButtonSet::SetOn;
    }
    // Reached only for a value outside either enum; the button then stays as it is.
    return std::nullopt;
}

TabSwitch tabSwitch(
    int page, bool summaryEmpty, int holdingMark, int calendarMark, int transactionMark)
{
    TabSwitch t;
    switch (page) {
    case QuotesPage:
        // A mark opens its panel only when it is exactly 1; any other value leaves the panel
        // hidden.
        t.showHoldingPanel = holdingMark == 1;
        break;
    case PurchasesPage:
        // Purchases and History both need summary rows, so an empty summary turns the row buttons
        // off on those two pages.
        t.disableButtons = summaryEmpty;
        t.showCalendarPanel = calendarMark == 1;
        t.showTransactionPanel = transactionMark == 1;
        break;
    case GraphsPage:
        t.redrawCharts = true;
        break;
    case HistoryPage:
        t.disableButtons = summaryEmpty;
        break;
    case OptionsPage:
        t.applyTheme = true;
        break;
    // An unknown page gets a TabSwitch with every flag false.
    default:
        break;
    }
    return t;
}

MenuAction menuButton(int page, const QString &focusedControl)
{
    switch (page) {
    case QuotesPage: {
        Menu m = Menu::None;
        // The menu depends on which control has focus; with any other control focused, no menu
        // opens but the Holding panel is still named.
        if (focusedControl == QLatin1String("TreeView1"))
            m = Menu::Tree;
        else if (focusedControl == QLatin1String("StringGrid1"))
            m = Menu::Quotes;
        return { m, EntryPanel::Holding };
    }
    case PurchasesPage:
        return { Menu::Transactions, EntryPanel::Transaction };
    case GraphsPage:
        return { Menu::Chart, EntryPanel::None };
    // History, Options and unknown pages get neither a menu nor a panel.
    default:
        return {};
    }
}

} // namespace TabRules

namespace OptionRules {

const QStringList &intervalTexts()
{
    static const QStringList texts { QStringLiteral("30 Seconds"), QStringLiteral("1 Minute"),
        QStringLiteral("2 Minutes"), QStringLiteral("3 Minutes"), QStringLiteral("4 Minutes"),
        QStringLiteral("5 Minutes"), QStringLiteral("10 Minutes"), QStringLiteral("15 Minutes"),
        QStringLiteral("20 Minutes") };
    return texts;
}

int intervalSeconds(int entry, const QString &text)
{
    int n = 0;
    // Reads at most two leading digits and stops at the first non-digit. "30 Seconds" at entry 0
    // gives 30; "1 Minute" at entry 1 reads "1 " as 1, so 60; "20 Minutes" at entry 8 gives 1200.
    // A text with no leading digit gives 0.
    for (QChar c : text.left(2)) {
        if (!c.isDigit())
            break;
        n = n * 10 + c.digitValue();
    }
    return entry > 0 ? n * 60 : n;
}

int intervalStored(int entry, const QString &text)
{
    // The first entry stores 180, not 30. When that value is read back through intervalEntry,
    // entries 0 to 2 give 30, 60 and 120, so 180 matches entry 3, "3 Minutes".
    return entry == 0 ? 180 : intervalSeconds(entry, text);
}

int intervalEntry(int seconds, const QStringList &texts)
{
    // Each entry's seconds are worked out from its own index and text, so the list order decides
    // which entries count in minutes.
    for (int i = 0; i < texts.size(); ++i)
        if (intervalSeconds(i, texts[i]) == seconds)
            return i;
    return -1;
}

std::optional<GridLines> gridLines(bool vertical, bool horizontal)
{
    if (!vertical && !horizontal)
        return std::nullopt;
    return GridLines { vertical, horizontal };
}

std::optional<QString> accountNodeName(const QString &nodeText)
{
    static const QString sep = QStringLiteral(" - ");
    // For example, "12 - Main - Desc" has its first separator at 2, so start is 5, the second
    // separator is at 9, and the result is "Main". "12 - Main" has no second separator and gives
    // nullopt.
    const qsizetype first = nodeText.indexOf(sep);
    if (first < 0)
        return std::nullopt;
    const qsizetype start = first + sep.size();
    const qsizetype second = nodeText.indexOf(sep, start);
    if (second < 0)
        return std::nullopt;
    return nodeText.mid(start, second - start);
}

namespace {

    // The first name equal to the stored value; else, for a value that may
    // have been cut, the first name that begins with it.
    int matchStored(const QList<std::optional<QString>> &names, const QString &stored, bool cut)
    {
        for (int i = 0; i < names.size(); ++i)
            if (names[i] && *names[i] == stored)
                return i;
        // An empty value would prefix-match every name, so it gets no second pass.
        if (!cut || stored.isEmpty())
            return -1;
        for (int i = 0; i < names.size(); ++i)
            if (names[i] && names[i]->startsWith(stored))
                return i;
        return -1;
    }

} // namespace

int startAccountNode(const QStringList &nodeTexts, const QString &startAccount, int storedSize)
{
    QList<std::optional<QString>> names;
    // A node without two separators is kept as nullopt so the returned index still points into
    // nodeTexts; it never matches.
    for (const QString &text : nodeTexts) {
        const std::optional<QString> name = accountNodeName(text);
        names << (name ? std::optional<QString>(name->trimmed()) : std::nullopt);
    }
    // Whether the value counts as cut is judged on the untrimmed length, while the match itself
    // compares trimmed texts.
    return matchStored(names, startAccount.trimmed(), startAccount.size() >= storedSize);
}

int startAccountEntry(const QStringList &names, const QString &startAccount, int storedSize)
{
    // Every entry is wrapped as is, with no trimming, so all of them take part in the match.
    QList<std::optional<QString>> entries(names.begin(), names.end());
    return matchStored(entries, startAccount, startAccount.size() >= storedSize);
}

} // namespace OptionRules
