#include "platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QObject>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "caretblink.h"

namespace {

// A reply of libxcb's, freed with free().
template<typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template<typename T>
XcbReply<T> owned(T *reply)
{
    return XcbReply<T>(reply, &std::free);
}

xcb_atom_t existingAtom(xcb_connection_t *connection, const QByteArray &name)
{
    auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The screen number of the display the program talks to (":0.1" is screen 1).
int displayScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.indexOf('.', colon + 1);
    bool ok = false;
    const int screen = dot > colon && colon >= 0 ? display.mid(dot + 1).toInt(&ok) : 0;
    return ok ? screen : 0;
}

// The caret settings of the XSettings daemon that serves the program's screen; nothing when no
// daemon runs or the program is not on X11.
std::optional<DesktopCaret> xsettingsCaret()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    const xcb_atom_t selection =
        existingAtom(connection, "_XSETTINGS_S" + QByteArray::number(displayScreen()));
    const xcb_atom_t settings = existingAtom(connection, QByteArrayLiteral("_XSETTINGS_SETTINGS"));
    if (selection == XCB_ATOM_NONE || settings == XCB_ATOM_NONE)
        return std::nullopt;
    auto owner = owned(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    // A desktop's whole settings take a few kilobytes; 256 KB bounds what is read.
    constexpr quint32 longs = 256 * 1024 / 4;
    xcb_generic_error_t *error = nullptr;
    auto property = owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, owner->owner, settings, settings, 0, longs),
        &error));
    std::free(error);
    if (!property || property->format != 8)
        return std::nullopt;
    return parseXSettingsCaret(QByteArrayView(
        static_cast<const char *>(xcb_get_property_value(property.get())),
        xcb_get_property_value_length(property.get())));
}

} // namespace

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

int caretFlashTime(int qtFlashTime)
{
    return ::caretFlashTime(xsettingsCaret(), qtFlashTime);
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
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal the parent ignored stays ignored (nohup ignores SIGHUP): the one who started
        // the program chose that it outlives them.
        struct sigaction before = {};
        if (::sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

QStringList schemeHandlerQuery(const QString &scheme)
{
    // Opening goes through xdg-open, which reports success as soon as it has started; the
    // desktop's table of handlers is what says whether anything will open the address.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]{0,63}$"));
    if (!plain.match(scheme).hasMatch())
        return {};
    return {QStringLiteral("xdg-mime"), QStringLiteral("query"), QStringLiteral("default"),
            QStringLiteral("x-scheme-handler/") + scheme.toLower()};
}

FolderFacts folderFacts(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    return {true, info.st_uid == ::geteuid(), (info.st_mode & 077) != 0};
}

void makePrivateFolder(const QString &path)
{
    const QFileInfo folder(path);
    QDir().mkpath(folder.path());
    // An existing folder is left as it is: it is judged, never repaired.
    ::mkdir(QFile::encodeName(folder.filePath()).constData(), 0700);
}

QString ownRuntimeFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/QuorLimsDemo-runtime");
}

QStringList runtimeFolderCandidates()
{
    QStringList folders;
    if (const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR"); !session.isEmpty())
        folders << session;
    if (const QString own = ownRuntimeFolder(); !own.isEmpty()) {
        folders << own;
        makePrivateFolder(own);
    }
    return folders;
}

QString userNameSpace()
{
    return {};
}

} // namespace Platform
