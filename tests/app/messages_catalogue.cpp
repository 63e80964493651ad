/*
 * Compares a hand-written table of expected warnings field by field with the entries findWarning
 * returns, and the finished sentences with what warningText builds from one shared set of
 * arguments. The numbers met on the way are gathered in a set whose size must match
 * warningCatalogue(), so an entry added to the catalogue without a row here fails the test.
 * Further tests cover wording that depends on the error code: message 15 for codes 0 and 89, and
 * buildErrorText, which makes the "text (code)" form that the table's sentences contain.
 */
#include "core/messages/catalogue.h"

#include <gtest/gtest.h>

#include <set>

using namespace vel;

namespace {

// The buttons value is a sum of bits and defaultButton is one of them: 70 is 64 + 4 + 2 with 64 as
// the default, 80 is 64 + 16 with 16. A null stopText means the entry must have none, which is the
// case for the rows whose after is R.
struct Case {
    int number;
    const char* title;
    int icon, buttons, defaultButton;
    AfterWarning after;
    const char* stopText;
    const char* text; // with T = "Access Denied (5)", A1 = "CLIENT  ", A2 = "GROUP "
};

constexpr auto R = AfterWarning::Returns;
constexpr auto S = AfterWarning::Stops;
constexpr int Q = 0x7F03, E = 0x7F04;

// Rows 30 and 31 share title and text and differ in their buttons, so a title does not identify a
// message; the number does.
const Case cases[] = {
    {1, "Invalid File", E, 1, 1, S, "Invalid File!",
     "Error: (Access Denied (5)) accessing CLIENT.  Press OK to end this application."},
    {2, "Invalid Key", Q, 6, 2, AfterWarning::StopsOnNo, "Invalid Key!",
     "CLIENT key file is invalid.  Do you want to rebuild the key?"},
    {3, "Key Rebuild Error", E, 1, 1, S, "Error Rebuilding Key!",
     "Error: (Access Denied (5)) repairing key for CLIENT.  Press OK to end this application."},
    {4, "File Creation Error", E, 1, 1, S, "File Creation Error!",
     "Error: (Access Denied (5)) creating CLIENT.  Press OK to end this application."},
    {5, "File Creation Error", E, 1, 1, S, "File Creation Error!",
     "Error: (Access Denied (5)) opening created file:CLIENT.  Press OK to end this "
     "application."},
    {13, "Referential Integrity Delete Error", E, 1, 1, R, nullptr,
     "This record is referenced from the file CLIENT.  This record cannot be deleted while "
     "these references exist."},
    {14, "Record Insert Error", E, 1, 1, R, nullptr,
     "An error was experienced during the update of record.  Error: Access Denied (5)."},
    {15, "Update Operation Error", E, 1, 1, R, nullptr,
     "An error (Access Denied (5)) was experienced when attempting to update a record from the "
     "file.  Probable Cause: CLIENT."},
    {16, "Record Update Error", E, 70, 64, R, nullptr,
     "An error was experienced changing this record.  Do you want to try to save again?"},
    {17, "Delete Operation Error", E, 1, 1, R, nullptr,
     "An error (Access Denied (5)) was experienced when attempting to delete a record from the "
     "file CLIENT."},
    {18, "Record Update Error", E, 70, 64, R, nullptr,
     "An error was experienced deleting this record.  Do you want to try to save again?"},
    {19, "Invalid Request", E, 1, 1, R, nullptr,
     "This procedure was called to insert a record, however inserts are not allowed for this "
     "procedure.  Press OK to return to the calling procedure"},
    {21, "Invalid Request", E, 1, 1, R, nullptr,
     "This procedure was called to delete a record, however deletions are not allowed for this "
     "procedure.  Press OK to return to the calling procedure"},
    {24, "Duplicate Key Error", E, 1, 1, R, nullptr,
     "Adding this record creates a duplicate entry for the key:CLIENT"},
    {30, "File Access Error", E, 1, 1, R, nullptr,
     "File (CLIENT) could not be opened.  Error: Access Denied (5)."},
    {31, "File Access Error", E, 80, 16, R, nullptr,
     "File (CLIENT) could not be opened.  Error: Access Denied (5)."},
    {32, "Confirm Delete", Q, 65, 64, R, nullptr,
     "You've selected to delete the highlighted record.  Press OK to confirm deletion of this "
     "record."},
    {33, "Update Cancelled", Q, 70, 4, R, nullptr,
     "Do you want to save the changes to this record?"},
    {34, "Transaction Framing Error", E, 1, 1, R, nullptr,
     "Error: (Access Denied (5)) attempting to frame the client transaction on GROUP.  CLIENT "
     "transaction cancelled."},
    {35, "Record Retrieval Error", E, 1, 1, R, nullptr,
     "Error: (Access Denied (5)) attempting to access a record from the CLIENT file.  Returning "
     "to previous window."},
    {36, "View Open Error", E, 1, 1, R, nullptr,
     "Error: (Access Denied (5)) attempting to open the current VIEW. Filter and Range Limits "
     "ignored."},
    {37, "Update Operation Error", E, 1, 1, R, nullptr,
     "This record was deleted by another station."},
};

} // namespace

