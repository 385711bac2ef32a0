#include "webpage.h"

#include <memory>

#include <QApplication>
#include <QAuthenticator>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHash>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineView>

#include "browsercontext.h"
#include "dialogfit.h"
#include "pagerules.h"
#include "permissions.h"
#include "platform.h"
#include "popupwindow.h"

namespace {

QString applicationCaption()
{
    return QGuiApplication::applicationDisplayName();
}

constexpr int handlerQueryMs = 5000;

std::function<QStringList(const QString &)> &handlerQuery()
{
    static std::function<QStringList(const QString &)> query = Platform::schemeHandlerQuery;
    return query;
}

std::function<bool(const QUrl &)> &externalOpener()
{
    static std::function<bool(const QUrl &)> open = [](const QUrl &url) {
        return QDesktopServices::openUrl(url);
    };
    return open;
}

// The folder the upload dialog opened last in this run; empty before the first upload.
QString &lastUploadFolder()
{
    static QString folder;
    return folder;
}

QString firstUploadFolder()
{
    for (const auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::HomeLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QDir(folder).exists())
            return folder;
    }
    return QDir::homePath();
}

void decorate(QWidget *dialog)
{
    dialog->setWindowTitle(applicationCaption());
    dialog->setWindowIcon(QApplication::windowIcon());
}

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

QString siteName(const QUrl &url)
{
    return url.port() > 0 ? url.host() + u':' + QString::number(url.port()) : url.host();
}

} // namespace

WebPage::WebPage(BrowserContext &context, QObject *parent)
    : QWebEnginePage(context.profile(), parent)
    , m_context(&context)
{
    // The engine reads the authenticator as soon as the signal returns, so these ask at once.
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl &url, QAuthenticator *auth) {
                askCredentials(url, auth, siteName(url));
            });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl &url, QAuthenticator *auth, const QString &proxyHost) {
                askCredentials(url, auth, proxyHost);
            });
    connect(this, &QWebEnginePage::certificateError, this, &WebPage::refuseCertificate);
    routePermissionRequests(
        this, [this](const PermissionQuestion &question) { askPermission(question); });
    // A page whose renderer has gone cannot take an answer; a program that ends waits for none.
    connect(this, &QWebEnginePage::renderProcessTerminated, this, &WebPage::endDialogs);
    connect(&context, &BrowserContext::pageDialogsEnding, this, &WebPage::endDialogs);
    // Stopped dialogs stay stopped for the rest of the page, not for the next one.
    connect(this, &QWebEnginePage::loadStarted, this, [this] {
        m_dialogsStopped = false;
        m_sinceLastDialog.invalidate();
    });
}

WebPage::~WebPage() = default;

QWidget *WebPage::dialogParent() const
{
    auto *view = qobject_cast<QWebEngineView *>(QWebEngineView::forPage(this));
    return view ? view->window() : nullptr;
}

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

int WebPage::execDialog(QDialog &dialog)
{
    if (PopupWindow::isClosing(dialog.parentWidget()))
        return QDialog::Rejected;
    PopupWindow::keepAliveUntil(dialog.parentWidget(), &dialog);
    connect(this, &WebPage::dialogsEnding, &dialog, &QDialog::reject);
    return dialog.exec();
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
        stop = new QCheckBox(QStringLiteral("阻止此页面再显示对话框"));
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
    QMessageBox box(QMessageBox::Information, applicationCaption(), pageMessageText(msg),
                    QMessageBox::Ok, dialogParent());
    box.setTextFormat(Qt::PlainText);
    decorate(&box);
    fitMessageToScreen(&box);
    int result = 0;
    runPageDialog(box, result);
}

bool WebPage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    QMessageBox box(QMessageBox::Question, applicationCaption(), pageMessageText(msg),
                    QMessageBox::Ok | QMessageBox::Cancel, dialogParent());
    box.setTextFormat(Qt::PlainText);
    decorate(&box);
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
    decorate(&dialog);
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

