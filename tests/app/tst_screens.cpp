#include <QtTest>

#include "screenfit.h"
#include "windowsystem.h"

// How the main window gives way to small screens, and which window system the program runs on.
class TestScreens final : public QObject
{
    Q_OBJECT

private slots:
    void fit_data();
    void fit();
    void platform_data();
    void platform();
};

void TestScreens::fit_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("geometry");

    // The layout: 1024x768 at least, restored at 193,106. Available areas are in device-
    // independent pixels: a 1920x1080 screen at 150 % is 1280x720.
    const QRect layout(193, 106, 1024, 768);
    const QSize min(1024, 768);
    QTest::newRow("1920x1080 at 100 %: as the layout says")
        << QRect(0, 0, 1920, 1080) << layout << min << layout;
    QTest::newRow("1920x1080 with a task bar below")
        << QRect(0, 0, 1920, 1040) << layout << min << layout;
    QTest::newRow("3840x2160 at 200 %") << QRect(0, 0, 1920, 1080) << layout << min << layout;
    QTest::newRow("1920x1080 at 125 %: moves up just enough")
        << QRect(0, 0, 1536, 864) << layout << min << QRect(193, 96, 1024, 768);
    QTest::newRow("1920x1080 at 150 %: height gives way")
        << QRect(0, 0, 1280, 720) << layout << QSize(1024, 720) << QRect(193, 0, 1024, 720);
    QTest::newRow("2560x1440 at 200 %, task bar below")
        << QRect(0, 0, 1280, 680) << layout << QSize(1024, 680) << QRect(193, 0, 1024, 680);
    QTest::newRow("1366x768 with a task bar below")
        << QRect(0, 0, 1366, 728) << layout << QSize(1024, 728) << QRect(193, 0, 1024, 728);
    QTest::newRow("1366x768 at 125 %: moves left as well")
        << QRect(0, 0, 1093, 614) << layout << QSize(1024, 614) << QRect(69, 0, 1024, 614);
    QTest::newRow("1366x768 at 200 %: both give way")
        << QRect(0, 0, 683, 384) << layout << QSize(683, 384) << QRect(0, 0, 683, 384);
    QTest::newRow("task bar above and left")
        << QRect(60, 40, 1306, 728) << layout << QSize(1024, 728) << QRect(193, 40, 1024, 728);
    QTest::newRow("second, smaller screen right of the primary")
        << QRect(1920, 0, 1280, 720) << QRect(2000, 50, 1100, 800) << QSize(1024, 720)
        << QRect(2000, 0, 1100, 720);
    QTest::newRow("screen left of the primary, negative coordinates")
        << QRect(-1280, 0, 1280, 720) << QRect(-1200, 200, 1024, 768) << QSize(1024, 720)
        << QRect(-1200, 0, 1024, 720);
    QTest::newRow("partly off the screen: brought wholly onto it")
        << QRect(0, 0, 1920, 1080) << QRect(1500, 900, 1024, 768) << min
        << QRect(896, 312, 1024, 768);
    QTest::newRow("no screen known: nothing changes") << QRect() << layout << min << layout;
}

void TestScreens::fit()
{
    QFETCH(QRect, available);
    QFETCH(QRect, wanted);
    QFETCH(QSize, minimum);
    QFETCH(QRect, geometry);
    const ScreenFit fit = fitToScreen(QSize(1024, 768), wanted, available);
    QCOMPARE(fit.minimumSize, minimum);
    QCOMPARE(fit.geometry, geometry);
    if (!available.isEmpty())
        QVERIFY(available.contains(fit.geometry));
}

void TestScreens::platform_data()
{
    QTest::addColumn<QByteArray>("qtQpaPlatform");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("chosen");

    QTest::newRow("X11 session: Qt's own choice")
        << QByteArray() << QByteArray() << QByteArray("x11") << QByteArray(":0") << QByteArray();
    QTest::newRow("Wayland session with XWayland: X11")
        << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray(":0")
        << QByteArray("xcb");
    QTest::newRow("Wayland display without a session type: X11")
        << QByteArray() << QByteArray("wayland-1") << QByteArray() << QByteArray(":1")
        << QByteArray("xcb");
    QTest::newRow("Wayland session type without a display name: X11")
        << QByteArray() << QByteArray() << QByteArray("wayland") << QByteArray(":0")
        << QByteArray("xcb");
    QTest::newRow("Wayland without XWayland: Qt's own choice")
        << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray()
        << QByteArray();
    QTest::newRow("user chose Wayland")
        << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray("wayland")
        << QByteArray(":0") << QByteArray();
    QTest::newRow("user chose a list") << QByteArray("wayland;xcb") << QByteArray("wayland-0")
                                       << QByteArray("wayland") << QByteArray(":0") << QByteArray();
    QTest::newRow("Windows: no such variables")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray() << QByteArray();
}

void TestScreens::platform()
{
    QFETCH(QByteArray, qtQpaPlatform);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, chosen);
    QCOMPARE(chooseQpaPlatform(qtQpaPlatform, waylandDisplay, sessionType, display), chosen);
}

QTEST_GUILESS_MAIN(TestScreens)
#include "tst_screens.moc"
