#include <QFileDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include "browsertest.h"
#include "downloadmanager.h"
#include "downloadswindow.h"
#include "fixtureserver.h"
#include "tembeddedwb.h"

using namespace Qt::StringLiterals;

namespace {

// What demo/server.py sends for /download?size=n.
QByteArray payload(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) % 251);
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Download requests the profile still holds: every one that has ended must be gone, or a
// day of downloads piles up in the engine.
qsizetype heldRequests(QWebEngineView *view)
{
    return view->page()->profile()->findChildren<QWebEngineDownloadRequest *>().size();
}

DownloadRow *latestRow(QWidget *window)
{
    auto *downloads = window->findChild<DownloadsWindow *>();
    return downloads ? downloads->findChild<DownloadRow *>() : nullptr;
}

} // namespace

class tst_DownloadManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }
    void cleanup() { QTRY_COMPARE(QApplication::topLevelWidgets().size(), 0); }
    void savesExactlyTheServedBytes();
    void unfinishedDownloadLeavesNoFile_data();
    void unfinishedDownloadLeavesNoFile();
    void runningDownloadsAreCounted();
    void replacesAnExistingFileOnlyWhenComplete();
    void folderThatCannotTakeTheFileIsToldAtOnce();
    void folderProblem_data();
    void folderProblem();
    void progressBarShowsTheShareOnceTheSizeIsKnown();
    void rowsToDrop_data();
    void rowsToDrop();
};

void tst_DownloadManager::savesExactlyTheServedBytes()
{
    FixtureServer server;
    Shell shell;
    QVERIFY(openShell(shell, server.url(QStringLiteral("/samples"))));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("chosen.bin"));
    QString suggested;
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        suggested = dialog->selectedFiles().value(0);
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        chooseFile(dialog, target);
    });
    shell.view->load(
        server.url(QStringLiteral("/download?size=700000&delay=20&name=lab-data.bin")));
    QTRY_VERIFY_WITH_TIMEOUT(latestRow(&shell.window)
                                 && latestRow(&shell.window)->state() == DownloadRow::State::Done,
                             20000);
    QCOMPARE(latestRow(&shell.window)->stateText(), u"已完成"_s);
    QVERIFY2(suggested.endsWith(u"/lab-data.bin"), qPrintable(suggested));
    QCOMPARE(readAll(target), payload(700000));
    QVERIFY(shell.window.findChild<DownloadsWindow *>()->isVisible());
    QCOMPARE(shell.view->url(), server.url(QStringLiteral("/samples"))); // the page stays

    // The next download starts in the folder chosen last; the server's name is suggested.
    QString folder;
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        folder = dialog->directory().absolutePath();
        suggested = dialog->selectedFiles().value(0);
        chooseFile(dialog, dir.filePath(QStringLiteral("report.csv")));
    });
    clickElement(shell.view, QStringLiteral("report"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("report.csv"))), 20000);
    QCOMPARE(folder, QDir(dir.path()).absolutePath());
    QVERIFY2(suggested.endsWith(u"/samples-report.csv"), qPrintable(suggested));
    QVERIFY(QString::fromUtf8(readAll(dir.filePath(QStringLiteral("report.csv"))))
                .contains(u"S-0001,血清"));
    QTRY_COMPARE(heldRequests(shell.view), 0);
}

void tst_DownloadManager::unfinishedDownloadLeavesNoFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<DownloadRow::State>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("connection cut") << u"cut"_s << DownloadRow::State::Failed << u"失败："_s;
    QTest::newRow("cancelled in the window")
        << u"cancel"_s << DownloadRow::State::Cancelled << u"已取消，未保存文件"_s;
    QTest::newRow("save dialog cancelled")
        << u"dialog"_s << DownloadRow::State::Starting << QString();
}

