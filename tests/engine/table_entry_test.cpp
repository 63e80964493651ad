// The entry's boundary: the registration record byte for byte, and the host
// notifications around a table's life.
#include "table_fixture.h"

#include <gtest/gtest.h>

using namespace twltest;

namespace {

TEST(TableEntry, RegistrationRecordByteForByte) {
    const uint8_t* r = TWL_DRVREG;
    EXPECT_STREQ(reinterpret_cast<const char*>(r), "TARNWELL");
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 21), "TWLDRV16.DLL");
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 75), "Tarnwell (TWL) Driver 1.00");
    // Bytes 20 and 74 sit just before the next text at 21 and 75, so a zero there ends the
    // preceding field.
    EXPECT_EQ(r[20], 0);
    EXPECT_EQ(r[74], 0);
    // Offsets 106 to 149, 44 bytes, are compared as one vector so that a mismatch prints the whole
    // block.
    const std::vector<uint8_t> fixed(r + 106, r + 150);
    const std::vector<uint8_t> want = {
        0xFF, 0xFF, 0x00, 0x00, 0xBF, 0xEF, 0xBD, 0x00, 0x00, 0x00, 0xFA, 0xFF, 0xF9, 0x00, 0xFA,
        0x04, 0xF0, 0xFF, 0x00, 0xFA, 25,   0,    33,   0,    34,   0,    106,  0,    0,    0,
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    150,  0,    0xFF, 0xFF};
    EXPECT_EQ(fixed, want);
    EXPECT_EQ(r[150], 66);
    EXPECT_EQ(r[151], 1);
    EXPECT_EQ(r[152], 4);
    EXPECT_EQ(r[216], 79);
    EXPECT_EQ(r[217], 15);
    // Offsets 218 to 232 hold 15 bytes, the same number as the value expected at 217.
    const std::vector<uint8_t> types(r + 218, r + 233);
    EXPECT_EQ(types, (std::vector<uint8_t>{1, 2, 3, 6, 7, 8, 9, 10, 18, 19, 20, 21, 26, 22, 23}));
    EXPECT_EQ(r[233], 0);
}

// Global because the notify callback is a plain function pointer, and a lambda that captures
// cannot convert to one.
std::vector<std::pair<int, int>> g_notes;

TEST(TableEntry, HostIsToldOfAddressingOpeningChangesAndClosing) {
    auto t = peopleTable(testPath("notes"));
    // Create runs under the ordinary test host, so its notifications stay out of the expected
    // list.
    ASSERT_EQ(t->err(TWL_Create), 0);
    TwlHost h{};
    h.size = sizeof h;
    // Errors are dropped under this host, so the calls below are judged by their notifications
    // alone.
    h.setError = [](void*, int, FileBlock*) {};
    h.fatal = [](void*, int, const char* text) { throw std::runtime_error(text); };
    h.notify = [](void*, int what, FileBlock*, int arg) { g_notes.push_back({what, arg}); };
    twl_set_host(&h);
    g_notes.clear();
    TARNWELL(TWL_Open, &t->fb, std::vector<TwlArg>{Table::w(0x42)}.data(), nullptr);
    t->setPerson(1, "a");
    TARNWELL(TWL_Add, &t->fb, nullptr, nullptr);
    TARNWELL(TWL_RecordCount, &t->fb, nullptr, nullptr); // no notification
    TARNWELL(TWL_Close, &t->fb, nullptr, nullptr);
    // Puts the shared host back before the table is destroyed and other tests run.
    installTestHost();
    // Order matters: opening is reported before the call's own AFTER note, closing after it.
    // OPENED carries the open mode 0x42.
    const std::vector<std::pair<int, int>> want = {
        {TWL_NOTE_ADDRESSED, TWL_Open}, {TWL_NOTE_OPENED, 0x42},     {TWL_NOTE_AFTER, TWL_Open},
        {TWL_NOTE_AFTER, TWL_Add},      {TWL_NOTE_AFTER, TWL_Close}, {TWL_NOTE_CLOSED, 0}};
    EXPECT_EQ(g_notes, want);
    EXPECT_EQ(t->fb.handle, nullptr);
}

} // namespace

namespace {

TEST(TableEntry, SendCommands) {
    const std::string path = testPath("send");
    // Both tables live in one file, and the part after the backslash and exclamation mark names
    // the table.
    auto a = peopleTable(path + "\\!A");
    auto b = peopleTable(path + "\\!B");
    ASSERT_EQ(a->err(TWL_Create), 0);
    ASSERT_EQ(b->err(TWL_Create), 0);
    EXPECT_EQ(a->op(TWL_Send, {Table::t("REGISTER")}).text, "TARNWELL");
    EXPECT_EQ(a->fb.handle, nullptr); // REGISTER on a closed table frees the handle
    CallResult v = a->op(TWL_Send, {Table::t("VALIDATEFILE")});
    EXPECT_EQ(v.error, 0);
    EXPECT_EQ(a->fb.handle, nullptr);
    // The file exists by now, but no table C was created in it.
    auto c = peopleTable(path + "\\!C");
    EXPECT_EQ(c->err(TWL_Send, {Table::t("VALIDATEFILE")}), TWL_ENOTFOUND);
    ASSERT_EQ(a->err(TWL_Open, {Table::w(0x42)}), 0);
    EXPECT_EQ(a->err(TWL_Send, {Table::t("FREEFILE")}), TWL_EISOPEN);
    // PNM= walks the table names: an empty name asks for the first, a name asks for the one after
    // it, and empty text ends the walk.
    EXPECT_EQ(a->op(TWL_Send, {Table::t("PNM=")}).text, "A");
    EXPECT_EQ(a->op(TWL_Send, {Table::t("PNM=A")}).text, "B");
    EXPECT_EQ(a->op(TWL_Send, {Table::t("PNM=B")}).text, "");
    EXPECT_EQ(a->op(TWL_Send, {Table::t("IMPORTFILE")}).error, TWL_ENOTOPEN);
    EXPECT_EQ(b->op(TWL_Send, {Table::t("PNM=")}).text, ""); // not open
    // Unlike the open table above, a closed one accepts FREEFILE and loses its handle.
    EXPECT_EQ(b->err(TWL_Send, {Table::t("FREEFILE")}), 0);
    EXPECT_EQ(b->fb.handle, nullptr);
    EXPECT_EQ(b->err(TWL_Send, {Table::t("IMPORTFILE")}), 0); // the named table's definition
}

} // namespace
