// The client list and form through real windows.
#include "masterdata_fixture.h"

#include "core/request.h"
#include "masterdata/browseclient.h"

#include <QPoint>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

using namespace mdtest;

namespace {

enum { LIST = 1, SELECT = 2, INSERT = 3, CHANGE = 4, DELETE = 5, CLOSE = 6 };
enum { NAME = 11, CONTACT = 13, PHONE = 15, OK = 30, CANCEL = 31, ADDNEW = 32, STATUS = 40 };

int32_t answered = -1;

QCoro::Task<> selectClient() {
    RequestCode = REQUEST_SELECT;
    co_await call(BROWSECLIENT);
    answered = ResponseCode;
}

class ClientWindows : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        answered = -1;
    }
    Window* list() { return h.window("Browse Clients"); }
    // A right click on the list (the harness has no verb for it).
    void rightClick(int control) {
        QWidget* frame = h.w()->widget(control);
        ASSERT_NE(frame, nullptr);
        auto* tree = frame->findChild<QTreeWidget*>();
        ASSERT_NE(tree, nullptr);
        QMetaObject::invokeMethod(tree, "customContextMenuRequested", Q_ARG(QPoint, QPoint(2, 2)));
        h.settle();
    }
    Window* form() { return h.window("Update Client"); }
};

} // namespace

// Opened from the menu the list has no Select button; opened to select it has.
TEST_F(ClientWindows, SelectButtonOnlyWhenSelecting) {
    client("Alpha");
    h.open(BROWSECLIENT);
    ASSERT_NE(list(), nullptr);
    EXPECT_FALSE(h.visible(SELECT));
    EXPECT_EQ(h.rows(LIST), 1);
    h.click(CLOSE);
    h.open(selectClient);
    EXPECT_TRUE(h.visible(SELECT));
    h.click(SELECT);
    EXPECT_EQ(answered, RESPONSE_COMPLETED);
    EXPECT_EQ(std::string(rt::clip(rt::view(CLI.CLIENT))), "Alpha");
}

// An empty file: Change and Delete are off and the popup offers only Insert;
// the first client added turns them on.
TEST_F(ClientWindows, EmptyFileEnablingAndFirstInsert) {
    h.open(BROWSECLIENT);
    EXPECT_EQ(h.rows(LIST), 0);
    EXPECT_FALSE(h.enabled(CHANGE));
    EXPECT_FALSE(h.enabled(DELETE));
    rightClick(LIST);
    ASSERT_EQ(h.popups.size(), 1u);
    EXPECT_EQ(h.popups[0], "&Insert|~&Change|~&Delete|-|~&Select");
    h.click(INSERT);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(h.text(STATUS), "Record will be Added");
    h.type(NAME, "Alpha");
    h.click(OK);
    EXPECT_EQ(h.windowCount(), 1);
    EXPECT_EQ(h.rows(LIST), 1);
    EXPECT_TRUE(h.enabled(CHANGE));
    EXPECT_TRUE(h.enabled(DELETE));
    EXPECT_EQ(clients(), (Strings{"Alpha"}));
}

// Adding a name that exists in another letter case reports "Client Alpha"
// and keeps the form open with what was typed.
TEST_F(ClientWindows, DuplicateNameInAnyCase) {
    client("Alpha");
    h.open(BROWSECLIENT);
    h.click(INSERT);
    h.type(NAME, "ALPHA");
    h.click(OK);
    ASSERT_FALSE(h.messages.empty());
    EXPECT_EQ(h.messages.back().title, "Duplicate Key Error");
    EXPECT_EQ(h.messages.back().text,
              "Adding this record creates a duplicate entry for the key:Client Alpha");
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(h.text(NAME), "ALPHA");
    h.click(CANCEL); // changed: asks
    EXPECT_EQ(h.messages.back().title, "Update Cancelled");
}

// Cancel asks only when something changed; after Add New the next record
// typed is not dropped without asking.
TEST_F(ClientWindows, CancelAsksOnlyWhenChanged) {
    client("Alpha");
    h.open(BROWSECLIENT);
    h.click(CHANGE);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(h.text(STATUS), "Record will be Changed");
    h.click(CANCEL);
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(form(), nullptr);

    h.click(INSERT);
    h.type(NAME, "Beta");
    h.click(ADDNEW);
    EXPECT_EQ(h.text(STATUS), "Record will be added");
    EXPECT_EQ(h.text(NAME), "");
    h.type(NAME, "Gamma");
    h.answer(Button::No);
    h.closeBox();
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].text, "Do you want to save the changes to this record?");
    EXPECT_EQ(clients(), (Strings{"Alpha", "Beta"}));
}

