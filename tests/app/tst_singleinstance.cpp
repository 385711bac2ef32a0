#include <QFile>
#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "singleinstance.h"

using namespace Qt::StringLiterals;

using Refusal = SingleInstance::Refusal;
using Candidate = SingleInstance::Candidate;
Q_DECLARE_METATYPE(QList<Candidate>)
Q_DECLARE_METATYPE(Refusal)
Q_DECLARE_METATYPE(QLockFile::LockError)

// Which run keeps a profile and where the runs meet: a lock in the profile folder, meeting
// points in folders only the user can enter, whatever TMPDIR says.
class TestSingleInstance final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fitFolders_data();
    void fitFolders();
    void meetingNames_data();
    void meetingNames();
    void profileKeyIgnoresSpelling();
    void lockPlaces_data();
    void lockPlaces();
    void judgeRefusal_data();
    void judgeRefusal();
    void lockOnDisk_data();
    void lockOnDisk();
    void laterStartRaisesTheHolder_data();
    void laterStartRaisesTheHolder();

private:
    QString profileFolder() const { return m_home->filePath(u"data/QuorLimsDemo"_s); }
    QString ownRuntimeFolder() const { return m_home->filePath(u"cache/QuorLimsDemo-runtime"_s); }
    QString sessionFolder() const { return m_home->filePath(u"run"_s); }
    void useSessionFolder(QFile::Permissions permissions);

    std::unique_ptr<QTemporaryDir> m_home;
};

void TestSingleInstance::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home->filePath(u"cache"_s)));
    qunsetenv("XDG_RUNTIME_DIR");
}

void TestSingleInstance::cleanup()
{
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("TMPDIR");
    m_home.reset();
}

void TestSingleInstance::useSessionFolder(QFile::Permissions permissions)
{
    QVERIFY(QDir().mkpath(sessionFolder()));
    QVERIFY(QFile::setPermissions(sessionFolder(), permissions));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(sessionFolder()));
}

void TestSingleInstance::fitFolders_data()
{
    QTest::addColumn<QList<Candidate>>("candidates");
    QTest::addColumn<QStringList>("fit");

    const Platform::FolderFacts mine{true, true, false};
    QTest::newRow("session folder first, own folder after")
        << QList<Candidate>{{u"/run/user/1000"_s, mine}, {u"/home/u/.cache/x"_s, mine}}
        << QStringList{u"/run/user/1000"_s, u"/home/u/.cache/x"_s};
    QTest::newRow("open to others")
        << QList<Candidate>{{u"/run/user/1000"_s, {true, true, true}}, {u"/home/u/.cache/x"_s, mine}}
        << QStringList{u"/home/u/.cache/x"_s};
    QTest::newRow("another user's")
        << QList<Candidate>{{u"/tmp/run"_s, {true, false, false}}, {u"/home/u/.cache/x"_s, mine}}
        << QStringList{u"/home/u/.cache/x"_s};
    QTest::newRow("a link or missing")
        << QList<Candidate>{{u"/run/user/1000"_s, {}}, {u"/home/u/.cache/x"_s, {}}} << QStringList{};
    QTest::newRow("the same folder twice")
        << QList<Candidate>{{u"/home/u/.cache/x"_s, mine}, {u"/home/u/.cache/x"_s, mine}}
        << QStringList{u"/home/u/.cache/x"_s};
}

void TestSingleInstance::fitFolders()
{
    QFETCH(QList<Candidate>, candidates);
    QFETCH(QStringList, fit);
    QCOMPARE(SingleInstance::fitFolders(candidates), fit);
}

void TestSingleInstance::meetingNames_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("userNameSpace");
    QTest::addColumn<QStringList>("names");

    const QString key = u"0123456789abcdef"_s;
    const QString longFolder = u"/home/"_s + QString(80, u'a');
    QTest::newRow("a socket in each folder")
        << QStringList{u"/run/user/1000"_s, u"/home/u/.cache/r"_s} << QString()
        << QStringList{u"/run/user/1000/QuorLimsDemo-"_s + key, u"/home/u/.cache/r/QuorLimsDemo-"_s + key};
    QTest::newRow("too long for a socket") << QStringList{longFolder, u"/run/user/1000"_s} << QString()
                                           << QStringList{u"/run/user/1000/QuorLimsDemo-"_s + key};
    QTest::newRow("no folder") << QStringList{} << QString() << QStringList{};
    QTest::newRow("machine-wide names carry the user")
        << QStringList{u"C:/Users/u/AppData/Local/r"_s} << u"S-1-5-21-1-2-3-1001"_s
        << QStringList{u"QuorLimsDemo-S-1-5-21-1-2-3-1001-"_s + key};
}

