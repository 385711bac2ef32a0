#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWheelEvent>

#include "browsertest.h"
#include "miniserver.h"
#include "sitezoom.h"
#include "tembeddedwb.h"
#include "userchoices.h"

using namespace Qt::StringLiterals;

namespace {

// One notch of the wheel with Ctrl held, where the page is drawn.
void ctrlWheel(TEmbeddedWB *view, int notches)
{
    QWidget *target = view->focusProxy() ? view->focusProxy() : static_cast<QWidget *>(view);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

} // namespace

class tst_SiteZoom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void steps_data();
    void steps();
    void siteKeys_data();
    void siteKeys();
    void zoomPerSiteKeptAndReapplied();

private:
    TestFolders m_folders;
};

void tst_SiteZoom::initTestCase()
{
    QVERIFY(m_folders.setUp());
}

void tst_SiteZoom::cleanup()
{
    QTRY_COMPARE(QApplication::topLevelWidgets().size(), 0);
}

void tst_SiteZoom::steps_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("next");
    QTest::newRow("100 up") << 100 << 1 << 110;
    QTest::newRow("110 up") << 110 << 1 << 125;
    QTest::newRow("125 up") << 125 << 1 << 150;
    QTest::newRow("100 down") << 100 << -1 << 90;
    QTest::newRow("90 down") << 90 << -1 << 80;
    QTest::newRow("33 down") << 33 << -1 << 25;
    QTest::newRow("top stays") << 500 << 1 << 500;
    QTest::newRow("bottom stays") << 25 << -1 << 25;
    QTest::newRow("between steps up") << 121 << 1 << 125;
    QTest::newRow("between steps down") << 121 << -1 << 110;
    QTest::newRow("drifted 1.1 steps up") << 133 << 1 << 150;
    QTest::newRow("reset") << 175 << 0 << 100;
    QTest::newRow("reset at 100") << 100 << 0 << 100;
}

void tst_SiteZoom::steps()
{
    QFETCH(int, current);
    QFETCH(int, direction);
    QFETCH(int, next);
    QCOMPARE(nextZoomPercent(current, direction), next);
}

void tst_SiteZoom::siteKeys_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("key");
    QTest::newRow("port given") << QUrl(u"http://LIMS.lab:8080/DemoQuorLims?x=1"_s)
                                << u"http://lims.lab:8080"_s;
    QTest::newRow("http default") << QUrl(u"http://lims/a"_s) << u"http://lims:80"_s;
    QTest::newRow("https default") << QUrl(u"https://lims/a"_s) << u"https://lims:443"_s;
    QTest::newRow("same host, other port") << QUrl(u"http://lims:8081/"_s) << u"http://lims:8081"_s;
    QTest::newRow("user info dropped") << QUrl(u"http://u:p@lims:8080/"_s) << u"http://lims:8080"_s;
    QTest::newRow("data") << QUrl(u"data:text/html,x"_s) << QString();
    QTest::newRow("about") << QUrl(u"about:blank"_s) << QString();
    QTest::newRow("file") << QUrl(u"file:///tmp/a.html"_s) << QString();
    QTest::newRow("qrc") << QUrl(u"qrc:/page.html"_s) << QString();
}

void tst_SiteZoom::siteKeys()
{
    QFETCH(QUrl, url);
    QFETCH(QString, key);
    QCOMPARE(zoomSiteKey(url), key);
}

void tst_SiteZoom::zoomPerSiteKeptAndReapplied()
{
    MiniServer a, b;
    QVERIFY(a.listen());
    QVERIFY(b.listen());
    const QUrl siteA = a.url(u"/a"_s), siteB = b.url(u"/b"_s);
    UserChoices *choices = &testBrowser().choices();
    {
        Shell shell;
        QVERIFY(openShell(shell, siteA));
        SiteZoom *zoom = shell.view->siteZoom();
        shell.view->triggerBrowserAction(BrowserAction::ZoomIn);
        shell.view->triggerBrowserAction(BrowserAction::ZoomIn);
        QCOMPARE(shell.view->zoomFactor(), 1.25);
        QVERIFY(zoom->notice() && zoom->notice()->isVisible());
        QCOMPARE(zoom->notice()->text(), u"缩放 125%"_s);
        // The notice goes by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!zoom->notice()->isVisible(), 4000);

        // Another port is another site: its own level, and the wheel is the program's.
        QVERIFY(loadAndWait(shell.view, siteB));
        QTRY_COMPARE(shell.view->zoomFactor(), 1.0);
        ctrlWheel(shell.view, -1);
        QCOMPARE(shell.view->zoomFactor(), 0.9);
        QCOMPARE(zoom->notice()->text(), u"缩放 90%"_s);
        QCOMPARE(choices->zoomPercent(zoomSiteKey(siteB)), 90);
        // A plain wheel is the page's and leaves the zoom alone.
        QWheelEvent plain(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(shell.view->focusProxy(), &plain);
        QCOMPARE(shell.view->zoomFactor(), 0.9);

        // Every load of a site gets its level back, whatever the last one was.
        QVERIFY(loadAndWait(shell.view, a.url(u"/other"_s)));
        QTRY_COMPARE(shell.view->zoomFactor(), 1.25);
        QVERIFY(loadAndWait(shell.view, siteB));
        QTRY_COMPARE(shell.view->zoomFactor(), 0.9);
        js(shell.view->page(), u"location.reload()"_s);
        QVERIFY(QSignalSpy(shell.view, &QWebEngineView::loadFinished).wait(15000));
        QCOMPARE(shell.view->zoomFactor(), 0.9);
        ctrlWheel(shell.view, 1);
        ctrlWheel(shell.view, 1);
        QCOMPARE(shell.view->zoomFactor(), 1.1); // 90 → 100 → 110, no drift
    }
    // Kept in the settings file, as the next start reads it.
    QVERIFY(choices->flush());
    UserChoices nextRun(choices->filePath());
    QCOMPARE(nextRun.zoomPercent(zoomSiteKey(siteA)), 125);
    QCOMPARE(nextRun.zoomPercent(zoomSiteKey(siteB)), 110);
    // A new view opens the site at its level.
    Shell again;
    QVERIFY(openShell(again, siteA));
    QTRY_COMPARE(again.view->zoomFactor(), 1.25);
}

QTEST_MAIN(tst_SiteZoom)
#include "tst_sitezoom.moc"
