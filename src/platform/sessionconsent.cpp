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

} // namespace Platform
