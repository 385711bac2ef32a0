#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWebEngineLoadingInfo>

class QMessageBox;
class QWebEnginePage;
class QWidget;

// What a change of the page's load means for a print job that waits for it.
enum class LoadWaitStep {
    Wait,    // it still loads
    Ready,   // the page has loaded: print it
    NewLoad, // the load was cut short, not by the user: a new one takes over (a redirect by
             // script or meta refresh, a link followed); wait for that one
    Failed,  // the job ends with the reason
};
struct LoadWaitEnd
{
    LoadWaitStep step = LoadWaitStep::Wait;
    QString reason; // for Failed, in the user's words
};
// errorCode is the engine's (-3: aborted); stopAsked: the user (or the program) stopped the
// load since the job began to wait.
LoadWaitEnd decideLoadWaitEnd(QWebEngineLoadingInfo::LoadStatus status, int errorCode,
                              const QString &error, bool stopAsked);

// Ctrl+P (or the context menu) while the page still loads would print what is there, often one
// blank page: the job waits for the load to end instead, at most loadWaitMs, and a notice says
// so with a button that cancels the job. A load cut short by a new one (not stopped by the user)
// is followed to the page the user ends on, within the same bound. Exactly one of ready, failed
// or cancelled follows a wait(), unless this object goes first.
class PrintLoadWait final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintLoadWait)

public:
    explicit PrintLoadWait(QWebEnginePage *page);
    ~PrintLoadWait() override;

    bool isLoading() const { return m_loading; }
    bool isWaiting() const { return m_waiting; }
    // Waits for the current load, at most boundMs; the notice belongs to owner.
    void wait(QWidget *owner, int boundMs = loadWaitMs);

    static constexpr int loadWaitMs = 60000;
    // How long a load aborted without a stop asked waits for a new one to start; when none
    // comes (the page stopped itself, the new address was a download), the page as it is gets
    // printed. Qt 6.4.2 and 6.8.2 report a load replaced by a script's redirect, a link or a new
    // address as one load that ends with the new page (measured), so this is the rarer case.
    static constexpr int newLoadMs = 2000;

signals:
    void ready();
    void failed(const QString &reason);
    void cancelled();
    // A load began while no job waits (a meta refresh, a script's redirect after the load).
    void loadStarted();

private:
    void loadingChanged(const QWebEngineLoadingInfo &info);
    void end();

    QPointer<QMessageBox> m_notice;
    QTimer m_bound;
    QTimer m_newLoad;
    bool m_loading = false;
    bool m_waiting = false;
    bool m_stopAsked = false;
};
