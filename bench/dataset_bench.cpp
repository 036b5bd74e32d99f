// Table engine benchmark: builds a History-shaped table, saves and loads it,
// filters and sorts it, and does the same insert and read with SQLite side by
// side. Prints rows per second and peak memory. Usage:
//   dataset_bench [rows] [folder] [only]   (defaults: 500000, a temporary folder;
//                                          only: "append" or "reopen" runs that part alone)

#include "platform/dataset/dataset.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Field 0 is the auto-incremented ID, which fill never sets; fill writes positions 1 to 13 in this
// order, so moving a field here changes which value lands in which field.
const QList<FieldDef> historyFields
    = { { "ID", FieldType::AutoInc }, { "FrstAccountNo", FieldType::Text, 20 },
          { "AccountNo", FieldType::Text, 20 }, { "Symbol", FieldType::Text, 10 },
          { "Name", FieldType::Text, 100 }, { "Quantity", FieldType::Float, 0, 4 },
          { "Price", FieldType::Float, 0, 4 }, { "Extension", FieldType::Float, 0, 4 },
          { "AveCost", FieldType::Float, 0, 4 }, { "Difference", FieldType::Float, 0, 4 },
          { "PercentDiff", FieldType::Float, 0, 4 }, { "LastUpdated", FieldType::DateTime },
          { "TranType", FieldType::Text, 10 }, { "DateCreated", FieldType::Text, 26 } };

// One generated History row (the same values feed both engines).
struct Row
{
    // Kept as std::string so the SQLite part can bind them with SQLITE_STATIC: the vector of rows
    // outlives every insert, so the bound pointers stay valid.
    std::string account, symbol, name, key;
    double quantity, price, aveCost;
    // Milliseconds since the epoch: bound as an INTEGER for SQLite and turned into a QDateTime for
    // the table engine.
    qint64 updatedMs;
};

// The texts and the time of a row in the types the table takes, made
// before the timing as SQLite's are.
struct QtRow
{
    QString account, symbol, name, key;
    QDateTime updated;
};

// Converts the first `count` rows only, so `count` must not exceed data.size(); callers run it
// before starting a timer, so the conversions are not measured.
std::vector<QtRow> inQtTypes(const std::vector<Row> &data, int count)
{
    std::vector<QtRow> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const Row &r = data[size_t(i)];
        out.push_back({ QString::fromStdString(r.account), QString::fromStdString(r.symbol),
            QString::fromStdString(r.name), QString::fromStdString(r.key),
            QDateTime::fromMSecsSinceEpoch(r.updatedMs) });
    }
    return out;
}

// Twenty accounts, fifty symbols and a thousand rows per day. For i = 12345: account 5 gives
// "1000-105", (12345 / 20) % 50 = 17 gives "SYM17", day 12 gives 2010-01-13, and hour 9, minute
// 45, second 45 give the key "2010011394545" (the time parts are not padded).
Row makeRow(int i)
{
    Row r;
    const int account = i % 20, symbol = (i / 20) % 50;
    r.account = "1000-" + std::to_string(100 + account);
    r.symbol = "SYM" + std::to_string(symbol);
    r.name = "Example Holding Company " + std::to_string(symbol) + " Inc.";
    const int day = i / 1000;
    const QDateTime when
        = QDateTime(QDate(2010, 1, 1).addDays(day), QTime((i % 24), i % 60, i % 60));
    r.key = QStringLiteral("%1%2%3%4")
                .arg(when.date().year())
                .arg(when.date().month(), 2, 10, QChar('0'))
                .arg(when.date().day(), 2, 10, QChar('0'))
                .arg(QString::number(when.time().hour()) + QString::number(when.time().minute())
                    + QString::number(when.time().second()))
                .toStdString();
    // aveCost is at least 4 and never zero, so the PercentDiff division in fill and in the SQLite
    // insert is always defined.
    r.quantity = 10 + i % 1000;
    r.price = 5 + (i % 997) * 0.25;
    r.aveCost = 4 + (i % 991) * 0.25;
    r.updatedMs = when.toMSecsSinceEpoch();
    return r;
}

