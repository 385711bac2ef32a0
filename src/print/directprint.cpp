#include "directprint.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPdfDocument>
#include <QTemporaryFile>
#include <QTimer>

#include "printchoice.h"
#include "printpreviewrules.h"
#include "printsubmitter.h"

using namespace Qt::StringLiterals;

namespace {
struct PdfFacts
{
    QSizeF firstPageMm;
    int pages = 0;
};

PdfFacts readPdf(const QByteArray &pdf)
{
    if (pdf.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    PdfFacts facts;
    facts.pages = document.pageCount();
    if (facts.pages > 0)
        facts.firstPageMm = document.pagePointSize(0) * 25.4 / 72.0;
    document.close();
    return facts;
}
} // namespace

QSizeF firstPageSizeMm(const QByteArray &pdf)
{
    return readPdf(pdf).firstPageMm;
}

int pdfPageCount(const QByteArray &pdf)
{
    return readPdf(pdf).pages;
}

DirectPrintJob::DirectPrintJob(const QByteArray &pdf, const QString &title, const QString &printer,
                               QObject *parent)
    : QObject(parent)
    , m_pdf(pdf)
    , m_title(title)
    , m_printer(printer)
{
    const PdfFacts facts = readPdf(pdf);
    m_paperMm = facts.firstPageMm;
    m_pages = facts.pages;
    // The job reads its PDF from a file that lives until the job has ended.
    m_file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(u"quorlims-print-XXXXXX.pdf"_s));
    if (!m_file->open() || m_file->write(pdf) != pdf.size() || !m_file->flush()) {
        m_file.reset();
        // Reported after the caller has connected to finished().
        QTimer::singleShot(0, this, [this] {
            end(PrintOutcome::Failed, tr("无法写入临时文件。"));
        });
        return;
    }
    m_file->close();
    PrintRequest request;
    request.printerName = printer;
    request.pdfPath = m_file->fileName();
    request.jobTitle = title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
    if (m_paperMm.isValid()) {
        request.pageSize = QPageSize(m_paperMm, QPageSize::Millimeter);
        request.orientation = m_paperMm.width() > m_paperMm.height() ? QPageLayout::Landscape
                                                                       : QPageLayout::Portrait;
    }
    // One copy of every page, and the printer's own duplex default: the request's defaults.
    m_submitter = PrintSubmitter::submit(request, this);
    connect(m_submitter, &PrintSubmitter::finished, this,
            [this](PrintOutcome outcome, const QString &reason) {
                m_submitter->deleteLater();
                end(outcome, reason);
            });
}

DirectPrintJob::~DirectPrintJob() = default;

void DirectPrintJob::end(PrintOutcome outcome, const QString &reason)
{
    if (m_ended)
        return;
    m_ended = true;
    m_outcome = outcome;
    m_reason = reason;
    m_file.reset();
    emit finished(outcome, reason);
}

QString DirectPrintJob::noticeText() const
{
    if (m_ended && m_outcome == PrintOutcome::Done)
        return directPrintNotice(m_pages, m_printer, m_paperMm);
    return printOutcomeText(m_outcome, m_reason, m_printer);
}
