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
// a javascript: address, whose new window the engine cannot take over without crashing, nor for
// a program address (isProgramAddress), whoever asks.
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
// Whether url is the program's own (qrc:) or a local file (file:), also when shown as its source
// (view-source:): addresses no web page may reach.
bool isProgramAddress(const QUrl &url);

// Who a load is for, as the engine reports it: the program itself (its own load of the main
// frame, a reload or a step back or forward there, which only revisit what was let through
// before) or a document (anything else: a resource, a frame, a link, a script's navigation, a
// redirect, a new window).
enum class LoadSource { Program, Document };

// Whether a request for url may load. initiator is the origin of the document that asked,
// empty for the program and for documents without an origin of their own (data:, sandboxed
// frames): an empty initiator alone never counts as the program. Program addresses load for
// the program itself, and for a document of the same scheme (the program's own qrc: pages, a
// local page's own files); everything else loads for everyone.
bool mayLoadRequest(const QUrl &url, const QUrl &initiator, LoadSource source);

// Whether a navigation the engine is about to start may go on, whatever frame it is for and
// whatever document started it: a program address only for the program itself.
bool mayNavigate(const QUrl &url, LoadSource source);
