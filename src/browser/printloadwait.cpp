#include "printloadwait.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWidget>

using namespace Qt::StringLiterals;

LoadWaitEnd decideLoadWaitEnd(QWebEngineLoadingInfo::LoadStatus status, const QString &error)
{
    switch (status) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        return {};
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        return {true, true, {}};
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return {true, false, PrintLoadWait::tr("网页的加载已停止，没有打印。")};
    case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    }
    return {true, false,
            error.isEmpty() ? PrintLoadWait::tr("网页没有加载完成。")
                            : PrintLoadWait::tr("网页没有加载完成（%1）。").arg(error)};
}

PrintLoadWait::PrintLoadWait(QWebEnginePage *page) : QObject(page)
{
    m_bound.setSingleShot(true);
    m_bound.setInterval(loadWaitMs);
    connect(&m_bound, &QTimer::timeout, this, [this] {
        end();
        emit failed(tr("网页在 %1 秒内没有加载完成。").arg(loadWaitMs / 1000));
    });
    connect(page, &QWebEnginePage::loadingChanged, this, &PrintLoadWait::loadingChanged);
}

PrintLoadWait::~PrintLoadWait()
{
    end();
}

void PrintLoadWait::wait(QWidget *owner)
{
    m_waiting = true;
    m_bound.start();
    if (!m_notice) {
        // Not modal: the user may go on using the program, and stop the load (Escape) too.
        auto *box = new QMessageBox(QMessageBox::Information,
                                    QGuiApplication::applicationDisplayName(),
                                    tr("网页还在加载，加载完成后即显示打印预览。"),
                                    QMessageBox::NoButton, owner);
        box->setObjectName(u"PrintWaitNotice"_s);
        box->setTextFormat(Qt::PlainText);
        box->setWindowIcon(QApplication::windowIcon());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        QPushButton *cancel = box->addButton(tr("取消打印"), QMessageBox::RejectRole);
        cancel->setObjectName(u"PrintWaitCancel"_s);
        box->setEscapeButton(cancel);
        // Any way the user ends the notice while the job waits (its button, Escape, its
        // window's close button) cancels the job.
        connect(box, &QDialog::finished, this, [this] {
            if (!m_waiting)
                return;
            m_waiting = false;
            m_bound.stop();
            emit cancelled();
        });
        m_notice = box;
    }
    m_notice->show();
    m_notice->raise();
}

void PrintLoadWait::loadingChanged(const QWebEngineLoadingInfo &info)
{
    m_loading = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    if (!m_waiting)
        return;
    const LoadWaitEnd decided = decideLoadWaitEnd(info.status(), info.errorString());
    if (!decided.ended)
        return;
    end();
    if (decided.ready)
        emit ready();
    else
        emit failed(decided.reason);
}

void PrintLoadWait::end()
{
    m_waiting = false;
    m_bound.stop();
    if (QMessageBox *box = m_notice) {
        m_notice = nullptr; // deleted later; the next wait gets a notice of its own
        box->close();
    }
}
