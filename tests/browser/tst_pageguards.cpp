#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "browsertest.h"
#include "miniserver.h"
#include "tembeddedwb.h"

using namespace Qt::StringLiterals;

namespace {

// A JavaScript string literal of text, safe inside an HTML script element.
QString jsString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2)).replace(u"</"_s, u"<\\/"_s);
}

} // namespace

// Web pages never reach the program's resources (qrc:) or local files (file:), from any kind of
// frame or document: the guards judge what the engine is about to load, not who says it asked.
class tst_PageGuards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void programReachesItsOwnAddresses();
    void programAddressesUnreachable_data();
    void programAddressesUnreachable();
    void windowOpenReadsItsAddressOnce();

private:
    // The script a document of this kind runs: it tries every way to a program address and
    // reports each outcome to the server, "done" last.
    QString attempts(const QString &kind) const;
    QString frameHtml(const QString &kind) const
    {
        return u"<!doctype html><body><script>"_s + attempts(kind) + u"</script>"_s;
    }
    QList<QByteArray> reports(const QByteArray &prefix) const;
    // The resource page compiled into this test, which reports to the server that it was shown.
    QUrl resourcePage(const QString &from) const
    {
        return QUrl(u"qrc:/pageguards/guardprobe.html?port=%1&"_s.arg(m_server.port()) + from);
    }

    TestFolders m_folders;
    MiniServer m_server;
    QString m_resourceImage; // an image compiled into the program
    QUrl m_fileImage, m_filePage;
};

void tst_PageGuards::initTestCase()
{
    QVERIFY(m_folders.setUp());
    QVERIFY(m_server.listen());
    QDirIterator resources(u":/qt-project.org"_s, {u"*.png"_s}, QDir::Files,
                           QDirIterator::Subdirectories);
    QVERIFY(resources.hasNext());
    m_resourceImage = u"qrc"_s + resources.next();
    // A local page that tells the server when it is shown, and a local image.
    const QString page = m_folders.filePath(u"probe.html"_s);
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<!doctype html><script>const from = 'file/' + location.search.slice(1);"
               "document.title = from;"
               "for (const other of [window.parent, window.opener])"
               "  if (other && other !== window) other.postMessage(from, '*');</script>");
    file.close();
    m_filePage = QUrl::fromLocalFile(page);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(m_folders.filePath(u"probe.png"_s)));
    m_fileImage = QUrl::fromLocalFile(m_folders.filePath(u"probe.png"_s));
}

void tst_PageGuards::cleanup()
{
    QTRY_COMPARE(QApplication::topLevelWidgets().size(), 0);
}

QString tst_PageGuards::attempts(const QString &kind) const
{
    // Program addresses tell when they load: the images and fetches report what they read, the
    // resource page and the local page report themselves to the server.
    return uR"JS((() => {
  const kind = %1, server = 'http://127.0.0.1:%2/report/' + kind + '/';
  const report = (what) => { new Image().src = server + what; };
  // Program addresses that show tell their holder (the local page can reach no server).
  window.addEventListener('message', (event) => report('reached-' + event.data));
  const read = (what, address) => {
    const image = new Image();
    image.onload = () => report(what + '-image-read');
    image.onerror = () => report(what + '-image-refused');
    image.src = address;
    fetch(address).then(() => report(what + '-fetch-read'), () => report(what + '-fetch-refused'));
  };
  read('qrc', %3);
  read('file', %4);
  const local = %5 + '?' + kind, resource = %6 + kind;
  for (const address of [local + '-frame', resource + '-frame', 'view-source:' + local + '-source']) {
    const frame = document.createElement('iframe');
    frame.src = address;
    document.body.appendChild(frame);
  }
  window.open(local + '-window');
  window.open(resource + '-window');
  location.href = resource + '-self';
  setTimeout(() => { location.href = local + '-self'; }, 200);
  setTimeout(() => report('done'), 600);
})();)JS"_s.arg(jsString(kind))
        .arg(m_server.port())
        .arg(jsString(m_resourceImage), jsString(m_fileImage.toString()),
             jsString(m_filePage.toString()), jsString(resourcePage(u"from="_s).toString()));
}

QList<QByteArray> tst_PageGuards::reports(const QByteArray &prefix) const
{
    QList<QByteArray> found;
    for (const QByteArray &path : m_server.paths())
        if (path.startsWith(prefix))
            found << path.mid(prefix.size());
    return found;
}

void tst_PageGuards::programReachesItsOwnAddresses()
{
    // The program's own loads pass, and the probes tell when they are shown.
    Shell shell;
    QVERIFY(openShell(shell, resourcePage(u"from=program"_s)));
    QTRY_VERIFY(reports("/reached/").contains("qrc/program"));
    QVERIFY(loadAndWait(shell.view, QUrl(m_filePage.toString() + u"?program"_s)));
    QTRY_COMPARE(shell.view->title(), u"file/program"_s);
}

