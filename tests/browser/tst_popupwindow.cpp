#include <QSignalSpy>
#include <QTest>

#include "browsertest.h"
#include "fixtureserver.h"
#include "pagerules.h"
#include "popupwindow.h"
#include "tembeddedwb.h"

using namespace Qt::StringLiterals;

class tst_PopupWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }
    void cleanup() { QTRY_COMPARE(QApplication::topLevelWidgets().size(), 0); }
    void blankLinkOpensWindowOnSameSession();
    void scriptWindowTakesRequestedSizeAndClosesItself();
    void mainViewCloseIsLeftToItsWindow();
    void anyWindowOpenTargetLeavesProgramRunning_data();
    void anyWindowOpenTargetLeavesProgramRunning();
    void oneClickOpensAFewWindowsAtMost();
};

void tst_PopupWindow::blankLinkOpensWindowOnSameSession()
{
    FixtureServer server;
    Shell shell;
    QVERIFY(openShell(shell, server.url()));
    // Sign in through the demo's form: the session is a cookie set by the server.
    QSignalSpy loaded(shell.view, &QWebEngineView::loadFinished);
    js(shell.view->page(), QStringLiteral("document.getElementById('user').value = '化验员';"
                                          "document.getElementById('login').submit();"));
    QVERIFY(loaded.wait(15000));
    QCOMPARE(shell.view->url(), server.url(QStringLiteral("/samples")));

    QSignalSpy opened(shell.view, &TEmbeddedWB::newWindowOpened);
    clickElement(shell.view, QStringLiteral("blank"));
    QTRY_COMPARE(opened.size(), 1);
    QPointer<QWidget> popup = opened.first().first().value<QWidget *>();
    QVERIFY(popup);
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(popup->isWindow());
    auto *popupView = popup->findChild<TEmbeddedWB *>();
    QVERIFY(popupView);
    QCOMPARE(popupView->page()->profile(), shell.view->page()->profile());
    // The server saw the session cookie on the new window's request.
    QTRY_COMPARE(
        js(popupView->page(),
           QStringLiteral(
               "document.getElementById('user') && document.getElementById('user').textContent"))
            .toString(),
        u"当前用户：化验员"_s);
    QCOMPARE(server.requestCount(QStringLiteral("/whoami")), 1);
    QVERIFY(shell.window.isVisible());
    popup->close();
    QTRY_VERIFY(!popup);
}

void tst_PopupWindow::scriptWindowTakesRequestedSizeAndClosesItself()
{
    FixtureServer server;
    Shell shell;
    QVERIFY(openShell(shell, server.url(QStringLiteral("/samples"))));
    QSignalSpy opened(shell.view, &TEmbeddedWB::newWindowOpened);
    clickElement(shell.view, QStringLiteral("open"));
    QTRY_COMPARE(opened.size(), 1);
    QPointer<QWidget> popup = opened.first().first().value<QWidget *>();
    QTRY_VERIFY(popup && popup->isVisible());
    auto *popupView = popup->findChild<TEmbeddedWB *>();
    QTRY_COMPARE(popupView->size(), QSize(640, 480));
    QTRY_VERIFY(js(popupView->page(), QStringLiteral("document.getElementById('close') !== null"))
                    .toBool());

    // The page's own window.close() closes the program window it lives in, and only that one.
    clickElement(popupView, QStringLiteral("close"));
    QTRY_VERIFY(!popup);
    QVERIFY(shell.window.isVisible());
}

void tst_PopupWindow::mainViewCloseIsLeftToItsWindow()
{
    FixtureServer server;
    Shell shell;
    QVERIFY(openShell(shell, server.url()));
    QSignalSpy closeRequested(shell.view->page(), &QWebEnginePage::windowCloseRequested);
    js(shell.view->page(), QStringLiteral("window.close()"));
    // The request reaches the main window, which decides (its close query); the view itself
    // neither closes nor hides anything.
    QTRY_COMPARE(closeRequested.size(), 1);
    QVERIFY(shell.window.isVisible());

    // Also after the user has moved on in the application, where the engine alone would refuse.
    QSignalSpy loaded(shell.view, &QWebEngineView::loadFinished);
    shell.view->load(server.url(QStringLiteral("/samples")));
    QVERIFY(loaded.wait(15000));
    js(shell.view->page(), QStringLiteral("window.close()"));
    QTRY_COMPARE(closeRequested.size(), 2);
    QVERIFY(shell.window.isVisible());
    QVERIFY(shell.view->isVisible());
}

