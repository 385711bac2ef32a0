// The program's answers to Windows' own messages, run against real windows: the frame the program
// draws (WM_NCCALCSIZE, WM_NCHITTEST) restored and maximised on every monitor, where the window
// menu opens, the start-up show state a child process is given, and the session-end messages
// (sent by the test, and Wine's own session end).
// Prints one line per failed case and exits non-zero when any failed.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sessionconsent.h"
#include "win32core_win.h"

using Platform::FrameArea;
namespace Win32 = Platform::Win32;

namespace {

int failures = 0;

void check(bool ok, const std::string &what)
{
    if (!ok) {
        ++failures;
        std::printf("FAIL %s\n", what.c_str());
    }
}

std::string text(const RECT &r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-("
           + std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// A skin as the program draws it, in client pixels: a 4-pixel sizing border while restored, a
// 30-pixel caption band whose right 120 pixels are the skin's own caption buttons.
FrameArea skinAreaAt(HWND hwnd, POINT p)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    const LONG w = client.right;
    const LONG h = client.bottom;
    if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) {
        return FrameArea::None;
    }
    if (!IsZoomed(hwnd)) {
        const int border = 4;
        const bool left = p.x < border;
        const bool right = p.x >= w - border;
        const bool top = p.y < border;
        const bool bottom = p.y >= h - border;
        if (top && left) {
            return FrameArea::TopLeft;
        }
        if (top && right) {
            return FrameArea::TopRight;
        }
        if (bottom && left) {
            return FrameArea::BottomLeft;
        }
        if (bottom && right) {
            return FrameArea::BottomRight;
        }
        if (left) {
            return FrameArea::Left;
        }
        if (right) {
            return FrameArea::Right;
        }
        if (top) {
            return FrameArea::Top;
        }
        if (bottom) {
            return FrameArea::Bottom;
        }
    }
    if (p.y < 30) {
        return p.x >= w - 120 ? FrameArea::Client : FrameArea::Caption;
    }
    return FrameArea::Client;
}

LRESULT CALLBACK frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    switch (message) {
    case WM_NCCALCSIZE:
        if (Win32::answerNcCalcSize(hwnd, wParam, lParam, &result)) {
            return result;
        }
        break;
    case WM_NCHITTEST:
        return Win32::answerNcHitTest(hwnd, lParam,
                                      [hwnd](POINT p) { return skinAreaAt(hwnd, p); });
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Lets the window system deliver what it has queued until done() holds, for at most 3 s.
template<typename Done>
void pumpUntil(Done done)
{
    for (int i = 0; i < 300 && !done(); ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
}

RECT clientOnScreen(HWND hwnd)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    OffsetRect(&client, origin.x, origin.y);
    return client;
}

std::vector<MONITORINFO> monitors()
{
    std::vector<MONITORINFO> found;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            MONITORINFO info{};
            info.cbSize = sizeof(info);
            GetMonitorInfoW(monitor, &info);
            reinterpret_cast<std::vector<MONITORINFO> *>(data)->push_back(info);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A screen point given from one of the reference rectangle's edges: x from the left (or, with
// fromRight, from the right), y from the top (or from the bottom).
struct HitCase
{
    const char *name;
    bool maximised;
    bool fromRight;
    int dx;
    bool fromBottom;
    int dy;
    LRESULT expected;
};

const HitCase hitCases[] = {
    {"top-left corner", false, false, 0, false, 0, HTTOPLEFT},
    {"top-right corner", false, true, 0, false, 0, HTTOPRIGHT},
    {"bottom-left corner", false, false, 0, true, 0, HTBOTTOMLEFT},
    {"bottom-right corner", false, true, 0, true, 0, HTBOTTOMRIGHT},
    {"left edge", false, false, 1, false, 300, HTLEFT},
    {"right edge", false, true, 1, false, 300, HTRIGHT},
    {"top edge", false, false, 400, false, 1, HTTOP},
    {"bottom edge", false, false, 400, true, 1, HTBOTTOM},
    {"caption", false, false, 300, false, 15, HTCAPTION},
    {"caption's last row", false, false, 300, false, 29, HTCAPTION},
    {"below the caption", false, false, 300, false, 30, HTCLIENT},
    {"caption buttons", false, true, 20, false, 15, HTCLIENT},
    {"client", false, false, 400, false, 300, HTCLIENT},
    {"left of the window", false, false, -1, false, 300, HTNOWHERE},
    {"above the window", false, false, 300, false, -1, HTNOWHERE},
    // Maximised: no sizing border; the reference is the monitor's work area.
    {"top-left corner", true, false, 0, false, 0, HTCAPTION},
    {"top-right corner (close button)", true, true, 0, false, 0, HTCLIENT},
    {"caption", true, false, 300, false, 5, HTCAPTION},
    {"caption's last row", true, false, 300, false, 29, HTCAPTION},
    {"below the caption", true, false, 300, false, 30, HTCLIENT},
    {"caption left of the buttons", true, true, 120, false, 15, HTCAPTION},
    {"leftmost caption button", true, true, 119, false, 15, HTCLIENT},
    {"left edge", true, false, 0, false, 300, HTCLIENT},
    {"bottom-right corner", true, true, 0, true, 0, HTCLIENT},
};

// The frame on one monitor: the client area each state gets, what lies under each point and
// where the window menu opens.
void frameOnMonitor(const MONITORINFO &monitor, int index)
{
    const RECT work = monitor.rcWork;
    const RECT restored{work.left + 100, work.top + 100, work.left + 900, work.top + 700};
    HWND hwnd =
        CreateWindowExW(0, L"LimsFrame", L"frame", WS_OVERLAPPEDWINDOW, restored.left, restored.top,
                        restored.right - restored.left, restored.bottom - restored.top, nullptr,
                        nullptr, GetModuleHandleW(nullptr), nullptr);
    check(hwnd != nullptr, "CreateWindowExW");
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    const std::string where = "monitor " + std::to_string(index) + ": ";

    for (const bool maximised : {false, true}) {
        if (maximised) {
            ShowWindow(hwnd, SW_MAXIMIZE);
        }
        const RECT expected = maximised ? work : restored;
        pumpUntil([&] {
            const RECT now = clientOnScreen(hwnd);
            return EqualRect(&expected, &now) != FALSE;
        });
        const RECT client = clientOnScreen(hwnd);
        const std::string state = maximised ? "maximised " : "restored ";
        check(EqualRect(&client, &expected) != FALSE,
              where + state + "client area " + text(client) + ", expected " + text(expected));
        check((IsZoomed(hwnd) != FALSE) == maximised, where + state + "state");

        for (const HitCase &c : hitCases) {
            if (c.maximised != maximised) {
                continue;
            }
            const RECT &ref = expected;
            const int x = c.fromRight ? ref.right - 1 - c.dx : ref.left + c.dx;
            const int y = c.fromBottom ? ref.bottom - 1 - c.dy : ref.top + c.dy;
            const LPARAM point = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)),
                                            static_cast<WORD>(static_cast<SHORT>(y)));
            const LRESULT got = SendMessageW(hwnd, WM_NCHITTEST, 0, point);
            check(got == c.expected, where + state + c.name + " at (" + std::to_string(x) + ","
                                         + std::to_string(y) + "): " + std::to_string(got)
                                         + ", expected " + std::to_string(c.expected));
        }

        // The window menu at a point of the window's own logical coordinates, at the scalings
        // Windows offers.
        for (const double ratio : {1.0, 1.25, 1.5, 2.0}) {
            const POINT menu = Win32::clientToScreen(hwnd, 8, 20, ratio);
            const LONG ex = expected.left + static_cast<LONG>(8 * ratio);
            const LONG ey = expected.top + static_cast<LONG>(20 * ratio);
            check(menu.x == ex && menu.y == ey,
                  where + state + "window menu at ratio " + std::to_string(ratio) + ": ("
                      + std::to_string(menu.x) + "," + std::to_string(menu.y) + "), expected ("
                      + std::to_string(ex) + "," + std::to_string(ey) + ")");
        }
    }
    DestroyWindow(hwnd);
}

