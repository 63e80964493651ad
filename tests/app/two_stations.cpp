// Two stations on one data folder, each a process of its own with its own
// windows: station B (this test) and station A (StationA.*, started by it).
// Each case says what A does and where it stops, what B does meanwhile, what B
// is told, and what the files hold afterwards (read back, and `twl check`).
#include "two_stations_support.h"

#include "core/request.h"
#include "core/ri/ops.h"
#include "masterdata/browseclient.h"
#include "masterdata/resources.h"
#include "records/table.h"

#include <QDir>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

using namespace mdtest;
using namespace twotest;

namespace {

// Lists: Browse Clients, Browse Resources, Browse Group Lists and the
// multiple-select list share their control numbers.
enum { LIST = 1, SELECT = 2, INSERT = 3, CHANGE = 4, DELETE = 5, CLOSE = 6 };
// Update Client and Update Resource Entry.
enum { NAME = 11, CONTACT = 13, LONGNAME = 13, PHONE = 15, OK = 30, CANCEL = 31, STATUS = 40 };
// Update Group Lists.
enum { G_NAME = 11, G_MEMBERS = 12, G_INSERT = 13, G_CLOSE = 15 };

constexpr char kDeleted[] = "This record was deleted by another station.";

Procedure listOf(const std::string& name) {
    if (name == "clients") return &BROWSECLIENT;
    if (name == "resources") return &BROWSERESOURCE;
    return &BROWSEGROUPS;
}

// ---- station A -------------------------------------------------------------------------

std::vector<std::string> g_stops;

void stopIfAsked(const std::string& point) {
    if (std::find(g_stops.begin(), g_stops.end(), point) != g_stops.end()) raise(SIGSTOP);
}

// "create:GROUPRESOURCES:locked": a step of the engine's Create of that file.
void createStep(const std::string& fileName, const char* step) {
    std::string stem = fileName.substr(0, fileName.find('.'));
    std::transform(stem.begin(), stem.end(), stem.begin(), ::toupper);
    stopIfAsked("create:" + stem + ":" + step);
}

void beforeCommit() {
    stopIfAsked("commit");
}

std::vector<std::string> split(const QString& text, QChar by) {
    std::vector<std::string> out;
    for (const QString& part : text.split(by, Qt::SkipEmptyParts))
        out.push_back(part.toStdString());
    return out;
}

class StationA : public vel::testing::WindowTest {
protected:
    std::vector<std::string> args;
    bool active = false;

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("VEL_STATION_DIR"))
            GTEST_SKIP() << "station A of the SharedFolder cases, started by them";
        active = true;
        WindowTest::SetUp();
        QDir::setCurrent(qEnvironmentVariable("VEL_STATION_DIR"));
        rt::installEngine();
        args = split(qEnvironmentVariable("VEL_STATION_ARGS"), '|');
        g_stops = split(qEnvironmentVariable("VEL_STATION_STOP"), ',');
        twl::testing::setCreateStepHook(&createStep);
        ri::testing::setBeforeCommit(&beforeCommit);
    }
    void TearDown() override {
        if (!active) return;
        WindowTest::TearDown();
        EXPECT_FALSE(h.haltText.has_value()) << h.haltText->toStdString();
    }
    std::string arg(std::size_t i) const { return i < args.size() ? args[i] : std::string(); }
    void chooseRow(int list, const std::string& text) {
        for (int r = 1; r <= h.rows(list); ++r)
            if (h.cell(list, r).trimmed().toStdString() == text) {
                h.choose(list, r);
                return;
            }
        FAIL() << "no row " << text;
    }
};

} // namespace

// args: list (clients, resources, groups), row. Deletes the row as a user does.
TEST_F(StationA, DeleteRow) {
    h.open(listOf(arg(0)));
    const int before = h.rows(LIST);
    chooseRow(LIST, arg(1));
    h.answer(Button::Ok); // message 32: confirm
    h.click(DELETE);
    EXPECT_EQ(h.rows(LIST), before - 1);
    EXPECT_EQ(h.messages.size(), 1u);
    h.click(CLOSE);
}

