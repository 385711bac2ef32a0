#include "sessionconsent.h"

namespace Platform {

SessionConsent nextSessionConsent(bool held, SessionEvent event)
{
    switch (event) {
    case SessionEvent::Consented:
        return {true, true};
    case SessionEvent::LaterRequest:
        return {held, held};
    case SessionEvent::Refused:
    case SessionEvent::EndCancelled:
    case SessionEvent::UserInput:
    case SessionEvent::GraceElapsed:
    case SessionEvent::CloseUsed:
        return {false, false};
    }
    return {false, false};
}

SessionConsentStep SessionConsentState::apply(SessionEvent event)
{
    const SessionConsent next = nextSessionConsent(m_held, event);
    const bool watching = m_held && !m_cancelReported;
    m_held = next.held;
    SessionConsentStep step;
    step.watch = m_held && !m_cancelReported;
    step.watchChanged = step.watch != watching;
    step.restartGrace = step.watch && next.restartGrace;
    return step;
}

} // namespace Platform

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
