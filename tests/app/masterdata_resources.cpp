// Resource lists, resource form, group list and group form through real windows.
#include "masterdata_fixture.h"

#include "core/request.h"
#include "core/resourceselection.h"
#include "masterdata/resources.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace mdtest;

namespace {

enum { LIST = 1, SELECT = 2, INSERT = 3, CHANGE = 4, DELETE = 5, CLOSE = 6 };
enum { SHORTNAME = 11, LONGNAME = 13, OK = 30, CANCEL = 31 };
enum { G_NAME = 11, G_MEMBERS = 12, G_INSERT = 13, G_DELETE = 14, G_CLOSE = 15 };

int32_t answered = -1;
std::vector<std::string> returned;

QCoro::Task<> selectResources() {
    ResourceSelection.clear();
    RequestCode = REQUEST_SELECT;
    co_await call(BROWSERESOURCEM);
    answered = ResponseCode;
    returned.assign(ResourceSelection.begin(), ResourceSelection.end());
    ResourceSelection.clear();
}

QCoro::Task<> selectResource() {
    RequestCode = REQUEST_SELECT;
    co_await call(BROWSERESOURCE);
    answered = ResponseCode;
}

class ResourceWindows : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        answered = -1;
        returned.clear();
        group("ALL");
    }
    void rightClick(int control) {
        auto* tree = h.w()->widget(control)->findChild<QTreeWidget*>();
        ASSERT_NE(tree, nullptr);
        QMetaObject::invokeMethod(tree, "customContextMenuRequested", Q_ARG(QPoint, QPoint(2, 2)));
        h.settle();
    }
    std::string selectedCell(int control) {
        return h.cell(control, h.choice(control)).toStdString();
    }
};

} // namespace

// Marking two rows and pressing Select returns exactly those two short names.
TEST_F(ResourceWindows, MultipleSelectReturnsTheMarkedRows) {
    for (const char* r : {"R1", "R2", "R3", "R4"})
        resource(r);
    h.open(selectResources);
    EXPECT_FALSE(h.w()->has(CHANGE));
    rightClick(LIST);
    ASSERT_EQ(h.popups.size(), 1u);
    EXPECT_EQ(h.popups[0], "Insert|-|Select");
    h.mark(LIST, {2, 4});
    h.click(SELECT);
    EXPECT_EQ(answered, RESPONSE_COMPLETED);
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_EQ(returned[0], "R2" + std::string(18, ' '));
    EXPECT_EQ(returned[1].substr(0, 10), "R4        ");
}

// Opened to select, the resource list keeps Change and Delete off; typing
// builds a search text that re-positions the list as it grows.
TEST_F(ResourceWindows, SelectingListAndIncrementalSearch) {
    for (const char* r : {"Alpha", "Room1", "Room2", "Rover", "Zed"})
        resource(r);
    h.open(selectResource);
    EXPECT_TRUE(h.visible(SELECT));
    EXPECT_FALSE(h.enabled(CHANGE));
    EXPECT_FALSE(h.enabled(DELETE));
    h.press(QKeyCombination(Qt::ShiftModifier, Qt::Key_R).toCombined(), LIST);
    EXPECT_EQ(selectedCell(LIST), "Room1");
    h.press(Qt::Key_O, LIST);
    h.press(Qt::Key_V, LIST);
    EXPECT_EQ(selectedCell(LIST), "Rover");
    h.press(Qt::Key_Backspace, LIST);
    EXPECT_EQ(selectedCell(LIST), "Room1");
    h.click(SELECT);
    EXPECT_EQ(answered, RESPONSE_COMPLETED);
    EXPECT_EQ(text(rt::view(RES.RESOURCE)), "Room1");
}

// A new resource joins "ALL"; a name that differs from another only in case
// is refused with the duplicate message; a rename reaches every group.
TEST_F(ResourceWindows, FormKeepsAllInStep) {
    group("TEAM");
    resource("Room1");
    member("ALL", "Room1");
    member("TEAM", "Room1");
    h.open(BROWSERESOURCE);
    h.click(INSERT);
    h.type(SHORTNAME, "ROOM1");
    h.click(OK);
    ASSERT_FALSE(h.messages.empty());
    EXPECT_EQ(h.messages.back().text,
              "Adding this record creates a duplicate entry for the key:Short Name Order");
    h.type(SHORTNAME, "R2");
    h.type(LONGNAME, "Second room");
    h.click(OK);
    EXPECT_EQ(resources(), (Strings{"R2", "Room1"}));
    EXPECT_EQ(members(), (Strings{"ALL:R2", "ALL:Room1", "TEAM:Room1"}));
    // Rename Room1 (row 2).
    h.choose(LIST, 2);
    h.click(CHANGE);
    h.type(SHORTNAME, "Room9");
    h.click(OK);
    EXPECT_EQ(members(), (Strings{"ALL:R2", "ALL:Room9", "TEAM:Room9"}));
    std::size_t shown = h.messages.size();
    // A resource missing from "ALL" is reported when it is renamed.
    h.choose(LIST, 1);
    closeAll(); // the list's page stays; the files are reopened below
    openAll();
    ri::clearBuffer(GROUPRESOURCES);
    rt::assign(GRP.GROUP, "ALL");
    rt::assign(GRP.RESOURCES, "R2");
    find(GROUPRESOURCES, GRP_t::GROUP_KEY);
    rt::Delete(GROUPRESOURCES);
    h.click(CHANGE);
    h.type(SHORTNAME, "R3");
    h.click(OK);
    ASSERT_EQ(h.messages.size(), shown + 1);
    EXPECT_TRUE(h.messages.back().text.startsWith("ALL Group list may not be accurate."));
    EXPECT_EQ(resources(), (Strings{"R3", "Room9"}));
}

