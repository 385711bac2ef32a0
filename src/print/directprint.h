#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <memory>

#include "printrequest.h"

class PrintSubmitter;
class QTemporaryFile;

// The size of a PDF's first page in millimetres; invalid when the bytes are no readable PDF
// with a page. The paper a document is printed on, and the key of the user's choice for it.
QSizeF firstPageSizeMm(const QByteArray &pdf);
int pdfPageCount(const QByteArray &pdf);

// A print that goes straight to the printer the user chose for its paper, without a preview:
// every page, one copy, the printer's own duplex default, the same PDF path as the preview's
// (a temporary file through PrintSubmitter). It reports once and keeps the PDF, so the preview
// can still be brought back for it. Deleting it cancels the job.
class DirectPrintJob final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DirectPrintJob)

public:
    // Starts at once; finished() follows, also when the job cannot start.
    DirectPrintJob(const QByteArray &pdf, const QString &title, const QString &printer,
                   QObject *parent);
    ~DirectPrintJob() override;

    QByteArray pdf() const { return m_pdf; }
    QString title() const { return m_title; }
    QString printer() const { return m_printer; }
    QSizeF paperMm() const { return m_paperMm; }
    int pages() const { return m_pages; }
    bool hasEnded() const { return m_ended; }
    PrintOutcome outcome() const { return m_outcome; }
    // In the user's words: where the pages went ("已打印 1 页到 …（50×25 毫米）"), or why they
    // did not.
    QString noticeText() const;

signals:
    void finished(PrintOutcome outcome, const QString &reason);

private:
    void end(PrintOutcome outcome, const QString &reason);

    QByteArray m_pdf;
    QString m_title;
    QString m_printer;
    QSizeF m_paperMm;
    int m_pages = 0;
    bool m_ended = false;
    PrintOutcome m_outcome = PrintOutcome::Failed;
    QString m_reason;
    std::unique_ptr<QTemporaryFile> m_file;
    QPointer<PrintSubmitter> m_submitter;
};
