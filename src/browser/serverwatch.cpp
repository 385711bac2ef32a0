#include "serverwatch.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkInformation>
#include <QPushButton>
#include <QTcpSocket>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

// The engine's network error numbers that say nothing came back from the server.
constexpr int unreachableCodes[] = {
    -21,  // ERR_NETWORK_CHANGED
    -100, // ERR_CONNECTION_CLOSED
    -101, // ERR_CONNECTION_RESET
    -102, // ERR_CONNECTION_REFUSED
    -103, // ERR_CONNECTION_ABORTED
    -104, // ERR_CONNECTION_FAILED
    -105, // ERR_NAME_NOT_RESOLVED
    -106, // ERR_INTERNET_DISCONNECTED
    -109, // ERR_ADDRESS_UNREACHABLE
    -118, // ERR_CONNECTION_TIMED_OUT
    -130, // ERR_PROXY_CONNECTION_FAILED
    -137, // ERR_NAME_RESOLUTION_FAILED
    -324, // ERR_EMPTY_RESPONSE: the connection dropped before any answer
};

// Notes the method of each main-frame request of one page, so a failed form is known as one.
class MainFrameMethod final : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
            url = info.requestUrl();
            post = info.requestMethod() == "POST";
        }
    }

    QUrl url;
    bool post = false;
};

} // namespace

bool isServerUnreachable(int domain, int code)
{
    if (domain == QWebEngineLoadingInfo::HttpStatusCodeDomain
        || domain == QWebEngineLoadingInfo::CertificateErrorDomain
        || domain == QWebEngineLoadingInfo::NoErrorDomain)
        return false;
    return std::find(std::begin(unreachableCodes), std::end(unreachableCodes), code)
           != std::end(unreachableCodes);
}

int retryDelaySeconds(int attempt)
{
    if (attempt <= 1)
        return 2;
    if (attempt >= 5)
        return maxRetryDelaySeconds;
    return std::min(maxRetryDelaySeconds, 1 << attempt);
}

ServerWatch::ServerWatch(QWebEngineView *view)
    : QObject(view)
    , m_view(view)
{
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &ServerWatch::tick);
    m_probeTimeout.setSingleShot(true);
    m_connectWait.setSingleShot(true);
    connect(&m_connectWait, &QTimer::timeout, this, &ServerWatch::checkStalledConnection);
    auto *method = new MainFrameMethod(this);
    view->page()->setUrlRequestInterceptor(method);
    connect(view->page(), &QWebEnginePage::loadingChanged, this,
            [this, method](const QWebEngineLoadingInfo &info) {
                if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                    // The request for this load may come after its start is reported.
                    m_loadingUrl = info.url();
                    m_loadingPost = false;
                } else if (method->url == info.url()) {
                    m_loadingPost = method->post;
                }
                handleLoading(info);
            });
    view->installEventFilter(this);
}

ServerWatch::~ServerWatch() = default;

bool ServerWatch::isShowing() const
{
    return m_notice && m_notice->isVisible();
}

int ServerWatch::secondsToNextTry() const
{
    if (!isShowing() || m_form || m_trying)
        return -1;
    return int((m_nextTry.remainingTime() + 999) / 1000);
}

void ServerWatch::setTimings(int connectWaitMs, int probeTimeoutMs)
{
    m_connectWaitMs = connectWaitMs;
    m_probeTimeoutMs = probeTimeoutMs;
}

void ServerWatch::handleLoading(const QWebEngineLoadingInfo &info)
{
    m_loading = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        ++m_loadSerial;
        // A load that never gets a connection is not ended by the engine for minutes.
        if (info.url().scheme().startsWith(u"http"))
            m_connectWait.start(m_connectWaitMs);
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_connectWait.stop();
        if (!info.isErrorPage())
            hideNotice();
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_connectWait.stop();
        if (m_trying && isShowing()) {
            m_trying = false;
            scheduleNextTry();
        }
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_connectWait.stop();
        if (isServerUnreachable(info.errorDomain(), info.errorCode())) {
            const bool form = m_loadingPost
                              || (isShowing() && m_form && info.url() == m_failedUrl);
            // The engine's error page commits under the notice; the notice is put up (or
            // kept) outside the engine's call.
            const QUrl url = info.url();
            QTimer::singleShot(0, this, [this, url, form] { showNotice(url, form); });
        } else if (info.errorCode() == -3 /* ERR_ABORTED: stopped */) {
            if (m_trying && isShowing()) {
                m_trying = false;
                scheduleNextTry();
            }
        } else {
            // Any other answer (an HTTP error page of the application, a certificate refused)
            // is the server's or the program's own word: shown as it is.
            hideNotice();
        }
        break;
    }
}

