// Kills a saving program and checks what it leaves. A child process keeps
// changing three tables (a Summary, a History and an Options table, with the
// program's field lists) and saves them one after another: small changes go
// out as appended blocks, larger ones (and the save after the appended part
// has grown to a quarter of the file) as a whole rewrite; every tenth change
// of a table is written by closing and opening it again instead of a save.
// The parent ends the child with SIGKILL after a random delay, then loads
// every table and compares it, row by row, with a model of the same changes
// kept in memory: each file must hold the state of the last save the child
// finished, or of the one it had begun. Temporaries left by a killed rewrite
// are counted and removed, as the program does at start-up.
//
// Usage: kill_bench [rounds] [max delay ms] [seed] [folder]
//        (defaults: 100 rounds, 250 ms, seed from the clock, a temporary folder)
// Exit status 0 when every table of every round was whole.

#include "platform/dataset/dataset.h"
#include "store/tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

using namespace FieldPos;

namespace {

enum Kind { Summary, History, Options, KindCount };

const std::array<QString, KindCount> fileNames
    = { Tables::SummaryFile, Tables::HistoryFile, Tables::OptionsFile };

QList<FieldDef> fieldsOf(Kind kind)
{
    switch (kind) {
    case Summary:
        return Tables::summaryFields();
    case History:
        return Tables::historyFields();
    case Options:
        return Tables::optionsFields();
    case KindCount:
        break;
    }
    return {};
}

// Summary and History keep their generation in the Quantity of their first
// row (symbol "GEN"), Options in QoteDelay of its one row.
int generationOf(DataSet &table, Kind kind)
{
    table.setIndexFieldNames(QStringLiteral("ID"));
    table.first();
    if (table.eof())
        return -1;
    return kind == Options ? table.value(OptQoteDelay).toInt()
                           : int(table.value(SumQuantity).toDouble());
}

void setGeneration(DataSet &table, Kind kind, int generation)
{
    table.setIndexFieldNames(QStringLiteral("ID"));
    table.first();
    table.edit();
    if (kind == Options)
        table.setValue(OptQoteDelay, generation);
    else
        table.setValue(SumQuantity, double(generation));
    table.post();
}

void appendRow(DataSet &table, QRandomGenerator &rng, int generation)
{
    table.append();
    table.setValue(SumFrstAccountNo, QStringLiteral("100"));
    table.setValue(SumAccountNo, QString::number(100 + rng.bounded(5)));
    table.setValue(SumSymbol, QStringLiteral("S%1").arg(rng.bounded(1000)));
    table.setValue(SumName, QStringLiteral("Holding added in generation %1").arg(generation));
    table.setValue(SumQuantity, double(rng.bounded(10000)) / 4);
    table.setValue(SumPrice, double(rng.bounded(100000)) / 8);
    table.post();
}

// The state of generation 0: the generation row and some rows of data.
void makeFirstState(DataSet &table, Kind kind)
{
    table.setFieldDefs(fieldsOf(kind));
    table.createDataSet();
    table.append();
    if (kind == Options) {
        table.setValue(OptQoteDelay, 0);
        table.post();
        return;
    }
    table.setValue(SumSymbol, QStringLiteral("GEN"));
    table.setValue(SumQuantity, 0.0);
    table.post();
    QRandomGenerator rng(kind);
    for (int i = 0, rows = kind == Summary ? 3000 : 500; i < rows; ++i)
        appendRow(table, rng, 0);
}

// The changes of one generation, the same in the child and in the model:
// they depend on the generation and on the rows alone.
void applyGeneration(DataSet &table, Kind kind, int generation)
{
    QRandomGenerator rng(quint32(generation * 7919 + kind));
    table.setIndexFieldNames(QStringLiteral("ID"));
    if (kind == Options) {
        table.first();
        table.edit();
        table.setValue(OptStyle, QStringLiteral("Style %1").arg(generation));
        table.setValue(OptLeft, int(rng.bounded(2000)));
        table.post();
    } else {
        // Now and then a large change, which only a whole rewrite can store.
        const bool large = rng.bounded(12) == 0;
        const int edits = large ? 400 : int(rng.bounded(1, 20));
        const int appends = kind == History ? int(rng.bounded(1, 12)) : int(rng.bounded(4));
        const int deletes = table.recordCount() > 100 ? int(rng.bounded(large ? 60 : 4)) : 0;
        for (int i = 0; i < edits; ++i) {
            table.setRecNo(1 + int(rng.bounded(table.recordCount() - 1)));
            table.edit();
            table.setValue(SumPrice, double(generation) + double(rng.bounded(1000)) / 16);
            table.setValue(SumName, QStringLiteral("Edited in generation %1").arg(generation));
            table.post();
        }
        for (int i = 0; i < appends; ++i)
            appendRow(table, rng, generation);
        for (int i = 0; i < deletes; ++i) {
            table.setRecNo(1 + int(rng.bounded(table.recordCount() - 1)));
            table.deleteRecord();
        }
    }
    setGeneration(table, kind, generation);
}

// --- the child: saves until it is killed ------------------------------------------

void say(const char *what, Kind kind, int generation, const char *how = "")
{
    std::printf("%s %d %d %s\n", what, int(kind), generation, how);
    std::fflush(stdout);
}

ino_t inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

int runChild(const QString &folder)
{
    std::array<DataSet, KindCount> tables;
    std::array<int, KindCount> generation {};
    for (int k = 0; k < KindCount; ++k) {
        const Kind kind = Kind(k);
        const QString path = folder + QLatin1Char('/') + fileNames[k];
        tables[k].setFileName(path);
        if (QFileInfo::exists(path)) {
            tables[k].open();
            generation[k] = generationOf(tables[k], kind);
        } else {
            say("begin", kind, 0);
            makeFirstState(tables[k], kind);
            tables[k].saveToFile();
            say("done", kind, 0, "rewrite");
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (int round = 0; round < 1000000; ++round) {
        for (int k = 0; k < KindCount; ++k) {
            const Kind kind = Kind(k);
            const int next = ++generation[k];
            const ino_t before = inodeOf(tables[k].fileName());
            say("begin", kind, next);
            applyGeneration(tables[k], kind, next);
            if (next % 10 == 0) {
                tables[k].close(); // writes the change as a save would
                tables[k].open();
            } else {
                tables[k].saveToFile();
            }
            say("done", kind, next, inodeOf(tables[k].fileName()) == before ? "append" : "rewrite");
        }
    }
    return 0;
}

// --- the parent ----------------------------------------------------------------

struct Model
{
    DataSet table; // no file: only the rows
    int generation = -1;

    void advanceTo(Kind kind, int target)
    {
        if (generation < 0 && target >= 0) {
            makeFirstState(table, kind);
            generation = 0;
        }
        while (generation < target)
            applyGeneration(table, kind, ++generation);
    }
};

// Empty when `loaded` holds exactly the rows of `model`, else the first difference.
QString difference(DataSet &loaded, DataSet &model)
{
    loaded.setIndexFieldNames(QStringLiteral("ID"));
    model.setIndexFieldNames(QStringLiteral("ID"));
    if (loaded.recordCount() != model.recordCount())
        return QStringLiteral("%1 rows, expected %2")
            .arg(loaded.recordCount())
            .arg(model.recordCount());
    if (loaded.fieldDefs() != model.fieldDefs())
        return QStringLiteral("another field list");
    for (int row = 0; row < model.recordCount(); ++row)
        for (int f = 0; f < model.fieldCount(); ++f)
            if (loaded.valueAt(row, f) != model.valueAt(row, f))
                return QStringLiteral("row %1 field %2: %3, expected %4")
                    .arg(row)
                    .arg(f)
                    .arg(loaded.valueAt(row, f).toString(), model.valueAt(row, f).toString());
    return {};
}

struct Figures
{
    int rounds = 0, failures = 0, killedMidSave = 0, killedBeforeFirstSave = 0, leftovers = 0;
    int finishedNew = 0; // tables whose begun save had reached the disk when the kill came
    std::map<QString, int> saves; // finished saves by kind
    qint64 largestFile = 0;
};

int runParent(int rounds, int maxDelayMs, quint32 seed, const QString &folder)
{
    QRandomGenerator rng(seed);
    std::array<Model, KindCount> models;
    Figures figures;
    QElapsedTimer clock;
    clock.start();
    std::printf("kill_bench: %d rounds, kill after 0-%d ms, seed %u, folder %s\n", rounds,
        maxDelayMs, seed, qPrintable(folder));

    for (int round = 0; round < rounds; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child"), folder });
        if (!child.waitForStarted()) {
            std::fprintf(stderr, "cannot start the child: %s\n", qPrintable(child.errorString()));
            return 2;
        }
        // The delay counts from the end of its loading, so that the kills
        // fall among the saves.
        QByteArray output;
        while (!output.contains("ready\n") && child.waitForReadyRead(10000))
            output += child.readAllStandardOutput();
        QThread::msleep(rng.bounded(maxDelayMs + 1));
        child.kill(); // SIGKILL
        child.waitForFinished(-1);
        if (child.exitStatus() != QProcess::CrashExit) {
            std::fprintf(stderr, "round %d: the child ended by itself: %s\n", round,
                child.readAllStandardError().constData());
            return 2;
        }
        ++figures.rounds;

        // Per table: the last save finished and the save begun after it.
        std::array<int, KindCount> done, begun;
        done.fill(-2);
        begun.fill(-2);
        bool anyDone = false;
        output += child.readAllStandardOutput();
        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() < 3)
                continue;
            const int kind = parts[1].toInt(), generation = parts[2].toInt();
            if (parts[0] == "begin") {
                begun[kind] = generation;
            } else if (parts[0] == "done") {
                done[kind] = generation;
                anyDone = true;
                ++figures.saves[QString::fromLatin1(parts.value(3))];
            }
        }
        if (!anyDone)
            ++figures.killedBeforeFirstSave;

        QDir dir(folder);
        const QStringList leftovers
            = Tables::leftoverTemporaries(dir.entryList(QDir::Files | QDir::Hidden));
        figures.leftovers += int(leftovers.size());
        for (const QString &name : leftovers)
            dir.remove(name);

        for (int k = 0; k < KindCount; ++k) {
            const Kind kind = Kind(k);
            Model &model = models[k];
            const int finished = done[k] != -2 ? done[k] : model.generation;
            const bool midSave = begun[k] != -2 && begun[k] > finished;
            if (midSave)
                ++figures.killedMidSave;
            const QString path = dir.filePath(fileNames[k]);
            QString problem;
            int onDisk = -1;
            if (!QFileInfo::exists(path)) {
                if (finished >= 0)
                    problem = QStringLiteral("the file is gone");
            } else {
                DataSet loaded;
                try {
                    loaded.loadFromFile(path);
                    onDisk = generationOf(loaded, kind);
                    figures.largestFile = std::max(figures.largestFile, QFileInfo(path).size());
                    if (onDisk != finished && !(midSave && onDisk == begun[k])) {
                        problem
                            = QStringLiteral("holds generation %1; the last save finished was %2")
                                  .arg(onDisk)
                                  .arg(finished);
                    } else {
                        if (onDisk != finished)
                            ++figures.finishedNew;
                        model.advanceTo(kind, onDisk);
                        problem = difference(loaded, model.table);
                    }
                } catch (const DataSetError &e) {
                    problem = QStringLiteral("cannot be loaded: ") + e.message();
                }
            }
            if (!problem.isEmpty()) {
                ++figures.failures;
                std::printf(
                    "round %d: %s %s\n", round, qPrintable(fileNames[k]), qPrintable(problem));
                // Go on from what the file holds, so later rounds still check.
                model.table.close();
                model.generation = -1;
                if (onDisk >= 0) {
                    model.table.loadFromFile(path);
                    model.generation = onDisk;
                }
                std::fflush(stdout);
            }
        }
    }

    const double seconds = double(clock.elapsed()) / 1000;
    std::printf("rounds %d in %.1f s, tables checked %d, not whole %d\n", figures.rounds, seconds,
        figures.rounds * KindCount, figures.failures);
    std::printf("saves finished before the kills: %d appended blocks, %d whole rewrites\n",
        figures.saves["append"], figures.saves["rewrite"]);
    std::printf("kills during a save: %d (the new state already on disk in %d), before the first "
                "save: %d\n",
        figures.killedMidSave, figures.finishedNew, figures.killedBeforeFirstSave);
    std::printf(
        "temporaries of killed rewrites removed: %d; generations reached: Summary %d, History %d, "
        "Options %d; largest file %lld bytes\n",
        figures.leftovers, models[Summary].generation, models[History].generation,
        models[Options].generation, static_cast<long long>(figures.largestFile));
    return figures.failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--child"))
        return runChild(args.value(2));

    const int rounds = args.size() > 1 ? args[1].toInt() : 100;
    const int maxDelayMs = args.size() > 2 ? args[2].toInt() : 250;
    const quint32 seed
        = args.size() > 3 ? args[3].toUInt() : quint32(QDateTime::currentMSecsSinceEpoch());
    QTemporaryDir temporary;
    const QString folder = args.size() > 4 ? args[4] : temporary.path();
    if (rounds <= 0 || maxDelayMs < 0 || folder.isEmpty() || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "usage: kill_bench [rounds] [max delay ms] [seed] [folder]\n");
        return 2;
    }
    return runParent(rounds, maxDelayMs, seed, folder);
}
