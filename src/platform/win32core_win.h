#pragma once

// The answers the program gives to Windows' own messages, in plain Win32 terms so that they can
// be run against real windows without Qt.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "framearea.h"

namespace Platform::Win32 {

// WM_NCCALCSIZE for a window whose frame the program draws: the whole window is client area,
// except that a maximised window, which Windows places with its sizing frame overhanging the
// monitor, keeps only the part on the monitor's work area. True when the message was answered
// (*result set).
bool answerNcCalcSize(HWND hwnd, WPARAM wParam, LPARAM lParam, LRESULT *result);

// WM_NCHITTEST: the message's screen point in the window's client coordinates (physical
// pixels), where the program's own frame answers what lies there.
using ClientAreaAt = std::function<FrameArea(POINT client)>;
LRESULT answerNcHitTest(HWND hwnd, LPARAM lParam, const ClientAreaAt &areaAt);
LRESULT hitTestCode(FrameArea area);

// The screen point of a point given in the window's own logical coordinates, ratio physical
// pixels to one logical: where the window menu opens. Correct on any monitor and any scaling,
// since it goes through the window's own client area.
POINT clientToScreen(HWND hwnd, double x, double y, double ratio);

// Whether the start-up information asks the first window to appear minimised without
// activation (a shortcut set to "Run: Minimized"). Any other request leaves the program's own
// choice.
bool startsMinimized(const STARTUPINFOW &info);

// The session-end messages: the query whether the program may end, and Windows' notice that the
// session does end or, when some program refused, does not.
enum class SessionEndMessage {
    None,
    Query,     // WM_QUERYENDSESSION
    Ending,    // WM_ENDSESSION, wParam TRUE
    Cancelled, // WM_ENDSESSION, wParam FALSE
};
SessionEndMessage sessionEndMessage(UINT message, WPARAM wParam);

// The security identifier of the account the program runs as, as text ("S-1-5-21-…"); empty when
// the process's token cannot be read.
std::wstring userSid();

// The program's watch on the session-end messages its windows are sent: Windows' report that a
// session end does not happen after all (sent to every top-level window) calls each callback.
class SessionEndWatch
{
public:
    void onCancelled(std::function<void()> cancelled)
    {
        m_cancelled.push_back(std::move(cancelled));
    }
    // True when the message was that report; the window handles it as usual all the same.
    bool filter(UINT message, WPARAM wParam) const;

private:
    std::vector<std::function<void()>> m_cancelled;
};

} // namespace Platform::Win32
