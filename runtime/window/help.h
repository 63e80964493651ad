// help.h: the help window over the program's HTML help document.
//
// The document has one anchor per help keyword, named after the keyword without its leading
// "~" (<a name="TABCONT">, or id="TABCONT"); the anchors CONTENTS, INDEX and
// HOW_TO_USE_HELP hold the contents, the keyword index and the guide to using help.
// F1 in any window, and a program's Help buttons (showHelp(w.helpKeyword())), open it.
#pragma once

#include <QString>

namespace vel {

// Names the help file: an absolute path, or a name looked up in the current folder, beside the
// program, in ../share/velmoran beside it (where it is installed) and in the resources
// (":/help/NAME").
void setHelpFile(const QString& name);
QString helpFile(); // resolved path, empty when none was found

void showHelp(const QString& keyword); // opens (or raises) the help window at the keyword
void showHelpContents();
void showHelpIndex();
void showHelpHowTo();
QString helpAnchorShown(); // the anchor the help window shows, empty when closed
void closeHelp();

} // namespace vel
