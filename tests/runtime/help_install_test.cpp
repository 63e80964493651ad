// Where the help file is found: the data folder first, then beside the program,
// then where it is installed (../share/velmoran beside the program), then the
// guide built into the program.
#include "runtime/window/help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vel;

TEST(HelpFile, TheInstalledCopyIsFoundBesideTheProgramAndTheDataFolderWins) {
    // The test program stands for the installed one: <dir>/tests/runtime_tests, so its
    // installed help would be <dir>/share/velmoran/.
    const QString name = "HELPINSTALLTEST.HLP";
    QDir program(QCoreApplication::applicationDirPath());
    ASSERT_TRUE(program.mkpath("../share/velmoran"));
    const QString installed = QDir::cleanPath(program.filePath("../share/velmoran/" + name));
    QFile f(installed);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body>installed</body></html>");
    f.close();

    QTemporaryDir data;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(data.path());
    setHelpFile(name);
    EXPECT_EQ(QDir::cleanPath(helpFile()), installed);
    QFile own(data.filePath(name));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    setHelpFile(name);
    EXPECT_EQ(QDir::cleanPath(helpFile()), QDir::cleanPath(QDir(data.path()).filePath(name)));
    QDir::setCurrent(previous);
    setHelpFile({});
    QFile::remove(installed);
}