// Appends the first `count` rows one at a time, as the program does.
void fill(DataSet &t, const std::vector<Row> &data, const std::vector<QtRow> &values, int count)
{
    // Built once, so every row sets the same string instead of a new one per row.
    const QString chart = QStringLiteral("Chart");
    // Derived fields are computed exactly as the SQLite part binds them, so both engines store the
    // same values. For i = 0 (quantity 10, price 5, aveCost 4) this gives Extension 50, Difference
    // 10 and PercentDiff 25.
    for (int i = 0; i < count; ++i) {
        const Row &r = data[size_t(i)];
        const QtRow &q = values[size_t(i)];
        t.append();
        t.setValue(1, q.account);
        t.setValue(2, q.account);
        t.setValue(3, q.symbol);
        t.setValue(4, q.name);
        t.setValue(5, r.quantity);
        t.setValue(6, r.price);
        t.setValue(7, r.quantity * r.price);
        t.setValue(8, r.aveCost);
        t.setValue(9, r.quantity * (r.price - r.aveCost));
        t.setValue(10, (r.price - r.aveCost) / r.aveCost * 100);
        t.setValue(11, q.updated);
        t.setValue(12, chart);
        t.setValue(13, q.key);
        t.post();
    }
}

// The second number in /proc/self/statm is the count of resident pages; it is multiplied by the
// page size. Returns 0 when the file cannot be opened or read.
double residentMiB()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// ru_maxrss is the process's high-water mark in KiB on Linux. Because it never falls, each
// measured part runs in a child of its own.
double peakMiB()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// For example, 500,000 rows in 2e9 ns prints 2000.0 ms and 250000 rows/s.
void report(const char *what, int rows, qint64 ns)
{
    const double s = double(ns) / 1e9;
    std::printf("  %-44s %9.1f ms %12.0f rows/s\n", what, s * 1000, rows / s);
}

// Counts the CPU time of every thread in the process, so time spent waiting for a CPU on a loaded
// machine is left out.
qint64 cpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The process's CPU time so far, split into user and system time, and its
// page faults (each first touch of a page is one).
struct Usage
{
    qint64 userNs = 0, systemNs = 0;
    long faults = 0;
    double resident = 0; // MiB

    // A snapshot only: callers subtract an earlier snapshot from a later one to get the figures
    // for one part.
    static Usage now()
    {
        rusage u {};
        getrusage(RUSAGE_SELF, &u);
        const auto ns = [](const timeval &t) {
            return qint64(t.tv_sec) * 1000000000 + qint64(t.tv_usec) * 1000;
        };
        // Minor and major faults are added together, because either kind costs the first touch of
        // a page.
        return { ns(u.ru_utime), ns(u.ru_stime), u.ru_minflt + u.ru_majflt, residentMiB() };
    }
};

// Appends and inserts, timed on the wall and in the CPU time of the
// process (on a busy machine the wall counts the waits for a CPU too),
// which the second line splits into the program's own time and the
// system's (mostly handing out fresh memory, a fault per page), beside the
// memory the part entered: the system time follows it, and it does not vary
// with the machine's load.
void reportRows(const char *what, int rows, qint64 wallNs, qint64 cpu, const Usage &from)
{
    // The end snapshot is taken here, so the printing below is not counted. For example, 500,000
    // rows in 1.5e9 ns of wall time prints 3.00 us a row.
    const Usage to = Usage::now();
    std::printf("  %-44s %9.1f ms %12.0f rows/s  %.2f us a row (CPU %.2f us)\n", what,
        double(wallNs) / 1e6, rows / (double(wallNs) / 1e9), double(wallNs) / 1e3 / rows,
        double(cpu) / 1e3 / rows);
    std::printf("  %-44s user %.2f + system %.2f us a row, %ld page faults, %.1f MiB entered\n", "",
        double(to.userNs - from.userNs) / 1e3 / rows,
        double(to.systemNs - from.systemNs) / 1e3 / rows, to.faults - from.faults,
        to.resident - from.resident);
}

