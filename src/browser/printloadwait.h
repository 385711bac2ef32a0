#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWebEngineLoadingInfo>

class QMessageBox;
class QWebEnginePage;
class QWidget;

// What the end of a load means for a print job that waits for it: the page is ready to print,
// or the job ends with the reason (in the user's words). Waiting goes on while it still loads.
struct LoadWaitEnd
{
    bool ended = false;
    bool ready = false;
    QString reason;
};
LoadWaitEnd decideLoadWaitEnd(QWebEngineLoadingInfo::LoadStatus status, const QString &error);

// Ctrl+P (or the context menu) while the page still loads would print what is there, often one
// blank page: the job waits for the load to end instead, at most loadWaitMs, and a notice says
// so with a button that cancels the job. Exactly one of ready, failed or cancelled follows a
// wait(), unless this object goes first.
class PrintLoadWait final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintLoadWait)

public:
    explicit PrintLoadWait(QWebEnginePage *page);
    ~PrintLoadWait() override;

    bool isLoading() const { return m_loading; }
    bool isWaiting() const { return m_waiting; }
    // Waits for the current load; the notice belongs to owner.
    void wait(QWidget *owner);

    static constexpr int loadWaitMs = 60000;

signals:
    void ready();
    void failed(const QString &reason);
    void cancelled();

private:
    void loadingChanged(const QWebEngineLoadingInfo &info);
    void end();

    QPointer<QMessageBox> m_notice;
    QTimer m_bound;
    bool m_loading = false;
    bool m_waiting = false;
};
