#include "startuplog.h"

#include <QFile>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QString>

namespace {

constexpr QStringView engineReport = u"qt.webenginecontext";

bool patternMatches(QStringView pattern, QStringView category)
{
    if (pattern == u"*")
        return true;
    const bool anyBefore = pattern.startsWith(u'*');
    const bool anyAfter = pattern.endsWith(u'*');
    if (anyBefore)
        pattern = pattern.sliced(1);
    if (anyAfter && !pattern.isEmpty())
        pattern.chop(1);
    if (anyBefore && anyAfter)
        return category.contains(pattern);
    if (anyBefore)
        return category.endsWith(pattern);
    if (anyAfter)
        return category.startsWith(pattern);
    return category == pattern;
}

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QtMessageHandler previousHandler = nullptr;

void dropNoOpenGLNoticesHandler(QtMsgType type, const QMessageLogContext &context,
                                const QString &message)
{
    if (type == QtWarningMsg && isNoOpenGLNotice(message))
        return;
    previousHandler(type, context, message);
}

} // namespace

bool rulesDecideInfo(QStringView rules, QStringView category)
{
    for (QStringView rule : rules.tokenize(u';')) {
        for (QStringView line : rule.tokenize(u'\n')) {
            const qsizetype equals = line.indexOf(u'=');
            if (equals < 0)
                continue;
            QStringView pattern = line.first(equals).trimmed();
            for (const QStringView level : {u".debug", u".info", u".warning", u".critical"}) {
                if (pattern.endsWith(level)) {
                    if (level != u".info")
                        pattern = {};
                    else
                        pattern.chop(level.size());
                    break;
                }
            }
            if (!pattern.isEmpty() && patternMatches(pattern, category))
                return true;
        }
    }
    return false;
}

void quietEngineStartupReport()
{
    QString userRules = qEnvironmentVariable("QT_LOGGING_RULES");
    if (const QString conf = qEnvironmentVariable("QT_LOGGING_CONF"); !conf.isEmpty())
        userRules += u'\n' + readFile(conf);
    for (const QString &ini : QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation,
                                                        QStringLiteral("QtProject/qtlogging.ini")))
        userRules += u'\n' + readFile(ini);
    userRules +=
        u'\n'
        + readFile(QLibraryInfo::path(QLibraryInfo::DataPath) + QStringLiteral("/qtlogging.ini"));
    if (!rulesDecideInfo(userRules, engineReport))
        QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

bool isNoOpenGLNotice(QStringView message)
{
    static const char16_t *const notices[] = {
        // Qt 6.4: the engine's OpenGL share context, and its compositor finding no OpenGL.
        u"QXcbIntegration: Cannot create platform OpenGL context",
        u"No suitable graphics backend found",
        // Qt 6.8: the engine probes OpenGL, then Vulkan, for the graphics device's vendor.
        u"QXcbIntegration: Cannot create platform offscreen surface",
        u"QRhiGles2: Failed to create",
        u"Failed to create Vulkan instance",
        u"Failed to create platform Vulkan instance",
        u"Unable to detect GPU vendor",
    };
    const QStringView text = message.trimmed();
    for (const char16_t *notice : notices) {
        if (text.startsWith(QStringView(notice)))
            return true;
    }
    return false;
}

void dropNoOpenGLNotices()
{
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(dropNoOpenGLNoticesHandler);
}
