#include <QSize>
#include <QTest>

#include "pagerules.h"

using namespace Qt::StringLiterals;

class tst_PageRules : public QObject
{
    Q_OBJECT

private slots:
    void webSchemes_data();
    void webSchemes();
    void schemeHandlerAnswers_data();
    void schemeHandlerAnswers();
    void fileFilters_data();
    void fileFilters();
    void newWindowSize_data();
    void newWindowSize();
    void newWindowDecision_data();
    void newWindowDecision();
    void permissionWording_data();
    void permissionWording();
    void requests_data();
    void requests();
    void navigations_data();
    void navigations();
};

void tst_PageRules::webSchemes_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("web");
    for (const char *s : {"http", "https", "HTTPS", "file", "data", "blob", "about", "javascript"})
        QTest::newRow(s) << QString::fromLatin1(s) << true;
    for (const char *s : {"mailto", "tel", "ms-word", "ftp2", "vnd.lab-scanner", ""})
        QTest::newRow(s[0] ? s : "empty") << QString::fromLatin1(s) << false;
}

void tst_PageRules::webSchemes()
{
    QFETCH(QString, scheme);
    QFETCH(bool, web);
    QCOMPARE(isWebScheme(scheme), web);
}

void tst_PageRules::schemeHandlerAnswers_data()
{
    // 1: a program is named, 0: none, -1: the desktop could not say (opening decides).
    QTest::addColumn<bool>("finished");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("found");
    QTest::newRow("program named") << true << 0 << QByteArray("thunderbird.desktop\n") << 1;
    QTest::newRow("nothing named") << true << 0 << QByteArray() << 0;
    QTest::newRow("only blanks") << true << 0 << QByteArray(" \n") << 0;
    QTest::newRow("tool failed") << true << 2 << QByteArray("x.desktop") << -1;
    QTest::newRow("tool crashed or timed out") << false << 0 << QByteArray() << -1;
}

void tst_PageRules::schemeHandlerAnswers()
{
    QFETCH(bool, finished);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(int, found);
    const std::optional<bool> answer = schemeHandlerFound(finished, exitCode, output);
    QCOMPARE(answer.has_value() ? int(*answer) : -1, found);
}

void tst_PageRules::fileFilters_data()
{
    QTest::addColumn<QStringList>("accept");
    QTest::addColumn<QStringList>("mustContain"); // patterns in the first filter
    QTest::addColumn<int>("filters");

    QTest::newRow("nothing") << QStringList{} << QStringList{u"*"_s} << 1;
    QTest::newRow("extensions") << QStringList{u".csv"_s, u".XLSX"_s}
                                << QStringList{u"*.csv"_s, u"*.xlsx"_s} << 2;
    QTest::newRow("mime type") << QStringList{u"image/png"_s} << QStringList{u"*.png"_s} << 2;
    QTest::newRow("mime family") << QStringList{u"image/*"_s} << QStringList{u"*.png"_s, u"*.jpg"_s}
                                 << 2;
    QTest::newRow("unknown only") << QStringList{u"x-nothing/none"_s} << QStringList{u"*"_s} << 1;
    QTest::newRow("mixed, spaces") << QStringList{u" .csv "_s, u"application/pdf"_s}
                                   << QStringList{u"*.csv"_s, u"*.pdf"_s} << 2;
}

void tst_PageRules::fileFilters()
{
    QFETCH(QStringList, accept);
    QFETCH(QStringList, mustContain);
    QFETCH(int, filters);
    const QStringList result = nameFiltersForAccept(accept);
    QCOMPARE(result.size(), filters);
    QVERIFY(result.last().endsWith(u"(*)")); // all files stays available, as in any browser
    const QString first = result.first();
    const QString patterns = first.section(u'(', -1).chopped(1);
    for (const QString &pattern : mustContain)
        QVERIFY2(patterns.split(u' ').contains(pattern), qPrintable(first));
}