// args: list, row, control, value. Changes one field of the row's form and saves.
TEST_F(StationA, ChangeField) {
    h.open(listOf(arg(0)));
    chooseRow(LIST, arg(1));
    h.click(CHANGE);
    h.type(std::stoi(arg(2)), QString::fromStdString(arg(3)));
    if (arg(0) == "groups")
        h.click(G_CLOSE);
    else
        h.click(OK);
    EXPECT_EQ(h.windowCount(), 1) << "the form closed";
    EXPECT_TRUE(h.messages.empty());
    h.click(CLOSE);
}

// args: short name. Adds a resource through the resource list and its form.
TEST_F(StationA, AddResource) {
    h.open(BROWSERESOURCE);
    h.click(INSERT);
    ASSERT_NE(h.window("Update Resource Entry"), nullptr);
    h.type(NAME, QString::fromStdString(arg(0)));
    h.click(OK);
    EXPECT_EQ(h.windowCount(), 1);
    EXPECT_TRUE(h.messages.empty());
    h.click(CLOSE);
}

// args: group, resource. Adds the resource to the group in Update Group Lists.
TEST_F(StationA, AddMember) {
    h.open(BROWSEGROUPS);
    chooseRow(LIST, arg(0));
    h.click(CHANGE);
    ASSERT_NE(h.window("Update Group Lists"), nullptr);
    const int before = h.rows(G_MEMBERS);
    h.click(G_INSERT);
    chooseRow(LIST, arg(1));
    h.mark(LIST, {h.choice(LIST)});
    h.click(SELECT);
    EXPECT_EQ(h.rows(G_MEMBERS), before + 1);
    h.click(G_CLOSE);
    h.click(CLOSE);
}

// ---- station B: the cases ----------------------------------------------------------------

namespace {

std::string field(std::string_view f) {
    return std::string(rt::clip(f));
}

} // namespace

