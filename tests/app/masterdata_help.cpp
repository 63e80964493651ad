// Every master-data window's help keyword has its section in the help guide.
#include "core/resources.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

TEST(MasterdataHelp, EveryKeywordHasItsSection) {
    vel::initAppResources();
    QFile f(":/help/VELMORAN.HLP");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    for (const char* k : {"BRWSPEODIAL", "UPPERSDIAL", "BRWSGROUP", "UPGROUPDIAL", "BRWSCLIENTS",
                          "UPCLIENTDIAL", "UPSPECDIAL"})
        EXPECT_TRUE(html.contains(QString("name=\"%1\"").arg(k))) << k;
}
