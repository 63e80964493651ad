// Another station for tests: a forked process that opens its files itself
// and runs one scripted step per request, answering with an int.
#pragma once

#include <functional>
#include <sys/types.h>

namespace twltest {

class Station {
public:
    using Step = std::function<int(char)>;
    // `start` runs first in the child and returns the step function; every
    // ask(c) runs step(c) there. 'q' ends the child.
    explicit Station(std::function<Step()> start);
    ~Station();
    Station(const Station&) = delete;

    int ask(char step);
    // A step that may block: send it, do something else, then collect its answer.
    void send(char step);
    int answer();
    pid_t pid() const { return pid_; }
    // Waits for the child to end; its exit status (the child ends itself in a step).
    int wait();

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    bool reaped_ = false;
};

} // namespace twltest
