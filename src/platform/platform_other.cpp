#include "platform.h"

#include <QDir>
#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

// X11 and Wayland hand a new program no show state of its own; a minimised start is the
// window manager's business there.
StartupShowState startupShowState()
{
    return StartupShowState::Default;
}

bool hasGpuDevice()
{
#if defined(Q_OS_LINUX)
    // Every Linux GPU driver that can render (Mesa's, and NVIDIA's with its DRM module) offers a
    // render node; without one, OpenGL can only be Mesa's llvmpipe.
    return !QDir(QStringLiteral("/dev/dri"))
                .entryList({QStringLiteral("renderD*")}, QDir::System)
                .isEmpty();
#else
    return true;
#endif
}

// X11 and Wayland have no way for a client to answer frame questions: the program draws a
// frameless window and asks the window manager to move or resize it.
bool hasNativeCustomFrames()
{
    return false;
}

bool attachCustomFrame(QWindow *, FrameAreaAt)
{
    return false;
}

void detachCustomFrame(QWindow *)
{
}

bool showSystemMenu(QWindow *, QPoint)
{
    return false;
}

// The XSMP "shutdown cancelled" message reaches Qt but not the program.
bool watchSessionEndCancelled(std::function<void()>)
{
    return false;
}

namespace {

// Written by the signal handler, read by the event loop: the only work a handler may do.
int terminationPipe[2] = {-1, -1};

extern "C" void noteTermination(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const auto written = ::write(terminationPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void watchTerminationRequests(QObject *context, std::function<void()> onRequest)
{
    if (terminationPipe[0] >= 0
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, terminationPipe)
               != 0)
        return;
    auto *notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [onRequest = std::move(onRequest)] {
                         char bytes[16];
                         while (::read(terminationPipe[0], bytes, sizeof bytes) > 0) { }
                         onRequest();
                     });
    struct sigaction action = {};
    action.sa_handler = noteTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace Platform
