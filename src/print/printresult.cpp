#include "printresult.h"

#include <algorithm>

#include <QCoreApplication>

QString failureText(PrintFailure failure, const QString &printer, const QString &detail)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("PrintSubmitter", text); };
    QString text;
    switch (failure) {
    case PrintFailure::NoSuchPrinter:
        text = tr("找不到打印机“%1”").arg(printer);
        break;
    case PrintFailure::NotAccepting:
        text = tr("打印机“%1”现在不接受打印任务").arg(printer);
        break;
    case PrintFailure::Refused:
        text = tr("打印机“%1”拒绝了打印任务").arg(printer);
        break;
    case PrintFailure::NoPrintService:
        text = tr("无法连接打印服务");
        break;
    case PrintFailure::UnreadableFile:
        text = tr("无法读取要打印的文档");
        break;
    case PrintFailure::NoPages:
        text = tr("所选页码范围内没有页面");
        break;
    }
    if (!detail.isEmpty())
        text += tr("（%1）").arg(detail);
    return text;
}

PrintResult failed(PrintFailure failure, const QString &printer, const QString &detail)
{
    return {PrintOutcome::Failed, failureText(failure, printer, detail)};
}

QList<int> selectedPages(const QList<QPair<int, int>> &ranges, int pageCount)
{
    QList<int> pages;
    if (ranges.isEmpty()) {
        for (int page = 0; page < pageCount; ++page)
            pages.append(page);
        return pages;
    }
    for (const auto &[first, last] : ranges) {
        const int from = std::max(first, 1);
        const int to = std::min(last, pageCount);
        for (int page = from; page <= to; ++page)
            pages.append(page - 1);
    }
    return pages;
}