void tst_PopupWindow::anyWindowOpenTargetLeavesProgramRunning_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("clicked");
    // What follows: "opens" a window, "blocked" with the notice, or "none" (refused before
    // anything is opened: a script or a local file as address).
    QTest::addColumn<QString>("outcome");
    const char *const kinds[][3] = {
        {"javascript", "none", "none"},  {"blank", "opens", "blocked"},
        {"data", "opens", "blocked"},    {"blob", "opens", "blocked"},
        {"file", "none", "none"},        {"empty", "opens", "blocked"},
        {"frame", "blocked", "blocked"}, {"disguised", "none", "none"},
    };
    for (const auto &row : kinds) {
        QTest::addRow("%s click", row[0])
            << QString::fromLatin1(row[0]) << true << QString::fromLatin1(row[1]);
        QTest::addRow("%s timer", row[0])
            << QString::fromLatin1(row[0]) << false << QString::fromLatin1(row[2]);
    }
}

void tst_PopupWindow::anyWindowOpenTargetLeavesProgramRunning()
{
    QFETCH(QString, kind);
    QFETCH(bool, clicked);
    QFETCH(QString, outcome);
    FixtureServer server;
    Shell shell;
    QVERIFY(openShell(shell,
                      server.url(u"/opener?kind="_s + kind + (clicked ? u""_s : u"&timer=1"_s))));
    QSignalSpy opened(shell.view, &TEmbeddedWB::newWindowOpened);
    QSignalSpy blocked(shell.view, &TEmbeddedWB::popupBlocked);
    if (clicked)
        clickElement(shell.view, QStringLiteral("go"));
    QTRY_VERIFY(
        js(shell.view->page(), QStringLiteral("document.getElementById('state').textContent"))
            .toString()
            .startsWith(u"done"));
    if (outcome == u"opens") {
        // The engine hands the new window over after window.open has returned.
        QTRY_COMPARE(opened.size(), 1);
        QPointer<QWidget> popup = opened.first().first().value<QWidget *>();
        QTRY_VERIFY(popup && popup->isVisible());
        auto *popupView = popup->findChild<TEmbeddedWB *>();
        QCOMPARE(evalJs(popupView->page(), QStringLiteral("6 * 7")).value_or(0).toInt(), 42);
        QVERIFY(blocked.isEmpty());
    } else if (outcome == u"blocked") {
        // Without the user's action nothing opens; the view offers to open it once.
        QTRY_COMPARE(blocked.size(), 1);
        QVERIFY(shell.view->popupNotice() && shell.view->popupNotice()->isVisible());
        QVERIFY(opened.isEmpty());
    } else {
        // A window, had one been made, is handed over well within this time.
        QVERIFY(!QTest::qWaitFor([&] { return !opened.isEmpty() || !blocked.isEmpty(); }, 1000));
    }
    // Whatever the page asked for, the program and the opener's page go on.
    QCOMPARE(evalJs(shell.view->page(), QStringLiteral("6 * 7")).value_or(0).toInt(), 42);
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != &shell.window)
            window->close();
}

void tst_PopupWindow::oneClickOpensAFewWindowsAtMost()
{
    FixtureServer server;
    Shell shell;
    QVERIFY(openShell(shell, server.url(u"/opener?kind=blank&count=20"_s)));
    QSignalSpy opened(shell.view, &TEmbeddedWB::newWindowOpened);
    QSignalSpy blocked(shell.view, &TEmbeddedWB::popupBlocked);
    clickElement(shell.view, QStringLiteral("go"));
    QTRY_COMPARE(opened.size() + blocked.size(), 20);
    QVERIFY(opened.size() >= 1);
    QVERIFY(opened.size() <= maxWindowsPerAction);
    QVERIFY(shell.view->popupNotice()->isVisible());
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != &shell.window)
            window->close();
}

QTEST_MAIN(tst_PopupWindow)
#include "tst_popupwindow.moc"