void tst_PageRules::newWindowSize_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("as asked") << QSize(640, 480) << QSize(1920, 1040) << QSize(640, 480);
    QTest::newRow("nothing asked") << QSize() << QSize(1920, 1040) << QSize(1024, 768);
    QTest::newRow("tiny ask") << QSize(1, 1) << QSize(1920, 1040) << QSize(1024, 768);
    QTest::newRow("larger than screen")
        << QSize(5000, 3000) << QSize(1920, 1040) << QSize(1920, 1040);
    QTest::newRow("default on small screen") << QSize() << QSize(800, 600) << QSize(800, 600);
}

void tst_PageRules::newWindowSize()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, available);
    QFETCH(QSize, expected);
    QCOMPARE(::newWindowSize(requested, available), expected);
}

void tst_PageRules::newWindowDecision_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("userInitiated");
    QTest::addColumn<int>("openedInLastSecond");
    QTest::addColumn<NewWindowDecision>("decision");
    using D = NewWindowDecision;
    const QString web = QStringLiteral("http://127.0.0.1/DemoQuorLims/popup");
    QTest::newRow("click") << web << true << 0 << D::Open;
    QTest::newRow("blank after click") << u"about:blank"_s << true << 0 << D::Open;
    QTest::newRow("empty after click") << QString() << true << 0 << D::Open;
    QTest::newRow("last of one click") << web << true << maxWindowsPerAction - 1 << D::Open;
    QTest::newRow("one too many") << web << true << maxWindowsPerAction << D::Block;
    QTest::newRow("no click") << web << false << 0 << D::Block;
    QTest::newRow("script, no click") << u"javascript:'x'"_s << false << 0 << D::Block;
    QTest::newRow("script after click") << u"javascript:'x'"_s << true << 0 << D::Refuse;
    QTest::newRow("script in capitals") << u"JavaScript:void(0)"_s << true << 0 << D::Refuse;
    QTest::newRow("program resource after click") << u"qrc:/start.html"_s << true << 0 << D::Refuse;
    QTest::newRow("local file, no click") << u"file:///etc/passwd"_s << false << 0 << D::Refuse;
}

void tst_PageRules::newWindowDecision()
{
    QFETCH(QString, url);
    QFETCH(bool, userInitiated);
    QFETCH(int, openedInLastSecond);
    QFETCH(NewWindowDecision, decision);
    QCOMPARE(decideNewWindow(QUrl(url), userInitiated, openedInLastSecond), decision);
}

void tst_PageRules::permissionWording_data()
{
    QTest::addColumn<PermissionKind>("kind");
    QTest::addColumn<QString>("wording");
    QTest::newRow("notifications") << PermissionKind::Notifications << u"显示通知"_s;
    QTest::newRow("location") << PermissionKind::Geolocation << u"获取您的位置"_s;
    QTest::newRow("microphone") << PermissionKind::Microphone << u"使用麦克风"_s;
    QTest::newRow("camera") << PermissionKind::Camera << u"使用摄像头"_s;
    QTest::newRow("camera and microphone")
        << PermissionKind::CameraAndMicrophone << u"使用摄像头和麦克风"_s;
    QTest::newRow("screen") << PermissionKind::ScreenCapture << u"录制屏幕"_s;
    QTest::newRow("screen and sound")
        << PermissionKind::ScreenAndAudioCapture << u"录制屏幕和声音"_s;
    QTest::newRow("mouse lock") << PermissionKind::MouseLock << u"锁定鼠标指针"_s;
    QTest::newRow("clipboard") << PermissionKind::Clipboard << u"读取和更改剪贴板"_s;
    QTest::newRow("local fonts") << PermissionKind::LocalFonts << u"使用本机安装的字体"_s;
    QTest::newRow("unknown: refused unasked") << PermissionKind::Other << QString();
}

void tst_PageRules::permissionWording()
{
    QFETCH(PermissionKind, kind);
    QFETCH(QString, wording);
    QCOMPARE(permissionDescription(kind), wording);
}

QTEST_APPLESS_MAIN(tst_PageRules)
#include "tst_pagerules.moc"

