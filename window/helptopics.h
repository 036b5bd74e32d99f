#pragma once

#include <QString>
#include <QStringList>

// The help window's topics as data: which lines of the help text each topic
// shows, which contents item goes with it, and how a topic is chosen from the
// main window's tab or from the dialog that asked.
namespace HelpTopics {

constexpr int TopicCount = 9;
constexpr int HelpLineCount = 118;

// Contents items, in list order.
const QStringList &contentsItems(); // "Quotes" ... "About"

struct Range
{
    int first; // line of the help text, from 0
    int count;
};
Range topicLines(int topic); // topic 1..9; {0, 0} outside

// Contents row selected while a topic shows; -1 for the topics that have no
// item of their own (7 merge, 8 names).
int contentsRowOfTopic(int topic);
// Topic of a contents row; 0 for a row outside the list.
int topicOfContentsRow(int row);

// The topic for the main window's active tab (0 Quotes .. 4 Options) and the
// dialog flags; a later flag wins when several are set.
int chooseTopic(int activeTab, bool fromPrint, bool fromMerge, bool fromNames);

// The store pages of the program's editions for phones and tablets, opened by
// "About" and named in its topic.
QStringList storePages();

// The whole help text (the topics in order, HelpLineCount lines), read from
// the compiled-in resource, with the store page addresses filled in.
QStringList helpText();

} // namespace HelpTopics
