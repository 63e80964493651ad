/*
 * Forks a child that opens its own files and serves one-character requests over a pair of pipes,
 * returning one int for each. Answers carry no tag, so send() and answer() must be paired in
 * order.
 */
#include "station.h"

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace twltest {

Station::Station(std::function<Step()> start) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
        // Without this close the child would hold a write end of its own request pipe and never
        // read end of file.
        close(in[1]);
        close(out[0]);
        Step step = start();
        for (char c; read(in[0], &c, 1) == 1 && c != 'q';) {
            const int rc = step(c);
            if (write(out[1], &rc, sizeof rc) != sizeof rc) break;
        }
        _exit(0);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
}

Station::~Station() {
    if (!reaped_) send('q');
    close(to_);
    close(from_);
    wait();
}

void Station::send(char step) {
    if (write(to_, &step, 1) != 1) return;
}

int Station::answer() {
    int rc = -1;
    if (read(from_, &rc, sizeof rc) != sizeof rc) return -1;
    return rc;
}

int Station::ask(char step) {
    send(step);
    return answer();
}

int Station::wait() {
    if (reaped_) return 0;
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
}

} // namespace twltest
