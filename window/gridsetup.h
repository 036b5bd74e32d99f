#pragma once

#include "platform/dataset/dataset.h"
#include "store/tables.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// Widget-free rules of the main window's grids, tool buttons, tab switch,
// Menu button and Options page. The window applies them to its controls.

// ---------------------------------------------------------------------------
// Column set-ups of the five grids
// ---------------------------------------------------------------------------
namespace GridSetup {

// The set-up of one column, addressed by the field's position (0 = ID).
// An empty header or a width of 0 leaves what the data link gave the column.
struct ColumnSetup
{
    int column = 0;
    bool hidden = false;
    QString header;
    int width = 0;
    bool quotesMenu = false; // the column's own popup menu is the Quotes grid's menu
};

// Set-up of StringGrid1..StringGrid5 (grid = 1..5). Columns not listed keep the
// link's header and width. Throws std::out_of_range for another grid number.
const QList<ColumnSetup> &columns(int grid);

// Every set-up addresses columns up to 11, so a grid needs at least this many.
int requiredColumnCount(int grid);

// The first column the grid shows: where its current cell goes when it has
// none (Qt would put it in the hidden column 0).
int firstShownColumn(int grid);

// A grid that holds fewer columns than its set-up addresses (a table whose
// field list is not the program's). A table error like any other to callers.
class ColumnsMissing : public DataSetError
{
public:
    ColumnsMissing(int grid, int have, int need);
};

} // namespace GridSetup

// ---------------------------------------------------------------------------
// Sort orders of the per-account summary view
// ---------------------------------------------------------------------------
namespace SortOrder {

inline const QString symbolOrder = Tables::HoldingIndex;
inline const QString nameOrder = QStringLiteral("AccountNo;Name");

// The six commands of the Quotes grid's menu, in menu order.
enum class Command { Symbol, Name, Price, AveCost, Amount, PurchaseDate };

QString indexText(Command command);

// Sort button: name order becomes symbol order; any other order name order.
QString sortButtonNext(const QString &currentIndex);

} // namespace SortOrder

// ---------------------------------------------------------------------------
// Tabs, tool buttons, the Menu button and the entry panels
// ---------------------------------------------------------------------------
namespace TabRules {

enum Page { QuotesPage = 0, PurchasesPage, GraphsPage, HistoryPage, OptionsPage };

// The ten tool buttons a tab switch, a data load or an account save touch,
// in tool bar order.
enum class Button { New, Quote, Save, AddRow, Delete, Up, Down, Print, Merge, Help };
inline constexpr int buttonCount = 10;

enum class ButtonSet { Enable, Disable, SetOff, SetOn };

// On or off, or nullopt when the set leaves the button as it is.
std::optional<bool> buttonState(ButtonSet set, Button button);

// What a tab switch does after enabling all buttons and hiding the three
// entry panels (Panel3, Panel5, Panel6). Marks are the panels' open marks.
struct TabSwitch
{
    bool disableButtons = false;
    bool showHoldingPanel = false; // Panel6
    bool showCalendarPanel = false; // Panel3
    bool showTransactionPanel = false; // Panel5
    bool redrawCharts = false;
    bool applyTheme = false;
};
TabSwitch tabSwitch(
    int page, bool summaryEmpty, int holdingMark, int calendarMark, int transactionMark);

enum class Menu { None, Tree, Quotes, Transactions, Chart }; // PopupMenu1..4
enum class EntryPanel { None, Holding, Transaction }; // Panel6, Panel5

struct MenuAction
{
    Menu menu = Menu::None;
    EntryPanel panel = EntryPanel::None;
};
MenuAction menuButton(int page, const QString &focusedControl);

} // namespace TabRules

// ---------------------------------------------------------------------------
// Options page
// ---------------------------------------------------------------------------
namespace OptionRules {

// The entries of the interval list CMBTIME, in order.
const QStringList &intervalTexts();

// Seconds an entry stands for: the leading digits of the text's first two
// characters, times 60 for every entry after the first.
int intervalSeconds(int entry, const QString &text);
// What Save stores for an entry: its seconds, but 180 for the first entry.
int intervalStored(int entry, const QString &text);
// The first entry whose seconds equal the value, or -1.
int intervalEntry(int seconds, const QStringList &texts);

// Grid lines from the two check boxes; nullopt when neither is ticked (the
// grids keep whatever lines they have).
struct GridLines
{
    bool vertical = false;
    bool horizontal = false;
};
std::optional<GridLines> gridLines(bool vertical, bool horizontal);

// The name part of an account node text "No - Name - Desc": the text between
// the first and the second " - "; nullopt with fewer than two separators.
std::optional<QString> accountNodeName(const QString &nodeText);
// The stored start account keeps fewer characters (storedSize) than an account
// name, so a long name is stored cut. Each lookup below prefers a name equal to
// the stored value; only when none is equal and the value fills its field does
// the first name that begins with it match.

// Index of the first node whose trimmed name part equals the trimmed start
// account (or begins with a cut one), or -1.
int startAccountNode(const QStringList &nodeTexts, const QString &startAccount, int storedSize);
// Index of the start-account list entry to show for the stored value, or -1.
int startAccountEntry(const QStringList &names, const QString &startAccount, int storedSize);

} // namespace OptionRules
