#include "permissions.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QtGlobal>

// Qt 6.8 replaced the page's feature-permission calls with QWebEnginePermission and deprecated the
// old ones; this file is the only place that knows which of the two it is built against.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEnginePermission>
#include <QWebEngineProfile>

namespace {

PermissionKind kindOf(QWebEnginePermission::PermissionType type)
{
    using Type = QWebEnginePermission::PermissionType;
    switch (type) {
    case Type::Notifications:
        return PermissionKind::Notifications;
    case Type::Geolocation:
        return PermissionKind::Geolocation;
    case Type::MediaAudioCapture:
        return PermissionKind::Microphone;
    case Type::MediaVideoCapture:
        return PermissionKind::Camera;
    case Type::MediaAudioVideoCapture:
        return PermissionKind::CameraAndMicrophone;
    case Type::DesktopVideoCapture:
        return PermissionKind::ScreenCapture;
    case Type::DesktopAudioVideoCapture:
        return PermissionKind::ScreenAndAudioCapture;
    case Type::MouseLock:
        return PermissionKind::MouseLock;
    case Type::ClipboardReadWrite:
        return PermissionKind::Clipboard;
    case Type::LocalFontsAccess:
        return PermissionKind::LocalFonts;
    case Type::Unsupported:
        return PermissionKind::Other;
    }
    return PermissionKind::Other;
}

} // namespace

void routePermissionRequests(QWebEnginePage *page,
                             std::function<void(const PermissionQuestion &)> ask)
{
    // A disk-based profile would otherwise keep answers across runs and stop asking.
    page->profile()->setPersistentPermissionsPolicy(
        QWebEngineProfile::PersistentPermissionsPolicy::AskEveryTime);
    QObject::connect(page, &QWebEnginePage::permissionRequested, page,
                     [ask = std::move(ask)](QWebEnginePermission permission) {
                         ask({permission.origin(), kindOf(permission.permissionType()),
                              [permission](bool granted) {
                                  if (granted)
                                      permission.grant();
                                  else
                                      permission.deny();
                              }});
                     });
}

#else

namespace {

PermissionKind kindOf(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::Notifications:
        return PermissionKind::Notifications;
    case QWebEnginePage::Geolocation:
        return PermissionKind::Geolocation;
    case QWebEnginePage::MediaAudioCapture:
        return PermissionKind::Microphone;
    case QWebEnginePage::MediaVideoCapture:
        return PermissionKind::Camera;
    case QWebEnginePage::MediaAudioVideoCapture:
        return PermissionKind::CameraAndMicrophone;
    case QWebEnginePage::DesktopVideoCapture:
        return PermissionKind::ScreenCapture;
    case QWebEnginePage::DesktopAudioVideoCapture:
        return PermissionKind::ScreenAndAudioCapture;
    case QWebEnginePage::MouseLock:
        return PermissionKind::MouseLock;
    }
    return PermissionKind::Other;
}

} // namespace

void routePermissionRequests(QWebEnginePage *page,
                             std::function<void(const PermissionQuestion &)> ask)
{
    QObject::connect(
        page, &QWebEnginePage::featurePermissionRequested, page,
        [page, ask = std::move(ask)](const QUrl &origin, QWebEnginePage::Feature feature) {
            QPointer<QWebEnginePage> alive(page);
            ask({origin, kindOf(feature), [alive, origin, feature](bool granted) {
                     if (alive)
                         alive->setFeaturePermission(origin, feature,
                                                     granted
                                                         ? QWebEnginePage::PermissionGrantedByUser
                                                         : QWebEnginePage::PermissionDeniedByUser);
                 }});
        });
}

#endif
