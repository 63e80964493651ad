// The import windows: the file selection and the table pick, on their own and
// answering an engine that asks for them in the middle of "IMPORTFILE".
#include "core/import/importwindows.h"
#include "runtime/files.h"
#include "runtime/testing/window_test.h"
#include "runtime/window/file_dialog.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>

using namespace vel;
using namespace vel::testing;

namespace {

QString picked;
int pickRc = -1;
TwlImportDesc fileDesc;

QCoro::Task<> pickTable() {
    // Arguments built first: g++ 12 trips over literals inside an awaited call.
    QString title = "Select Tarnwell Table", prompt = "Table &Name";
    QStringList items{"ALPHA", "BETA  ", "GAMMA"};
    picked = co_await IMPORTPICKITEM(title, prompt, items);
    pickRc = 0;
}

QCoro::Task<> pickFile() {
    pickRc = co_await IMPORTPICKFILE(&fileDesc);
}

class ImportWindowTest : public WindowTest {
protected:
    void SetUp() override {
        picked = "unset";
        pickRc = -1;
        fileDesc = TwlImportDesc{};
    }
};

} // namespace

TEST_F(ImportWindowTest, PickStartsOnTheFirstItemAndReturnsTheChosenOne) {
    h.open(pickTable);
    ASSERT_NE(h.window("IMPORT:PICKITEM$PICKWIN"), nullptr);
    EXPECT_EQ(h.title(), "Select Tarnwell Table");
    EXPECT_EQ(h.text(ITEM_PROMPT), "Table Name");
    EXPECT_EQ(h.rows(ITEM_LIST), 3);
    EXPECT_EQ(h.choice(ITEM_LIST), 1);
    EXPECT_EQ(h.text(ITEM_ENTRY), "ALPHA");
    h.choose(ITEM_LIST, 2);
    EXPECT_EQ(h.text(ITEM_ENTRY).trimmed(), "BETA");
    h.click(ITEM_OK);
    EXPECT_EQ(pickRc, 0);
    EXPECT_EQ(picked, "BETA"); // without its trailing blanks
}

TEST_F(ImportWindowTest, DoubleClickActsAsOkAndCancelOrCloseGiveNothing) {
    h.open(pickTable);
    h.doubleClick(ITEM_LIST, 3);
    EXPECT_EQ(picked, "GAMMA");

    h.open(pickTable);
    h.click(ITEM_CANCEL);
    EXPECT_EQ(pickRc, 0);
    EXPECT_EQ(picked, "");

    picked = "unset";
    h.open(pickTable);
    h.closeBox();
    EXPECT_EQ(picked, "");
}

TEST_F(ImportWindowTest, FileSelectionChecksTheFileAndHidesRowsNotAskedFor) {
    QTemporaryDir dir;
    std::ofstream(QDir(dir.path()).filePath("BOOKS.TWL").toStdString()) << "x";
    fileDesc.flags = 0x02; // the engine's own call: owner row, no options row
    h.open(pickFile);
    ASSERT_NE(h.window("IMPORT:PICKFILE$SELECTFILEWIN"), nullptr);
    EXPECT_EQ(h.title(), "Import File");
    EXPECT_TRUE(h.visible(OWNER_ENTRY));
    EXPECT_FALSE(h.visible(OPTIONS_ENTRY));

    // A name that cannot be found ends the window with 37.
    h.type(FILE_ENTRY, QDir(dir.path()).filePath("MISSING"));
    h.click(FILE_OK);
    EXPECT_EQ(pickRc, TWL_ENOTOPEN);

    // The default extension finds BOOKS.TWL; an owner of blanks is no password.
    h.open(pickFile);
    h.type(FILE_ENTRY, QDir(dir.path()).filePath("BOOKS"));
    h.type(OWNER_ENTRY, "   ");
    h.click(FILE_OK);
    EXPECT_EQ(pickRc, 0);
    EXPECT_EQ(QString(fileDesc.fileName), QDir(dir.path()).filePath("BOOKS"));
    EXPECT_STREQ(fileDesc.ownerPassword, "");

    // "..." picks the file through the system's file dialog.
    QStringList asked;
    setFileResponder([&](const QString& title) {
        asked << title;
        return QDir(dir.path()).filePath("BOOKS.TWL");
    });
    h.open(pickFile);
    h.click(FILE_BROWSE);
    EXPECT_EQ(asked, QStringList{"Open Tarnwell File"});
    EXPECT_EQ(h.text(FILE_ENTRY), QDir(dir.path()).filePath("BOOKS.TWL"));
    h.click(FILE_CANCEL);
    EXPECT_EQ(pickRc, TWL_ENOTOPEN);
    setFileResponder({});
}

