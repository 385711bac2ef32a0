#pragma once

#include <functional>

#include <QPoint>
#include <QString>
#include <QStringList>

#include "framearea.h"
class QObject;

class QWindow;

namespace Platform {

// How whatever started the program asked its first window to appear.
enum class StartupShowState {
    Default,   // the program's own choice (the main window starts maximised)
    Minimized, // e.g. a Windows shortcut set to "Run: Minimized"
};

StartupShowState startupShowState();

// False when the machine plainly has no graphics device that could run OpenGL in hardware, so
// any OpenGL there would be a software rasteriser. Cheap: asks no graphics library.
bool hasGpuDevice();

// The caret flash time (one whole cycle in ms, 0: no blinking) the desktop asks for, given Qt's
// own answer; read once, before the first page is made (the engine reads it per page). On X11 it
// asks the running XSettings daemon, as GTK does; on Windows Qt's answer is the system's.
int caretFlashTime(int qtFlashTime);

// Given a point in the window's own (device-independent) coordinates.
using FrameAreaAt = std::function<FrameArea(QPoint)>;

// True where the window system can keep driving moving, resizing, snapping and the shadow of a
// frameless window whose frame the program draws, once the window is attached below.
bool hasNativeCustomFrames();

// Hands a created, frameless window whose frame the program draws to the window system;
// areaAt answers what lies under a point. True when the window system now moves and resizes
// the window itself; false where the program must start moves and resizes (X11, Wayland).
bool attachCustomFrame(QWindow *window, FrameAreaAt areaAt);
void detachCustomFrame(QWindow *window);

// Opens the window system's own window menu at a global position; false where there is none
// the program can open.
bool showSystemMenu(QWindow *window, QPoint globalPos);

// Calls cancelled whenever the window system reports that a session end (log-off, shut-down)
// the program was asked about does not happen after all. True where it reports that (Windows);
// false where it never does (X11 and Wayland with Qt).
bool watchSessionEndCancelled(std::function<void()> cancelled);
// Calls onSignal, in the event loop of the calling thread and outside any signal handler, when
// the system asks the program to end: SIGTERM, SIGINT and SIGHUP where there are such signals,
// except one that whoever started the program set to be ignored (nohup).
// The program then ends in an orderly way without asking anyone: nobody can answer a question
// at that point. Watches as long as context lives; call once.
void watchTerminationRequests(QObject *context, std::function<void()> onRequest);

// The command (program, then its arguments) that asks the desktop which program opens addresses
// of scheme; it prints that program's name, or nothing when there is none. Empty where opening an
// address reports a missing program by itself (Windows), or for a scheme not plainly spelt.
QStringList schemeHandlerQuery(const QString &scheme);

// What the file system says about a folder, as far as who may enter it goes. A symbolic link
// is no folder here: whoever owns the link decides where it leads.
struct FolderFacts
{
    bool isFolder = false;
    bool ownedByUser = false;
    bool openToOthers = false; // group or others may enter, list or write it
};
FolderFacts folderFacts(const QString &path);

// Makes path, where it is missing, as a folder only the user may enter (its parents as usual).
void makePrivateFolder(const QString &path);

// The folders, most preferred first and not yet checked, where the user's meeting points between
// runs of the program may live: the session's runtime folder ($XDG_RUNTIME_DIR) where there is
// one, then a folder of the program's own in the user's cache folder, made for the user alone
// where it is missing. Never the temporary folder, which TMPDIR moves and other users share. On
// Windows only the program's own folder, for a lock: runs meet under local server names of the
// user's own there (see userNameSpace()).
QStringList runtimeFolderCandidates();

// The program's own folder among those candidates (in the user's cache folder, the same for every
// start of the user whatever its session says), not checked; empty where there is no cache folder.
QString ownRuntimeFolder();

// Where local server names are one name space for the whole machine (Windows), a text naming
// the user (the account's security identifier) to put in them; empty elsewhere.
QString userNameSpace();

} // namespace Platform
