#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

// Decisions the browser view takes about page requests, without widgets.

// Schemes the engine loads itself; any other scheme (mailto:, tel:, …) belongs to the desktop.
bool isWebScheme(const QString &scheme);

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
