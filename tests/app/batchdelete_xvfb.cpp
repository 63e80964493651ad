// The batch delete end to end in the real program, under a real X server with
// a window manager: Bookings > Delete by Batch from the keyboard, the date
// typed, Enter; the program says what it deleted and compacted; then the
// files hold only today's and later dates and check clean.
#include "core/dict/files.h"
#include "core/ri/ri.h"
#include "runtime/datetime.h"
#include "runtime/files.h"
#include "runtime/picture.h"
#include "runtime/text.h"
#include "xvfb_session.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::dict;
using namespace xvfb;

namespace {

void add(FileBlock& f) {
    rt::Add(f);
    ASSERT_EQ(rt::errorCode(), 0) << ri::fileLabel(f);
}

void booking(int32_t act, const char* name, std::vector<rt::Date> days) {
    ri::clearBuffer(ACTIVITY);
    ri::clearMemos(ACTIVITY);
    ACT.ACTNUMBER = act;
    rt::assign(ACT.NAME, name);
    rt::assign(ACT.CLIENT, "Acme Ltd");
    rt::assign(ACT.REPEATTYPE, days.size() > 1 ? "Irregular Dates" : "No Repeats");
    add(ACTIVITY);
    for (rt::Date day : days) {
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = act;
        DAT.DATE = day;
        DAT.TIME = rt::timeOf(10, 0) + 400;
        DAT.ENDTIME = rt::timeOf(11, 0);
        add(DATES);
    }
    ri::clearBuffer(RESACT);
    RAC.ACTNUMBER = act;
    rt::assign(RAC.RESOURCE, "ROOM1");
    add(RESACT);
    CON.NUMBER = act;
    add(CONTROL);
}

std::vector<FileBlock*> bookingFiles() {
    return {&CLIENT, &RESOURCES, &ACTIVITY, &DATES, &RESACT, &CONTROL};
}

// The folder with three bookings: one of the past, one running into the
// future, one of the future alone.
void prepare(const fs::path& data, rt::Date today) {
    const QString home = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(data.string()));
    rt::installEngine();
    for (FileBlock* f : bookingFiles()) {
        rt::Create(*f);
        rt::Open(*f);
        ASSERT_EQ(rt::errorCode(), 0) << ri::fileLabel(*f);
    }
    ri::clearBuffer(CLIENT);
    ri::clearMemos(CLIENT);
    rt::assign(CLI.CLIENT, "Acme Ltd");
    add(CLIENT);
    ri::clearBuffer(RESOURCES);
    ri::clearMemos(RESOURCES);
    rt::assign(RES.RESOURCE, "ROOM1");
    add(RESOURCES);
    booking(1, "Past course", {today - 400, today - 393});
    booking(2, "Running", {today - 30, today, today + 7});
    booking(3, "Next month", {today + 30});
    for (FileBlock* f : bookingFiles())
        rt::Close(*f);
    QDir::setCurrent(home);
}

} // namespace

TEST(BatchDeleteXvfb, DeleteByBatchFromTheMenuAndReadTheFilesBack) {
    const std::string missing = missingTools({"Xvfb", "xdotool", "openbox"});
    if (!missing.empty() || !fs::exists(programPath()))
        GTEST_SKIP() << "needs " << (missing.empty() ? "the built program" : missing);
    Session x;
    ASSERT_TRUE(x.ok()) << "no X server or window manager";
    DataFolder data("batchdelete-xvfb");
    const rt::Date today = rt::today(); // the program's today: the real clock
    prepare(data.path, today);
    ASSERT_TRUE(x.startProgram(data.path));
    ASSERT_TRUE(x.waitForWindow("Velmoran 1.0")) << "no frame";
    ASSERT_TRUE(x.activate("Velmoran 1.0"));
    // Bookings > Delete by Batch: its mnemonic on the open menu.
    ASSERT_TRUE(x.keys("alt+b"));
    ASSERT_TRUE(x.keys("d"));
    ASSERT_TRUE(x.waitForWindow("Batch Delete Old Bookings")) << "the batch delete did not open";
    ASSERT_TRUE(x.activate("Batch Delete Old Bookings"));
    // Today's date, typed over whatever the field holds, and Enter for OK.
    ASSERT_TRUE(x.keys("ctrl+a"));
    ASSERT_TRUE(x.type(rt::formatPicture("D3", today).simplified().toStdString()));
    ASSERT_TRUE(x.keys("Return"));
    // The report of what was done (a box of the same title over the window).
    bool told = false;
    for (int i = 0; i < 100 && !told; ++i) {
        const std::string found =
            x.output("xdotool search --onlyvisible --name '^Batch Delete Old Bookings$'");
        told = std::count(found.begin(), found.end(), '\n') >= 2;
        if (!told) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(told) << "no report of the batch delete";
    if (const char* shot = getenv("VEL_XVFB_SHOT"))
        x.sh(std::string("import -window root ") + shot);
    ASSERT_TRUE(x.keys("Return"));
    bool closed = false;
    for (int i = 0; i < 100 && !closed; ++i) {
        closed = !x.xdo("search --onlyvisible --name '^Batch Delete Old Bookings$'", 2);
        if (!closed) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(closed) << "the batch delete window is still open";
    ASSERT_TRUE(x.activate("Velmoran 1.0"));
    ASSERT_TRUE(x.keys("alt+f x"));
    EXPECT_EQ(x.programEnd(), 0);

    // What the files hold: the past booking is gone, the running one keeps
    // today and later, the future one is untouched; every file checks clean.
    const QString home = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(data.path.string()));
    for (FileBlock* f : bookingFiles()) {
        rt::Open(*f);
        ASSERT_EQ(rt::errorCode(), 0) << ri::fileLabel(*f);
    }
    std::vector<std::string> left;
    rt::SetKeyStart(DATES, DAT_t::ACTDATES_KEY);
    while (rt::Next(DATES), rt::errorCode() == 0)
        left.push_back(std::to_string(DAT.ACTNUMBER()) + ":" + std::to_string(DAT.DATE() - today));
    EXPECT_EQ(left, (std::vector<std::string>{"2:0", "2:7", "3:30"}));
    std::vector<int32_t> bookings;
    rt::SetKeyStart(ACTIVITY, ACT_t::ACTNUMBER_KEY);
    while (rt::Next(ACTIVITY), rt::errorCode() == 0)
        bookings.push_back(ACT.ACTNUMBER());
    EXPECT_EQ(bookings, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(rt::RecordCount(RESACT), 2);
    for (FileBlock* f : bookingFiles())
        rt::Close(*f);
    QDir::setCurrent(home);
    const std::string twl =
        fs::read_symlink("/proc/self/exe").parent_path().parent_path().string() + "/tools/twl/twl";
    for (const char* f : {"ACTIVITY", "DATES", "RESACT", "CONTROL"}) {
        const std::string cmd =
            twl + " check " + (data.path / (std::string(f) + ".TWL")).string() + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << f;
    }
}
