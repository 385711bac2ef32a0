#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

// One download in the downloads window: name, progress, speed, state, cancel, open folder.
class DownloadRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadRow)

public:
    DownloadRow(const QString &target, QWidget *parent);
    ~DownloadRow() override;

    void showProgress(qint64 received, qint64 total, double bytesPerSecond);
    void showFinished(const QString &state);
    QString state() const;
    bool isFinished() const { return m_finished; }

signals:
    void cancelRequested();

private:
    QString m_target;
    QLabel *m_name;
    QLabel *m_state;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
    bool m_finished = false;
};

// Which rows of the downloads window go when one is added: finished[i] tells whether row i,
// counted from the newest, has ended. The oldest ended rows go until at most keep rows are
// left; a download still running always stays. Returns their indexes, oldest first.
QList<int> downloadRowsToDrop(const QList<bool> &finished, int keep);

// The small window that lists this run's latest downloads: a day of downloads neither grows
// it nor the program's memory.
class DownloadsWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadsWindow)

public:
    static constexpr int keptRows = 10;

    explicit DownloadsWindow(QWidget *parent);
    ~DownloadsWindow() override;

    DownloadRow *addRow(const QString &target);

private:
    QVBoxLayout *m_rows;
};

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
};
