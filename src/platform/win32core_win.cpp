#include "win32core_win.h"

#include <cmath>

#include <sddl.h>
#include <windowsx.h>

namespace Platform::Win32 {

bool answerNcCalcSize(HWND hwnd, WPARAM wParam, LPARAM lParam, LRESULT *result)
{
    if (wParam == FALSE) {
        return false;
    }
    if (IsZoomed(hwnd)) {
        // The monitor's own work area rather than the system's frame metrics: those are the
        // primary monitor's, wrong on a monitor with a different scaling.
        auto *params = reinterpret_cast<NCCALCSIZE_PARAMS *>(lParam);
        RECT &proposed = params->rgrc[0];
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        if (GetMonitorInfoW(MonitorFromRect(&proposed, MONITOR_DEFAULTTONEAREST), &monitor)) {
            RECT onMonitor{};
            if (IntersectRect(&onMonitor, &proposed, &monitor.rcWork)) {
                proposed = onMonitor;
            }
        }
    }
    *result = 0;
    return true;
}

LRESULT answerNcHitTest(HWND hwnd, LPARAM lParam, const ClientAreaAt &areaAt)
{
    // Client coordinates, not the window rectangle's: a maximised window's client area starts
    // inside its overhanging frame.
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(hwnd, &point);
    RECT client{};
    GetClientRect(hwnd, &client);
    if (!PtInRect(&client, point)) {
        return HTNOWHERE;
    }
    return hitTestCode(areaAt(point));
}

LRESULT hitTestCode(FrameArea area)
{
    switch (area) {
    case FrameArea::None:
        return HTNOWHERE;
    case FrameArea::Client:
        return HTCLIENT;
    case FrameArea::Caption:
        return HTCAPTION;
    case FrameArea::Left:
        return HTLEFT;
    case FrameArea::Right:
        return HTRIGHT;
    case FrameArea::Top:
        return HTTOP;
    case FrameArea::Bottom:
        return HTBOTTOM;
    case FrameArea::TopLeft:
        return HTTOPLEFT;
    case FrameArea::TopRight:
        return HTTOPRIGHT;
    case FrameArea::BottomLeft:
        return HTBOTTOMLEFT;
    case FrameArea::BottomRight:
        return HTBOTTOMRIGHT;
    }
    return HTCLIENT;
}

POINT clientToScreen(HWND hwnd, double x, double y, double ratio)
{
    POINT point{static_cast<LONG>(std::lround(x * ratio)),
                static_cast<LONG>(std::lround(y * ratio))};
    ClientToScreen(hwnd, &point);
    return point;
}

bool startsMinimized(const STARTUPINFOW &info)
{
    return (info.dwFlags & STARTF_USESHOWWINDOW) != 0 && info.wShowWindow == SW_SHOWMINNOACTIVE;
}

SessionEndMessage sessionEndMessage(UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        return SessionEndMessage::Query;
    case WM_ENDSESSION:
        return wParam != FALSE ? SessionEndMessage::Ending : SessionEndMessage::Cancelled;
    default:
        return SessionEndMessage::None;
    }
}

std::wstring userSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    std::wstring text;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    wchar_t *sid = nullptr;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)
        && ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid, &sid)) {
        text = sid;
        LocalFree(sid);
    }
    CloseHandle(token);
    return text;
}

bool SessionEndWatch::filter(UINT message, WPARAM wParam) const
{
    if (sessionEndMessage(message, wParam) != SessionEndMessage::Cancelled) {
        return false;
    }
    for (const auto &cancelled : m_cancelled) {
        cancelled();
    }
    return true;
}

} // namespace Platform::Win32
