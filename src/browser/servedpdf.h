#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>

class DownloadManager;
class QWebEnginePage;

// The PDF a page shows, as the server sends it: the engine downloads the page's address again
// (the page's session and sign-in cookies apply) into a private temporary folder, and the file
// is read and deleted when the transfer ends. The download is the program's own: it never
// shows in the downloads window and never asks where to save. Reports once, when the engine
// says the transfer has ended: finished with the file's bytes, or failed with the reason in the
// user's words. Deleting it cancels a transfer still running and removes its folder.
class ServedPdfDownload final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServedPdfDownload)

public:
    // Its folder is named after this and the process id, so what a run leaves can be told.
    static QString folderPrefix();

    ServedPdfDownload(QWebEnginePage *page, DownloadManager &downloads, QObject *parent);
    ~ServedPdfDownload() override;

    void start();

    // Why a transfer broke off, in the user's words; engineWords (the engine's English text) is
    // added where the reason has no words of its own.
    static QString failureText(QWebEngineDownloadRequest::DownloadInterruptReason reason,
                               const QString &engineWords);

signals:
    void finished(const QByteArray &pdf);
    void failed(const QString &reason);

private:
    void take(QWebEngineDownloadRequest *request);
    void transferEnded();
    void end(const QByteArray &pdf, const QString &reason);
    void release();

    QPointer<QWebEnginePage> m_page;
    DownloadManager &m_downloads;
    QTemporaryDir m_folder;
    QPointer<QWebEngineDownloadRequest> m_request;
    bool m_ended = false;
};
