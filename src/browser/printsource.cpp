#include "printsource.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEngineFrame>
#endif

PrintSource mainFramePrintSource(QWebEnginePage *page)
{
    QPointer<QWebEnginePage> alive(page);
    PrintSource source;
    source.makePdf = [alive](const QPageLayout &layout,
                             std::function<void(const QByteArray &)> done) {
        if (!alive) {
            done({});
            return;
        }
        alive->printToPdf(std::move(done), layout);
    };
    return source;
}

void routePrintRequests(QWebEnginePage *page, std::function<void(const PrintSource &)> handle)
{
    QObject::connect(page, &QWebEnginePage::printRequested, page,
                     [page, handle] { handle(mainFramePrintSource(page)); });
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QObject::connect(page, &QWebEnginePage::printRequestedByFrame, page,
                     [page, handle](QWebEngineFrame frame) {
                         if (frame.isMainFrame()) {
                             handle(mainFramePrintSource(page));
                             return;
                         }
                         PrintSource source;
                         source.mainFrame = false;
                         source.makePdf = [frame](const QPageLayout &,
                                                  std::function<void(const QByteArray &)> done) mutable {
                             if (!frame.isValid()) {
                                 done({});
                                 return;
                             }
                             frame.printToPdf(std::move(done));
                         };
                         handle(source);
                     });
#endif
}
