// Referential integrity on real files: each rule is checked on the files as
// the routine left them and again after the files were closed and reopened.
#include "masterdata_fixture.h"

#include "core/ri/ops.h"

#include <gtest/gtest.h>

using namespace mdtest;

namespace {

class RiTest : public DataTest {
protected:
    // The state of every file, to compare before and after.
    Strings everything() {
        Strings s;
        for (auto& part :
             {clients(), bookings(), dates(), booked(), members(), groups(), resources()}) {
            s.insert(s.end(), part.begin(), part.end());
            s.push_back("|");
        }
        return s;
    }
    // Check on the files as they are and again after a reopen.
    template <class F> void bothWays(F check) {
        check();
        reopen();
        check();
    }
};

} // namespace

// Renaming a client changes ACT:CLIENT of every one of its bookings, whether
// the new name sorts before or after the old one.
TEST_F(RiTest, ClientRenameCascadesIntoBookings) {
    for (const char* to : {"Zeta", "Aardvark"}) {
        SCOPED_TRACE(to);
        closeAll();
        for (const char* f : {"CLIENT", "ACTIVITY", "DATES", "RESACT"})
            QFile::remove(QString(f) + ".TWL");
        openAll();
        client("Alpha");
        client("Beta");
        booking(1, "Alpha");
        booking(2, "Beta");
        booking(3, "Alpha");
        booking(4, "Alpha");
        ri::EditedRecord rec = editClient("Alpha");
        setText(rec, CLI.CLIENT, to);
        ri::RiResult r = update(rec);
        ASSERT_EQ(r.code, 0) << r.error;
        EXPECT_EQ(rec.savedKey, to);
        std::string t = to;
        bothWays([&] {
            EXPECT_EQ(bookings(),
                      (Strings{"1:" + t + "/", "2:Beta/", "3:" + t + "/", "4:" + t + "/"}));
        });
    }
}

// A write that fails halfway through a cascade leaves every file as it was.
TEST_F(RiTest, FailureHalfwayChangesNothing) {
    client("Alpha");
    for (int i = 1; i <= 4; ++i)
        booking(i, "Alpha");
    Strings before = everything();
    ri::EditedRecord rec = editClient("Alpha");
    setText(rec, CLI.CLIENT, "Omega");
    ri::testing::failWriteAfter(2); // the client and one booking are written
    h.answer(vel::Button::Ok);
    ri::RiResult r = update(rec);
    EXPECT_EQ(r.code, 1);
    ASSERT_FALSE(h.messages.empty());
    EXPECT_EQ(h.messages.back().title, "Update Operation Error");
    EXPECT_TRUE(h.messages.back().text.contains("ACTIVITY"));
    bothWays([&] { EXPECT_EQ(everything(), before); });
}

// Deleting a client deletes its bookings with their dates and booked resources.
TEST_F(RiTest, ClientDeleteCascades) {
    client("Alpha");
    client("Beta");
    booking(1, "Alpha", "", {"R1", "R2"});
    booking(2, "Beta", "", {"R1"});
    booking(3, "Alpha", "", {"R3"});
    ri::EditedRecord rec = editClient("Alpha");
    ri::RiResult r = remove(rec);
    ASSERT_EQ(r.code, 0) << r.error;
    bothWays([&] {
        EXPECT_EQ(clients(), (Strings{"Beta"}));
        EXPECT_EQ(bookings(), (Strings{"2:Beta/"}));
        EXPECT_EQ(dates(), (Strings{"2"}));
        EXPECT_EQ(booked(), (Strings{"2:R1"}));
    });
}

// Deleting a booking deletes its dates and its booked resources.
TEST_F(RiTest, BookingDeleteTakesDatesAndResources) {
    client("Alpha");
    booking(1, "Alpha", "", {"R1", "R2"});
    booking(2, "Alpha", "", {"R1"});
    ri::clearBuffer(ACTIVITY);
    ACT.ACTNUMBER = 1;
    find(ACTIVITY, ACT_t::ACTNUMBER_KEY);
    ri::EditedRecord rec = ri::editCurrent(ACTIVITY);
    ASSERT_EQ(remove(rec).code, 0);
    bothWays([&] {
        EXPECT_EQ(bookings(), (Strings{"2:Alpha/"}));
        EXPECT_EQ(dates(), (Strings{"2"}));
        EXPECT_EQ(booked(), (Strings{"2:R1"}));
        EXPECT_EQ(clients(), (Strings{"Alpha"}));
    });
}

