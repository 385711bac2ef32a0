// Used by scripts/check-windows.sh in place of Qt's Windows-only <QtGui/qwindowdefs_win.h>, which
// Linux Qt packages need not ship: the window-system handle types Qt's headers name, declared as
// <windows.h> declares them in its STRICT mode so that either header may come first.
#pragma once

#define LIMS_WINDOWS_HANDLE(name)                                                                  \
    struct name##__;                                                                               \
    typedef struct name##__ *name

LIMS_WINDOWS_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
LIMS_WINDOWS_HANDLE(HDC);
LIMS_WINDOWS_HANDLE(HWND);
LIMS_WINDOWS_HANDLE(HFONT);
LIMS_WINDOWS_HANDLE(HPEN);
LIMS_WINDOWS_HANDLE(HBRUSH);
LIMS_WINDOWS_HANDLE(HBITMAP);
LIMS_WINDOWS_HANDLE(HICON);
typedef HICON HCURSOR;
LIMS_WINDOWS_HANDLE(HPALETTE);
LIMS_WINDOWS_HANDLE(HRGN);
LIMS_WINDOWS_HANDLE(HMONITOR);

#undef LIMS_WINDOWS_HANDLE
