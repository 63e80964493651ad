// A folder without region locks: the user is told once that the data files are
// open for this workstation only.
#include "core/dict/files.h"
#include "core/unshared.h"
#include "runtime/files.h"
#include "runtime/testing/window_test.h"

using namespace vel;
using namespace vel::testing;

namespace {
// Calls the engine's notify hook directly with note codes and checks which message boxes follow,
// without opening a real file. The boxes are counted only after h.settle(). The hook belongs to
// the whole process, so each test saves it before installing the warning and puts it back at the
// end.
class UnsharedFolder : public WindowTest {};
} // namespace

TEST_F(UnsharedFolder, WarnsOnceAndNamesTheFile) {
    auto saved = rt::engineHooks().notify;
    installUnsharedFolderWarning();
    auto& notify = rt::engineHooks().notify;
    notify(TWL_NOTE_OPENED, &dict::CLIENT, TWL_MODE_APP); // an ordinary open says nothing
    notify(TWL_NOTE_UNSHARED, &dict::CLIENT, TWL_MODE_APP);
    // A second file with the same trouble brings no second box, so the only message names CLIENT.
    notify(TWL_NOTE_UNSHARED, &dict::GROUP, TWL_MODE_APP);
    h.settle();
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].title.toStdString(), "Folder Cannot Be Shared");
    EXPECT_TRUE(h.messages[0].text.contains("CLIENT"));
    EXPECT_TRUE(h.messages[0].text.contains("this workstation only"));
    rt::engineHooks().notify = saved;
}

TEST_F(UnsharedFolder, AFileInUseElsewhereAndAnUnfinishedChangeAreExplained) {
    auto saved = rt::engineHooks().notify;
    installUnsharedFolderWarning();
    auto& notify = rt::engineHooks().notify;
    notify(TWL_NOTE_IN_USE, &dict::CLIENT, 0);
    notify(TWL_NOTE_IN_USE, &dict::CLIENT, 0); // while its box is up: said once
    h.settle();
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].title.toStdString(), "File In Use");
    EXPECT_TRUE(h.messages[0].text.contains("CLIENT"));
    EXPECT_TRUE(h.messages[0].text.contains(".lck"));
    // A different note about another file still gets its own box, which shows that saying one
    // thing once does not silence the rest.
    notify(TWL_NOTE_UNFINISHED, &dict::GROUP, TWL_Put);
    h.settle();
    ASSERT_EQ(h.messages.size(), 2u);
    EXPECT_EQ(h.messages[1].title.toStdString(), "Change Not Finished");
    EXPECT_TRUE(h.messages[1].text.contains("GROUP"));
    rt::engineHooks().notify = saved;
}
