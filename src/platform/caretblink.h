#pragma once

#include <optional>

#include <QByteArrayView>

// The caret settings a desktop's XSettings daemon publishes (the _XSETTINGS_SETTINGS property of
// the _XSETTINGS_S<screen> selection owner), as GTK and Chromium read them.
struct DesktopCaret
{
    std::optional<int> blink;     // Net/CursorBlink: 0 is off, anything else on
    std::optional<int> blinkTime; // Net/CursorBlinkTime: one whole on-and-off cycle, in ms

    bool operator==(const DesktopCaret &) const = default;
};

// Reads the two caret settings from an XSettings property value. Looks at no byte beyond the
// blob and at no more entries than could fit in it; a blob that is cut short, announces an
// unknown byte order or value type, or whose lengths run past its end gives nothing at all.
std::optional<DesktopCaret> parseXSettingsCaret(QByteArrayView blob);

// GTK's default cycle when no settings daemon says otherwise; Chromium on Linux uses it too.
inline constexpr int gtkCaretFlashTime = 1200;
// What Qt answers when its platform theme knows no better.
inline constexpr int qtFallbackFlashTime = 1000;

// The caret flash time (one whole cycle in ms, 0: no blinking) to give the web engine, which
// blinks at half of it. A running daemon decides: blinking off is 0, its cycle is taken as GTK
// takes it (at least 100 ms); without one, a value Qt's platform theme found stays, and Qt's
// own fallback becomes GTK's default.
int caretFlashTime(const std::optional<DesktopCaret> &desktop, int qtFlashTime);
