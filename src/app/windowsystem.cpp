#include "windowsystem.h"

#include <QGuiApplication>

QByteArray chooseQpaPlatform(const QByteArray &qtQpaPlatform, const QByteArray &waylandDisplay,
                             const QByteArray &sessionType, const QByteArray &display)
{
    if (!qtQpaPlatform.isEmpty())
        return {};
    const bool wayland = !waylandDisplay.isEmpty() || sessionType.trimmed().toLower() == "wayland";
    if (wayland && !display.isEmpty())
        return QByteArrayLiteral("xcb");
    return {};
}

bool canPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(u"wayland");
}

bool nativeChildWindowsWork()
{
    return !QGuiApplication::platformName().startsWith(u"wayland");
}
