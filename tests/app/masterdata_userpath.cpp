// The client and resource windows driven as a user drives them: keys go to the
// focused widget (QTest), windows are closed through a real close request, rows
// are clicked with modifiers. Each case here once lost data or acted on the
// wrong record while shortcuts around the event path passed.
#include "masterdata_fixture.h"

#include "core/request.h"
#include "core/resourceselection.h"
#include "masterdata/browseclient.h"
#include "masterdata/resources.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace mdtest;

namespace {

enum { LIST = 1, SELECT = 2, INSERT = 3, CHANGE = 4, DELETE = 5, CLOSE = 6 };
// Both forms number their first field 11, OK 30, Cancel 31, Add New 32 and the status line 40.
enum { FIRST = 11, SECOND = 13, OK = 30, CANCEL = 31, ADDNEW = 32, STATUS = 40 };
enum { CLIENT_NOTES = 21, RESOURCE_NOTES = 15 };

int32_t answered = -1;
std::vector<std::string> returned;

QCoro::Task<> selectResources() {
    ResourceSelection.clear();
    RequestCode = REQUEST_SELECT;
    co_await call(BROWSERESOURCEM);
    answered = ResponseCode;
    returned.clear();
    for (const std::string& e : ResourceSelection)
        returned.emplace_back(rt::clip(e));
    ResourceSelection.clear();
}

class UserPath : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        answered = -1;
        returned.clear();
        group("ALL");
    }
    std::string selected(int control = LIST) {
        return rt::toAnsi(h.cell(control, h.choice(control)));
    }
    // A key to whatever has the focus, as the keyboard sends it.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        h.press(QKeyCombination(mods, k).toCombined());
    }
    static std::string ansi(const char* utf8) { return rt::toAnsi(QString::fromUtf8(utf8)); }
};

} // namespace

// Typing into a form and closing it by Escape or its close box asks message 33
// before anything is lost, in insert and in change mode, in both forms and for
// a memo too; Cancel keeps the form with the focus on its first field, No
// closes it without saving. The text is still in the field being typed in: the
// close must count it.
TEST_F(UserPath, EveryCloseOfAChangedFormAsksFirst) {
    struct Case {
        const char* title;
        Procedure list;
        int field;
        bool insert;
        bool byEscape;
    };
    const Case cases[] = {
        {"Update Client", BROWSECLIENT, FIRST, false, true},
        {"Update Client", BROWSECLIENT, FIRST, true, false},
        {"Update Client", BROWSECLIENT, CLIENT_NOTES, false, false},
        {"Update Client", BROWSECLIENT, SECOND, true, true},
        {"Update Resource Entry", BROWSERESOURCE, FIRST, false, false},
        {"Update Resource Entry", BROWSERESOURCE, FIRST, true, true},
        {"Update Resource Entry", BROWSERESOURCE, RESOURCE_NOTES, false, true},
    };
    client("Alpha");
    resource("Room1");
    member("ALL", "Room1");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.insert ? " insert" : " change") +
                     (c.byEscape ? " Escape" : " close box") + " field " +
                     std::to_string(c.field));
        h.open(c.list);
        h.click(c.insert ? INSERT : CHANGE);
        ASSERT_NE(h.window(c.title), nullptr);
        h.messages.clear();
        h.typeKeys(c.field, "Zz");
        ASSERT_EQ(h.focused(), c.field); // still in the field: nothing completed it
        h.answer(Button::Cancel);
        if (c.byEscape)
            key(Qt::Key_Escape);
        else
            h.closeBox();
        ASSERT_EQ(h.messages.size(), 1u);
        EXPECT_EQ(h.messages[0].title, "Update Cancelled");
        EXPECT_EQ(h.messages[0].text, "Do you want to save the changes to this record?");
        ASSERT_NE(h.window(c.title), nullptr) << "Cancel keeps the form";
        EXPECT_EQ(h.focused(), FIRST);
        h.answer(Button::No);
        h.closeBox();
        EXPECT_EQ(h.window(c.title), nullptr);
        h.click(CLOSE);
    }
    EXPECT_EQ(clients(), (Strings{"Alpha"}));
    EXPECT_EQ(resources(), (Strings{"Room1"}));
}

// Yes to message 33 after Escape saves what was typed, the text still in its field.
TEST_F(UserPath, YesAfterEscapeSavesWhatWasTyped) {
    client("Alpha");
    h.open(BROWSECLIENT);
    h.click(CHANGE);
    h.typeKeys(FIRST, "n");
    h.answer(Button::Yes);
    key(Qt::Key_Escape);
    EXPECT_EQ(h.window("Update Client"), nullptr);
    EXPECT_EQ(clients(), (Strings{"Alphan"}));
}

