#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <vector>

class DownloadRow;
class DownloadsWindow;
class QDialog;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;

// Why a download cannot go to folder, in the user's words, or an empty string when it can:
// the folder must take a new file, and hold totalBytes (negative when the server did not say).
QString downloadFolderProblem(bool writable, qint64 bytesAvailable, qint64 totalBytes);

// Takes every download of the profile. The save dialog asks for the target while the engine
// waits for the answer; the data is then staged in a hidden file next to the target and
// renamed onto it only when complete, so an existing file is replaced in one step or not at
// all. A folder that cannot take the file is told at once. A failed or cancelled download
// leaves nothing behind, also when the program is ended, and nothing downloaded is ever
// opened by the program.
class DownloadManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadManager)

public:
    // programWindow names the window the downloads window belongs to.
    DownloadManager(QWebEngineProfile *profile, std::function<QWidget *()> programWindow,
                    QObject *parent = nullptr);
    ~DownloadManager() override;

    // The folder the save dialog opens in: the last one chosen in this run.
    QString lastFolder() const { return m_lastFolder; }
    // Downloads still transferring (or waiting for their name); the exit question counts them.
    int unfinishedCount() const;
    // Ends the save dialog on the screen, if any: that download is cancelled.
    void endDialogs();

    // A download the program makes for itself (a served PDF it prints): the next download of
    // url that page starts goes to take, not to the save dialog or the downloads window, and
    // so does every retry the engine starts of it. take is called inside the engine's signal:
    // it places and accepts the request, or cancels it, and lets it go when done. The claim
    // lasts while owner lives; a retry that comes later is refused.
    void claimDownload(QWebEnginePage *page, const QUrl &url, QObject *owner,
                       std::function<void(QWebEngineDownloadRequest *)> take);

private:
    struct Entry
    {
        QPointer<QWebEngineDownloadRequest> request;
        QPointer<QWidget> window;
        QString staged;
        QString target;
        QPointer<DownloadRow> row;
        QString failure; // set when the transfer broke off
        QElapsedTimer clock;
        bool userCancelled = false;
        bool sizeChecked = false; // the announced size was compared with the room left
    };

    struct Claim
    {
        QPointer<QWebEnginePage> page;
        QUrl url;
        QPointer<QObject> owner;
        std::function<void(QWebEngineDownloadRequest *)> take;
        quint32 id = 0;
        bool matched = false;
    };

    bool handOver(QWebEngineDownloadRequest *request);
    void start(QWebEngineDownloadRequest *request);
    void refuse(QWebEngineDownloadRequest *request);
    QString askTarget(QWebEngineDownloadRequest *request, QWidget *window);
    void showRow(quint32 id);
    void update(quint32 id);
    void finish(quint32 id);
    void discard(Entry &entry);
    void reportFailure(const Entry &entry, const QString &reason);
    void reportFailure(QWidget *window, const QString &target, const QString &reason);
    DownloadsWindow *downloadsWindow(QWidget *near);

    std::function<QWidget *()> m_programWindow;
    QString m_lastFolder;
    QHash<quint32, Entry> m_entries;
    QSet<quint32> m_settled; // told the user the outcome; the engine's retries are refused
    QPointer<DownloadsWindow> m_window;
    QPointer<QDialog> m_asking; // the save dialog on the screen
    std::vector<Claim> m_claims;
};
