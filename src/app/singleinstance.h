#pragma once

#include <QList>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "platform.h"

class QLocalServer;

// One running program per user and profile: a lock in the profile folder decides which run keeps
// the profile; a later start asks that run to bring its main window to the front and ends instead
// of opening a second window on the same browser profile.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    // profileFolder is the program's data folder, which holds the browser profile.
    explicit SingleInstance(const QString &profileFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when another run holds the profile (it was asked to come to the front): this run
    // should end. Otherwise this run holds the profile until it ends and answers later starts;
    // a run that was killed leaves a lock that the next start takes over.
    bool handOver();

    // After handOver() returned true: whether the holder took the request to show its window.
    bool holderAnswered() const { return m_holderAnswered; }
    // What the user is told when the holder did not answer: who holds the profile, where.
    QString unansweredNotice() const;
    // The notice's text for a holder known by its machine and process (0 and an empty machine
    // when its lock says nothing), as seen on ownHost.
    static QString unansweredNotice(const QString &holderHost, qint64 holderPid, const QString &ownHost);

    // Where this run's lock lives (empty when it runs without one), and the names later starts
    // reach it under.
    QString lockPath() const { return m_lock ? m_lock->fileName() : QString(); }
    QStringList meetingNames() const { return m_meetingNames; }

    // A folder is fit for meeting points and locks when it is a real folder of the user's that
    // nobody else may enter.
    struct Candidate
    {
        QString path;
        Platform::FolderFacts facts;
    };
    static QStringList fitFolders(const QList<Candidate> &candidates);

    // A short name for the profile folder, the same however its path is spelt.
    static QString profileKey(const QString &profileFolder);

    // The local server names the runs on one profile meet under: one per fit folder (a socket
    // there, left out where its path would be too long for a socket), or, where the system's
    // names are one name space for all users, one name of the user's own.
    static QStringList meetingNames(const QStringList &folders, const QString &userNameSpace,
                                    const QString &profileKey);

    // Where the run's lock may live, first choice first: the profile folder; where that cannot take
    // a lock, the program's own folder when it is fit, then the other fit folders. The own folder
    // comes before the session's because every start of the user reaches it: a start without
    // $XDG_RUNTIME_DIR then decides on the same lock as one with it.
    static QStringList lockPlaces(const QString &profileFolder, const QStringList &fitFolders,
                                  const QString &ownFolder, const QString &profileKey);

    // What a refused lock means, from its error, whether its holder's details could be read and
    // its age: someone holds it, it was abandoned half-written and may be removed, or the place
    // cannot take a lock at all.
    enum class Refusal { Held, Abandoned, PlaceUnusable };
    static Refusal judgeRefusal(QLockFile::LockError error, bool holderKnown, qint64 ageMs);

signals:
    // A later start asked this run to show its window.
    void activationRequested();

private:
    bool takeLock(const QStringList &places);
    void listen();
    void askToShow();

    QString m_profileFolder;
    QStringList m_meetingNames;
    std::unique_ptr<QLockFile> m_lock;
    QString m_holderHost;
    qint64 m_holderPid = 0;
    bool m_holderAnswered = false;
};
