// Real engine files in a fresh folder for each test, opened as the windows
// open them (use counts included), with verbs to fill and read them.
#pragma once

#include "core/dict/files.h"
#include "core/fileuse.h"
#include "core/ri/ops.h"
#include "core/ri/ri.h"
#include "runtime/expr.h"
#include "runtime/files.h"
#include "runtime/testing/window_test.h"
#include "runtime/text.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

namespace mdtest {

using namespace vel;
using namespace vel::dict;

// A coroutine job run as a procedure (the window runtime's message boxes and
// waits need one). The job object outlives the run.
inline std::function<QCoro::Task<>()> job;
// The captures of a lambda coroutine live in the lambda object, not in the coroutine, so replacing
// `job` while a run is still suspended would take away variables that run still uses.
inline QCoro::Task<> runJob() {
    co_await job();
}

// The verbs work through the global record buffers (CLI, ACT, DAT and so on), which tests and
// windows share. A verb that adds or finds a record overwrites what the buffer of that file held.
class DataTest : public vel::testing::WindowTest {
protected:
    // The folder is deleted when the fixture object is destroyed, which comes after TearDown has
    // closed the files and left the folder.
    QTemporaryDir dir{QDir::tempPath() + "/velmd-XXXXXX"};
    // Taken while the fixture is constructed, before SetUp changes the current folder, so TearDown
    // can go back to it.
    QString home = QDir::currentPath();

    // The new folder must be current before openAll, or the files would be looked for and created
    // where the test program was started.
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        QDir::setCurrent(dir.path());
        rt::installEngine();
        openAll();
    }
    // Undoes SetUp. The write-failure setting goes back to -1 first, so that a value set by a test
    // affects neither the closing here nor the next test.
    void TearDown() override {
        vel::ri::testing::failWriteAfter(-1);
        closeAll();
        QDir::setCurrent(home);
        WindowTest::TearDown();
    }

    // openAll and closeAll both walk this list, so a file added here is created, bound, counted
    // and closed with the others.
    static std::vector<FileBlock*> masterFiles() {
        return {&CLIENT,         &ACTIVITY,  &DATES,   &RESACT,  &GROUP,
                &GROUPRESOURCES, &RESOURCES, &SPECIAL, &DURLIST, &ROUTINEACT};
    }
    // Open as a window does: the use count says the file is in use.
    void openAll() {
        for (FileBlock* f : masterFiles()) {
            rt::Open(*f);
            // In a fresh folder the first Open finds nothing, so the file is created and opened
            // again. After reopen() the file is already there and keeps its records.
            if (rt::errorCode() == TWL_ENOTFOUND) {
                rt::Create(*f);
                ASSERT_EQ(rt::errorCode(), 0) << ri::fileLabel(*f);
                rt::Open(*f);
            }
            ASSERT_EQ(rt::errorCode(), 0) << ri::fileLabel(*f);
            rt::Bindings::global().bindFile(*f);
            ++useCountOf(*f);
        }
    }
    void closeAll() {
        for (FileBlock* f : masterFiles()) {
            // The count is raised only after a successful open, so when openAll stops halfway the
            // files it did not reach are skipped here.
            if (useCountOf(*f) > 0) {
                // Set to zero rather than counted down, because a window still open may have
                // raised it above one.
                useCountOf(*f) = 0;
                rt::Close(*f);
            }
        }
    }
    void reopen() {
        closeAll();
        openAll();
    }
    // Runs a job to its end before returning. The callers' lambdas hold references to local
    // variables, so the job must not still be waiting when this function returns.
    void run(std::function<QCoro::Task<>()> j) {
        job = std::move(j);
        h.open(runJob);
        ASSERT_TRUE(h.settle());
    }

    // ---- filling -----------------------------------------------------------
    static void added(FileBlock& f) {
        rt::Add(f);
        ASSERT_EQ(rt::errorCode(), 0) << ri::fileLabel(f);
    }
    void client(const char* name, const char* phone = "") {
        // Both the record and its memos are cleared, or text left from the record handled before
        // would be stored with the new client.
        ri::clearBuffer(CLIENT);
        ri::clearMemos(CLIENT);
        rt::assign(CLI.CLIENT, name);
        rt::assign(CLI.PHONE, phone);
        added(CLIENT);
    }
    // A booking with one date and its resources.
    void booking(int32_t number, const char* clientName, const char* group = "",
                 std::vector<const char*> resources = {}) {
        ri::clearBuffer(ACTIVITY);
        ri::clearMemos(ACTIVITY);
        ACT.ACTNUMBER = number;
        rt::assign(ACT.CLIENT, clientName);
        rt::assign(ACT.GROUP, group);
        rt::assign(ACT.NAME, "Meeting");
        added(ACTIVITY);
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = number;
        // Bookings with different numbers get different days: number 1 is stored with 80001,
        // number 2 with 80002.
        DAT.DATE = 80000 + number;
        DAT.TIME = 2880001;
        DAT.ENDTIME = 3240001;
        added(DATES);
        for (const char* r : resources) {
            // Clearing the buffer also wipes the booking number, so it is set again for each
            // resource. An empty resource list adds no RESACT record.
            ri::clearBuffer(RESACT);
            RAC.ACTNUMBER = number;
            rt::assign(RAC.RESOURCE, r);
            added(RESACT);
        }
    }
    void resource(const char* name, const char* longName = "") {
        ri::clearBuffer(RESOURCES);
        ri::clearMemos(RESOURCES);
        rt::assign(RES.RESOURCE, name);
        rt::assign(RES.NAME, longName);
        added(RESOURCES);
    }
    void group(const char* name) {
        ri::clearBuffer(GROUP);
        rt::assign(GRO.GROUP, name);
        added(GROUP);
    }
    // Writes just the link between the two names; the group and the resource themselves are added
    // with group() and resource().
    void member(const char* g, const char* r) {
        ri::clearBuffer(GROUPRESOURCES);
        rt::assign(GRP.GROUP, g);
        rt::assign(GRP.RESOURCES, r);
        added(GROUPRESOURCES);
    }