// Dragging the group list's thumb to 50 shows the first group from "MF" on.
TEST_F(ResourceWindows, GroupThumbUsesThePrefixTable) {
    for (const char* g : {"BETA", "BOX", "MAIN", "MFG", "NORTH", "ZULU"})
        group(g);
    h.open(BROWSEGROUPS);
    h.dragThumb(LIST, 50);
    EXPECT_EQ(selectedCell(LIST), "MFG");
    h.dragThumb(LIST, 5);
    EXPECT_EQ(selectedCell(LIST), "BETA");
    EXPECT_EQ(h.w()->thumb(LIST), 6); // the first entry not before "BETA" is "BF"
}

// A new group form with a blank name cannot add members; once named the
// group is added and members picked in the multiple-select list join it;
// a second rename keeps them.
TEST_F(ResourceWindows, GroupFormAddsMembersAndSurvivesRenames) {
    for (const char* r : {"R1", "R2", "R3"})
        resource(r);
    h.open(BROWSEGROUPS);
    h.click(INSERT);
    ASSERT_NE(h.window("Update Group Lists"), nullptr);
    EXPECT_FALSE(h.enabled(G_INSERT));
    EXPECT_FALSE(h.enabled(G_DELETE));
    h.type(G_NAME, "TEAM");
    EXPECT_TRUE(h.enabled(G_INSERT));
    EXPECT_EQ(groups(), (Strings{"ALL", "TEAM"}));
    h.click(G_INSERT);
    ASSERT_NE(h.window("Browse Resources - Multiple Select"), nullptr);
    h.mark(LIST, {1, 3});
    h.click(SELECT);
    EXPECT_EQ(h.rows(G_MEMBERS), 2);
    // Picking one already there adds nothing for it.
    h.click(G_INSERT);
    h.mark(LIST, {1, 2});
    h.click(SELECT);
    EXPECT_EQ(members(), (Strings{"TEAM:R1", "TEAM:R2", "TEAM:R3"}));
    h.type(G_NAME, "CREW");
    h.type(G_NAME, "STAFF");
    EXPECT_EQ(groups(), (Strings{"ALL", "STAFF"}));
    EXPECT_EQ(members(), (Strings{"STAFF:R1", "STAFF:R2", "STAFF:R3"}));
    EXPECT_EQ(h.rows(G_MEMBERS), 3);
    h.choose(G_MEMBERS, 2);
    h.click(G_DELETE);
    EXPECT_EQ(members(), (Strings{"STAFF:R1", "STAFF:R3"}));
    h.click(G_CLOSE);
    EXPECT_EQ(h.rows(LIST), 2);
}

// Deleting from the resource list: a booked resource is refused (message 13
// names RESACT, then message 18 offers a retry); an unbooked one goes with its
// memberships.
TEST_F(ResourceWindows, DeleteFromTheList) {
    resource("R1");
    resource("R2");
    member("ALL", "R1");
    member("ALL", "R2");
    client("Alpha");
    booking(1, "Alpha", "", {"R1"});
    h.open(BROWSERESOURCE);
    h.choose(LIST, 1);
    h.answer(Button::Ok); // confirm
    h.answer(Button::Ok); // message 13
    h.answer(Button::No); // message 18: do not try again
    h.click(DELETE);
    ASSERT_EQ(h.messages.size(), 3u);
    EXPECT_TRUE(h.messages[1].text.contains("the file RESACT."));
    EXPECT_EQ(h.messages[2].title, "Record Update Error");
    EXPECT_EQ(h.rows(LIST), 2);
    h.choose(LIST, 2);
    h.answer(Button::Ok);
    h.click(DELETE);
    EXPECT_EQ(h.messages.size(), 4u) << "no ALL warning: R2 was in ALL";
    EXPECT_EQ(h.rows(LIST), 1);
    EXPECT_EQ(resources(), (Strings{"R1"}));
    EXPECT_EQ(members(), (Strings{"ALL:R1"}));
}

// The member list of a group takes the one-letter locator within the group.
TEST_F(ResourceWindows, MemberListLocator) {
    group("TEAM");
    for (const char* r : {"ALPHA", "MIKE", "ZULU"})
        member("TEAM", r);
    member("ALL", "MAX"); // another group's member is not in this list
    ri::clearBuffer(GROUP);
    rt::assign(GRO.GROUP, "TEAM");
    find(GROUP, GRO_t::GROUP_KEY);
    job = []() -> QCoro::Task<> {
        RequestCode = REQUEST_CHANGE;
        co_await call(UPDATEGROUP2);
    };
    h.open(runJob);
    ASSERT_NE(h.window("Update Group Lists"), nullptr);
    EXPECT_EQ(h.rows(G_MEMBERS), 3);
    h.press(Qt::Key_M, G_MEMBERS);
    EXPECT_EQ(selectedCell(G_MEMBERS), "MIKE");
    h.press(Qt::Key_Z, G_MEMBERS);
    EXPECT_EQ(selectedCell(G_MEMBERS), "ZULU");
}