// D and C on a highlighted resource act on that resource, and only then go
// into the search text: Room2 is the one asked about and deleted, Room1 the
// one changed, though "D" and "C" would find Delta and Cello.
TEST_F(UserPath, LetterButtonsActOnTheHighlightedRow) {
    for (const char* r : {"Cello", "Delta", "Room1", "Room2"}) {
        resource(r);
        member("ALL", r);
    }
    h.open(BROWSERESOURCE);
    h.choose(LIST, 4);
    ASSERT_EQ(selected(), "Room2");
    h.answer(Button::Ok);
    h.press(Qt::Key_D, LIST);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].title, "Confirm Delete");
    EXPECT_EQ(resources(), (Strings{"Cello", "Delta", "Room1"}));

    h.choose(LIST, 3);
    ASSERT_EQ(selected(), "Room1");
    h.press(Qt::Key_C, LIST);
    ASSERT_NE(h.window("Update Resource Entry"), nullptr);
    EXPECT_EQ(h.text(FIRST), "Room1");
    h.type(FIRST, "Room7");
    h.click(OK);
    EXPECT_EQ(resources(), (Strings{"Cello", "Delta", "Room7"}));
}

// Every standard gesture marks rows in the multiple-select list, and Select
// returns exactly the marked short names in page order.
TEST_F(UserPath, MultipleSelectTakesEveryStandardGesture) {
    struct Case {
        const char* gesture;
        std::function<void()> mark;
        Strings expected;
    };
    const std::vector<Case> cases = {
        {"Ctrl+click",
         [this] {
             h.clickRow(LIST, 2);
             h.clickRow(LIST, 4, Qt::ControlModifier);
         },
         {"R2", "R4"}},
        {"Ctrl+click toggles off",
         [this] {
             h.clickRow(LIST, 1);
             h.clickRow(LIST, 3, Qt::ControlModifier);
             h.clickRow(LIST, 4, Qt::ControlModifier);
             h.clickRow(LIST, 1, Qt::ControlModifier);
         },
         {"R3", "R4"}},
        {"Shift+click",
         [this] {
             h.clickRow(LIST, 2);
             h.clickRow(LIST, 4, Qt::ShiftModifier);
         },
         {"R2", "R3", "R4"}},
        {"Shift+Down",
         [this] {
             h.clickRow(LIST, 1);
             key(Qt::Key_Down, Qt::ShiftModifier);
             key(Qt::Key_Down, Qt::ShiftModifier);
         },
         {"R1", "R2", "R3"}},
        {"Ctrl+Space",
         [this] {
             h.clickRow(LIST, 1);
             key(Qt::Key_Down, Qt::ControlModifier);
             key(Qt::Key_Down, Qt::ControlModifier);
             key(Qt::Key_Space, Qt::ControlModifier);
         },
         {"R1", "R3"}},
        {"Ctrl+A",
         [this] {
             h.clickRow(LIST, 2);
             key(Qt::Key_A, Qt::ControlModifier);
         },
         {"R1", "R2", "R3", "R4"}},
    };
    for (const char* r : {"R1", "R2", "R3", "R4"})
        resource(r);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture);
        h.open(selectResources);
        ASSERT_NE(h.window("Browse Resources - Multiple Select"), nullptr);
        c.mark();
        h.click(SELECT);
        EXPECT_EQ(answered, RESPONSE_COMPLETED);
        EXPECT_EQ(returned, c.expected);
    }
}

// Ctrl+Enter changes the highlighted record in every list that has Change.
TEST_F(UserPath, CtrlEnterIsChange) {
    client("Alpha");
    group("TEAM");
    resource("Room1");
    const struct {
        Procedure list;
        const char* form;
    } lists[] = {{BROWSECLIENT, "Update Client"},
                 {BROWSEGROUPS, "Update Group Lists"},
                 {BROWSERESOURCE, "Update Resource Entry"}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.form);
        h.open(l.list);
        key(Qt::Key_Return, Qt::ControlModifier);
        ASSERT_NE(h.window(l.form), nullptr);
        h.closeBox();
        EXPECT_EQ(h.window(l.form), nullptr);
        h.click(CLOSE);
    }
}

