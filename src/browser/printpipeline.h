#pragma once

#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QTimer>

#include "printpreview.h"
#include "printsource.h"

class QWebEnginePage;
class QWebEngineProfile;
class QWidget;

// Lets a page's print() made while it loads reach the program even when the page closes its
// window right after (see printpipeline.cpp).
void installPrintScripts(QWebEngineProfile *profile);

// The one way from a print request (Ctrl+P, the context menu, the page's print() in any frame)
// to paper: the page makes one PDF, the preview shows it and prints that same PDF. A PDF the
// server sent is printed as it came. One job per page at a time: while a PDF is being made or
// the preview is open, further requests bring the preview forward and start nothing.
class PrintPipeline final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintPipeline)

public:
    // view is where the page is shown; the preview belongs to the program's first window.
    PrintPipeline(QWebEnginePage *page, QWidget *view);
    ~PrintPipeline() override;

    void printPage(); // the whole page
    void print(const PrintSource &source);

    // A PDF is being made (the page is needed until it has come).
    bool isMakingPdf() const { return m_making; }
    // A PDF is being made or its preview is open.
    bool isBusy() const { return m_making || m_preview; }
    PrintPreview *preview() const { return m_preview; }
    // How long the page may take to make its PDF before the job is given up.
    static constexpr int pdfTimeoutMs = 60000;

signals:
    // The page has finished working on a PDF (made, failed or given up).
    void pdfEnded();
    // A job ended without a preview; reason in the user's words.
    void failed(const QString &reason);

private:
    void start(const PrintSource &source);
    void makePdf(const PrintSource &source, const QPageLayout &layout);
    void fetchServedPdf();
    void pollServedPdf(int serial);
    void pdfArrived(int serial, const QByteArray &pdf, const QPageLayout &layout);
    void fail(const QString &reason);
    void endMaking();
    void relayout(const QPageLayout &layout);
    QWidget *owner() const;
    QPageLayout defaultLayout() const;

    QWebEnginePage *m_page;
    QPointer<QWidget> m_view;
    QPointer<PrintPreview> m_preview;
    PrintSource m_source;
    QTimer m_deadline;
    int m_serial = 0; // the job a late answer of the engine belongs to
    bool m_making = false;
};
