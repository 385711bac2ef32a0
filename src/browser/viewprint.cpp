// Printing: the print preview for window.print() and Ctrl+P, and "另存为 PDF" from it.
#include "tembeddedwb.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>

#include "hostsettings.h"
#include "webpage.h"

void TEmbeddedWB::setUpPrinting()
{
    // window.print() must not open a modal dialog inside the engine's call.
    connect(m_page, &QWebEnginePage::printRequested, this,
            [this] { QTimer::singleShot(0, this, &TEmbeddedWB::printWithPreview); });
}

void TEmbeddedWB::printWithPreview()
{
    if (m_printing)
        return; // one print job at a time
    m_printing = true;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title());
    QPrintPreviewDialog dialog(&printer, window());
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(
        QStringLiteral("打印预览 - %1").arg(QGuiApplication::applicationDisplayName()));
    dialog.setWindowIcon(QApplication::windowIcon());
    if (auto *toolBar = dialog.findChild<QToolBar *>()) {
        toolBar->addSeparator();
        QAction *pdf = toolBar->addAction(QStringLiteral("另存为 PDF"));
        pdf->setObjectName(QStringLiteral("SaveAsPdf"));
        connect(pdf, &QAction::triggered, &dialog,
                [this, &printer, &dialog] { saveAsPdf(&printer, &dialog); });
    }
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this, &dialog](QPrinter *target) {
        // The engine renders on its own thread into the printer: nothing may touch the
        // dialog or its printer until it is done.
        dialog.setEnabled(false);
        renderForPrinter(target);
        dialog.setEnabled(true);
    });
    holdPagePrint(true);
    dialog.exec();
    holdPagePrint(false);
    m_printing = false;
}

void TEmbeddedWB::holdPagePrint(bool hold)
{
    const QString script = holdPagePrintScript(hold);
    if (!hold) {
        page()->runJavaScript(script);
        return;
    }
    // The hold must be in place before the first job starts. A page that never answers (hung,
    // or its renderer gone) cannot print() either, so the wait is short.
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    QPointer<QEventLoop> alive(&loop);
    page()->runJavaScript(script, [alive](const QVariant &) {
        if (alive)
            alive->quit();
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void TEmbeddedWB::renderForPrinter(QPrinter *printer)
{
    // The preview paints synchronously while the engine renders asynchronously: wait here.
    QEventLoop loop;
    bool ok = false;
    connect(this, &QWebEngineView::printFinished, &loop, [&loop, &ok](bool success) {
        ok = success;
        loop.quit();
    });
    print(printer);
    loop.exec();
    if (!ok) {
        QPainter painter;
        if (painter.begin(printer)) {
            painter.drawText(QRect(0, 0, 4000, 400), Qt::AlignLeft | Qt::AlignTop,
                             QStringLiteral("无法生成打印内容。"));
        }
    }
}

void TEmbeddedWB::saveAsPdf(QPrinter *printer, QWidget *dialogParent)
{
    // The engine's own PDF keeps the text selectable and searchable, unlike a printed raster.
    QFileDialog dialog(
        dialogParent,
        QStringLiteral("另存为 PDF - %1").arg(QGuiApplication::applicationDisplayName()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setNameFilter(QStringLiteral("PDF 文件 (*.pdf)"));
    dialog.selectFile(title().isEmpty() ? QStringLiteral("page.pdf")
                                        : title() + QStringLiteral(".pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    page()->printToPdf(dialog.selectedFiles().first(), printer->pageLayout());
}
