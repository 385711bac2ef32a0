#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>

namespace {

constexpr int answerTimeoutMs = 3000;
const QByteArray showRequest = QByteArrayLiteral("show\n");
// A run writes who it is into its lock right after making it; a lock that still says nothing
// after this long was left by a run that ended in between (a power cut, say).
constexpr qint64 abandonedAfterMs = 5000;
// sockaddr_un holds 108 bytes, the closing zero included.
constexpr qsizetype longestSocketPath = 107;
const QString namePrefix = QStringLiteral("QuorLimsDemo-");

} // namespace

SingleInstance::SingleInstance(const QString &profileFolder, QObject *parent)
    : QObject(parent)
    , m_profileFolder(profileFolder)
{
}

SingleInstance::~SingleInstance() = default;

QStringList SingleInstance::fitFolders(const QList<Candidate> &candidates)
{
    QStringList fit;
    for (const Candidate &candidate : candidates) {
        const Platform::FolderFacts &facts = candidate.facts;
        if (facts.isFolder && facts.ownedByUser && !facts.openToOthers && !fit.contains(candidate.path))
            fit << candidate.path;
    }
    return fit;
}

QString SingleInstance::profileKey(const QString &profileFolder)
{
    const QFileInfo info(profileFolder);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.toHex().left(16));
}

QStringList SingleInstance::meetingNames(const QStringList &folders, const QString &userNameSpace,
                                         const QString &profileKey)
{
    if (!userNameSpace.isEmpty())
        return {namePrefix + userNameSpace + u'-' + profileKey};
    QStringList names;
    for (const QString &folder : folders) {
        const QString name = folder + u'/' + namePrefix + profileKey;
        if (QFile::encodeName(name).size() <= longestSocketPath)
            names << name;
    }
    return names;
}

QStringList SingleInstance::lockPlaces(const QString &profileFolder, const QStringList &fitFolders,
                                      const QString &ownFolder, const QString &profileKey)
{
    QStringList folders = fitFolders;
    if (folders.removeAll(ownFolder) > 0)
        folders.prepend(ownFolder);
    QStringList places{profileFolder + QStringLiteral("/QuorLimsDemo.lock")};
    for (const QString &folder : std::as_const(folders))
        places << folder + u'/' + namePrefix + profileKey + QStringLiteral(".lock");
    return places;
}

SingleInstance::Refusal SingleInstance::judgeRefusal(QLockFile::LockError error, bool holderKnown,
                                                     qint64 ageMs)
{
    if (error == QLockFile::PermissionError || error == QLockFile::UnknownError)
        return Refusal::PlaceUnusable;
    if (!holderKnown && qAbs(ageMs) >= abandonedAfterMs)
        return Refusal::Abandoned;
    return Refusal::Held;
}

bool SingleInstance::handOver()
{
    QList<Candidate> candidates;
    for (const QString &folder : Platform::runtimeFolderCandidates())
        candidates.append({folder, Platform::folderFacts(folder)});
    const QStringList folders = fitFolders(candidates);

    QDir().mkpath(m_profileFolder);
    const QString key = profileKey(m_profileFolder);
    m_meetingNames = meetingNames(folders, Platform::userNameSpace(), key);

    if (!takeLock(lockPlaces(m_profileFolder, folders, Platform::ownRuntimeFolder(), key))) {
        // Whether or not the holder answers (it may still be starting), this run ends.
        askToShow();
        return true;
    }
    listen();
    return false;
}

bool SingleInstance::takeLock(const QStringList &places)
{
    for (const QString &place : places) {
        auto lock = std::make_unique<QLockFile>(place);
        // Stale only when its run is gone (killed, crashed, another boot), however long it ran.
        lock->setStaleLockTime(0);
        for (bool removedOnce = false;;) {
            if (lock->tryLock(0)) {
                m_lock = std::move(lock);
                return true;
            }
            qint64 pid = 0;
            QString host;
            QString application;
            const bool holderKnown = lock->getLockInfo(&pid, &host, &application);
            const qint64 age = QFileInfo(place).lastModified().msecsTo(QDateTime::currentDateTime());
            const Refusal refusal = judgeRefusal(lock->error(), holderKnown, age);
            if (refusal == Refusal::PlaceUnusable)
                break;
            // Removal refuses a lock its holder still has open: then it is held after all.
            if (refusal == Refusal::Held || removedOnce || !lock->removeStaleLockFile()) {
                if (holderKnown) {
                    m_holderHost = host;
                    m_holderPid = pid;
                }
                return false;
            }
            removedOnce = true;
        }
    }
    // No place can take a lock (a read-only home without a runtime folder): the run goes ahead
    // rather than never starting.
    return true;
}

void SingleInstance::askToShow()
{
    for (const QString &name : std::as_const(m_meetingNames)) {
        QLocalSocket running;
        running.connectToServer(name);
        if (!running.waitForConnected(answerTimeoutMs))
            continue;
        running.write(showRequest);
        running.waitForBytesWritten(answerTimeoutMs);
        // The running program closes the connection once it has read the request.
        m_holderAnswered = running.waitForDisconnected(answerTimeoutMs)
                           || running.state() == QLocalSocket::UnconnectedState;
        return;
    }
}

void SingleInstance::listen()
{
    for (const QString &name : std::as_const(m_meetingNames)) {
        auto *server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        // With the lock held, a name left behind is a killed run's and free to take.
        if (!server->listen(name) && m_lock) {
            QLocalServer::removeServer(name);
            server->listen(name);
        }
        connect(server, &QLocalServer::newConnection, this, [this, server] {
            while (QLocalSocket *client = server->nextPendingConnection()) {
                connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
                connect(client, &QLocalSocket::readyRead, this, [this, client] {
                    // Bounded: only the one short request is ever read.
                    if (client->canReadLine() || client->bytesAvailable() >= showRequest.size()) {
                        const bool show = client->read(showRequest.size()) == showRequest;
                        client->disconnectFromServer();
                        if (show)
                            emit activationRequested();
                    }
                });
            }
        });
    }
}

QString SingleInstance::unansweredNotice() const
{
    return unansweredNotice(m_holderHost, m_holderPid, QSysInfo::machineHostName());
}

QString SingleInstance::unansweredNotice(const QString &holderHost, qint64 holderPid,
                                         const QString &ownHost)
{
    // A shared home (a network folder) carries the lock of a run on another machine, which no
    // local socket reaches: only the user can end that run.
    if (!holderHost.isEmpty() && holderHost != ownHost)
        return tr("本程序已在计算机“%1”上使用同一用户数据运行，此处无法再启动。\n\n"
                  "请先在那台计算机上关闭本程序，再在此处启动。")
            .arg(holderHost);
    const QString process = holderPid > 0 ? tr("（进程 %1）").arg(holderPid) : QString();
    return tr("本程序已在运行%1，但没有响应，无法切换到它的窗口。\n\n"
              "请稍后再试；若它一直没有响应，请结束该进程后再启动。")
        .arg(process);
}
