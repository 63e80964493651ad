/*
 * Checks that dates and times are formatted and parsed through the display pictures once the
 * picture service is installed.
 */
#include "runtime/datetime.h"
#include "runtime/picture_install.h"
#include "runtime/window/picture_format.h"

#include <gtest/gtest.h>

using namespace vel;

// Controls show and read dates and times through the display pictures.
TEST(PictureService, ControlsUseTheDisplayPictures) {
    rt::installPictureService();
    const qint64 jan31 = rt::dateOf(1, 31, 2026);
    EXPECT_EQ(formatPicture("@D3", Value(jan31)), "Jan 31,2026");
    // A blanked zero is an empty string here, while the picture itself pads it with spaces to its
    // width.
    EXPECT_EQ(formatPicture("@D3B", Value(qint64(0))), "");
    EXPECT_EQ(formatPicture("@T3", Value(qint64(rt::timeOf(8, 0)))), "08:00AM");
    EXPECT_EQ(formatPicture("@T1B", Value(qint64(0))), "");
    auto v = parsePicture("@D3", "jan 31 2026", true);
    ASSERT_TRUE(v);
    EXPECT_EQ(toInteger(*v), jan31);
    v = parsePicture("@T3B", "8pm", true);
    ASSERT_TRUE(v);
    EXPECT_EQ(toInteger(*v), rt::timeOf(20, 0));
    EXPECT_FALSE(parsePicture("@D3", "Feb 30,2026", true));
    EXPECT_FALSE(parsePicture("@T1", "1:75", true));
}