void TestSingleInstance::meetingNames()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, userNameSpace);
    QFETCH(QStringList, names);
    QCOMPARE(SingleInstance::meetingNames(folders, userNameSpace, u"0123456789abcdef"_s), names);
}

void TestSingleInstance::profileKeyIgnoresSpelling()
{
    QVERIFY(QDir().mkpath(profileFolder()));
    QVERIFY(QFile::link(m_home->filePath(u"data"_s), m_home->filePath(u"linked"_s)));
    const QString key = SingleInstance::profileKey(profileFolder());
    QCOMPARE(SingleInstance::profileKey(profileFolder() + u'/'), key);
    QCOMPARE(SingleInstance::profileKey(m_home->filePath(u"data/x/../QuorLimsDemo"_s)), key);
    QCOMPARE(SingleInstance::profileKey(m_home->filePath(u"linked/QuorLimsDemo"_s)), key);
    QVERIFY(SingleInstance::profileKey(m_home->filePath(u"data/Other"_s)) != key);
}

void TestSingleInstance::lockPlaces_data()
{
    QTest::addColumn<QStringList>("fitFolders");
    QTest::addColumn<QString>("ownFolder");
    QTest::addColumn<QStringList>("lockFolders"); // after the profile folder

    const QString session = u"/run/user/1000"_s;
    const QString own = u"/home/u/.cache/QuorLimsDemo-runtime"_s;
    QTest::newRow("with a session folder the own folder still comes first")
        << QStringList{session, own} << own << QStringList{own, session};
    QTest::newRow("without a session folder") << QStringList{own} << own << QStringList{own};
    QTest::newRow("own folder unfit: the session folder")
        << QStringList{session} << own << QStringList{session};
    QTest::newRow("no cache folder at all") << QStringList{session} << QString() << QStringList{session};
    QTest::newRow("nowhere but the profile") << QStringList{} << own << QStringList{};
}

void TestSingleInstance::lockPlaces()
{
    QFETCH(QStringList, fitFolders);
    QFETCH(QString, ownFolder);
    QFETCH(QStringList, lockFolders);
    const QString key = u"0123456789abcdef"_s;
    QStringList expected{u"/home/u/.local/share/QuorLimsDemo/QuorLimsDemo.lock"_s};
    for (const QString &folder : lockFolders)
        expected << folder + u"/QuorLimsDemo-"_s + key + u".lock"_s;
    QCOMPARE(SingleInstance::lockPlaces(u"/home/u/.local/share/QuorLimsDemo"_s, fitFolders, ownFolder, key),
             expected);
}

