#include "cupsjob.h"

#include <memory>

#include <QFile>
#include <QPdfDocument>

#include <cups/cups.h>

namespace {
// A queue as QPrinterInfo names it: "queue" or "queue/instance".
struct DestName
{
    QByteArray name;
    QByteArray instance;
};

DestName destName(const QString &printer)
{
    const qsizetype slash = printer.indexOf(u'/');
    if (slash < 0)
        return {printer.toUtf8(), {}};
    return {printer.left(slash).toUtf8(), printer.mid(slash + 1).toUtf8()};
}

struct DestDeleter
{
    void operator()(cups_dest_t *dest) const { cupsFreeDests(1, dest); }
};
struct InfoDeleter
{
    void operator()(cups_dinfo_t *info) const { cupsFreeDestInfo(info); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;
using InfoPtr = std::unique_ptr<cups_dinfo_t, InfoDeleter>;

bool serviceUnreachable()
{
    const ipp_status_t status = cupsLastError();
    return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
}

DestPtr namedDest(const QString &printer)
{
    const DestName name = destName(printer);
    return DestPtr(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.name.constData(),
                                    name.instance.isEmpty() ? nullptr : name.instance.constData()));
}

QString lastError() { return QString::fromUtf8(cupsLastErrorString()); }

PrintResult failureFor(ipp_status_t status, const QString &printer)
{
    switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
        return failed(PrintFailure::NoSuchPrinter, printer);
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return failed(PrintFailure::NotAccepting, printer);
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return failed(PrintFailure::NoPrintService, printer);
    default:
        return failed(PrintFailure::Refused, printer, lastError());
    }
}

// The media name the queue uses for the request's paper, or for the document's first page when
// the request names none; empty when the queue knows no such size (it then prints on its default).
QByteArray mediaFor(const PrintRequest &request, cups_dest_t *dest, cups_dinfo_t *info)
{
    QSizeF mm;
    if (request.pageSize.isValid()) {
        mm = request.pageSize.size(QPageSize::Millimeter);
    } else {
        QPdfDocument document;
        if (document.load(request.pdfPath) != QPdfDocument::Error::None || document.pageCount() < 1)
            return {};
        mm = document.pagePointSize(0) * (25.4 / 72.0);
    }
    if (!mm.isValid())
        return {};
    // The queue's own size within 1 mm, either way round (a label queue may name 50 x 25 mm
    // either way); CUPS's own lookup by size would take the next larger paper instead.
    const auto near = [](int hundredthsMm, qreal mm) { return qAbs(hundredthsMm / 100.0 - mm) <= 1.0; };
    const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < count; ++i) {
        cups_size_t size{};
        if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            continue;
        if ((near(size.width, mm.width()) && near(size.length, mm.height()))
            || (near(size.width, mm.height()) && near(size.length, mm.width())))
            return QByteArray(size.media);
    }
    return {};
}
} // namespace

bool cupsAvailable() { return true; }

PdfInput cupsPdfInput(const QString &printer)
{
    DestPtr dest = namedDest(printer);
    if (!dest)
        return serviceUnreachable() ? PdfInput::NoPrintService : PdfInput::NoSuchPrinter;
    InfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    if (!info)
        return serviceUnreachable() ? PdfInput::NoPrintService : PdfInput::NoSuchPrinter;
    ipp_attribute_t *formats = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "document-format");
    return formats && ippContainsString(formats, CUPS_FORMAT_PDF) ? PdfInput::Taken : PdfInput::NotTaken;
}

QList<int> cupsResolutions(const QString &printer)
{
    QList<int> dpi;
    DestPtr dest = namedDest(printer);
    if (!dest)
        return dpi;
    InfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    if (!info)
        return dpi;
    ipp_attribute_t *resolutions =
        cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "printer-resolution");
    for (int i = 0; resolutions && i < ippGetCount(resolutions); ++i) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int x = ippGetResolution(resolutions, i, &y, &units);
        dpi.append(units == IPP_RES_PER_CM ? qRound(x * 2.54) : x);
    }
    return dpi;
}

