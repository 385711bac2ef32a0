// The page's own dialogs (alert, confirm, prompt, the leave question): one per window at a time,
// modal to the page only, ended by the window's close, the renderer's end or the program's end.
#include "webpage.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QTimer>
#include <QWebEngineView>

#include "dialogfit.h"
#include "pagerules.h"
#include "popupwindow.h"

namespace {

// The engine asks the page's beforeunload question through javaScriptConfirm with this text.
QString leaveQuestionText()
{
    return QCoreApplication::translate(
        "QWebEnginePage",
        "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

// Calls ended once the widget is hidden or destroyed, whichever comes first.
class ShowingEnd final : public QObject
{
public:
    ShowingEnd(QWidget *widget, std::function<void()> ended)
        : m_ended(std::move(ended))
    {
        widget->installEventFilter(this);
        connect(widget, &QObject::destroyed, this, [this] { m_ended(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            m_ended();
        return false;
    }

private:
    std::function<void()> m_ended;
};

} // namespace

void WebPage::setExitDialogs(ExitDialogs mode)
{
    m_exitDialogs = mode;
    if (mode != ExitDialogs::Shown) {
        // A page dialog still waiting for a program dialog gives up now: the end never waits.
        ++m_round;
        emit dialogsEnding();
    }
    if (m_openDialog && endedForExit(m_openLeaveQuestion)) {
        if (m_openLeaveQuestion)
            m_openDialog->done(QMessageBox::Ok);
        else
            m_openDialog->done(QDialog::Rejected);
    }
}

bool WebPage::endedForExit(bool leaveQuestion) const
{
    return m_exitDialogs == ExitDialogs::Leaving
           || (m_exitDialogs == ExitDialogs::Cancelled && !leaveQuestion);
}

void WebPage::endDialogs()
{
    ++m_round;
    emit dialogsEnding();
    if (m_openDialog)
        m_openDialog->reject();
}

bool WebPage::waitForProgramDialogs(quint64 round)
{
    // Each program dialog's end is awaited in turn; none is polled for.
    while (QWidget *modal = QApplication::activeModalWidget()) {
        QEventLoop wait;
        bool woken = false;
        const auto wake = [&wait, &woken] {
            woken = true;
            wait.quit();
        };
        const ShowingEnd end(modal, wake);
        connect(this, &WebPage::dialogsEnding, &wait, wake);
        wait.exec();
        // Not woken: the program is quitting, and every event loop with it.
        if (!woken || round != m_round)
            return false;
    }
    return true;
}

WebPage::DialogEnd WebPage::runPageDialog(QDialog &dialog, int &result, bool leaveQuestion)
{
    // One page dialog per window at a time: one asked for while another is up (a frame of
    // another process) answers cancel. A window that has been closed shows none.
    if (m_dialogsStopped || endedForExit(leaveQuestion) || m_openDialog
        || PopupWindow::isClosing(dialogParent()))
        return DialogEnd::Dismissed;
    // A program dialog that holds the whole program (the exit confirmation, a file dialog)
    // comes first: the page's dialog waits for it rather than open under it.
    if (!waitForProgramDialogs(m_round) || m_dialogsStopped || endedForExit(leaveQuestion)
        || m_openDialog || PopupWindow::isClosing(dialogParent()))
        return DialogEnd::Dismissed;
    const bool quickRun =
        isDialogInQuickRun(m_sinceLastDialog.isValid() ? m_sinceLastDialog.elapsed() : -1);
    QCheckBox *stop = nullptr;
    if (quickRun) {
        stop = new QCheckBox(tr("阻止此页面再显示对话框"));
        stop->setObjectName(QStringLiteral("StopPageDialogs"));
        if (auto *box = qobject_cast<QMessageBox *>(&dialog))
            box->setCheckBox(stop);
        else if (dialog.layout())
            dialog.layout()->addWidget(stop);
    }

    // Modal to the page only: the window's caption, the window manager and the task bar can
    // still close the window while the page waits for its answer.
    QPointer<QWidget> view = QWebEngineView::forPage(this);
    QPointer<QWidget> window = dialogParent();
    dialog.setWindowModality(Qt::NonModal);
    dialog.installEventFilter(this);
    if (window != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window;
        if (window)
            window->installEventFilter(this);
    }
    m_closeRequested = false;
    m_openDialog = &dialog;
    m_openLeaveQuestion = leaveQuestion;
    PopupWindow::keepAliveUntil(window, &dialog);
    ++m_dialogsShown;
    const bool viewHadFocus = view && view->window()->isActiveWindow();
    if (view)
        view->setEnabled(false);
    QEventLoop loop;
    result = QDialog::Rejected;
    connect(&dialog, &QDialog::finished, &loop, [&loop, &result](int r) {
        result = r;
        loop.quit();
    });
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    loop.exec(QEventLoop::DialogExec);
    dialog.hide();
    m_openDialog = nullptr;
    if (view) {
        view->setEnabled(true);
        if (viewHadFocus)
            view->setFocus();
    }
    m_sinceLastDialog.start();
    if (stop && stop->isChecked())
        m_dialogsStopped = true;
    if (m_closeRequested && quickRun) {
        // Closing a dialog of a run is the user's way out: the window is asked to close, as
        // with its own close button. Stopping the page's dialogs stays the user's own choice.
        if (window)
            QTimer::singleShot(0, window, &QWidget::close);
    }
    return m_closeRequested || m_dialogsStopped ? DialogEnd::Dismissed : DialogEnd::Answered;
}

bool WebPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && m_openDialog) {
        if (watched == m_openDialog) {
            // The window manager's close or Alt+F4 on the dialog itself.
            if (event->spontaneous())
                m_closeRequested = true;
        } else if (watched == m_watchedWindow) {
            // The window is being closed while the page waits: the dialog it interrupted ends
            // here, with cancel, so the window's own question is the only one on the screen.
            // Should the window stay, the page's later dialogs show as usual.
            endDialogs();
        }
    }
    return QWebEnginePage::eventFilter(watched, event);
}

void WebPage::javaScriptAlert(const QUrl &, const QString &msg)
{
    QMessageBox box(QMessageBox::Information, dialogCaption(), pageMessageText(msg),
                    QMessageBox::Ok, dialogParent());
    box.setTextFormat(Qt::PlainText);
    decorateDialog(&box);
    fitMessageToScreen(&box);
    int result = 0;
    runPageDialog(box, result);
}

bool WebPage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    QMessageBox box(QMessageBox::Question, dialogCaption(), pageMessageText(msg),
                    QMessageBox::Ok | QMessageBox::Cancel, dialogParent());
    box.setTextFormat(Qt::PlainText);
    decorateDialog(&box);
    fitMessageToScreen(&box);
    // The leave question of a page whose dialogs the user stopped, or of a program that ends
    // without asking, lets the page go: answering "stay" for nobody would hold the program.
    const bool leaveQuestion = msg == leaveQuestionText();
    if (leaveQuestion && (m_exitDialogs == ExitDialogs::Leaving || m_dialogsStopped))
        return true;
    int result = 0;
    const bool yes =
        runPageDialog(box, result, leaveQuestion) == DialogEnd::Answered && result == QMessageBox::Ok;
    if (!leaveQuestion)
        return yes;
    const bool leave = yes || m_exitDialogs == ExitDialogs::Leaving;
    emit leaveQuestionAnswered(leave);
    return leave;
}

bool WebPage::javaScriptPrompt(const QUrl &, const QString &msg, const QString &defaultValue,
                               QString *result)
{
    QInputDialog dialog(dialogParent());
    decorateDialog(&dialog);
    dialog.setLabelText(pageMessageText(msg));
    dialog.setTextValue(defaultValue);
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    int answer = 0;
    if (runPageDialog(dialog, answer) != DialogEnd::Answered || answer != QDialog::Accepted)
        return false;
    *result = dialog.textValue();
    return true;
}