void tst_PageRules::requests_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QUrl>("initiator");
    QTest::addColumn<LoadSource>("source");
    QTest::addColumn<bool>("allowed");
    using S = LoadSource;
    const QUrl resource(u"qrc:/icons/quorlims-32.png"_s);
    const QUrl localFile(u"file:///etc/passwd"_s);
    const QUrl web(u"http://lims:8080"_s);
    QTest::newRow("program's own load") << resource << QUrl() << S::Program << true;
    QTest::newRow("program's own local page") << localFile << QUrl() << S::Program << true;
    QTest::newRow("program's own qrc page") << resource << QUrl(u"qrc:"_s) << S::Document << true;
    QTest::newRow("local page's own file")
        << QUrl(u"file:///srv/logo.png"_s) << QUrl(u"file:///"_s) << S::Document << true;
    QTest::newRow("web page") << resource << web << S::Document << false;
    QTest::newRow("upper-case scheme")
        << QUrl(u"QRC:/icons/x.png"_s) << QUrl(u"https://a.b"_s) << S::Document << false;
    QTest::newRow("web page, local file") << localFile << web << S::Document << false;
    QTest::newRow("local page, program resource")
        << resource << QUrl(u"file:///tmp/x.html"_s) << S::Document << false;
    QTest::newRow("qrc page, local file") << localFile << QUrl(u"qrc:"_s) << S::Document << false;
    // Documents without an origin of their own are reported with an empty initiator, as the
    // program's own loads are.
    QTest::newRow("data: document") << resource << QUrl() << S::Document << false;
    QTest::newRow("sandboxed frame, local file") << localFile << QUrl() << S::Document << false;
    QTest::newRow("opaque origin spelt out") << resource << QUrl(u"null"_s) << S::Document << false;
    // srcdoc frames and blob: documents have the origin of the page that made them.
    QTest::newRow("srcdoc frame or blob: document") << resource << web << S::Document << false;
    QTest::newRow("source of a local file")
        << QUrl(u"view-source:file:///etc/passwd"_s) << QUrl(u"file:///"_s) << S::Document << false;
    QTest::newRow("web resource from a web page")
        << QUrl(u"http://lims/a.png"_s) << QUrl(u"http://lims"_s) << S::Document << true;
    QTest::newRow("web resource from a data: document")
        << QUrl(u"http://lims/a.png"_s) << QUrl() << S::Document << true;
}

void tst_PageRules::requests()
{
    QFETCH(QUrl, url);
    QFETCH(QUrl, initiator);
    QFETCH(LoadSource, source);
    QFETCH(bool, allowed);
    QCOMPARE(mayLoadRequest(url, initiator, source), allowed);
}

void tst_PageRules::navigations_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<LoadSource>("source");
    QTest::addColumn<bool>("allowed");
    using S = LoadSource;
    QTest::newRow("program opens its resource") << u"qrc:/start.html"_s << S::Program << true;
    QTest::newRow("program opens a local page")
        << u"file:///srv/start.html"_s << S::Program << true;
    QTest::newRow("page to a resource") << u"qrc:/start.html"_s << S::Document << false;
    QTest::newRow("page to a local file") << u"file:///etc/passwd"_s << S::Document << false;
    QTest::newRow("capitals") << u"FiLe:///etc/passwd"_s << S::Document << false;
    QTest::newRow("file host") << u"file://server/share/x.html"_s << S::Document << false;
    QTest::newRow("source of a resource")
        << u"view-source:qrc:/start.html"_s << S::Document << false;
    QTest::newRow("web page") << u"http://lims:8080/a"_s << S::Document << true;
    QTest::newRow("data") << u"data:text/html,x"_s << S::Document << true;
    QTest::newRow("blob") << u"blob:http://lims:8080/0b1c"_s << S::Document << true;
    QTest::newRow("blank") << u"about:blank"_s << S::Document << true;
    QTest::newRow("source of a web page") << u"view-source:http://lims/"_s << S::Document << true;
}

void tst_PageRules::navigations()
{
    QFETCH(QString, url);
    QFETCH(LoadSource, source);
    QFETCH(bool, allowed);
    QCOMPARE(mayNavigate(QUrl(url), source), allowed);
}
