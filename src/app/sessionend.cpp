#include "sessionend.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "platform.h"

SessionConsentKeeper::SessionConsentKeeper(QObject *parent)
    : QObject(parent)
    , m_grace(new QTimer(this))
{
    m_grace->setSingleShot(true);
    m_grace->setInterval(Platform::sessionConsentGraceMs);
    connect(m_grace, &QTimer::timeout, this,
            [this] { apply(Platform::SessionEvent::GraceElapsed); });
    QPointer<SessionConsentKeeper> self = this;
    m_state = Platform::SessionConsentState(Platform::watchSessionEndCancelled([self] {
        if (self)
            self->apply(Platform::SessionEvent::EndCancelled);
    }));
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
    const bool held = m_state.held();
    apply(Platform::SessionEvent::CloseUsed);
    return held;
}

void SessionConsentKeeper::setGrace(int milliseconds)
{
    m_grace->setInterval(milliseconds);
}

void SessionConsentKeeper::apply(Platform::SessionEvent event)
{
    const Platform::SessionConsentStep step = m_state.apply(event);
    if (step.watchChanged) {
        if (step.watch)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }
    if (!step.watch)
        m_grace->stop();
    else if (step.restartGrace)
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
