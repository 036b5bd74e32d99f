#include "window/helptopics.h"

#include <QFile>

// Resources compiled into a static library must be registered by hand.
static void initHelpResource()
{
    Q_INIT_RESOURCE(help);
}

namespace HelpTopics {

namespace {

    // Lines of each topic in the help text; every topic but the last ends with a
    // blank line.
    constexpr Range Ranges[TopicCount] = { { 0, 28 }, { 28, 14 }, { 42, 9 }, { 51, 7 }, { 58, 28 },
        { 86, 7 }, { 93, 7 }, { 100, 7 }, { 107, 11 } };

    const char *const TopicFiles[TopicCount]
        = { ":/help/topic1-quotes.md", ":/help/topic2-purchases.md", ":/help/topic3-graphs.md",
              ":/help/topic4-history.md", ":/help/topic5-options.md", ":/help/topic6-reports.md",
              ":/help/topic7-merge.md", ":/help/topic8-names.md", ":/help/topic9-about.md" };

    // Contents row -> topic: "Reports" lies before "Options" in the list.
    constexpr int RowTopics[] = { 1, 2, 3, 4, 6, 5, 9 };

} // namespace

const QStringList &contentsItems()
{
    static const QStringList items
        = { "Quotes", "Purchases", "Graphs", "History", "Reports", "Options", "About" };
    return items;
}

Range topicLines(int topic)
{
    if (topic < 1 || topic > TopicCount)
        return { 0, 0 };
    return Ranges[topic - 1];
}

int contentsRowOfTopic(int topic)
{
    for (int row = 0; row < int(std::size(RowTopics)); ++row)
        if (RowTopics[row] == topic)
            return row;
    return -1;
}

int topicOfContentsRow(int row)
{
    if (row < 0 || row >= int(std::size(RowTopics)))
        return 0;
    return RowTopics[row];
}

int chooseTopic(int activeTab, bool fromPrint, bool fromMerge, bool fromNames)
{
    int topic = (activeTab >= 0 && activeTab <= 4) ? activeTab + 1 : 1;
    if (fromPrint)
        topic = 6;
    if (fromMerge)
        topic = 7;
    if (fromNames)
        topic = 8;
    return topic;
}

QStringList storePages()
{
    // The editions for phones and tablets; change them here only.
    return { QStringLiteral("https://windledger.example.com/store/ios"),
        QStringLiteral("https://windledger.example.com/store/android") };
}

QStringList helpText()
{
    initHelpResource();
    const QStringList pages = storePages();
    QStringList lines;
    for (const char *name : TopicFiles) {
        QFile file(QString::fromLatin1(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QString text = QString::fromUtf8(file.readAll());
        text.replace(QLatin1String("@STOREPAGE1@"), pages.value(0));
        text.replace(QLatin1String("@STOREPAGE2@"), pages.value(1));
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        lines += text.split(QLatin1Char('\n'));
    }
    return lines;
}

} // namespace HelpTopics