void sqliteCheck(int rc, sqlite3 *db, const char *what)
{
    // SQLITE_DONE and SQLITE_ROW are the normal results of sqlite3_step, so they count as success.
    // Any other code prints the error and ends the current process with status 1.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Runs `work` in a child process so that its peak memory is its own.
template <typename F> void inChild(F work)
{
    // Flushing before the fork keeps buffered output from being copied into the child and printed
    // twice.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        work();
        std::fflush(stdout);
        // _exit skips stdio flushing and atexit handlers, which is why stdout is flushed by hand
        // first.
        _exit(0);
    }
    int status = 0;
    // Blocks until the child ends, so the parts run one after another and their lines print in
    // order.
    waitpid(pid, &status, 0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 500000;
    QTemporaryDir tmp;
    // An empty second argument also picks the temporary folder, so the third argument can be given
    // on its own.
    const QString folder = argc > 2 && argv[2][0] ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    const QString only = argc > 3 ? QString::fromLatin1(argv[3]) : QString();
    // An empty `only` runs every part. "append" runs the table append and the SQLite insert,
    // "reopen" runs only the reopening test, and load, filter and SQLite read run only when `only`
    // is empty.
    const bool appends = only.isEmpty() || only == QLatin1String("append");
    const bool others = only.isEmpty();
    const bool reopening = only.isEmpty() || only == QLatin1String("reopen");
    const QString tablePath = folder + "/History.cds";
    const QString sqlitePath = folder + "/History.sqlite";
    // Removes any file left by an earlier run, since CREATE TABLE on an existing table would fail
    // and sqliteCheck would end the child.
    QFile::remove(sqlitePath);

    // Every row is generated before any timing. Each forked child inherits the vector, so all
    // engines see the same data.
    std::vector<Row> data;
    data.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i)
        data.push_back(makeRow(i));
    QElapsedTimer timer;
    std::printf("History-shaped table, %d rows, 14 fields\n", rows);
    {
        // How dear fresh memory is on this machine, for reading the figures.
        const size_t n = size_t(64) << 20;
        // The first memset touches fresh pages, faulting once per page; the second rewrites pages
        // already mapped. The gap between the two shows how much of a later figure is the cost of
        // fresh memory.
        char *p = static_cast<char *>(std::malloc(n));
        timer.start();
        std::memset(p, 1, n);
        // The memory clobber stops the compiler from treating the writes as dead stores before
        // free and dropping them.
        asm volatile("" : : "r"(p) : "memory"); // keep both writes
        const double fresh = double(timer.nsecsElapsed()) / 1e6;
        timer.start();
        std::memset(p, 2, n);
        asm volatile("" : : "r"(p) : "memory");
        const double warm = double(timer.nsecsElapsed()) / 1e6;
        std::printf("  (writing 64 MiB: %.1f ms into fresh pages, %.1f ms again)\n", fresh, warm);
        std::free(p);
    }

    std::printf("Table engine\n");
    if (appends) {
        inChild([&] {
            DataSet t;
            t.setFieldDefs(historyFields);
            t.setFileName(tablePath);
            t.createDataSet();
            // Made before the usage snapshot and the timer, so only append, setValue and post are
            // measured.
            const std::vector<QtRow> values = inQtTypes(data, rows);
            const Usage usage = Usage::now();
            timer.start();
            qint64 cpu = cpuNs();
            fill(t, data, values, rows);
            cpu = cpuNs() - cpu;
            reportRows("append + post (one row at a time)", rows, timer.nsecsElapsed(), cpu, usage);
            timer.start();
            // Timed apart from the appends, so the figure above covers the rows in memory only.
            t.saveToFile();
            report("save to file (QSaveFile)", rows, timer.nsecsElapsed());
            std::printf("  file size %.1f MiB; peak memory %.1f MiB\n",
                QFile(tablePath).size() / 1048576.0, peakMiB());
        });
    }
    if (others) {
        inChild([&] {
            // Printed beside the peak after the load, as the baseline the child starts from.
            const double before = peakMiB();
            // Freed memory stays with the process, so that the second load shows
            // the engine's own cost without the kernel handing out fresh pages
            // (on a busy virtual machine the first touch of a page dominates).
            mallopt(M_MMAP_THRESHOLD, 1 << 30);
            mallopt(M_TRIM_THRESHOLD, 1 << 30);
            DataSet t;
            t.setFileName(tablePath);
            timer.start();
            // The first open draws fresh memory; after close, the second open reuses the freed
            // heap kept by the mallopt settings above.
            t.open();
            report("load from file (open), fresh memory", t.recordCount(), timer.nsecsElapsed());
            std::printf("  peak memory %.1f MiB (%.1f MiB before the load)\n", peakMiB(), before);
            t.close();
            timer.start();
            t.open();
            report("load again (memory already paged in)", t.recordCount(), timer.nsecsElapsed());

            timer.start();
            // rows/s is computed from `rows` rather than from the loaded row count.
            t.setIndexFieldNames("AccountNo;Symbol");
            report("sort by AccountNo;Symbol (all rows)", rows, timer.nsecsElapsed());
            timer.start();
            // Matches the rows where i % 20 == 5 and (i / 20) % 50 == 7, which is i = 145 modulo
            // 1000. That is one row per day, so 500 rows out of 500,000.
            t.setFilter("[AccountNo] = '1000-105' AND [Symbol] = 'SYM7'");
            report("holding filter, sorted view", rows, timer.nsecsElapsed());
            std::printf("    -> %d rows in view\n", t.recordCount());
            timer.start();
            // The keys are compared as text. A key from 1 April such as "20100401…" is longer than
            // '20100401' and so sorts above it. The range therefore holds days 59 to 89 (1 to 31
            // March), which is 31 rows of the holding.
            t.setFilter("[AccountNo] = '1000-105' AND [Symbol] = 'SYM7' AND [DateCreated] >= "
                        "'20100301' AND "
                        "[DateCreated] <= '20100401'");
            report("date-range filter", rows, timer.nsecsElapsed());
            std::printf("    -> %d rows in view\n", t.recordCount());
            timer.start();
            // An empty filter shows every row again; the AccountNo;Symbol order set above stays.
            t.setFilter(QString());
            report("filter cleared (every row, sorted)", rows, timer.nsecsElapsed());
            t.close();
        });
        // The filter figure the window depends on: 100,000 rows.
        inChild([&] {
            DataSet s;
            s.setFieldDefs(historyFields);
            s.createDataSet();
            // std::min keeps a smaller row count from reading past the generated rows. No file
            // name is set, so this table lives only in memory.
            fill(s, data, inQtTypes(data, std::min(rows, 100000)), std::min(rows, 100000));
            s.setIndexFieldNames("AccountNo;Symbol");
            timer.start();
            const int repeats = 20;
            for (int i = 0; i < repeats; ++i)
                s.setFilter(QStringLiteral("[AccountNo] = '1000-%1'").arg(100 + i % 20));
            std::printf(
                "  account filter over %d rows, sorted:        %9.2f ms each (%d rows in view)\n",
                std::min(rows, 100000), double(timer.nsecsElapsed()) / 1e6 / repeats,
                s.recordCount());
            s.close();
        });
    }

    if (appends) {
        std::printf("SQLite %s (file database, one transaction, prepared statements)\n",
            sqlite3_libversion());
        inChild([&] {
            sqlite3 *db = nullptr;
            sqliteCheck(sqlite3_open(sqlitePath.toUtf8().constData(), &db), db, "open");
            // ID matches the engine's auto-incremented field, and LastUpdated is stored as integer
            // milliseconds.
            sqliteCheck(sqlite3_exec(db,
                            "CREATE TABLE History (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "FrstAccountNo TEXT, "
                            "AccountNo TEXT, Symbol TEXT, Name TEXT, Quantity REAL, Price REAL, "
                            "Extension REAL, "
                            "AveCost REAL, Difference REAL, PercentDiff REAL, LastUpdated INTEGER, "
                            "TranType TEXT, DateCreated TEXT)",
                            nullptr, nullptr, nullptr),
                db, "create");
            // The timing covers BEGIN, prepare, every insert and COMMIT, which is the whole
            // transaction.
            const Usage usage = Usage::now();
            timer.start();
            qint64 cpu = cpuNs();
            // One transaction for all rows, so each insert is not a commit of its own.
            sqliteCheck(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
            sqlite3_stmt *ins = nullptr;
            sqliteCheck(
                sqlite3_prepare_v2(db,
                    "INSERT INTO History (FrstAccountNo, AccountNo, Symbol, Name, Quantity, Price, "
                    "Extension, AveCost, Difference, PercentDiff, LastUpdated, TranType, "
                    "DateCreated) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                    -1, &ins, nullptr),
                db, "prepare");
            for (const Row &r : data) {
                sqlite3_bind_text(ins, 1, r.account.c_str(), int(r.account.size()), SQLITE_STATIC);
                sqlite3_bind_text(ins, 2, r.account.c_str(), int(r.account.size()), SQLITE_STATIC);
                sqlite3_bind_text(ins, 3, r.symbol.c_str(), int(r.symbol.size()), SQLITE_STATIC);
                sqlite3_bind_text(ins, 4, r.name.c_str(), int(r.name.size()), SQLITE_STATIC);
                sqlite3_bind_double(ins, 5, r.quantity);
                sqlite3_bind_double(ins, 6, r.price);
                sqlite3_bind_double(ins, 7, r.quantity * r.price);
                sqlite3_bind_double(ins, 8, r.aveCost);
                sqlite3_bind_double(ins, 9, r.quantity * (r.price - r.aveCost));
                sqlite3_bind_double(ins, 10, (r.price - r.aveCost) / r.aveCost * 100);
                sqlite3_bind_int64(ins, 11, r.updatedMs);
                sqlite3_bind_text(ins, 12, "Chart", 5, SQLITE_STATIC);
                sqlite3_bind_text(ins, 13, r.key.c_str(), int(r.key.size()), SQLITE_STATIC);
                sqliteCheck(sqlite3_step(ins), db, "insert");
                // Reset lets the prepared statement run again. Every parameter is bound anew for
                // each row.
                sqlite3_reset(ins);
            }
            sqlite3_finalize(ins);
            sqliteCheck(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
            reportRows("insert + commit", rows, timer.nsecsElapsed(), cpuNs() - cpu, usage);
            sqlite3_close(db);
            std::printf("  file size %.1f MiB; peak memory %.1f MiB\n",
                QFile(sqlitePath).size() / 1048576.0, peakMiB());
        });
    }
    if (others) {
        // The timing starts before sqlite3_open, so opening and preparing count toward the read.
        inChild([&] {
            const double before = peakMiB();
            sqlite3 *db = nullptr;
            timer.start();
            sqliteCheck(sqlite3_open(sqlitePath.toUtf8().constData(), &db), db, "open");
            sqlite3_stmt *sel = nullptr;
            sqliteCheck(
                sqlite3_prepare_v2(db, "SELECT * FROM History ORDER BY ID", -1, &sel, nullptr), db,
                "prepare");
            // Read into columns in memory, the way the engine holds them.
            std::vector<int> ids;
            // Text columns 1, 2, 3, 4, 12 and 13 and number columns 5 to 10, with ID and
            // LastUpdated stored apart, matching the CREATE TABLE order.
            std::vector<std::string> texts[6];
            std::vector<double> numbers[6];
            std::vector<qint64> stamps;
            int n = 0;
            while (sqlite3_step(sel) == SQLITE_ROW) {
                ids.push_back(sqlite3_column_int(sel, 0));
                const int textCols[6] = { 1, 2, 3, 4, 12, 13 };
                for (int k = 0; k < 6; ++k)
                    texts[k].emplace_back(
                        reinterpret_cast<const char *>(sqlite3_column_text(sel, textCols[k])),
                        size_t(sqlite3_column_bytes(sel, textCols[k])));
                for (int k = 0; k < 6; ++k)
                    numbers[k].push_back(sqlite3_column_double(sel, 5 + k));
                stamps.push_back(sqlite3_column_int64(sel, 11));
                ++n;
            }
            sqlite3_finalize(sel);
            sqlite3_close(db);
            report("read every row into memory", n, timer.nsecsElapsed());
            std::printf("  peak memory %.1f MiB (%.1f MiB before the read)\n", peakMiB(), before);
        });
    }

    // Reopening a growing table: each round opens the file, adds rows,
    // saves, closes. What stays resident with no table open must stay
    // within a small multiple of the table open, however many rounds.
    if (reopening) {
        // 400,000 rows at most at the start; 100 rounds of 40 rows bring the file to start + 4,000
        // rows.
        const int start = std::min(rows, 400000), added = 40, rounds = 100;
        // This first child builds and saves the file, so the measuring child below starts with
        // nothing of it in memory.
        inChild([&] {
            DataSet t;
            t.setFieldDefs(historyFields);
            t.setFileName(folder + "/Growing.cds");
            t.createDataSet();
            fill(t, data, inQtTypes(data, start), start);
            t.saveToFile();
        });
        // A process of its own, as a session that starts by loading the table.
        inChild([&] {
            const double base = residentMiB();
            const std::vector<QtRow> values = inQtTypes(data, added);
            DataSet t;
            t.setFileName(folder + "/Growing.cds");
            double open = 0, kept = 0, keptMost = 0;
            std::printf(
                "Reopening a growing table: %d rows, %d rounds of open, +%d rows, save, close\n",
                start, rounds, added);
            for (int round = 1; round <= rounds; ++round) {
                t.open();
                // Measured once, after the first open, as the memory a whole open table takes.
                if (round == 1)
                    open = residentMiB() - base;
                fill(t, data, values, added);
                t.saveToFile();
                t.close();
                // Returns free heap memory to the system, so `kept` counts only what the closed
                // table still holds.
                malloc_trim(0);
                kept = residentMiB() - base;
                keptMost = std::max(keptMost, kept);
                if (round == 1 || round % 25 == 0)
                    std::printf(
                        "  after round %3d: %6.1f MiB resident with no table open\n", round, kept);
            }
            // For example, a table that takes 60 MiB when open allows at most 120 MiB to stay
            // after any close.
            std::printf("  most kept after a close %.1f MiB; the table open at first takes %.1f "
                        "MiB; bound 2x that: %s\n",
                keptMost, open, keptMost <= 2 * open ? "held" : "EXCEEDED");
        });
    }
    return 0;
}