// The show state a child started with the given start-up information reads for itself.
void startupState(const wchar_t *self)
{
    struct Case
    {
        const char *name;
        DWORD flags;
        WORD show;
        DWORD expected; // the child's exit code: 1 minimised, 0 the program's own choice
    };
    const Case cases[] = {
        {"Run: Minimized", STARTF_USESHOWWINDOW, SW_SHOWMINNOACTIVE, 1},
        {"no show state", 0, SW_SHOWMINNOACTIVE, 0},
        {"Run: Maximized", STARTF_USESHOWWINDOW, SW_SHOWMAXIMIZED, 0},
        {"Run: Normal window", STARTF_USESHOWWINDOW, SW_SHOWNORMAL, 0},
    };
    for (const Case &c : cases) {
        STARTUPINFOW info{};
        info.cb = sizeof(info);
        info.dwFlags = c.flags;
        info.wShowWindow = c.show;
        PROCESS_INFORMATION process{};
        std::wstring command = L"\"" + std::wstring(self) + L"\" --startup-child";
        const BOOL started = CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0,
                                            nullptr, nullptr, &info, &process);
        check(started != FALSE, std::string("CreateProcessW for ") + c.name);
        if (!started) {
            continue;
        }
        DWORD code = 99;
        if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process.hProcess, &code);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        check(code == c.expected, std::string("start-up ") + c.name + ": child answered "
                                      + std::to_string(code) + ", expected "
                                      + std::to_string(c.expected));
    }
}