TEST_F(ImportWindowTest, OptionsRowMovesUpWhenTheOwnerRowIsHidden) {
    fileDesc.flags = 0x04;
    h.open(pickFile);
    EXPECT_FALSE(h.visible(OWNER_ENTRY));
    EXPECT_TRUE(h.visible(OPTIONS_ENTRY));
    Window* w = h.window("IMPORT:PICKFILE$SELECTFILEWIN");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->rect(OPTIONS_ENTRY).y, 24);
    h.click(FILE_CANCEL);
}

// ---- the windows answering an engine in the middle of "IMPORTFILE" -------------------------

namespace {

// Stands in for the engine: asks for a file when the block names none, then for a
// table among two, and takes the answers as the engine does.
std::string importedName;
int asked = 0;
int32_t importingDriver(uint16_t op, FileBlock* fb, const TwlArg* args, TwlText*) {
    if (op != TWL_Send || std::string(args[0].text.ptr, args[0].text.len) != "IMPORTFILE") {
        rt::setError(0, fb);
        return 0;
    }
    ++asked;
    TwlImportDesc desc{};
    desc.flags = 0x02;
    desc.title = "Import File";
    int rc = rt::engineHooks().pickFile(desc);
    if (rc != 0) {
        rt::setError(rc, fb);
        return 0;
    }
    std::string table;
    rc = rt::engineHooks().pickItem("Select Tarnwell Table", "Table &Name", "FIRST|SECOND", table);
    if (rc != 0) {
        rt::setError(rc, fb);
        return 0;
    }
    importedName = std::string(desc.fileName) + "\\!" + table;
    rt::setError(0, fb);
    return 0;
}

int importRc = -1;
char blockName[] = "";
FileBlock importBlock{};
QCoro::Task<> runImport() {
    importRc = co_await importFile(importBlock);
}

} // namespace

TEST_F(ImportWindowTest, ImportShowsTheWindowsTheEngineAsksForAndHandsItTheAnswers) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("BOOKS.TWL");
    std::ofstream(file.toStdString()) << "x";
    rt::registerDriver(rt::kEngineDriverName, importingDriver);
    installImportWindows();
    importBlock.entry = rt::kEngineDriverName;
    importBlock.name = blockName;
    importBlock.nameLen = 0;
    asked = 0;
    importedName.clear();

    h.open(runImport);
    ASSERT_NE(h.window("IMPORT:PICKFILE$SELECTFILEWIN"), nullptr);
    h.type(FILE_ENTRY, file);
    h.click(FILE_OK);
    ASSERT_NE(h.window("IMPORT:PICKITEM$PICKWIN"), nullptr);
    EXPECT_EQ(h.rows(ITEM_LIST), 2);
    h.choose(ITEM_LIST, 2);
    h.click(ITEM_OK);
    EXPECT_EQ(importRc, 0);
    EXPECT_EQ(importedName, file.toStdString() + "\\!SECOND");
    EXPECT_EQ(asked, 3); // asked, asked again with the file, once more with the table

    // Outside an import nobody can show a window: the engine hears "cancelled".
    TwlImportDesc desc{};
    EXPECT_EQ(rt::engineHooks().pickFile(desc), TWL_ENOTOPEN);
    rt::installEngine();
}
