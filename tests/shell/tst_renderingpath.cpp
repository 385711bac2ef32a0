#include <QtTest>

#include "renderingpath.h"

using namespace Qt::StringLiterals;

class TestRenderingPath final : public QObject
{
    Q_OBJECT

private slots:
    void softwareRenderer_data();
    void softwareRenderer();
    void engineStart_data();
    void engineStart();
    void environmentIsPutBack();
};

void TestRenderingPath::softwareRenderer_data()
{
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("software");

    QTest::newRow("mesa llvmpipe") << u"llvmpipe (LLVM 15.0.6, 256 bits)"_s << true;
    QTest::newRow("mesa softpipe") << u"softpipe"_s << true;
    QTest::newRow("windows generic") << u"GDI Generic"_s << true;
    QTest::newRow("windows basic") << u"Microsoft Basic Render Driver"_s << true;
    QTest::newRow("no name") << QString() << true;
    QTest::newRow("intel") << u"Mesa Intel(R) UHD Graphics 620 (KBL GT2)"_s << false;
    QTest::newRow("nvidia") << u"NVIDIA GeForce GTX 1060/PCIe/SSE2"_s << false;
    QTest::newRow("amd") << u"AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6)"_s
                         << false;
}

void TestRenderingPath::softwareRenderer()
{
    QFETCH(QString, renderer);
    QFETCH(bool, software);
    QCOMPARE(isSoftwareRenderer(renderer), software);
}

void TestRenderingPath::engineStart_data()
{
    QTest::addColumn<bool>("softwareOnly");
    QTest::addColumn<QByteArrayList>("userSet");
    QTest::addColumn<QByteArrayList>("expected");

    const QByteArrayList all = {"QT_XCB_GL_INTEGRATION=none", "VK_LOADER_DRIVERS_DISABLE=*",
                                "VK_LOADER_LAYERS_DISABLE=~implicit~"};
    QTest::newRow("graphics device: nothing set") << false << QByteArrayList() << QByteArrayList();
    QTest::newRow("software only") << true << QByteArrayList() << all;
    QTest::newRow("user's own integration kept")
        << true << QByteArrayList{"QT_XCB_GL_INTEGRATION"} << all.mid(1);
    QTest::newRow("user's own driver choice kept")
        << true << QByteArrayList{"VK_LOADER_DRIVERS_DISABLE", "VK_LOADER_LAYERS_DISABLE"}
        << all.first(1);
}

void TestRenderingPath::engineStart()
{
    QFETCH(bool, softwareOnly);
    QFETCH(QByteArrayList, userSet);
    QFETCH(QByteArrayList, expected);
    QByteArrayList settings;
    for (const EnvironmentSetting &setting : engineStartEnvironment(
             softwareOnly, [&userSet](const char *name) { return userSet.contains(name); }))
        settings.append(setting.name + '=' + setting.value);
    QCOMPARE(settings, expected);
}

void TestRenderingPath::environmentIsPutBack()
{
    // What the engine was given for its start must not reach the programs the program starts
    // later: each variable returns to the user's value, an empty one stays empty, an unset one
    // is unset again.
    qputenv("LIMS_TEST_OWN", "user");
    qputenv("LIMS_TEST_EMPTY", "");
    qunsetenv("LIMS_TEST_UNSET");
    {
        const ScopedEnvironment scope({{"LIMS_TEST_OWN", "engine"},
                                       {"LIMS_TEST_EMPTY", "engine"},
                                       {"LIMS_TEST_UNSET", "engine"}});
        QCOMPARE(qgetenv("LIMS_TEST_OWN"), "engine");
        QCOMPARE(qgetenv("LIMS_TEST_EMPTY"), "engine");
        QCOMPARE(qgetenv("LIMS_TEST_UNSET"), "engine");
    }
    QCOMPARE(qgetenv("LIMS_TEST_OWN"), "user");
    QVERIFY(qEnvironmentVariableIsSet("LIMS_TEST_EMPTY"));
    QCOMPARE(qgetenv("LIMS_TEST_EMPTY"), QByteArray());
    QVERIFY(!qEnvironmentVariableIsSet("LIMS_TEST_UNSET"));
}

QTEST_GUILESS_MAIN(TestRenderingPath)
#include "tst_renderingpath.moc"