    // ---- reading -----------------------------------------------------------
    // Every record of a file in a key's order, each as the text `show` makes.
    static std::vector<std::string> all(FileBlock& f, TwlKeyDesc& key,
                                        std::function<std::string()> show) {
        std::vector<std::string> out;
        // Starts before the first record of the key and reads until Next reports a non-zero code,
        // the end of the file included. `show` takes no record: it reads the buffer Next has just
        // filled.
        rt::SetKeyStart(f, key);
        for (;;) {
            rt::Next(f);
            if (rt::errorCode() != 0) break;
            out.push_back(show());
        }
        return out;
    }
    // Fields are padded with blanks to their full width; clipping lets them compare equal to a
    // plain "Alpha".
    static std::string text(std::string_view field) { return std::string(rt::clip(field)); }
    std::vector<std::string> clients() {
        return all(CLIENT, CLI_t::CLIENT_KEY, [] { return text(rt::view(CLI.CLIENT)); });
    }
    std::vector<std::string> bookings() { // "number:client/group"
        // The slash stays when there is no group: booking(1, "Alpha") reads back as "1:Alpha/".
        return all(ACTIVITY, ACT_t::ACTNUMBER_KEY, [] {
            return std::to_string(ACT.ACTNUMBER()) + ":" + text(rt::view(ACT.CLIENT)) + "/" +
                   text(rt::view(ACT.GROUP));
        });
    }
    std::vector<std::string> dates() {
        return all(DATES, DAT_t::ACTDATES_KEY, [] { return std::to_string(DAT.ACTNUMBER()); });
    }
    std::vector<std::string> booked() { // "number:resource"
        return all(RESACT, RAC_t::ACTRESOURCE_KEY, [] {
            return std::to_string(RAC.ACTNUMBER()) + ":" + text(rt::view(RAC.RESOURCE));
        });
    }
    std::vector<std::string> members() { // "group:resource"
        return all(GROUPRESOURCES, GRP_t::GROUP_KEY,
                   [] { return text(rt::view(GRP.GROUP)) + ":" + text(rt::view(GRP.RESOURCES)); });
    }
    std::vector<std::string> groups() {
        return all(GROUP, GRO_t::GROUP_KEY, [] { return text(rt::view(GRO.GROUP)); });
    }
    std::vector<std::string> resources() {
        return all(RESOURCES, RES_t::RESOURCE_KEY, [] { return text(rt::view(RES.RESOURCE)); });
    }

    // Read a record by its key into the buffer, as a list does before a form.
    static void find(FileBlock& f, TwlKeyDesc& key) {
        // The caller must have put the key's fields into the buffer first. A record that is not
        // found fails the test here.
        rt::GetByKey(f, key);
        ASSERT_EQ(rt::errorCode(), 0) << ri::fileLabel(f);
    }
    // The name goes into the buffer as the key, find() replaces the buffer with the whole record,
    // and editCurrent starts the edit from that.
    ri::EditedRecord editClient(const char* name) {
        ri::clearBuffer(CLIENT);
        rt::assign(CLI.CLIENT, name);
        find(CLIENT, CLI_t::CLIENT_KEY);
        return ri::editCurrent(CLIENT);
    }
    ri::EditedRecord editGroup(const char* name) {
        ri::clearBuffer(GROUP);
        rt::assign(GRO.GROUP, name);
        find(GROUP, GRO_t::GROUP_KEY);
        return ri::editCurrent(GROUP);
    }
    ri::EditedRecord editResource(const char* name) {
        ri::clearBuffer(RESOURCES);
        rt::assign(RES.RESOURCE, name);
        find(RESOURCES, RES_t::RESOURCE_KEY);
        return ri::editCurrent(RESOURCES);
    }
    // Set a text field of the form's own copy.
    template <std::size_t N>
    static void setText(ri::EditedRecord& rec, char (&field)[N], const char* value) {
        // `field` is a part of the shared buffer, so the form's copy is put there, changed and
        // captured back. It must belong to the same file as `rec`, or the capture would miss the
        // change. The buffer is left holding the edited record.
        ri::restore(*rec.file, rec.record);
        rt::assign(field, value);
        rec.record = ri::capture(*rec.file);
    }

    // Run an integrity routine to its end.
    ri::RiResult update(ri::EditedRecord& rec) {
        ri::RiResult out;
        // The return type is written out because a coroutine lambda cannot have it deduced. The
        // result comes back through `out`, which is filled by the time run() returns.
        run([&]() -> QCoro::Task<> { out = co_await ri::RIUpdate(rec); });
        return out;
    }
    ri::RiResult remove(ri::EditedRecord& rec) {
        ri::RiResult out;
        run([&]() -> QCoro::Task<> { out = co_await ri::RIDelete(rec); });
        return out;
    }
    ri::RiResult add(ri::EditedRecord& rec) {
        ri::RiResult out;
        run([&]() -> QCoro::Task<> { out = co_await ri::RIAdd(rec); });
        return out;
    }
};

using Strings = std::vector<std::string>;

} // namespace mdtest
