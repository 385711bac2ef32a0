#pragma once

#include <optional>

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

// Decisions the browser view takes about page requests, without widgets.

// Schemes the engine loads itself; any other scheme (mailto:, tel:, …) belongs to the desktop.
bool isWebScheme(const QString &scheme);

// What the desktop's answer to "which program opens this scheme" means: true when it names one,
// false when it ran and named none, nullopt when the question could not be asked or answered
// (no such tool, it failed, it did not finish in time); then opening the address tells.
std::optional<bool> schemeHandlerFound(bool finished, int exitCode, const QByteArray &output);

// File dialog name filters for an <input type=file accept=…> list: one filter with every
// accepted pattern first, then "all files"; only "all files" when nothing usable is given.
QStringList nameFiltersForAccept(const QStringList &acceptedTypes);

// What a site may ask to use, whatever the engine's own names for it.
enum class PermissionKind {
    Notifications,
    Geolocation,
    Microphone,
    Camera,
    CameraAndMicrophone,
    ScreenCapture,
    ScreenAndAudioCapture,
    MouseLock,
    Clipboard,
    LocalFonts,
    Other, // anything the program does not know: refused without asking
};

// The user's wording for a permission, e.g. "使用摄像头"; empty for one never asked about.
QString permissionDescription(PermissionKind kind);

// The size for a new window: what the page asks for, else a default, always inside available.
QSize newWindowSize(const QSize &requested, const QSize &available);

// Message box text: the page's message kept as plain text, at most a screenful.
QString pageMessageText(const QString &message);

// What becomes of a page's request for a new window: opened only from the user's own action
// (a click, a key) and at most a few for one action, however many the page asks for; never for
// a javascript: address, whose new window the engine cannot take over without crashing.
enum class NewWindowDecision { Open, Block, Refuse };
constexpr int maxWindowsPerAction = 3;
NewWindowDecision decideNewWindow(const QUrl &url, bool userInitiated, int openedInLastSecond);

// Whether a blocked window's address can be opened later on the user's word: only a web
// address stands on its own (a script, blob or empty target belongs to the page that made it).
bool canOpenBlockedLater(const QUrl &url);

// Whether a page dialog comes in a quick run (the previous one closed less than this long ago,
// or not at all): then the user is offered to stop the page's dialogs.
constexpr qint64 dialogRunMs = 3000;
bool isDialogInQuickRun(qint64 msSincePreviousDialog);
// Whether a request for url, started by a document of initiator (empty when the program itself
// navigates), may load. The program's own qrc: resources are reachable only from the program
// and its own qrc: pages: a web page must not read what is compiled into the program.
bool mayLoadRequest(const QUrl &url, const QUrl &initiator);
