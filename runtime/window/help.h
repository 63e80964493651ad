// help.h: the help window over the program's HTML help document.
//
// The document has one anchor per help keyword, named after the keyword without its leading
// "~" (<a name="TABCONT">, or id="TABCONT"); the anchors CONTENTS, INDEX and
// HOW_TO_USE_HELP hold the contents, the keyword index and the guide to using help.
// F1 in any window, and a program's Help buttons (showHelp(w.helpKeyword())), open it.
#pragma once

#include <QString>
#include <vector>

namespace vel {

// Names the help file: an absolute path, or a name looked up in the current folder, beside the
// program, in ../share/velmoran beside it (where it is installed) and in the resources
// (":/help/NAME").
void setHelpFile(const QString& name);
QString helpFile(); // resolved path, empty when none was found

void showHelp(const QString& keyword); // opens (or raises) the help window at the keyword
void showHelpContents();
void showHelpIndex();
void showHelpSearch(); // the index, with the search over the topics' titles beside it
void showHelpHowTo();
QString helpAnchorShown(); // the anchor the help window shows, empty when closed
void closeHelp();

// The window keeps the steps taken in it: Back (Alt+Left) and Forward (Alt+Right) retrace
// them, Escape closes it, and its status bar names the topic a link under the pointer
// leads to.

// A topic a user can look for: a section's heading or a subject of the index, and the anchor
// it opens. Keywords ("~TABCONT") are the program's names for anchors, never a topic.
struct HelpTopic {
    QString title;
    QString anchor;
    bool operator==(const HelpTopic&) const = default;
};
std::vector<HelpTopic> helpTopics(); // of the help file, in document order
// The topics whose title has a word beginning with each of the words typed (any letter
// case), sorted by title; all of them when nothing is typed.
std::vector<HelpTopic> searchHelpTopics(const std::vector<HelpTopic>& topics,
                                        const QString& words);

} // namespace vel
