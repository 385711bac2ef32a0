#include "sessionend.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "platform.h"

bool answerSessionEnd(SessionEndQuery &query, const std::function<bool()> &askUser)
{
    if (!query.allowsInteraction()) {
        query.release();
        return false;
    }
    if (askUser()) {
        query.release();
        return true;
    }
    query.cancel();
    return false;
}

SessionConsentKeeper::SessionConsentKeeper(QObject *parent)
    : QObject(parent)
    , m_grace(new QTimer(this))
{
    m_grace->setSingleShot(true);
    m_grace->setInterval(Platform::sessionConsentGraceMs);
    connect(m_grace, &QTimer::timeout, this,
            [this] { apply(Platform::SessionEvent::GraceElapsed); });
    QPointer<SessionConsentKeeper> self = this;
    m_cancelReported = Platform::watchSessionEndCancelled([self] {
        if (self)
            self->apply(Platform::SessionEvent::EndCancelled);
    });
}

void SessionConsentKeeper::answered(bool consented)
{
    apply(consented ? Platform::SessionEvent::Consented : Platform::SessionEvent::Refused);
}

void SessionConsentKeeper::laterRequest()
{
    apply(Platform::SessionEvent::LaterRequest);
}

bool SessionConsentKeeper::takeForClose()
{
    const bool held = m_held;
    apply(Platform::SessionEvent::CloseUsed);
    return held;
}

void SessionConsentKeeper::setGrace(int milliseconds)
{
    m_grace->setInterval(milliseconds);
}

void SessionConsentKeeper::apply(Platform::SessionEvent event)
{
    const Platform::SessionConsent next = Platform::nextSessionConsent(m_held, event);
    const bool watching = m_held && !m_cancelReported;
    m_held = next.held;
    // The report of a cancelled end is the only withdrawal where there is one: the user may well
    // work with the program while another program's question holds the session's end up.
    const bool watch = m_held && !m_cancelReported;
    if (watch && !watching)
        qApp->installEventFilter(this);
    else if (!watch && watching)
        qApp->removeEventFilter(this);
    if (!watch)
        m_grace->stop();
    else if (next.restartGrace)
        m_grace->start();
}

bool SessionConsentKeeper::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // A key held down since the answer repeats; that is not the user coming back.
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
            apply(Platform::SessionEvent::UserInput);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::Wheel:
        apply(Platform::SessionEvent::UserInput);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