void tst_DownloadManager::unfinishedDownloadLeavesNoFile()
{
    QFETCH(QString, how);
    QFETCH(DownloadRow::State, state);
    QFETCH(QString, text);

    FixtureServer server;
    Shell shell;
    QVERIFY(openShell(shell, server.url(QStringLiteral("/samples"))));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("partial.bin"));
    bool asked = false;
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        asked = true;
        if (how == u"dialog")
            return dialog->reject();
        chooseFile(dialog, target);
    });
    shell.view->load(server.url(how == u"cut"
                                    ? QStringLiteral("/download?size=3000000&delay=30&cut=1")
                                    : QStringLiteral("/download?size=6000000&delay=200")));
    QTRY_VERIFY(asked);
    if (how == u"dialog") {
        QVERIFY(!QSignalSpy(shell.view, &QWebEngineView::loadStarted).wait(300));
        QVERIFY(!latestRow(&shell.window));
    } else {
        QTRY_VERIFY(latestRow(&shell.window));
        if (how == u"cancel") {
            QTRY_VERIFY(latestRow(&shell.window)->stateText().contains(u"%"));
            latestRow(&shell.window)
                ->findChild<QPushButton *>(QStringLiteral("DownloadCancel"))
                ->click();
        }
        QTRY_VERIFY2_WITH_TIMEOUT(latestRow(&shell.window)->state() == state,
                                  qPrintable(latestRow(&shell.window)->stateText()), 20000);
        QVERIFY2(latestRow(&shell.window)->stateText().startsWith(text),
                 qPrintable(latestRow(&shell.window)->stateText()));
        auto *notice =
            shell.window.findChild<QMessageBox *>(QStringLiteral("DownloadFailedNotice"));
        QCOMPARE(notice != nullptr, how == u"cut");
        if (notice) {
            QVERIFY(notice->isVisible());
            QVERIFY(notice->text().contains(u"partial.bin"));
            QCOMPARE(notice->windowTitle(), testWindowTitle());
        }
    }
    QTRY_COMPARE(heldRequests(shell.view), 0);
    QVERIFY(!QFile::exists(target));
    QTRY_VERIFY2(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty(),
                 qPrintable(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u", ")));
}

void tst_DownloadManager::replacesAnExistingFileOnlyWhenComplete()
{
    FixtureServer server;
    Shell shell;
    QVERIFY(openShell(shell, server.url(QStringLiteral("/samples"))));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("results.bin"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("yesterday's results");
    }
    QString suggested;
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        suggested = dialog->selectedFiles().value(0);
        // The dialog asks before it lets an existing file be chosen: yes.
        whenModal<QMessageBox>(
            [](QMessageBox *question) { question->button(QMessageBox::Yes)->click(); });
        chooseFile(dialog, target);
    });
    // A right-to-left override would show this .exe as "reportexe.pdf".
    shell.view->load(
        server.url(QStringLiteral("/download?size=1500000&delay=60&name=report%E2%80%AEfdp.exe")));
    QTRY_VERIFY(latestRow(&shell.window));
    QVERIFY2(suggested.endsWith(u"/reportfdp.exe"), qPrintable(suggested));

    // While the data arrives it is staged beside the target, which stays as it was. (Qt 6.8
    // reports the download running, at 0 %, before the engine has made the staged file.)
    const auto staged = [&] {
        return QDir(dir.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    };
    QTRY_COMPARE(staged().size(), 1);
    QVERIFY(latestRow(&shell.window)->state() != DownloadRow::State::Done);
    QCOMPARE(readAll(target), QByteArray("yesterday's results"));

    QTRY_VERIFY_WITH_TIMEOUT(latestRow(&shell.window)->state() == DownloadRow::State::Done, 20000);
    QCOMPARE(readAll(target), payload(1500000));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("results.bin")});
}

