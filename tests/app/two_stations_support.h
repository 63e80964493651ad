// Two stations on one data folder: this test program is station B; station A
// is the same program started again as a process of its own
// (--gtest_filter=StationA.<test>) on the same folder, which drives its own
// windows and may stop itself (SIGSTOP) at chosen points: a step of an engine
// Create or the commit of an integrity routine. Station B waits for that stop,
// acts, and lets A go on (SIGCONT) when the case says so. Nothing waits for a
// time to pass: every step waits for the other process's stop or end.
#pragma once

#include "masterdata_fixture.h"

#include <QString>
#include <deque>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace twotest {

// Station A, one process. Its output goes to a log shown when it fails.
class Station {
public:
    // Starts StationA.<test> on `folder`. `stops`: comma-separated points
    // ("commit", "create:GROUPRESOURCES:locked", ...); `arg`: the test's input.
    Station(const QString& folder, const std::string& test, const std::string& stops = {},
            const std::vector<std::string>& args = {});
    ~Station(); // kills it if it is still there
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Waits until it stops at one of its points (true) or ends (false).
    bool waitStopped();
    void resume();
    // Lets it go on through every further stop until it ends; its exit status
    // (0: its own test passed).
    int finish();
    bool running() const { return pid_ > 0; }
    std::string log() const;

private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string log_;
};

// The engine file check (`twl check`) of every data file in the folder: the
// faults it reports, empty when all are sound.
std::string checkFolder(const QString& folder);

// Station B's fixture: the files of DataTest, closed again once filled so that
// the windows open them as they would (through CheckOpen).
class SharedFolder : public mdtest::DataTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Every message box goes here first; a non-zero answer answers it,
    // otherwise the next queued answer, otherwise its default.
    std::function<int(const vel::MessageRecord&)> onMessage;
    std::deque<int> answers;
    std::vector<std::string> titles() const;
    // An empty folder again (every data file removed), with the group "ALL",
    // its files open for filling.
    void fresh();
    // The row of a list whose first column is `text` (0: none).
    int rowOf(int list, const QString& text);
};

} // namespace twotest
