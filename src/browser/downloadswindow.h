#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// One download in the downloads window: name, progress, speed, state, cancel, open folder.
class DownloadRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadRow)

public:
    // What the download has come to; the row's texts follow from it.
    enum class State { Starting, Running, Done, Failed, Cancelled };
    Q_ENUM(State)

    DownloadRow(const QString &target, QWidget *parent);
    ~DownloadRow() override;

    void showProgress(qint64 received, qint64 total, double bytesPerSecond);
    // Ends the row in state (Done, Failed or Cancelled); reason says why a download failed.
    void showFinished(State state, const QString &reason = {});
    State state() const { return m_state; }
    QString stateText() const;
    bool isFinished() const;

    // The row's text for a state other than Running (whose text is its progress).
    static QString stateText(State state, const QString &reason);

signals:
    void cancelRequested();

private:
    QString m_target;
    State m_state = State::Starting;
    QLabel *m_name;
    QLabel *m_stateText;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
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
