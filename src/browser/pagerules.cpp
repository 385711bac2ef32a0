#include "pagerules.h"

#include <QCoreApplication>
#include <QMimeDatabase>
#include <QSize>

bool isWebScheme(const QString &scheme)
{
    static const QStringList web{
        QStringLiteral("http"),       QStringLiteral("https"),     QStringLiteral("file"),
        QStringLiteral("data"),       QStringLiteral("blob"),      QStringLiteral("about"),
        QStringLiteral("javascript"), QStringLiteral("qrc"),       QStringLiteral("view-source"),
        QStringLiteral("ws"),         QStringLiteral("wss"),       QStringLiteral("chrome"),
        QStringLiteral("devtools"),   QStringLiteral("filesystem")};
    return web.contains(scheme.toLower());
}

std::optional<bool> schemeHandlerFound(bool finished, int exitCode, const QByteArray &output)
{
    if (!finished || exitCode != 0)
        return std::nullopt;
    return !output.trimmed().isEmpty();
}

QStringList nameFiltersForAccept(const QStringList &acceptedTypes)
{
    const QString all = QCoreApplication::translate("WebPage", "所有文件 (*)");
    QStringList patterns;
    const QMimeDatabase mimes;
    auto add = [&patterns](const QStringList &globs) {
        for (const QString &glob : globs)
            if (!patterns.contains(glob))
                patterns << glob;
    };
    for (const QString &raw : acceptedTypes) {
        const QString type = raw.trimmed().toLower();
        if (type.startsWith(u'.') && type.size() > 1) {
            add({u'*' + type});
        } else if (type.endsWith(u"/*")) {
            const QString family = type.chopped(1);
            for (const QMimeType &mime : mimes.allMimeTypes())
                if (mime.name().startsWith(family))
                    add(mime.globPatterns());
        } else if (const QMimeType mime = mimes.mimeTypeForName(type); mime.isValid()) {
            add(mime.globPatterns());
        }
    }
    if (patterns.isEmpty())
        return {all};
    return {QCoreApplication::translate("WebPage", "可接受的文件 (%1)").arg(patterns.join(u' ')),
            all};
}

QString permissionDescription(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::Notifications:
        return QCoreApplication::translate("WebPage", "显示通知");
    case PermissionKind::Geolocation:
        return QCoreApplication::translate("WebPage", "获取您的位置");
    case PermissionKind::Microphone:
        return QCoreApplication::translate("WebPage", "使用麦克风");
    case PermissionKind::Camera:
        return QCoreApplication::translate("WebPage", "使用摄像头");
    case PermissionKind::CameraAndMicrophone:
        return QCoreApplication::translate("WebPage", "使用摄像头和麦克风");
    case PermissionKind::ScreenCapture:
        return QCoreApplication::translate("WebPage", "录制屏幕");
    case PermissionKind::ScreenAndAudioCapture:
        return QCoreApplication::translate("WebPage", "录制屏幕和声音");
    case PermissionKind::MouseLock:
        return QCoreApplication::translate("WebPage", "锁定鼠标指针");
    case PermissionKind::Clipboard:
        return QCoreApplication::translate("WebPage", "读取和更改剪贴板");
    case PermissionKind::LocalFonts:
        return QCoreApplication::translate("WebPage", "使用本机安装的字体");
    case PermissionKind::Other:
        return {};
    }
    return {};
}

QSize newWindowSize(const QSize &requested, const QSize &available)
{
    QSize size = requested;
    if (size.width() < 100 || size.height() < 100)
        size = QSize(1024, 768);
    return size.boundedTo(available);
}

QString pageMessageText(const QString &message)
{
    constexpr qsizetype limit = 2000;
    return message.size() > limit ? message.left(limit) + u'…' : message;
}

NewWindowDecision decideNewWindow(const QUrl &url, bool userInitiated, int openedInLastSecond)
{
    if (isProgramAddress(url))
        return NewWindowDecision::Refuse;
    if (!userInitiated || openedInLastSecond >= maxWindowsPerAction)
        return NewWindowDecision::Block;
    if (url.scheme().compare(u"javascript", Qt::CaseInsensitive) == 0)
        return NewWindowDecision::Refuse;
    return NewWindowDecision::Open;
}

bool canOpenBlockedLater(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

bool isDialogInQuickRun(qint64 msSincePreviousDialog)
{
    return msSincePreviousDialog >= 0 && msSincePreviousDialog < dialogRunMs;
}

bool isProgramAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"view-source")
        return isProgramAddress(QUrl(url.path()));
    return scheme == u"qrc" || scheme == u"file";
}

bool mayLoadRequest(const QUrl &url, const QUrl &initiator, LoadSource source)
{
    if (source == LoadSource::Program || !isProgramAddress(url))
        return true;
    const QString scheme = url.scheme().toLower();
    return scheme != u"view-source" && !initiator.isEmpty()
           && initiator.scheme().compare(scheme, Qt::CaseInsensitive) == 0;
}

bool mayNavigate(const QUrl &url, LoadSource source)
{
    return source == LoadSource::Program || !isProgramAddress(url);
}