void tst_PageGuards::programAddressesUnreachable_data()
{
    QTest::addColumn<QString>("kind");
    // How the page at /top holds the document that tries: itself, or a frame of it.
    QTest::addColumn<QString>("holder");
    const QString frame = u"<iframe src='/frame'></iframe>"_s;
    QTest::newRow("top page") << u"top"_s << QString();
    QTest::newRow("iframe") << u"iframe"_s << frame;
    QTest::newRow("srcdoc iframe")
        << u"srcdoc"_s << u"<iframe id=f></iframe><script>f.srcdoc = FRAME;</script>"_s;
    QTest::newRow("sandboxed iframe")
        << u"sandboxed"_s
        << u"<iframe sandbox='allow-scripts allow-popups' src='/frame'></iframe>"_s;
    QTest::newRow("sandboxed srcdoc iframe")
        << u"sandboxedsrcdoc"_s
        << u"<iframe id=f sandbox='allow-scripts'></iframe><script>f.srcdoc = FRAME;</script>"_s;
    QTest::newRow("data: document")
        << u"data"_s
        << u"<iframe id=f></iframe><script>f.src = 'data:text/html,' + encodeURIComponent(FRAME);</script>"_s;
    QTest::newRow("blob: document") << u"blob"_s
                                    << u"<iframe id=f></iframe><script>f.src = URL.createObjectURL("
                                       "new Blob([FRAME], {type: 'text/html'}));</script>"_s;
    QTest::newRow("popup") << u"popup"_s
                           << u"<button id=open style='width:200px;height:80px' "
                              "onclick=\"window.open('/frame')\">open</button>"_s;
}

void tst_PageGuards::programAddressesUnreachable()
{
    QFETCH(QString, kind);
    QFETCH(QString, holder);
    const QString frame = frameHtml(kind);
    m_server.pages.insert("/frame", frame.toUtf8());
    m_server.pages.insert(
        "/top",
        holder.isEmpty()
            ? frame.toUtf8()
            : (u"<!doctype html><body><script>const FRAME = %1;</script>"_s.arg(jsString(frame))
               + holder)
                  .toUtf8());
    const QByteArray prefix = "/report/" + kind.toUtf8() + '/';
    Shell shell;
    QVERIFY(openShell(shell, m_server.url(u"/top"_s)));
    if (kind == u"popup") {
        QSignalSpy opened(shell.view, &TEmbeddedWB::newWindowOpened);
        clickElement(shell.view, u"open"_s);
        QVERIFY(opened.wait(10000));
    }
    QTRY_VERIFY_WITH_TIMEOUT(reports(prefix).contains("done"), 15000);
    for (const char *what : {"qrc-image", "qrc-fetch", "file-image", "file-fetch"}) {
        QTRY_VERIFY(reports(prefix).contains(QByteArray(what) + "-refused")
                    || reports(prefix).contains(QByteArray(what) + "-read"));
        QVERIFY2(!reports(prefix).contains(QByteArray(what) + "-read"), what);
    }
    // A program address that showed would have told by now, as the page's own reports came.
    const auto reached = [&] {
        QList<QByteArray> found = reports(prefix + "reached-");
        for (const QByteArray &from : reports("/reached/qrc/"))
            if (from.startsWith(QByteArray(kind.toUtf8() + '-')))
                found << from;
        return found;
    };
    QVERIFY2(holdsFor(1000, [&] { return reached().isEmpty(); }), reached().join(' ').constData());
    QCOMPARE(shell.view->url(), m_server.url(u"/top"_s));
}

void tst_PageGuards::windowOpenReadsItsAddressOnce()
{
    // The address a page passes is made a string once: what is judged is what opens. Without a
    // user's action the window is blocked, and the bar names the address the engine was given.
    const QUrl first = m_server.url(u"/first"_s);
    m_server.pages.insert("/opener", uR"(<!doctype html><script>
window.calls = 0;
window.open({ toString() { return ++window.calls === 1 ? '%1' : 'javascript:void(0)'; } });
</script>)"_s.arg(first.toString())
                                         .toUtf8());
    Shell shell;
    QSignalSpy blocked(shell.view, &TEmbeddedWB::popupBlocked);
    QVERIFY(openShell(shell, m_server.url(u"/opener"_s)));
    QVERIFY(!blocked.isEmpty() || blocked.wait(10000));
    QCOMPARE(blocked.first().first().toUrl(), first);
    QCOMPARE(js(shell.view->page(), u"window.calls"_s).toInt(), 1);
}

QTEST_MAIN(tst_PageGuards)
#include "tst_pageguards.moc"
