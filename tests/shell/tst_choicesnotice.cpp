#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "Main_Frm.h"
#include "browsercontext.h"
#include "tembeddedwb.h"
#include "userchoices.h"

using namespace Qt::StringLiterals;

namespace {

// Made on first use, after the damaged file is in place, as the program makes it at start.
BrowserContext &browser()
{
    static auto *context = new BrowserContext(qApp);
    return *context;
}

} // namespace

// A damaged settings file at start: the run begins without choices, the user is told once, and
// the next choice replaces the file.
class TestChoicesNotice final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void damagedFileIsToldOnceAndReplaced();

private:
    QTemporaryDir m_home;
    QString m_file;
};

void TestChoicesNotice::initTestCase()
{
    qputenv("XDG_DATA_HOME", m_home.filePath(u"data"_s).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", m_home.filePath(u"cache"_s).toLocal8Bit());
    QCoreApplication::setApplicationName(u"QuorLimsDemoTest"_s);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(QDir().mkpath(folder));
    m_file = QDir(folder).filePath(u"choices.json"_s);
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"zoom\":{\"http://127.0.0.1:9\":150"); // cut short, as by a full disk
}

void TestChoicesNotice::damagedFileIsToldOnceAndReplaced()
{
    const auto notices = [] {
        int n = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            n += top->isVisible() && top->objectName() == u"ChoicesNotice";
        return n;
    };
    {
        TForm_Main window(browser(), QUrl(u"http://127.0.0.1:9/DemoQuorLims"_s));
        window.showAtStart();
        QTRY_COMPARE(notices(), 1);
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == u"ChoicesNotice") {
                auto *box = qobject_cast<QMessageBox *>(top);
                QVERIFY(box->text().contains(u"已损坏"));
                QVERIFY(box->text().contains(QDir::toNativeSeparators(m_file)));
                box->close();
            }
        UserChoices *choices = &browser().choices();
        QVERIFY(choices->fileWasDamaged());
        QCOMPARE(choices->zoomPercent(u"http://127.0.0.1:9"_s), 100);
        choices->setZoomPercent(u"http://127.0.0.1:9"_s, 125);
        QVERIFY(choices->flush());
    }
    // A second main window in the same run says nothing more.
    TForm_Main again(browser(), QUrl(u"http://127.0.0.1:9/DemoQuorLims"_s));
    again.showAtStart();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(notices(), 0);
    UserChoices read(m_file);
    QVERIFY(!read.fileWasDamaged());
    QCOMPARE(read.zoomPercent(u"http://127.0.0.1:9"_s), 125);
}

QTEST_MAIN(TestChoicesNotice)
#include "tst_choicesnotice.moc"