// Fault: a change saved over a record that another station deleted added it
// again. Now B is told that it was deleted (message 37), no retry is offered,
// and the form keeps what B typed as a new record that only a deliberate OK
// adds.
TEST_F(SharedFolder, ChangeOfARecordAnotherStationDeleted) {
    struct Case {
        const char* name;
        const char* list;
        const char* row;
        const char* form;
        int field;
        const char* value;
        bool changedFirst; // A changes it first; B's 15 and 16; A deletes before B's Yes
        bool addAgain;     // B presses OK once more: a deliberate Add
        Strings records;   // clients "name:phone" / resources "name:long name"
        Strings members;
    };
    const Case cases[] = {
        {"client, given up",
         "clients",
         "Echo",
         "Update Client",
         PHONE,
         "555",
         false,
         false,
         {"Alpha:111"},
         {"ALL:R1", "ALL:R2"}},
        {"client, added deliberately",
         "clients",
         "Echo",
         "Update Client",
         PHONE,
         "555",
         false,
         true,
         {"Alpha:111", "Echo:555"},
         {"ALL:R1", "ALL:R2"}},
        {"client, deleted while B was asked to retry",
         "clients",
         "Echo",
         "Update Client",
         PHONE,
         "555",
         true,
         false,
         {"Alpha:111"},
         {"ALL:R1", "ALL:R2"}},
        {"resource, given up",
         "resources",
         "R1",
         "Update Resource Entry",
         LONGNAME,
         "Room one",
         false,
         false,
         {"R2:"},
         {"ALL:R2"}},
        {"resource, added deliberately",
         "resources",
         "R1",
         "Update Resource Entry",
         LONGNAME,
         "Room one",
         false,
         true,
         {"R1:Room one", "R2:"},
         {"ALL:R1", "ALL:R2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        client("Alpha", "111");
        client("Echo", "111");
        resource("R1");
        resource("R2");
        member("ALL", "R1");
        member("ALL", "R2");
        closeAll();

        h.open(listOf(c.list));
        h.choose(LIST, rowOf(LIST, c.row));
        h.click(CHANGE);
        ASSERT_NE(h.window(c.form), nullptr);
        if (c.changedFirst) {
            Station a(dir.path(), "ChangeField", "",
                      {c.list, c.row, std::to_string(CONTACT), "Mr E"});
            EXPECT_EQ(a.finish(), 0);
            onMessage = [&](const vel::MessageRecord& m) {
                if (m.title != "Record Update Error") return 0;
                Station d(dir.path(), "DeleteRow", "", {c.list, c.row});
                EXPECT_EQ(d.finish(), 0);
                return int(Button::Yes);
            };
        } else {
            Station a(dir.path(), "DeleteRow", "", {c.list, c.row});
            EXPECT_EQ(a.finish(), 0);
        }
        h.type(c.field, c.value);
        h.click(OK);
        ASSERT_FALSE(h.messages.empty());
        EXPECT_EQ(h.messages.back().title, "Update Operation Error");
        EXPECT_EQ(h.messages.back().text, kDeleted);
        EXPECT_EQ(titles(), c.changedFirst
                                ? (Strings{"Update Operation Error", "Record Update Error",
                                           "Update Operation Error"})
                                : (Strings{"Update Operation Error"}));
        ASSERT_NE(h.window(c.form), nullptr) << "the form stays open with what B typed";
        EXPECT_EQ(h.text(c.field), c.value);
        EXPECT_EQ(h.text(STATUS).toStdString(), "Record will be Added");
        if (c.addAgain) {
            h.click(OK);
        } else {
            answers.push_back(Button::No); // message 33: do not save
            h.click(CANCEL);
        }
        EXPECT_EQ(h.window(c.form), nullptr);
        h.click(CLOSE);
        EXPECT_EQ(h.windowCount(), 0);

        reopen();
        if (std::string(c.list) == "clients")
            EXPECT_EQ(
                all(CLIENT, CLI_t::CLIENT_KEY,
                    [] { return field(rt::view(CLI.CLIENT)) + ":" + field(rt::view(CLI.PHONE)); }),
                c.records);
        else
            EXPECT_EQ(
                all(RESOURCES, RES_t::RESOURCE_KEY,
                    [] { return field(rt::view(RES.RESOURCE)) + ":" + field(rt::view(RES.NAME)); }),
                c.records);
        EXPECT_EQ(members(), c.members);
        closeAll();
        EXPECT_EQ(checkFolder(dir.path()), "");
    }
}

// Also: Change on a row whose record another station deleted says that it is
// gone; one that another station renamed is shown as it is now.
TEST_F(SharedFolder, ChangeOnARowAnotherStationDeletedOrRenamed) {
    struct Case {
        const char* name;
        const char* test; // what A does to Echo
        std::vector<std::string> args;
        Strings messages;
        Strings rows;
    };
    const Case cases[] = {
        {"deleted", "DeleteRow", {"clients", "Echo"}, {kDeleted}, {"Alpha"}},
        {"renamed",
         "ChangeField",
         {"clients", "Echo", std::to_string(NAME), "Foxtrot"},
         {},
         {"Alpha", "Foxtrot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        client("Alpha");
        client("Echo");
        closeAll();
        h.open(BROWSECLIENT);
        h.choose(LIST, 2);
        Station a(dir.path(), c.test, "", c.args);
        EXPECT_EQ(a.finish(), 0);
        h.click(CHANGE);
        EXPECT_EQ(h.window("Update Client"), nullptr) << "no form for a row that changed";
        Strings texts;
        for (const auto& m : h.messages)
            texts.push_back(m.text.toStdString());
        EXPECT_EQ(texts, c.messages);
        Strings rows;
        for (int r = 1; r <= h.rows(LIST); ++r)
            rows.push_back(h.cell(LIST, r).trimmed().toStdString());
        EXPECT_EQ(rows, c.rows);
        h.click(CLOSE);
    }
}

// Fault: members were added to a group that another station had deleted, and
// a rename of the deleted group created an empty one beside the orphans. Now
// the member add checks, in its own transaction, that the group is still
// there; both say that it was deleted (message 37), write nothing, and the
// group form closes. Where A's delete is still in its transaction, B's add
// waits for it and gives up (its transaction cannot begin, message 34, or a
// read in it meets A's lock, message 35: which one depends on where the wait
// runs out) and is refused once A has committed; where A's member add is in
// its transaction, B's delete waits for it (at the open of the form, message
// 31, or in its own transaction, 34 or 35, then 18) and then takes the new
// member with the group.
TEST_F(SharedFolder, MembersAndRenameOfAGroupAnotherStationDeleted) {
    // Messages 34 and 35 both say that B waited for A's transaction and gave up.
    const auto waited = [](const QString& title) {
        return title == "Transaction Framing Error" || title == "Record Retrieval Error";
    };
    enum class B { AddMember, Rename, AddMemberWhileADeletes, DeleteWhileAAdds, DeleteInsideAAdd };
    struct Case {
        const char* name;
        B does;
        Strings told; // B's message titles
    };
    const Case cases[] = {
        {"member added after the delete", B::AddMember, {"Update Operation Error"}},
        {"renamed after the delete", B::Rename, {"Update Operation Error"}},
        {"member added while the delete commits",
         B::AddMemberWhileADeletes,
         {"(waited)", "Update Operation Error"}},
        {"delete form opened while A's member add commits",
         B::DeleteWhileAAdds,
         {"File Access Error", "Confirm Delete"}},
        {"deleted while A's member add commits",
         B::DeleteInsideAAdd,
         {"Confirm Delete", "(waited)", "Record Update Error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        resource("R1");
        resource("R2");
        group("G1");
        member("G1", "R1");
        closeAll();

        if (c.does == B::DeleteWhileAAdds || c.does == B::DeleteInsideAAdd) {
            if (c.does == B::DeleteInsideAAdd) {
                // A resource form of B has GROUPRESOURCES open already: the
                // group form opens at once and the delete itself meets A's lock.
                h.open(BROWSERESOURCE);
                h.click(INSERT);
                ASSERT_NE(h.window("Update Resource Entry"), nullptr);
            }
            // A adds R2 to G1 and stops before its commit; B deletes G1.
            Station a(dir.path(), "AddMember", "commit", {"G1", "R2"});
            ASSERT_TRUE(a.waitStopped());
            onMessage = [&](const vel::MessageRecord& m) {
                if (m.title == "File Access Error") {
                    EXPECT_EQ(a.finish(), 0);
                    return int(Button::Retry);
                }
                if (waited(m.title)) {
                    EXPECT_EQ(a.finish(), 0);
                    return int(Button::Ok);
                }
                if (m.title == "Record Update Error") return int(Button::Yes); // try again
                return int(Button::Ok);                                        // confirm the delete
            };
            h.open(BROWSEGROUPS);
            h.choose(LIST, rowOf(LIST, "G1"));
            h.click(DELETE);
            EXPECT_EQ(rowOf(LIST, "G1"), 0);
            h.click(CLOSE);
            if (c.does == B::DeleteInsideAAdd) {
                h.target(h.window("Update Resource Entry"));
                h.click(CANCEL);
                h.target(nullptr);
                h.click(CLOSE);
            }
        } else {
            h.open(BROWSEGROUPS);
            h.choose(LIST, rowOf(LIST, "G1"));
            h.click(CHANGE);
            ASSERT_NE(h.window("Update Group Lists"), nullptr);
            EXPECT_EQ(h.rows(G_MEMBERS), 1);
            if (c.does == B::AddMemberWhileADeletes) {
                Station a(dir.path(), "DeleteRow", "commit", {"groups", "G1"});
                ASSERT_TRUE(a.waitStopped()); // A's delete holds its locks
                onMessage = [&](const vel::MessageRecord& m) {
                    if (waited(m.title) && a.running()) {
                        EXPECT_EQ(a.finish(), 0);
                    }
                    return 0;
                };
                h.click(G_INSERT);
                h.mark(LIST, {rowOf(LIST, "R2")});
                h.click(SELECT); // waits for A, gives up: nothing added
                ASSERT_NE(h.window("Update Group Lists"), nullptr);
                onMessage = nullptr;
                h.click(G_INSERT); // once more, now that A has committed
                h.mark(LIST, {rowOf(LIST, "R2")});
                h.click(SELECT);
            } else {
                Station a(dir.path(), "DeleteRow", "", {"groups", "G1"});
                EXPECT_EQ(a.finish(), 0);
                if (c.does == B::AddMember) {
                    h.click(G_INSERT);
                    h.mark(LIST, {rowOf(LIST, "R2")});
                    h.click(SELECT);
                } else {
                    h.type(G_NAME, "G1B");
                }
            }
            ASSERT_EQ(h.window("Update Group Lists"), nullptr)
                << "the form of a deleted group closes";
            ASSERT_FALSE(h.messages.empty());
            EXPECT_EQ(h.messages.back().text, kDeleted);
            EXPECT_EQ(rowOf(LIST, "G1"), 0);
            h.click(CLOSE);
        }
        Strings told = titles();
        for (std::string& t : told)
            if (waited(QString::fromStdString(t))) t = "(waited)";
        told.erase(std::unique(told.begin(), told.end()), told.end()); // one wait, one or two boxes
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(h.windowCount(), 0);
        EXPECT_FALSE(h.haltText.has_value());
        reopen();
        EXPECT_EQ(groups(), (Strings{"ALL"}));
        EXPECT_EQ(members(), Strings{}) << "no member without its group";
        closeAll();
        EXPECT_EQ(checkFolder(dir.path()), "");
    }
    // A new group of the old name starts empty.
    h.open(BROWSEGROUPS);
    h.click(INSERT);
    h.type(G_NAME, "G1");
    EXPECT_EQ(h.rows(G_MEMBERS), 0);
    h.click(G_CLOSE);
    h.click(CLOSE);
}

// Fault: two stations that both found GROUPRESOURCES missing and created it
// emptied it: B's acknowledged resources lost their "ALL" memberships. A opens
// the resource form in a folder without GROUPRESOURCES and stops at each step
// of its create in turn; B adds RB and RC through its own resource form
// meanwhile (where A holds the file, B is asked to retry or cancel, message
// 31, and retries once A's create is done); then A goes on and adds RA. Every
// resource keeps its membership and both files check clean.
TEST_F(SharedFolder, CreatingAMissingFileKeepsTheOtherStationsRecords) {
    struct Case {
        const char* step; // where A stops in its create of GROUPRESOURCES
        Strings told;     // B's messages
    };
    const Case cases[] = {
        {"begin", {}},                     // A found it missing
        {"file", {"File Access Error"}},   // A has made the file and reads it
        {"locked", {"File Access Error"}}, // A writes the new table
        {"end", {}},                       // A's table is there, A not yet opened it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        fresh();
        closeAll();
        std::filesystem::remove(std::filesystem::path(dir.path().toStdString()) /
                                "GROUPRESOURCES.TWL");
        const std::string at = std::string("create:GROUPRESOURCES:") + c.step;
        Station a(dir.path(), "AddResource", at + ",create:GROUPRESOURCES:end", {"RA"});
        ASSERT_TRUE(a.waitStopped());
        bool aAtEnd = std::string(c.step) == "end";
        onMessage = [&](const vel::MessageRecord& m) {
            if (m.title != "File Access Error") return 0;
            EXPECT_TRUE(m.text.contains("GROUPRESOURCES"));
            a.resume(); // let A finish its create, then try again
            EXPECT_TRUE(a.waitStopped());
            aAtEnd = true;
            return int(Button::Retry);
        };
        h.open(BROWSERESOURCE);
        for (const char* name : {"RB", "RC"}) {
            h.click(INSERT);
            ASSERT_NE(h.window("Update Resource Entry"), nullptr);
            h.type(NAME, name);
            h.click(OK);
            ASSERT_EQ(h.window("Update Resource Entry"), nullptr);
        }
        h.click(CLOSE);
        EXPECT_EQ(titles(), c.told);
        EXPECT_FALSE(h.haltText.has_value());
        if (!aAtEnd) {
            a.resume();
            ASSERT_TRUE(a.waitStopped());
        }
        EXPECT_EQ(a.finish(), 0);
        reopen();
        EXPECT_EQ(resources(), (Strings{"RA", "RB", "RC"}));
        EXPECT_EQ(members(), (Strings{"ALL:RA", "ALL:RB", "ALL:RC"}));
        closeAll();
        EXPECT_EQ(checkFolder(dir.path()), "");
    }
}

// Fault: a file that another station kept locked for a while ended the
// program (message 30, "Disk Error") and lost what the user had typed. A
// renames client Alpha (its booking follows) and stops before its commit,
// holding CLIENT and ACTIVITY. B opening Browse Clients, or saving a change of
// another client, is told that the file is locked (message 31): Cancel leaves
// the window unopened or the form open with its values; Retry, once A has
// committed, goes on. Nothing is lost and the program goes on.
TEST_F(SharedFolder, ALockedFileIsAWaitNotTheEnd) {
    struct Case {
        const char* name;
        bool formOpen; // B has Update Client on Beta open before A stops
        bool retry;    // B's answer to message 31
        Strings told;
        Strings clients; // name:phone afterwards
    };
    const Case cases[] = {
        {"list opened, given up", false, false, {"File Access Error"}, {"Alpha2:", "Beta:111"}},
        {"list opened, retried", false, true, {"File Access Error"}, {"Alpha2:", "Beta:111"}},
        {"change saved, given up, then retried",
         true,
         false,
         {"File Access Error", "Record Update Error", "File Access Error"},
         {"Alpha2:", "Beta:555"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        client("Alpha");
        client("Beta", "111");
        booking(1, "Alpha");
        closeAll();
        if (c.formOpen) {
            h.open(BROWSECLIENT);
            h.choose(LIST, rowOf(LIST, "Beta"));
            h.click(CHANGE);
            ASSERT_NE(h.window("Update Client"), nullptr);
        }
        Station a(dir.path(), "ChangeField", "commit",
                  {"clients", "Alpha", std::to_string(NAME), "Alpha2"});
        ASSERT_TRUE(a.waitStopped());
        bool retrying = c.retry;
        onMessage = [&](const vel::MessageRecord& m) {
            if (m.title == "Record Update Error") return int(Button::Cancel); // keep the form
            if (m.title != "File Access Error") return 0;
            EXPECT_EQ(m.buttons, Button::Retry | Button::Cancel);
            if (!retrying) return int(Button::Cancel);
            EXPECT_EQ(a.finish(), 0);
            return int(Button::Retry);
        };
        if (!c.formOpen) {
            h.open(BROWSECLIENT);
            if (!c.retry) {
                EXPECT_EQ(h.window("Browse Clients"), nullptr) << "no list without its file";
                EXPECT_EQ(a.finish(), 0);
                h.open(BROWSECLIENT);
            }
            ASSERT_NE(h.window("Browse Clients"), nullptr);
        } else {
            h.type(PHONE, "555");
            h.click(OK);
            ASSERT_NE(h.window("Update Client"), nullptr) << "the form stays open";
            EXPECT_EQ(h.text(PHONE), "555");
            retrying = true;
            h.click(OK);
            EXPECT_EQ(h.window("Update Client"), nullptr);
        }
        Strings rows;
        for (int r = 1; r <= h.rows(LIST); ++r)
            rows.push_back(h.cell(LIST, r).trimmed().toStdString());
        EXPECT_EQ(rows, (Strings{"Alpha2", "Beta"}));
        h.click(CLOSE);
        EXPECT_EQ(titles(), c.told);
        EXPECT_FALSE(h.haltText.has_value());
        reopen();
        EXPECT_EQ(
            all(CLIENT, CLI_t::CLIENT_KEY,
                [] { return field(rt::view(CLI.CLIENT)) + ":" + field(rt::view(CLI.PHONE)); }),
            c.clients);
        EXPECT_EQ(bookings(), (Strings{"1:Alpha2/"}));
        closeAll();
        EXPECT_EQ(checkFolder(dir.path()), "");
    }
}

// Also: renaming a resource renames its memberships in every group list, so
// that no member is left that no resource matches. A renames R1 in its
// resource form; B's group form then lists the new name in G1, and so does
// "ALL".
TEST_F(SharedFolder, ResourceRenameReachesEveryGroupList) {
    resource("R1");
    resource("R2");
    group("G1");
    member("ALL", "R1");
    member("ALL", "R2");
    member("G1", "R1");
    closeAll();
    Station a(dir.path(), "ChangeField", "", {"resources", "R1", std::to_string(NAME), "R1X"});
    EXPECT_EQ(a.finish(), 0);
    h.open(BROWSEGROUPS);
    h.choose(LIST, rowOf(LIST, "G1"));
    h.click(CHANGE);
    ASSERT_NE(h.window("Update Group Lists"), nullptr);
    EXPECT_EQ(rowOf(G_MEMBERS, "R1X"), 1);
    EXPECT_EQ(h.rows(G_MEMBERS), 1);
    h.click(G_CLOSE);
    h.click(CLOSE);
    reopen();
    EXPECT_EQ(members(), (Strings{"ALL:R1X", "ALL:R2", "G1:R1X"}));
    closeAll();
    EXPECT_EQ(checkFolder(dir.path()), "");
}
