#include <QtTest>

#include "startuplog.h"

using namespace Qt::StringLiterals;

class TestStartupLog final : public QObject
{
    Q_OBJECT

private slots:
    void userRules_data();
    void userRules();
    void noOpenGLNotices_data();
    void noOpenGLNotices();
};

void TestStartupLog::userRules_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("decides");

    QTest::newRow("none") << QString() << false;
    QTest::newRow("the category") << u"qt.webenginecontext=true"_s << true;
    QTest::newRow("its info") << u"qt.webenginecontext.info=true"_s << true;
    QTest::newRow("its debug only") << u"qt.webenginecontext.debug=true"_s << false;
    QTest::newRow("its warnings only") << u"qt.webenginecontext.warning=false"_s << false;
    QTest::newRow("all of qt") << u"qt.*=true"_s << true;
    QTest::newRow("everything") << u"*=true"_s << true;
    QTest::newRow("every info") << u"*.info=true"_s << true;
    QTest::newRow("by suffix") << u"*.webenginecontext=true"_s << true;
    QTest::newRow("by part") << u"*webengine*=true"_s << true;
    QTest::newRow("another category") << u"qt.qpa.xcb=true"_s << false;
    QTest::newRow("a longer name") << u"qt.webenginecontextual=true"_s << false;
    QTest::newRow("list, second rule") << u"qt.qpa.*=false;qt.webenginecontext=true"_s << true;
    QTest::newRow("ini file") << u"[Rules]\n# comment\nqt.qpa.*=false\n qt.webengine* = true\n"_s
                              << true;
    QTest::newRow("ini without the category") << u"[Rules]\nqt.qpa.*=false\n"_s << false;
    QTest::newRow("no equals sign") << u"qt.webenginecontext"_s << false;
}

void TestStartupLog::userRules()
{
    QFETCH(QString, rules);
    QFETCH(bool, decides);
    QCOMPARE(rulesDecideInfo(rules, u"qt.webenginecontext"), decides);
}

void TestStartupLog::noOpenGLNotices_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("dropped");

    QTest::newRow("6.4 share context")
        << u"QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled"_s
        << true;
    QTest::newRow("6.4 compositor") << u"No suitable graphics backend found\n"_s << true;
    QTest::newRow("6.8 GL probe") << u"QRhiGles2: Failed to create context"_s << true;
    QTest::newRow("6.8 GL probe surface")
        << u"QXcbIntegration: Cannot create platform offscreen surface, neither GLX nor EGL are enabled"_s
        << true;
    QTest::newRow("6.8 Vulkan probe") << u"Failed to create Vulkan instance: -9"_s << true;
    QTest::newRow("6.8 vendor") << u"Unable to detect GPU vendor."_s << true;
    QTest::newRow("other xcb trouble")
        << u"QXcbConnection: Could not connect to display"_s << false;
    QTest::newRow("a page's failure") << u"Failed to load resource"_s << false;
    QTest::newRow("renderer crash") << u"Render process exited with code 139"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TestStartupLog::noOpenGLNotices()
{
    QFETCH(QString, message);
    QFETCH(bool, dropped);
    QCOMPARE(isNoOpenGLNotice(message), dropped);
}

QTEST_GUILESS_MAIN(TestStartupLog)
#include "tst_startuplog.moc"