// Deleting from the list asks for confirmation without showing the form, and
// the selection stays on a real row.
TEST_F(ClientWindows, DeleteAsksAndKeepsARealRow) {
    client("Alpha");
    client("Beta");
    h.open(BROWSECLIENT);
    h.choose(LIST, 2);
    h.answer(Button::Ok);
    h.click(DELETE);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].title, "Confirm Delete");
    EXPECT_EQ(h.windowCount(), 1);
    EXPECT_EQ(h.rows(LIST), 1);
    EXPECT_EQ(h.choice(LIST), 1);
    EXPECT_EQ(clients(), (Strings{"Alpha"}));
}

// A list opened to select in which a client is inserted answers 1 when closed
// by its close box, 2 when closed with Close.
TEST_F(ClientWindows, ResponseAfterInsert) {
    for (bool closeBox : {true, false}) {
        answered = -1;
        h.open(selectClient);
        h.click(INSERT);
        h.type(NAME, closeBox ? "One" : "Two");
        h.click(OK);
        if (closeBox)
            h.closeBox();
        else
            h.click(CLOSE);
        EXPECT_EQ(answered, closeBox ? RESPONSE_COMPLETED : RESPONSE_CANCELLED);
    }
}

// Typing a letter selects the first client from it on.
TEST_F(ClientWindows, LetterLocator) {
    for (const char* n : {"Alpha", "Beta", "Sierra", "Tango"})
        client(n);
    h.open(BROWSECLIENT);
    h.press(Qt::Key_S, LIST);
    EXPECT_EQ(h.cell(LIST, h.choice(LIST)), "Sierra");
    h.press(Qt::Key_R, LIST);
    EXPECT_EQ(h.cell(LIST, h.choice(LIST)), "Sierra");
}

// The form writes the record it edits even when another window read another
// client into the shared buffer meanwhile, and renames the bookings.
TEST_F(ClientWindows, FormWritesItsOwnRecord) {
    client("Alpha");
    client("Beta");
    booking(1, "Alpha");
    h.open(BROWSECLIENT);
    h.choose(LIST, 1);
    h.click(CHANGE);
    ASSERT_NE(form(), nullptr);
    // Another window reads Beta into the buffer.
    ri::clearBuffer(CLIENT);
    rt::assign(CLI.CLIENT, "Beta");
    find(CLIENT, CLI_t::CLIENT_KEY);
    h.type(NAME, "Alpine");
    h.click(OK);
    EXPECT_EQ(clients(), (Strings{"Alpine", "Beta"}));
    EXPECT_EQ(bookings(), (Strings{"1:Alpine/"}));
}

// Yes to "save the changes?" acts as OK: a blank required name keeps the form
// open; a valid record is saved.
TEST_F(ClientWindows, YesOnCancelSavesLikeOk) {
    client("Alpha");
    h.open(BROWSECLIENT);
    h.click(CHANGE);
    h.type(NAME, "");
    h.answer(Button::Yes);
    h.click(CANCEL);
    EXPECT_NE(form(), nullptr);
    EXPECT_EQ(clients(), (Strings{"Alpha"}));
    h.type(NAME, "Alpine");
    h.answer(Button::Yes);
    h.click(CANCEL);
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(clients(), (Strings{"Alpine"}));
}

// A taller list window shows more clients: the page is filled for the rows
// that now fit, from the same first row.
TEST_F(ClientWindows, ResizedListFillsTheRowsThatFit) {
    for (int i = 0; i < 60; ++i)
        client(("Client " + std::to_string(100 + i)).c_str());
    h.open(BROWSECLIENT);
    const int before = h.rows(LIST);
    ASSERT_GT(before, 0);
    ASSERT_LT(before, 60);
    h.resizeBy(0, 200);
    h.settle();
    EXPECT_GT(h.rows(LIST), before);
    EXPECT_EQ(h.cell(LIST, 1), "Client 100");
}
