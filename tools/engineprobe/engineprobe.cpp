// Loads the feature page (features.html) in the program's own browser view and prints what the
// page found as one line of JSON, with the engine's versions added: {"qt", "chromium",
// "securityPatch", "userAgent", "features": [...]}. Usage: engineprobe PAGE. Exits 0 when the
// page reported, 1 when it failed to load, 3 when it did not report within 30 s.
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <cstdio>

#include "tembeddedwb.h"

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // A profile of its own: the probe leaves the program's stored data alone.
    QCoreApplication::setApplicationName(QStringLiteral("QuorLimsEngineProbe"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: engineprobe PAGE\n");
        return 2;
    }

    int status = 3;
    {
        TEmbeddedWB view;
        QTimer::singleShot(30000, &app, [] { QCoreApplication::exit(3); });
        QObject::connect(&view, &QWebEngineView::loadFinished, &app, [](bool ok) {
            if (!ok)
                QCoreApplication::exit(1);
        });
        QObject::connect(&view, &QWebEngineView::titleChanged, &app, [&](const QString &title) {
            if (title != u"probe-done")
                return;
            view.page()->runJavaScript(
                QStringLiteral("document.getElementById('probe-result').textContent"),
                [&](const QVariant &text) {
                    QJsonObject report = QJsonDocument::fromJson(text.toString().toUtf8()).object();
                    report.insert(QStringLiteral("qt"), QString::fromLatin1(qVersion()));
                    report.insert(QStringLiteral("chromium"),
                                  QString::fromLatin1(qWebEngineChromiumVersion()));
                    report.insert(QStringLiteral("securityPatch"),
                                  QString::fromLatin1(qWebEngineChromiumSecurityPatchVersion()));
                    std::printf("%s\n",
                                QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
                    std::fflush(stdout);
                    status = report.contains(QStringLiteral("features")) ? 0 : 1;
                    QCoreApplication::exit(status);
                });
        });
        view.resize(1000, 800);
        view.show();
        view.Navigate2(QUrl::fromLocalFile(args.at(1)));
        status = QApplication::exec();
    }
    return status;
}
