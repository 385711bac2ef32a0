#include "printsource.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEngineFrame>
#endif

#include "printscripts.h"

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
        // The page's print() is held until the PDF has come: the engine is asked only once
        // the page has taken the hold, so no print() of the page can reach it meanwhile.
        alive->runJavaScript(
            printHoldScript(true), QWebEngineScript::MainWorld,
            [alive, layout, done = std::move(done)](const QVariant &) mutable {
                if (!alive) {
                    done({});
                    return;
                }
                alive->printToPdf(
                    [alive, done = std::move(done)](const QByteArray &pdf) {
                        if (alive)
                            alive->runJavaScript(printHoldScript(false),
                                                 QWebEngineScript::MainWorld);
                        done(pdf);
                    },
                    layout);
            });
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