// The search text starts afresh after the highlight moves: J, Down, R finds
// Room1, not the first name after "JR".
TEST_F(UserPath, SearchStartsAfreshAfterAMove) {
    for (const char* r : {"Jack", "Projector", "Room1", "Zed"})
        resource(r);
    h.open(BROWSERESOURCE);
    h.typeKeys(LIST, "J");
    EXPECT_EQ(selected(), "Jack");
    key(Qt::Key_Down);
    EXPECT_EQ(selected(), "Projector");
    h.typeKeys(LIST, "R");
    EXPECT_EQ(selected(), "Room1");
}

// Letters outside ASCII locate as they are stored: É in the client list (whose
// key ignores case), "TMü" in the resource search.
TEST_F(UserPath, AccentedLettersLocate) {
    for (const char* c : {"Aaron", "Eagle", "Éclair, Aaron", "Zed"})
        client(ansi(c).c_str());
    h.open(BROWSECLIENT);
    EXPECT_EQ(selected(), "Aaron");
    h.typeKeys(LIST, QString::fromUtf8("É"));
    EXPECT_EQ(selected(), ansi("Éclair, Aaron"));
    h.typeKeys(LIST, QString::fromUtf8("é")); // the key ignores case
    EXPECT_EQ(selected(), ansi("Éclair, Aaron"));
    h.click(CLOSE);

    for (const char* r : {"TMitchell", "TMüller", "TMz"})
        resource(ansi(r).c_str());
    h.open(BROWSERESOURCE);
    h.typeKeys(LIST, QString::fromUtf8("TMü"));
    EXPECT_EQ(selected(), ansi("TMüller"));
}

// The form buttons carry mnemonics: Alt+A saves and starts a new record, Alt+C
// cancels; the letters of one form differ.
TEST_F(UserPath, FormButtonsHaveTheirOwnMnemonics) {
    client("Alpha");
    h.open(BROWSECLIENT);
    h.click(INSERT);
    ASSERT_NE(h.window("Update Client"), nullptr);
    QSet<QChar> letters;
    for (int b : {OK, CANCEL, ADDNEW}) {
        auto* button = qobject_cast<QPushButton*>(h.w()->widget(b));
        ASSERT_NE(button, nullptr);
        const QKeySequence m = QKeySequence::mnemonic(button->text());
        ASSERT_FALSE(m.isEmpty()) << button->text().toStdString();
        EXPECT_FALSE(letters.contains(QChar(m[0].key()))) << button->text().toStdString();
        letters.insert(QChar(m[0].key()));
    }
    h.typeKeys(FIRST, "Beta");
    key(Qt::Key_A, Qt::AltModifier);
    h.wait(300); // a mnemonic presses its button as a short animated click
    EXPECT_EQ(h.text(STATUS), "Record will be added");
    EXPECT_EQ(clients(), (Strings{"Alpha", "Beta"}));
    key(Qt::Key_C, Qt::AltModifier);
    h.wait(300);
    EXPECT_EQ(h.window("Update Client"), nullptr);
}

// The delete question (message 32) leaves the row it asks about in sight, and
// its buttons answer their letters: Escape keeps the record, O deletes it.
TEST_F(UserPath, DeleteQuestionLeavesTheRowInSight) {
    Strings names;
    for (int i = 10; i < 40; ++i) {
        names.push_back("R" + std::to_string(i));
        resource(names.back().c_str());
    }
    h.open(BROWSERESOURCE);
    const int middle = h.rows(LIST) / 2;
    ASSERT_GT(middle, 2);
    h.choose(LIST, middle);
    const std::string chosen = selected();
    auto* tree = h.w()->widget(LIST)->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    const QRect local = tree->visualItemRect(tree->currentItem());
    const QRect row(tree->viewport()->mapToGlobal(local.topLeft()), local.size());
    auto openBox = [&]() -> QMessageBox* {
        h.press(Qt::Key_Delete, LIST);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) return b;
        return nullptr;
    };
    h.showMessageBoxes(true);
    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Confirm Delete");
    EXPECT_FALSE(box->frameGeometry().intersects(row))
        << "box " << box->frameGeometry().y() << "+" << box->frameGeometry().height() << ", row "
        << row.y();
    EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
    ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
    EXPECT_EQ(box->button(QMessageBox::Ok)->text(), "&OK");
    QTest::keyClick(box, Qt::Key_Escape);
    h.settle();
    EXPECT_EQ(resources(), names);

    box = openBox();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_O);
    h.wait(300);
    h.showMessageBoxes(false);
    std::erase(names, chosen);
    EXPECT_EQ(resources(), names);
}