TEST(MessagesCatalogue, EveryNumberHasItsExactTextTitleIconButtonsAndStop) {
    // The file and group names carry trailing blanks on purpose: "CLIENT  " must come out as
    // "CLIENT." in message 1, so warningText has to trim them.
    WarningArgs args{"Access Denied (5)", 5, "CLIENT  ", "GROUP ", "", ""};
    std::set<int> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const WarningEntry* e = findWarning(c.number);
        // Must be an ASSERT, because the lines below dereference e.
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->title, c.title);
        EXPECT_EQ(e->icon, c.icon);
        EXPECT_EQ(e->buttons, c.buttons);
        EXPECT_EQ(e->defaultButton, c.defaultButton);
        EXPECT_EQ(e->after, c.after);
        // Null and text are checked separately, so that a missing closing text is an explicit
        // expectation.
        if (c.stopText)
            EXPECT_STREQ(e->stopText, c.stopText);
        else
            EXPECT_EQ(e->stopText, nullptr);
        EXPECT_EQ(warningText(c.number, args), c.text);
        seen.insert(c.number);
    }
    // The catalogue holds these numbers and no others.
    EXPECT_EQ(warningCatalogue().size(), seen.size());
    // 20 lies in a gap between rows 19 and 21; an unknown number gives null, not a neighbouring
    // entry.
    EXPECT_EQ(findWarning(20), nullptr);
}

TEST(MessagesCatalogue, Message15SaysChangedByAnotherStationForCode89AndForNoError) {
    // With code 5 the table expects message 15 to quote the error and a probable cause. For these
    // two codes the whole sentence is replaced, and neither "whatever (0)" nor the cause text may
    // show through.
    for (int code : {0, 89}) {
        WarningArgs args{"whatever (0)", code, "Record Changed by Another Station", "", "", ""};
        EXPECT_EQ(warningText(15, args), "This record was changed by another station.");
    }
}

TEST(MessagesCatalogue, ErrorTextUsesTheDriversOwnTextAndCodeFor90) {
    // At 90 the third and fourth arguments replace the general text and the number 90. Both are
    // trimmed, so "32  " becomes "(32)".
    EXPECT_EQ(buildErrorText(90, "File System Error   ", "Table locked   ", "32  "),
              "Table locked (32)");
    // For other codes the driver's text and code are passed over, and the number in brackets is
    // the first argument.
    EXPECT_EQ(buildErrorText(2, "File Not Found   ", "ignored", "ignored"), "File Not Found (2)");
    // The limit of 150 holds for the whole result, not for the text before the code is added.
    EXPECT_EQ(buildErrorText(47, std::string(200, 'x'), "", "").size(), 150u);
}