void TestSingleInstance::judgeRefusal_data()
{
    QTest::addColumn<QLockFile::LockError>("error");
    QTest::addColumn<bool>("holderKnown");
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<Refusal>("refusal");

    QTest::newRow("a running program's") << QLockFile::LockFailedError << true << qint64(86'400'000)
                                         << Refusal::Held;
    QTest::newRow("half-written just now") << QLockFile::LockFailedError << false << qint64(200)
                                           << Refusal::Held;
    QTest::newRow("half-written long ago") << QLockFile::LockFailedError << false << qint64(60'000)
                                           << Refusal::Abandoned;
    QTest::newRow("half-written, clock turned back")
        << QLockFile::LockFailedError << false << qint64(-60'000) << Refusal::Abandoned;
    QTest::newRow("refused without a reason") << QLockFile::NoError << true << qint64(0)
                                              << Refusal::Held;
    QTest::newRow("folder not writable") << QLockFile::PermissionError << false << qint64(0)
                                         << Refusal::PlaceUnusable;
    QTest::newRow("no folder there") << QLockFile::UnknownError << false << qint64(0)
                                     << Refusal::PlaceUnusable;
}

void TestSingleInstance::judgeRefusal()
{
    QFETCH(QLockFile::LockError, error);
    QFETCH(bool, holderKnown);
    QFETCH(qint64, ageMs);
    QFETCH(Refusal, refusal);
    QCOMPARE(SingleInstance::judgeRefusal(error, holderKnown, ageMs), refusal);
}

// Real lock files as runs leave them, in the profile folder or, where that cannot be written,
// in the program's own runtime folder, which every start of the user reaches, with or without a
// session folder; only where that one is unfit, in the session folder.
void TestSingleInstance::lockOnDisk_data()
{
    QTest::addColumn<QString>("profile"); // writable, unwritable
    QTest::addColumn<QString>("lock");    // none, killed, running, elsewhere, empty-old, empty-new
    QTest::addColumn<bool>("inSession");  // the start has a session folder
    QTest::addColumn<bool>("ownFolderOpen"); // the own runtime folder is open to others: unfit
    QTest::addColumn<bool>("handsOver");

    QTest::newRow("free") << u"writable"_s << u"none"_s << false << false << false;
    QTest::newRow("a killed run's lock is taken over")
        << u"writable"_s << u"killed"_s << false << false << false;
    QTest::newRow("a running program's lock") << u"writable"_s << u"running"_s << false << false << true;
    QTest::newRow("another machine's run on a shared home")
        << u"writable"_s << u"elsewhere"_s << false << false << true;
    QTest::newRow("left half-written long ago")
        << u"writable"_s << u"empty-old"_s << false << false << false;
    QTest::newRow("being written this moment")
        << u"writable"_s << u"empty-new"_s << false << false << true;
    QTest::newRow("unwritable profile: lock in the own runtime folder")
        << u"unwritable"_s << u"none"_s << false << false << false;
    QTest::newRow("unwritable profile, session folder: lock in the own runtime folder all the same")
        << u"unwritable"_s << u"none"_s << true << false << false;
    QTest::newRow("unwritable profile: a start with a session folder meets one without")
        << u"unwritable"_s << u"running"_s << true << false << true;
    QTest::newRow("unwritable profile: a start without a session folder meets its own kind")
        << u"unwritable"_s << u"running"_s << false << false << true;
    QTest::newRow("unwritable profile, own folder unfit: lock in the session folder")
        << u"unwritable"_s << u"none"_s << true << true << false;
    QTest::newRow("unwritable profile, own folder unfit: held in the session folder")
        << u"unwritable"_s << u"running"_s << true << true << true;
}

void TestSingleInstance::lockOnDisk()
{
    QFETCH(QString, profile);
    QFETCH(QString, lock);
    QFETCH(bool, inSession);
    QFETCH(bool, ownFolderOpen);
    QFETCH(bool, handsOver);

    if (inSession)
        useSessionFolder(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Where later starts meet this one first, and where its lock lives when the profile is unwritable.
    const QString runtime = inSession ? sessionFolder() : ownRuntimeFolder();
    const QString lockFolder = ownFolderOpen ? sessionFolder() : ownRuntimeFolder();
    Platform::makePrivateFolder(ownRuntimeFolder());
    if (ownFolderOpen) {
        QVERIFY(QFile::setPermissions(ownRuntimeFolder(), QFile::ReadOwner | QFile::WriteOwner
                                                              | QFile::ExeOwner | QFile::ReadOther
                                                              | QFile::ExeOther));
    }
    QString lockPath = profileFolder() + u"/QuorLimsDemo.lock"_s;
    if (profile == u"unwritable") {
        // A file where the folder belongs: nobody, not even the administrator, can make it.
        QVERIFY(QDir().mkpath(m_home->filePath(u"data"_s)));
        QFile blocker(profileFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        lockPath = lockFolder + u"/QuorLimsDemo-"_s + SingleInstance::profileKey(profileFolder()) + u".lock"_s;
    } else {
        QVERIFY(QDir().mkpath(profileFolder()));
    }

    std::unique_ptr<QLockFile> held;
    if (lock == u"running") {
        held = std::make_unique<QLockFile>(lockPath);
        QVERIFY(held->tryLock(0));
        // Held since yesterday: age alone never makes a running program's lock stale.
        QFile file(lockPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                 QFileDevice::FileModificationTime));
    } else if (lock != u"none") {
        qint64 pid = QCoreApplication::applicationPid();
        QByteArray host = QSysInfo::machineHostName().toLocal8Bit();
        if (lock == u"killed") {
            QProcess ended;
            ended.start(u"true"_s, {});
            QVERIFY(ended.waitForStarted());
            pid = ended.processId();
            QVERIFY(ended.waitForFinished());
        } else if (lock == u"elsewhere") {
            host = "lab-pc-07";
        }
        QFile file(lockPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (!lock.startsWith(u"empty"))
            file.write(QByteArray::number(pid) + "\nQuorLimsDemo\n" + host + '\n');
        if (lock == u"empty-old")
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                     QFileDevice::FileModificationTime));
    }

    SingleInstance run(profileFolder());
    QCOMPARE(run.handOver(), handsOver);
    if (handsOver) {
        // Nobody listens for these holders: the user is told who holds the profile.
        QVERIFY(!run.holderAnswered());
        const QString notice = run.unansweredNotice();
        if (lock == u"elsewhere")
            QVERIFY2(notice.contains(u"lab-pc-07"_s), qPrintable(notice));
        else if (lock == u"running")
            QVERIFY2(notice.contains(QString::number(QCoreApplication::applicationPid())),
                     qPrintable(notice));
    } else {
        QCOMPARE(run.lockPath(), lockPath);
        QLockFile other(lockPath);
        QVERIFY(!other.tryLock(0));
    }
    QCOMPARE(run.meetingNames().value(0).section(u'/', 0, -2), runtime);
    QCOMPARE(QFile::permissions(runtime) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
}

// A later start, from another TMPDIR, with or without a session folder, finds the holder (which
// took over a killed run's socket), asks it to show its window and ends; once the holder is gone the next start holds the profile.
void TestSingleInstance::laterStartRaisesTheHolder_data()
{
    QTest::addColumn<QString>("session"); // none, private, open (to others), gone: not used

    QTest::newRow("no session folder") << u"none"_s;
    QTest::newRow("session folder") << u"private"_s;
    QTest::newRow("a session folder open to others") << u"open"_s;
    QTest::newRow("a session folder that is gone") << u"gone"_s;
}

void TestSingleInstance::laterStartRaisesTheHolder()
{
    QFETCH(QString, session);
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (session == u"private")
        useSessionFolder(owner);
    else if (session == u"open")
        useSessionFolder(owner | QFile::ReadOther | QFile::ExeOther | QFile::WriteOther);
    else if (session == u"gone")
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(sessionFolder()));

    // A killed run's socket is still there.
    const QString expectedFolder = session == u"private" ? sessionFolder() : ownRuntimeFolder();
    Platform::makePrivateFolder(expectedFolder);
    QFile leftOver(expectedFolder + u"/QuorLimsDemo-"_s + SingleInstance::profileKey(profileFolder()));
    QVERIFY(leftOver.open(QIODevice::WriteOnly));
    leftOver.close();

    QTemporaryDir firstTemp;
    qputenv("TMPDIR", QFile::encodeName(firstTemp.path()));
    auto holder = std::make_unique<SingleInstance>(profileFolder());
    QSignalSpy raised(holder.get(), &SingleInstance::activationRequested);
    QVERIFY(!holder->handOver());
    QCOMPARE(holder->meetingNames().value(0).section(u'/', 0, -2), expectedFolder);
    for (const QString &name : holder->meetingNames())
        QVERIFY2(!name.startsWith(firstTemp.path()), qPrintable(name));

    QTemporaryDir secondTemp;
    qputenv("TMPDIR", QFile::encodeName(secondTemp.path()));
    // The later start asks synchronously; the holder answers in this thread's event loop.
    bool laterHandsOver = false;
    bool answered = false;
    std::unique_ptr<QThread> later(QThread::create([this, &laterHandsOver, &answered] {
        SingleInstance run(profileFolder());
        laterHandsOver = run.handOver();
        answered = run.holderAnswered();
    }));
    later->start();
    QTRY_VERIFY_WITH_TIMEOUT(later->isFinished(), 10000);
    QVERIFY(laterHandsOver);
    QVERIFY(answered);
    QCOMPARE(raised.count(), 1);

    holder.reset();
    SingleInstance next(profileFolder());
    QVERIFY(!next.handOver());
    // The session's folder is the session's to make.
    QCOMPARE(QFileInfo::exists(sessionFolder()), session == u"private" || session == u"open");
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
