// The tests' own print system as a program of its own, for tests that are not QtTest programs
// (the whole-program checks): starts the daemon and its two queues, writes
//     CUPS_SERVER=<socket>
//     FOLDER=<the daemon's folder; each queue's documents arrive in FOLDER/out>
// on stdout, and ends the daemon when stdin closes or on SIGTERM, SIGINT or SIGHUP. The daemon
// also ends when this program dies some other way, so it never outlives the test.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>

#include <QCoreApplication>

#include "printsystem.h"

int main(int argc, char *argv[])
{
    // The test that started this program may die without a word: then this program ends too.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication app(argc, argv);
    TestPrintSystem system;
    if (const QString why = system.start(); !why.isEmpty()) {
        std::printf("FAILED=%s\n", why.toUtf8().constData());
        return 1;
    }
    // Blocked only now: the daemon started above must not inherit the block. A signal before
    // this point ends this program at once, and the daemon with it.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&endSignals, number);
    ::sigprocmask(SIG_BLOCK, &endSignals, nullptr);
    const int endSignalFd = ::signalfd(-1, &endSignals, SFD_CLOEXEC);
    std::printf("CUPS_SERVER=%s\nFOLDER=%s\n", qgetenv("CUPS_SERVER").constData(),
                system.folder().toUtf8().constData());
    std::fflush(stdout);

    pollfd waits[] = {{STDIN_FILENO, POLLIN, 0}, {endSignalFd, POLLIN, 0}};
    char buffer[256];
    for (;;) {
        if (::poll(waits, 2, -1) < 0)
            continue; // interrupted: wait again
        if (waits[1].revents)
            break;
        if (waits[0].revents && ::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            break;
    }
    return 0; // the daemon ends with `system`
}