// Deleting a group that a booking refers to is refused with message 13.
TEST_F(RiTest, GroupDeleteRefusedWhileBooked) {
    group("TEAM");
    member("TEAM", "R1");
    client("Alpha");
    booking(1, "Alpha", "TEAM");
    ri::EditedRecord rec = editGroup("TEAM");
    ri::RiResult r = remove(rec);
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].title, "Referential Integrity Delete Error");
    EXPECT_TRUE(h.messages[0].text.contains("the file ACTIVITY."));
    bothWays([&] {
        EXPECT_EQ(groups(), (Strings{"TEAM"}));
        EXPECT_EQ(members(), (Strings{"TEAM:R1"}));
    });
}

// A group no booking refers to goes with all its memberships.
TEST_F(RiTest, GroupDeleteRemovesMembers) {
    group("ALL");
    group("TEAM");
    member("ALL", "R1");
    member("TEAM", "R1");
    member("TEAM", "R2");
    ri::EditedRecord rec = editGroup("team");
    ASSERT_EQ(remove(rec).code, 0);
    bothWays([&] {
        EXPECT_EQ(groups(), (Strings{"ALL"}));
        EXPECT_EQ(members(), (Strings{"ALL:R1"}));
    });
}

// A group renamed twice keeps its members and bookings: the saved key follows
// each rename.
TEST_F(RiTest, GroupRenamedTwiceKeepsMembers) {
    group("TEAM");
    member("TEAM", "R1");
    member("TEAM", "R2");
    client("Alpha");
    booking(1, "Alpha", "TEAM");
    ri::EditedRecord rec = editGroup("TEAM");
    setText(rec, GRO.GROUP, "CREW");
    ASSERT_EQ(update(rec).code, 0);
    setText(rec, GRO.GROUP, "STAFF");
    ASSERT_EQ(update(rec).code, 0);
    bothWays([&] {
        EXPECT_EQ(groups(), (Strings{"STAFF"}));
        EXPECT_EQ(members(), (Strings{"STAFF:R1", "STAFF:R2"}));
        EXPECT_EQ(bookings(), (Strings{"1:Alpha/STAFF"}));
    });
}

// Renaming a resource renames its booked-resource records and its
// memberships in every group list, "ALL" included.
TEST_F(RiTest, ResourceRenameReachesBookingsAndEveryGroup) {
    resource("R1");
    resource("R5");
    group("ALL");
    group("TEAM");
    member("ALL", "R1");
    member("ALL", "R5");
    member("TEAM", "R1");
    client("Alpha");
    booking(1, "Alpha", "", {"R1", "R5"});
    booking(2, "Alpha", "", {"R1"});
    ri::EditedRecord rec = editResource("R1");
    setText(rec, RES.RESOURCE, "R2");
    ri::RiResult r = update(rec);
    ASSERT_EQ(r.code, 0) << r.error;
    EXPECT_TRUE(r.allInStep);
    bothWays([&] {
        EXPECT_EQ(resources(), (Strings{"R2", "R5"}));
        EXPECT_EQ(booked(), (Strings{"1:R2", "1:R5", "2:R2"}));
        EXPECT_EQ(members(), (Strings{"ALL:R2", "ALL:R5", "TEAM:R2"}));
    });
}

// A resource that bookings use is not deleted (message 13 names RESACT); an
// unused one goes with all its memberships.
TEST_F(RiTest, ResourceDeleteRestrictAndCascade) {
    resource("R1");
    resource("R2");
    group("ALL");
    group("TEAM");
    member("ALL", "R1");
    member("ALL", "R2");
    member("TEAM", "R2");
    client("Alpha");
    booking(1, "Alpha", "", {"R1"});
    ri::EditedRecord used = editResource("R1");
    EXPECT_EQ(remove(used).code, 1);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_TRUE(h.messages[0].text.contains("the file RESACT."));
    ri::EditedRecord unused = editResource("R2");
    ri::RiResult r = remove(unused);
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(r.allInStep);
    bothWays([&] {
        EXPECT_EQ(resources(), (Strings{"R1"}));
        EXPECT_EQ(members(), (Strings{"ALL:R1"}));
        EXPECT_EQ(booked(), (Strings{"1:R1"}));
    });
}

