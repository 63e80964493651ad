// The shared list and form rules.
#include "core/lists/rules.h"
#include "core/request.h"

#include <gtest/gtest.h>

using namespace vel::lists;

TEST(ListRules, RequestIsTakenOnceAndAnswered) {
    vel::RequestCode = 4;
    // A response left by an earlier window: it must not show up in the new window's own codes,
    // which start at 2.
    vel::ResponseCode = 1;
    OwnCodes own = takeRequest();
    EXPECT_EQ(own.request, 4);
    EXPECT_EQ(own.response, 2);
    EXPECT_EQ(vel::RequestCode, 0);
    EXPECT_EQ(vel::ResponseCode, 0);
    // An own response of 0 is given to the caller as 2, while 1 passes through unchanged.
    own.response = 0;
    giveResponse(own);
    EXPECT_EQ(vel::ResponseCode, 2);
    own.response = 1;
    giveResponse(own);
    EXPECT_EQ(vel::ResponseCode, 1);
}

// Select shows only when opened to select; an empty list offers only Insert;
// the resource and group lists keep Change and Delete off while selecting.
TEST(ListRules, ButtonEnabling) {
    // The default features keep Change and Delete on while selecting, unlike the two other sets.
    // In the third case below, request 4 on an empty list, Select is visible but disabled.
    ListFeatures client;
    ListFeatures resource{true, true, true};
    ListFeatures multi{false, false, false};
    struct Case {
        ListFeatures f;
        int request;
        bool empty;
        bool selVisible, selEnabled, change, del;
    } cases[] = {
        {client, 0, false, false, false, true, true},
        {client, 4, false, true, true, true, true},
        {client, 4, true, true, false, false, false},
        {client, 0, true, false, false, false, false},
        {resource, 4, false, true, true, false, false},
        {resource, 0, false, false, false, true, true},
        {multi, 4, false, true, true, false, false},
    };
    for (const auto& c : cases) {
        ListButtons b = listButtons(c.f, c.request, c.empty);
        EXPECT_EQ(b.selectVisible, c.selVisible);
        EXPECT_EQ(b.selectEnabled, c.selEnabled);
        // Not a column of the table, because Insert stays on in every case, the empty lists
        // included.
        EXPECT_TRUE(b.insert);
        EXPECT_EQ(b.change, c.change);
        EXPECT_EQ(b.del, c.del);
    }
}

TEST(ListRules, PopupItems) {
    auto items = popupItems(ListFeatures{}, 0, true, true);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].text, "&Insert");
    EXPECT_TRUE(items[0].enabled);
    EXPECT_FALSE(items[1].enabled);
    EXPECT_FALSE(items[2].enabled);
    // The item with empty text is the separator. It takes a place in the list, so Select comes at
    // index 4.
    EXPECT_EQ(items[3].text, "");
    EXPECT_EQ(items[4].text, "&Select");
    EXPECT_FALSE(items[4].enabled);
    auto multi = popupItems(ListFeatures{false, false, false}, 4, false, false);
    ASSERT_EQ(multi.size(), 3u);
    EXPECT_EQ(multi[0].text, "Insert");
    EXPECT_EQ(multi[2].text, "Select");
    EXPECT_TRUE(multi[2].enabled);
    // Choices are counted from 0 with the separator included: Select is 4 in the five-item popup
    // and 2 in the three-item one, which has no separator.
    EXPECT_EQ(popupAction(ListFeatures{}, 4), ListAction::Select);
    EXPECT_EQ(popupAction(ListFeatures{false, false, false}, 2), ListAction::Select);
}

TEST(ListRules, KeysAndClicks) {
    ListFeatures resource{true, true, true};
    ListFeatures multi{false, false, false};
    EXPECT_EQ(doubleClickAction(resource, 4), ListAction::Select);
    // The same double click selects under request 4 and changes the record under request 0. A list
    // without the Change feature does nothing instead.
    EXPECT_EQ(doubleClickAction(resource, 0), ListAction::Change);
    EXPECT_EQ(doubleClickAction(multi, 0), ListAction::None);
    EXPECT_EQ(letterAction(resource, 'c', false), ListAction::Change);
    EXPECT_EQ(letterAction(multi, 'c', false), ListAction::None);
    EXPECT_EQ(letterAction(multi, 'i', false), ListAction::Insert);
    EXPECT_EQ(letterAction(multi, 's', true), ListAction::None);
    // A capital letter does not act as a shortcut here, even with the last argument false.
    EXPECT_EQ(letterAction(multi, 'S', false), ListAction::None);
}

// After Add New the response is already 1; a record typed since must still
// make Cancel ask.
TEST(ListRules, CloseAsksWheneverTheRecordDiffers) {
    RecordCopy entry{{' ', ' '}, {"", ""}};
    RecordCopy typed{{'A', ' '}, {"", ""}};
    // The record bytes equal those of `entry` and only the second memo differs, which is enough to
    // make the form ask.
    RecordCopy memo{{' ', ' '}, {"", "note"}};
    EXPECT_FALSE(mustAskBeforeClose(1, entry, entry));
    EXPECT_TRUE(mustAskBeforeClose(1, typed, entry));
    EXPECT_TRUE(mustAskBeforeClose(2, memo, entry));
    // With 3 as the first argument nothing is asked, although the record differs just as it does
    // in the case with 1.
    EXPECT_FALSE(mustAskBeforeClose(3, typed, entry));
}

// Another station's change to a field this form left alone survives a retry.
TEST(ListRules, MergeKeepsBothChanges) {
    // Each span is an offset and a length, so the four bytes form two fields. Mine changed the
    // first from "aa" to "XX", theirs the second from "bb" to "YY", and the merge gives "XXYY".
    std::vector<FieldSpan> fields{{0, 2}, {2, 2}};
    RecordCopy base{{'a', 'a', 'b', 'b'}, {"m"}};
    RecordCopy mine{{'X', 'X', 'b', 'b'}, {"m"}};
    RecordCopy theirs{{'a', 'a', 'Y', 'Y'}, {"theirs"}};
    RecordCopy m = mergeChanges(base, mine, theirs, fields);
    EXPECT_EQ(m.image, (std::vector<uint8_t>{'X', 'X', 'Y', 'Y'}));
    // My memo is still the "m" of the base copy, so the other station's text is taken.
    EXPECT_EQ(m.memos[0], "theirs");
    // The field's trailing blanks are dropped: four bytes give the two letters "Ab".
    EXPECT_EQ(fieldText({'A', 'b', ' ', ' '}, {0, 4}), "Ab");
}