// The session-end messages answered by the program's own session code, with the user's answers
// scripted: answerSessionEnd answers the query, the consent keeper's state keeps the consent,
// and Windows' report of a cancelled end reaches it through the native filter's watch.
struct WindowQuery final : SessionEndQuery
{
    LRESULT reply = FALSE;
    bool allowsInteraction() override { return true; }
    void cancel() override { reply = FALSE; }
    void release() override { reply = TRUE; }
};

struct SessionState
{
    std::vector<bool> answers; // the user's answer to each query, in turn
    size_t asked = 0;
    Platform::SessionConsentState consent{true}; // Windows reports a cancelled end
    Platform::Win32::SessionEndWatch watch;
    bool watchedInput = false; // whether the consent ever depended on the user's input
    bool ended = false;
    std::string seen; // what the program's window was sent, in turn
};
SessionState session;

void applyConsent(Platform::SessionEvent event)
{
    session.watchedInput = session.consent.apply(event).watch || session.watchedInput;
}

void resetSession(std::vector<bool> answers)
{
    session = SessionState{};
    session.answers = std::move(answers);
    session.watch.onCancelled([] {
        session.seen += "cancelled ";
        applyConsent(Platform::SessionEvent::EndCancelled);
    });
}

LRESULT CALLBACK sessionProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (session.watch.filter(message, wParam)) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    switch (Win32::sessionEndMessage(message, wParam)) {
    case Win32::SessionEndMessage::Query: {
        WindowQuery query;
        const bool consented = answerSessionEnd(query, [] {
            const bool yes =
                session.asked < session.answers.size() && session.answers[session.asked];
            ++session.asked;
            session.seen += yes ? "query(yes) " : "query(no) ";
            return yes;
        });
        applyConsent(consented ? Platform::SessionEvent::Consented
                               : Platform::SessionEvent::Refused);
        return query.reply;
    }
    case Win32::SessionEndMessage::Ending:
        session.seen += "ending ";
        session.ended = true;
        return 0;
    case Win32::SessionEndMessage::Cancelled: // the watch has had it
    case Win32::SessionEndMessage::None:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void sessionEnd()
{
    enum Step { Query, End, Cancel };
    struct Case
    {
        const char *name;
        std::vector<bool> answers;
        std::vector<Step> steps;
        std::vector<LRESULT> replies; // to the queries, in turn
        bool consent;                 // whether the next close goes ahead without asking
        bool ended;
    };
    const Case cases[] = {
        {"yes, then the session ends", {true}, {Query, End}, {TRUE}, true, true},
        {"yes, then another program refuses", {true}, {Query, Cancel}, {TRUE}, false, false},
        {"no", {false}, {Query, Cancel}, {FALSE}, false, false},
        {"yes, cancelled, asked again: no",
         {true, false},
         {Query, Cancel, Query, Cancel},
         {TRUE, FALSE},
         false,
         false},
        {"yes, cancelled, asked again: yes, ends",
         {true, true},
         {Query, Cancel, Query, End},
         {TRUE, TRUE},
         true,
         true},
    };
    HWND hwnd = CreateWindowExW(0, L"LimsSession", L"session", WS_OVERLAPPEDWINDOW, 50, 50, 300,
                                200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    check(hwnd != nullptr, "CreateWindowExW (session)");
    for (const Case &c : cases) {
        resetSession(c.answers);
        std::vector<LRESULT> replies;
        for (const Step step : c.steps) {
            if (step == Query) {
                replies.push_back(SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
            } else {
                SendMessageW(hwnd, WM_ENDSESSION, step == End ? TRUE : FALSE, ENDSESSION_LOGOFF);
            }
        }
        const std::string name = std::string("session end, ") + c.name + ": ";
        check(replies == c.replies, name + "answers to the queries");
        check(session.consent.held() == c.consent,
              name + "consent " + std::to_string(session.consent.held()));
        check(session.ended == c.ended, name + "ended " + std::to_string(session.ended));
        // Windows reports a cancelled end: the user's work meanwhile does not withdraw a yes.
        check(!session.watchedInput, name + "the consent waited on the user's input");
    }

    // Wine's own session end, which another window refuses: the program's yes is followed by
    // WM_ENDSESSION with wParam FALSE, which withdraws it.
    resetSession({true});
    HWND refuser = CreateWindowExW(0, L"LimsRefuser", L"refuser", WS_OVERLAPPEDWINDOW, 400, 50, 300,
                                   200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    STARTUPINFOW info{};
    info.cb = sizeof(info);
    PROCESS_INFORMATION process{};
    std::wstring command = L"wineboot.exe --end-session";
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &info,
                       &process)
        != FALSE) {
        pumpUntil([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; });
        pumpUntil([] { return session.seen.find("cancelled") != std::string::npos; });
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        check(session.seen == "query(yes) cancelled ",
              "session end refused by another window: the program saw " + session.seen);
        check(!session.consent.held(), "session end refused by another window: consent kept");
    } else {
        check(false, "wineboot --end-session did not start");
    }
    DestroyWindow(refuser);
    DestroyWindow(hwnd);
}

// Pipe names are one name space for the whole machine: the program's carry the account's
// identifier, which must be a real one and the same at every call.
void userSid()
{
    const std::wstring sid = Win32::userSid();
    check(sid.rfind(L"S-1-", 0) == 0 && sid.size() > 6, "the account's security identifier");
    check(Win32::userSid() == sid, "the same identifier at every call");
}

void registerClass(const wchar_t *name, WNDPROC proc)
{
    WNDCLASSW cls{};
    cls.lpfnWndProc = proc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    cls.lpszClassName = name;
    RegisterClassW(&cls);
}

} // namespace

int main()
{
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc > 1 && std::wstring(argv[1]) == L"--startup-child") {
        STARTUPINFOW info{};
        info.cb = sizeof(info);
        GetStartupInfoW(&info);
        return Win32::startsMinimized(info) ? 1 : 0;
    }

    registerClass(L"LimsFrame", frameProc);
    registerClass(L"LimsSession", sessionProc);
    registerClass(
        L"LimsRefuser", [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            return message == WM_QUERYENDSESSION ? FALSE
                                                 : DefWindowProcW(hwnd, message, wParam, lParam);
        });

    const std::vector<MONITORINFO> screens = monitors();
    std::printf("%zu monitor(s)\n", screens.size());
    check(!screens.empty(), "no monitor");
    for (size_t i = 0; i < screens.size(); ++i) {
        frameOnMonitor(screens[i], static_cast<int>(i));
    }

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    startupState(self);
    sessionEnd();
    userSid();

    std::printf("%s: %d failure(s)\n", failures == 0 ? "PASS" : "FAIL", failures);
    return failures == 0 ? 0 : 1;
}
