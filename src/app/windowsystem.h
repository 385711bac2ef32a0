#pragma once

#include <QByteArray>

// The window-system plugin the program asks Qt for, before the application object exists; empty
// leaves Qt's own choice. The values are those of QT_QPA_PLATFORM, WAYLAND_DISPLAY,
// XDG_SESSION_TYPE and DISPLAY.
//
// On a Wayland session that also offers X11 (XWayland) the program runs on X11: the shell places
// its own windows, centres its dialog and answers the session's end through XSMP, none of which
// Wayland gives a client. A platform the user chose through QT_QPA_PLATFORM always stands.
QByteArray chooseQpaPlatform(const QByteArray &qtQpaPlatform, const QByteArray &waylandDisplay,
                             const QByteArray &sessionType, const QByteArray &display);

// False on a window system where a client cannot place its own windows (Wayland): moves are
// ignored there and positions read back as 0,0, so the program places nothing there.
bool canPlaceWindows();

// False where a child widget's own native window is never shown (on Wayland its subsurface never
// receives a buffer): children share their window's surface there.
bool nativeChildWindowsWork();