QStringList WebPage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                                 const QStringList &acceptedMimeTypes)
{
    QFileDialog dialog(dialogParent(), applicationCaption());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowIcon(QApplication::windowIcon());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    switch (mode) {
    case FileSelectOpen:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileSelectOpenMultiple:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileSelectUploadFolder:
        dialog.setFileMode(QFileDialog::Directory);
        break;
    case FileSelectSave:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    }
    if (mode != FileSelectUploadFolder)
        dialog.setNameFilters(nameFiltersForAccept(acceptedMimeTypes));
    // The user's documents the first time, then wherever the last upload of this run came
    // from; never the folder the program happened to be started in.
    const QString last = lastUploadFolder();
    dialog.setDirectory(!last.isEmpty() && QDir(last).exists() ? last : firstUploadFolder());
    if (!oldFiles.isEmpty())
        dialog.selectFile(oldFiles.first());
    if (execDialog(dialog) != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty()) {
        // A chosen folder is itself the upload; its parent is where the user was looking.
        const QFileInfo first(chosen.first());
        lastUploadFolder() = mode == FileSelectUploadFolder ? first.absolutePath()
                                                            : first.absoluteDir().absolutePath();
    }
    return chosen;
}

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (isWebScheme(url.scheme()))
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // Handing an address to another program is the user's decision, asked outside the engine's call.
    QTimer::singleShot(0, this, [this, url] { askExternalOpen(url); });
    return false;
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                       int lineNumber, const QString &sourceID)
{
    // The engine refuses window.close() in a window the user opened once it has navigated, and
    // says so only on the console. The program's window asks the user instead, as it does for
    // any other close.
    if (level == WarningMessageLevel
        && message == u"Scripts may close only the windows that were opened by them.") {
        QTimer::singleShot(0, this, &QWebEnginePage::windowCloseRequested);
        return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

void WebPage::askExternalOpen(const QUrl &url)
{
    QMessageBox box(QMessageBox::Question, applicationCaption(),
                    QStringLiteral("网页要用其他程序打开以下地址：\n\n%1\n\n是否打开？")
                        .arg(pageMessageText(url.toDisplayString())),
                    QMessageBox::Yes | QMessageBox::No, dialogParent());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    decorate(&box);
    if (execDialog(box) == QMessageBox::Yes)
        openWithDesktop(url);
}

void WebPage::openWithDesktop(const QUrl &url)
{
    const QStringList query = handlerQuery()(url.scheme());
    if (query.isEmpty()) {
        finishExternalOpen(url, std::nullopt);
        return;
    }
    // Asked without blocking the program; an answer that does not come in time counts as none
    // given, and opening the address decides.
    auto *process = new QProcess(this);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    auto done = std::make_shared<bool>(false);
    const auto finish = [this, process, url, done](std::optional<bool> found) {
        if (*done)
            return;
        *done = true;
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning)
            process->kill();
        process->deleteLater();
        finishExternalOpen(url, found);
    };
    connect(process, &QProcess::finished, this,
            [process, finish](int exitCode, QProcess::ExitStatus status) {
                finish(schemeHandlerFound(status == QProcess::NormalExit, exitCode,
                                          process->readAllStandardOutput().left(4096)));
            });
    connect(process, &QProcess::errorOccurred, this, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(std::nullopt);
    });
    QTimer::singleShot(handlerQueryMs, process, [finish] { finish(std::nullopt); });
    process->start(query.first(), query.mid(1));
}

void WebPage::finishExternalOpen(const QUrl &url, std::optional<bool> handlerFound)
{
    if (handlerFound != false && externalOpener()(url))
        return;
    auto *box = new QMessageBox(
        QMessageBox::Information, applicationCaption(),
        tr("此电脑上没有可以打开“%1:”地址的程序：\n\n%2\n\n请联系系统管理员安装或设置相应的程序。")
            .arg(url.scheme(), pageMessageText(url.toDisplayString())),
        QMessageBox::Ok, dialogParent());
    box->setObjectName(QStringLiteral("NoHandlerNotice"));
    box->setTextFormat(Qt::PlainText);
    decorate(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void WebPage::setSchemeHandlerQuery(std::function<QStringList(const QString &)> query)
{
    handlerQuery() = query ? std::move(query) : Platform::schemeHandlerQuery;
}

void WebPage::setExternalOpener(std::function<bool(const QUrl &)> open)
{
    externalOpener() = open ? std::move(open)
                            : [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

void WebPage::askCredentials(const QUrl &url, QAuthenticator *authenticator, const QString &host)
{
    QDialog dialog(dialogParent());
    decorate(&dialog);
    auto *form = new QFormLayout(&dialog);
    auto *intro = new QLabel(&dialog);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    const QString realm = authenticator->realm();
    intro->setText(
        realm.isEmpty()
            ? QStringLiteral("%1 要求输入用户名和密码。").arg(host)
            : QStringLiteral("%1 要求输入用户名和密码。\n站点说明：%2").arg(host, realm));
    if (url.scheme() == u"http" && host == siteName(url))
        intro->setText(intro->text() + QStringLiteral("\n注意：连接未加密，密码将以明文发送。"));
    form->addRow(intro);
    auto *user = new QLineEdit(authenticator->user(), &dialog);
    user->setObjectName(QStringLiteral("user"));
    auto *password = new QLineEdit(&dialog);
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户名："), user);
    form->addRow(QStringLiteral("密码："), password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    if (execDialog(dialog) == QDialog::Accepted) {
        authenticator->setUser(user->text());
        authenticator->setPassword(password->text());
    } else {
        // A null authenticator cancels the request; the server's own 401 page is shown.
        *authenticator = QAuthenticator();
    }
}

void WebPage::refuseCertificate(const QWebEngineCertificateError &error)
{
    // Never overridable from the program: the load ends with the engine's error page, and
    // the view puts the reason on top of it.
    QWebEngineCertificateError refused = error;
    refused.rejectCertificate();
    // Only the page's own address gets the explanation; a refused image or script just fails.
    if (error.url() != requestedUrl())
        return;
    emit certificateRefused(error.url(), error.description());
}

void WebPage::askPermission(const PermissionQuestion &question)
{
    const QString what = permissionDescription(question.kind);
    if (what.isEmpty()) {
        question.answer(false);
        return;
    }
    if (const auto known = m_context->permissionAnswers().known(question.origin, question.kind)) {
        question.answer(*known);
        return;
    }
    QPointer<WebPage> self(this);
    QTimer::singleShot(0, this, [self, question, what, context = m_context] {
        if (!self)
            return;
        QMessageBox box(QMessageBox::Question, applicationCaption(),
                        QStringLiteral("网站 %1 请求%2。\n\n是否允许？（本次运行期间有效）")
                            .arg(siteName(question.origin), what),
                        QMessageBox::Yes | QMessageBox::No, self->dialogParent());
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::No);
        decorate(&box);
        const int answer = self ? self->execDialog(box) : int(QDialog::Rejected);
        const bool granted = answer == QMessageBox::Yes;
        // Only the user's own answer holds for the run, not the cancel of a window that went.
        if (context && (granted || answer == QMessageBox::No))
            context->permissionAnswers().remember(question.origin, question.kind, granted);
        if (self)
            question.answer(granted);
    });
}