void ServerWatch::probe(const QUrl &url, std::function<void(bool)> done)
{
    // One test connection at a time; a newer one replaces the older.
    if (m_probe)
        m_probe->deleteLater();
    auto *socket = new QTcpSocket(this);
    m_probe = socket;
    const auto ended = [this, socket, done](bool reached) {
        if (m_probe != socket)
            return;
        m_probeTimeout.stop();
        m_probe = nullptr;
        socket->abort();
        socket->deleteLater();
        done(reached);
    };
    connect(socket, &QTcpSocket::connected, this, [ended] { ended(true); });
    connect(socket, &QTcpSocket::errorOccurred, this, [ended] { ended(false); });
    m_probeTimeout.disconnect();
    connect(&m_probeTimeout, &QTimer::timeout, this, [ended] { ended(false); });
    m_probeTimeout.start(m_probeTimeoutMs);
    socket->connectToHost(url.host(), quint16(url.port(url.scheme() == u"https" ? 443 : 80)));
}

void ServerWatch::checkStalledConnection()
{
    if (isShowing()) {
        // Our own try got a connection but no answer yet: the server is there, only slow. The
        // page goes on loading in view.
        if (m_trying)
            hideNotice();
        return;
    }
    if (m_probe)
        return;
    // The page has waited long: is its server there at all? If it takes connections, the page
    // is only slow and keeps loading; if not, the load is stopped and counts as unreachable.
    const QUrl url = m_loadingUrl;
    const bool form = m_loadingPost;
    const int serial = m_loadSerial;
    probe(url, [this, url, form, serial](bool reached) {
        // Only while that same load is still waiting (the view's address is not yet the new one).
        if (reached || serial != m_loadSerial || !m_loading || isShowing())
            return;
        m_view->page()->triggerAction(QWebEnginePage::Stop);
        showNotice(url, form);
    });
}

void ServerWatch::showNotice(const QUrl &url, bool form)
{
    const bool again = isShowing() && url == m_failedUrl;
    if (!again)
        m_attempts = 0;
    m_failedUrl = url;
    m_form = form;
    m_trying = false;
    ++m_attempts;
    if (!m_notice) {
        // Drawn by the program's skin like its other windows; it covers the engine's error page.
        m_notice = new QWidget(m_view);
        m_notice->setObjectName(u"ServerUnreachableNotice"_s);
        m_notice->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(m_notice);
        m_title = new QLabel(m_notice);
        m_title->setObjectName(u"ServerUnreachableTitle"_s);
        QFont titleFont = m_title->font();
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
        titleFont.setBold(true);
        m_title->setFont(titleFont);
        m_address = new QLabel(m_notice);
        m_address->setObjectName(u"ServerUnreachableAddress"_s);
        m_address->setTextFormat(Qt::PlainText);
        m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_address->setWordWrap(true);
        m_state = new QLabel(m_notice);
        m_state->setObjectName(u"ServerUnreachableState"_s);
        m_state->setWordWrap(true);
        m_retry = new QPushButton(tr("立即重试"), m_notice);
        m_retry->setObjectName(u"ServerUnreachableRetry"_s);
        for (QLabel *label : {m_title, m_address, m_state})
            label->setAlignment(Qt::AlignCenter);
        layout->addStretch();
        layout->addWidget(m_title);
        layout->addSpacing(12);
        layout->addWidget(m_address);
        layout->addWidget(m_state);
        layout->addSpacing(12);
        layout->addWidget(m_retry, 0, Qt::AlignCenter);
        layout->addStretch();
        connect(m_retry, &QPushButton::clicked, this, [this] { retryNow(); });
    }
    m_title->setText(form ? tr("表单未能提交：无法连接到 LIMS 服务器")
                          : tr("无法连接到 LIMS 服务器"));
    m_address->setText(tr("地址：%1").arg(url.toDisplayString()));
    m_notice->setGeometry(m_view->rect());
    const bool wasVisible = m_notice->isVisible();
    m_notice->show();
    m_notice->raise();
    if (!wasVisible && (m_view->hasFocus() || m_view->isAncestorOf(QApplication::focusWidget())))
        m_retry->setFocus();
    watchNetwork();
    scheduleNextTry();
}