void tst_DownloadManager::folderThatCannotTakeTheFileIsToldAtOnce()
{
    FixtureServer server;
    Shell shell;
    QVERIFY(openShell(shell, server.url(QStringLiteral("/samples"))));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("lab-data.bin"));
    whenModal<QFileDialog>([&](QFileDialog *dialog) { chooseFile(dialog, target); });
    // The server announces a petabyte: no disk here has room for it.
    shell.view->load(
        server.url(QStringLiteral("/download?size=6000000&delay=200&announce=1125899906842624")));
    QMessageBox *notice = nullptr;
    QTRY_VERIFY(
        (notice = shell.window.findChild<QMessageBox *>(QStringLiteral("DownloadFailedNotice")))
        && notice->isVisible());
    QVERIFY2(notice->text().contains(u"lab-data.bin") && notice->text().contains(u"磁盘空间不足"),
             qPrintable(notice->text()));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void tst_DownloadManager::folderProblem_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("problem");
    QTest::newRow("room") << true << qint64(10'000'000) << qint64(5'000'000) << QString();
    QTest::newRow("size unknown") << true << qint64(0) << qint64(-1) << QString();
    QTest::newRow("exactly enough") << true << qint64(4096) << qint64(4096) << QString();
    QTest::newRow("full disk") << true << qint64(0) << qint64(700'000) << u"磁盘空间不足"_s;
    QTest::newRow("too little") << true << qint64(1'000) << qint64(700'000) << u"磁盘空间不足"_s;
    QTest::newRow("space unknown") << true << qint64(-1) << qint64(700'000) << QString();
    QTest::newRow("unwritable") << false << qint64(10'000'000) << qint64(5)
                                << u"无法在此文件夹中创建文件"_s;
}

void tst_DownloadManager::folderProblem()
{
    QFETCH(bool, writable);
    QFETCH(qint64, available);
    QFETCH(qint64, total);
    QFETCH(QString, problem);
    const QString text = downloadFolderProblem(writable, available, total);
    QVERIFY2(problem.isEmpty() ? text.isEmpty() : text.startsWith(problem), qPrintable(text));
}

void tst_DownloadManager::progressBarShowsTheShareOnceTheSizeIsKnown()
{
    // The engine may report a transfer before its size: the bar runs busy, then shows the share.
    DownloadRow row(QDir::temp().filePath(u"report.csv"_s), nullptr);
    auto *bar = row.findChild<QProgressBar *>();
    QVERIFY(bar);
    row.showProgress(4096, 0, 1024);
    QCOMPARE(bar->maximum(), 0);
    row.showProgress(17, 100, 1024);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 17);
    QVERIFY(row.stateText().startsWith(u"17%"_s));
    QVERIFY(!row.isFinished());
    row.showFinished(DownloadRow::State::Done);
    QCOMPARE(bar->value(), 100);
    QVERIFY(row.isFinished());
}

void tst_DownloadManager::rowsToDrop_data()
{
    // Rows from the newest; t = ended, f = still running.
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QList<int>>("dropped");
    QTest::newRow("none") << QString() << 3 << QList<int>{};
    QTest::newRow("room left") << u"ftt"_s << 3 << QList<int>{};
    QTest::newRow("one over: the oldest goes") << u"fttt"_s << 3 << QList<int>{3};
    QTest::newRow("running old rows stay") << u"ftff"_s << 3 << QList<int>{1};
    QTest::newRow("several over, oldest first") << u"tttttt"_s << 2 << QList<int>{5, 4, 3, 2};
    QTest::newRow("all running") << u"ffff"_s << 2 << QList<int>{};
    QTest::newRow("mixed") << u"tftft"_s << 2 << QList<int>{4, 2, 0};
}

void tst_DownloadManager::rowsToDrop()
{
    QFETCH(QString, rows);
    QFETCH(int, keep);
    QFETCH(QList<int>, dropped);
    QList<bool> finished;
    for (const QChar c : rows)
        finished.append(c == u't');
    QCOMPARE(downloadRowsToDrop(finished, keep), dropped);
}

void tst_DownloadManager::runningDownloadsAreCounted()
{
    FixtureServer server;
    Shell shell;
    QVERIFY(openShell(shell, server.url(QStringLiteral("/samples"))));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("slow.bin"));
    QCOMPARE(testBrowser().downloads().unfinishedCount(), 0);
    whenModal<QFileDialog>([&](QFileDialog *dialog) { chooseFile(dialog, target); });
    // Eleven chunks, a third of a second apart.
    shell.view->load(server.url(QStringLiteral("/download?size=700000&delay=300&name=slow.bin")));
    QTRY_COMPARE(testBrowser().downloads().unfinishedCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(testBrowser().downloads().unfinishedCount(), 0, 20000);
    QTRY_COMPARE(readAll(target), payload(700000));
}

QTEST_MAIN(tst_DownloadManager)
#include "tst_downloadmanager.moc"