// Short names that differ only in letter case are refused as duplicates, on
// insert and on rename; the stored key stays case-sensitive.
TEST_F(RiTest, ResourceNamesDifferingOnlyInCaseAreRefused) {
    group("ALL");
    resource("Room1");
    ri::clearBuffer(RESOURCES);
    ri::EditedRecord fresh = ri::editNew(RESOURCES);
    setText(fresh, RES.RESOURCE, "ROOM1");
    EXPECT_EQ(add(fresh).error, TWL_EDUPKEY);
    ri::EditedRecord other = ri::editNew(RESOURCES);
    setText(other, RES.RESOURCE, "Room2");
    ri::RiResult added = add(other);
    ASSERT_EQ(added.code, 0);
    EXPECT_TRUE(added.allInStep);
    ri::EditedRecord rename = editResource("Room2");
    setText(rename, RES.RESOURCE, "room1");
    EXPECT_EQ(update(rename).error, TWL_EDUPKEY);
    // A change of case of its own name is allowed.
    ri::EditedRecord own = editResource("Room1");
    setText(own, RES.RESOURCE, "ROOM1");
    EXPECT_EQ(update(own).code, 0);
    bothWays([&] {
        EXPECT_EQ(resources(), (Strings{"ROOM1", "Room2"}));
        EXPECT_EQ(members(), (Strings{"ALL:Room2"}));
    });
}

// Another station changed the client since the form read it: the save is
// refused with "changed by another station"; after the merge the retry keeps
// both changes.
TEST_F(RiTest, ChangedMeanwhileIsRefusedThenMerged) {
    client("Alpha", "111");
    ri::EditedRecord rec = editClient("Alpha");
    setText(rec, CLI.CONTACT, "Mrs Smith");
    // Meanwhile the phone number changes under the form.
    ri::clearBuffer(CLIENT);
    rt::assign(CLI.CLIENT, "Alpha");
    find(CLIENT, CLI_t::CLIENT_KEY);
    rt::assign(CLI.PHONE, "222");
    rt::Put(CLIENT);
    ASSERT_EQ(rt::errorCode(), 0);

    ri::RiResult r = update(rec);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.error, TWL_ECHANGED);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, "This record was changed by another station.");
    ri::mergeAfterConflict(rec, r);
    ASSERT_EQ(update(rec).code, 0);
    bothWays([&] {
        ri::clearBuffer(CLIENT);
        rt::assign(CLI.CLIENT, "Alpha");
        find(CLIENT, CLI_t::CLIENT_KEY);
        EXPECT_EQ(text(rt::view(CLI.PHONE)), "222");
        EXPECT_EQ(text(rt::view(CLI.CONTACT)), "Mrs Smith");
    });
}

// The files without dependants change and delete on their own.
TEST_F(RiTest, SpecialDayChangeAndDelete) {
    ri::EditedRecord rec = ri::editNew(SPECIAL);
    ri::restore(SPECIAL, rec.record);
    SPE.STARTDATE = 82000;
    SPE.ENDDATE = 82002;
    rt::assign(SPE.DESCRIPTION, "Holiday");
    rec.record = ri::capture(SPECIAL);
    ASSERT_EQ(add(rec).code, 0);
    ri::restore(SPECIAL, rec.record);
    SPE.ENDDATE = 82005;
    rec.record = ri::capture(SPECIAL);
    ASSERT_EQ(update(rec).code, 0);
    auto ends = [&] {
        return all(SPECIAL, SPE_t::DATE_KEY, [] { return std::to_string(SPE.ENDDATE()); });
    };
    bothWays([&] { EXPECT_EQ(ends(), (Strings{"82005"})); });
    ASSERT_EQ(remove(rec).code, 0);
    bothWays([&] { EXPECT_TRUE(ends().empty()); });
}

// A form handed a record whose file is positioned elsewhere still edits the
// stored record of that name, never the one the file happens to be on.
TEST_F(RiTest, FormFindsItsRecordByKey) {
    client("Alpha", "111");
    client("Beta", "222");
    ri::clearBuffer(CLIENT);
    rt::assign(CLI.CLIENT, "Alpha");
    find(CLIENT, CLI_t::CLIENT_KEY);
    ri::RecordCopy alpha = ri::capture(CLIENT);
    ri::clearBuffer(CLIENT);
    rt::assign(CLI.CLIENT, "Beta");
    find(CLIENT, CLI_t::CLIENT_KEY); // the file is now on Beta
    ri::restore(CLIENT, alpha);
    ri::EditedRecord rec = ri::editCurrent(CLIENT);
    setText(rec, CLI.PHONE, "999");
    ASSERT_EQ(update(rec).code, 0);
    bothWays([&] {
        auto phones = all(CLIENT, CLI_t::CLIENT_KEY, [] {
            return text(rt::view(CLI.CLIENT)) + ":" + text(rt::view(CLI.PHONE));
        });
        EXPECT_EQ(phones, (Strings{"Alpha:999", "Beta:222"}));
    });
}