QList<QPair<QByteArray, QByteArray>> cupsJobOptions(const PrintRequest &request, const QByteArray &media)
{
    QList<QPair<QByteArray, QByteArray>> options;
    const auto add = [&options](const char *name, const QByteArray &value) {
        options.append({QByteArray(name), value});
    };
    add(CUPS_COPIES, QByteArray::number(std::max(request.copies, 1)));
    if (!request.pageRanges.isEmpty()) {
        QByteArrayList ranges;
        for (const auto &[first, last] : request.pageRanges)
            ranges.append(QByteArray::number(first) + '-' + QByteArray::number(last));
        add("page-ranges", ranges.join(','));
    }
    switch (request.duplex) {
    case DuplexMode::PrinterDefault:
        break;
    case DuplexMode::OneSided:
        add(CUPS_SIDES, CUPS_SIDES_ONE_SIDED);
        break;
    case DuplexMode::LongEdge:
        add(CUPS_SIDES, CUPS_SIDES_TWO_SIDED_PORTRAIT);
        break;
    case DuplexMode::ShortEdge:
        add(CUPS_SIDES, CUPS_SIDES_TWO_SIDED_LANDSCAPE);
        break;
    }
    if (!media.isEmpty())
        add(CUPS_MEDIA, media);
    return options;
}

PrintResult cupsPrintPdf(const PrintRequest &request, const std::atomic_bool &cancelled)
{
    const QString &printer = request.printerName;
    QFile file(request.pdfPath);
    if (!file.open(QIODevice::ReadOnly))
        return failed(PrintFailure::UnreadableFile, printer);

    DestPtr dest = namedDest(printer);
    if (!dest)
        return failed(serviceUnreachable() ? PrintFailure::NoPrintService : PrintFailure::NoSuchPrinter, printer);
    InfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    if (!info)
        return failed(serviceUnreachable() ? PrintFailure::NoPrintService : PrintFailure::NoSuchPrinter, printer);

    // The queue's saved options (an instance's lpoptions) first, the user's choices over them.
    cups_option_t *options = nullptr;
    int optionCount = 0;
    for (int i = 0; i < dest->num_options; ++i)
        optionCount = cupsAddOption(dest->options[i].name, dest->options[i].value, optionCount, &options);
    for (const auto &[name, value] : cupsJobOptions(request, mediaFor(request, dest.get(), info.get())))
        optionCount = cupsAddOption(name.constData(), value.constData(), optionCount, &options);

    if (cancelled) {
        cupsFreeOptions(optionCount, options);
        return {PrintOutcome::Cancelled, {}};
    }
    int jobId = 0;
    const QByteArray title = request.jobTitle.toUtf8();
    const ipp_status_t created = cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest.get(), info.get(), &jobId,
                                                   title.constData(), optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (created > IPP_STATUS_OK_EVENTS_COMPLETE || jobId <= 0)
        return failureFor(created, printer);

    const auto cancelJob = [&] {
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), jobId);
        return PrintResult{PrintOutcome::Cancelled, {}};
    };
    if (cancelled)
        return cancelJob();

    // The queue shows the job by its title; the PDF's temporary file name would say nothing.
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get(), jobId, title.constData(),
                              CUPS_FORMAT_PDF, 0, nullptr, 1)
        != HTTP_STATUS_CONTINUE) {
        const PrintResult result = failureFor(cupsLastError(), printer);
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), jobId);
        return result;
    }
    // Written in pieces, so a cancel is seen while a long document goes out; memory stays at one
    // piece whatever the document's length.
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    bool writeFailed = false;
    while (!cancelled) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0) {
            writeFailed = true;
            break;
        }
        if (read == 0)
            break;
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), size_t(read)) != HTTP_STATUS_CONTINUE) {
            writeFailed = true;
            break;
        }
    }
    // The request is finished in every case, so the connection is usable again; an unfinished
    // document is then cancelled with its job.
    const ipp_status_t finished = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get());
    if (cancelled)
        return cancelJob();
    if (writeFailed || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const PrintResult result = writeFailed && finished <= IPP_STATUS_OK_EVENTS_COMPLETE
            ? failed(PrintFailure::UnreadableFile, printer)
            : failureFor(finished, printer);
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), jobId);
        return result;
    }
    return {};
}