void ServerWatch::hideNotice()
{
    m_ticker.stop();
    m_trying = false;
    m_attempts = 0;
    if (!m_notice || !m_notice->isVisible())
        return;
    const bool hadFocus = m_notice->isAncestorOf(QApplication::focusWidget());
    m_notice->hide();
    if (hadFocus)
        m_view->setFocus();
}

void ServerWatch::scheduleNextTry()
{
    if (m_form) {
        // Sent again only on the user's word, never by itself.
        m_ticker.stop();
    } else {
        m_nextTry.setRemainingTime(retryDelaySeconds(m_attempts) * 1000);
        m_ticker.start();
    }
    updateText();
}

void ServerWatch::tick()
{
    if (!isShowing()) {
        m_ticker.stop();
        return;
    }
    if (!m_trying && m_nextTry.hasExpired())
        startAttempt();
    updateText();
}

void ServerWatch::updateText()
{
    if (!m_state)
        return;
    QString text;
    if (m_trying)
        text = tr("正在连接服务器……");
    else if (m_form)
        text = tr("为避免重复提交（例如同一样品登记两次），程序不会自动重新发送此表单。"
                  "请确认服务器恢复后点击“立即重试”。");
    else
        text = tr("服务器可能正在启动或维护，也可能是网络中断。程序将在 %1 秒后自动重试。")
                   .arg(std::max(0, secondsToNextTry()));
    m_state->setText(text);
    m_retry->setEnabled(!m_trying && !m_asking);
}

bool ServerWatch::retryNow()
{
    if (!isShowing())
        return false;
    if (m_trying || m_asking)
        return true; // one attempt at a time
    if (m_form) {
        // The question runs outside the caller's (possibly the engine's) call.
        m_asking = true;
        updateText();
        QTimer::singleShot(0, this, &ServerWatch::askResend);
        return true;
    }
    startAttempt();
    return true;
}

void ServerWatch::askResend()
{
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                    tr("重新提交表单？\n\n服务器可能已经收到了上次提交的内容。再次提交可能会"
                       "重复登记（例如同一样品登记两次）。\n\n是否再次提交？"),
                    QMessageBox::Yes | QMessageBox::No, m_view->window());
    box.setObjectName(u"ResendFormQuestion"_s);
    box.setDefaultButton(QMessageBox::No);
    box.setWindowIcon(QApplication::windowIcon());
    const bool resend = box.exec() == QMessageBox::Yes;
    m_asking = false;
    if (resend && isShowing()) {
        m_trying = true;
        // Reloading the failed entry sends its form data again.
        m_view->page()->triggerAction(QWebEnginePage::Reload);
    }
    updateText();
}

void ServerWatch::startAttempt()
{
    if (m_trying || m_form || !isShowing())
        return;
    m_trying = true;
    m_ticker.start();
    updateText();
    // A bare connection first: the page is loaded again only once the server takes one, so the
    // engine's error page never flashes up between tries.
    probe(m_failedUrl, [this](bool reached) { probeEnded(reached); });
}

void ServerWatch::probeEnded(bool reached)
{
    if (!isShowing()) {
        m_trying = false;
        return;
    }
    if (reached) {
        // Still trying: the load's own end decides (notice gone, or the next wait).
        m_view->load(m_failedUrl);
        return;
    }
    m_trying = false;
    ++m_attempts;
    scheduleNextTry();
}

void ServerWatch::networkReachable()
{
    if (!isShowing() || m_form || m_trying)
        return;
    startAttempt();
}

void ServerWatch::watchNetwork()
{
    if (m_networkWatched)
        return;
    m_networkWatched = true;
    // Loaded only once a server has gone missing: most runs never need it.
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                if (reachability == QNetworkInformation::Reachability::Online
                    || reachability == QNetworkInformation::Reachability::Site)
                    networkReachable();
            });
}

bool ServerWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize && m_notice)
        m_notice->setGeometry(m_view->rect());
    return QObject::eventFilter(watched, event);
}
