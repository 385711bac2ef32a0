#include "renderingpath.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include "platform.h"

bool isSoftwareRenderer(const QString &rendererName)
{
    static const char16_t *const softwareNames[] = {
        u"llvmpipe",
        u"softpipe",
        u"swrast",
        u"Software Rasterizer",
        u"SwiftShader",
        u"GDI Generic",
        u"Microsoft Basic Render",
    };
    if (rendererName.trimmed().isEmpty())
        return true;
    for (const char16_t *name : softwareNames) {
        if (rendererName.contains(QStringView(name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

namespace {

QString openGLRendererName()
{
    QOpenGLContext context;
    if (QOpenGLContext *shared = QOpenGLContext::globalShareContext())
        context.setFormat(shared->format());
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return {};
    const auto *name = context.functions()->glGetString(GL_RENDERER);
    QString result = name ? QString::fromLatin1(reinterpret_cast<const char *>(name)) : QString();
    context.doneCurrent();
    return result;
}

} // namespace

QList<EnvironmentSetting> engineStartEnvironment(bool softwareOnly,
                                                 const std::function<bool(const char *)> &isSet)
{
    if (!softwareOnly)
        return {};
    static const EnvironmentSetting settings[] = {
        {QByteArrayLiteral("QT_XCB_GL_INTEGRATION"), QByteArrayLiteral("none")},
        // The Vulkan loader then loads no driver and no implicit layer (Mesa's device selection
        // layer); creating the instance fails at once, as it would on a machine without any.
        {QByteArrayLiteral("VK_LOADER_DRIVERS_DISABLE"), QByteArrayLiteral("*")},
        {QByteArrayLiteral("VK_LOADER_LAYERS_DISABLE"), QByteArrayLiteral("~implicit~")},
    };
    QList<EnvironmentSetting> result;
    for (const EnvironmentSetting &setting : settings) {
        if (!isSet(setting.name.constData()))
            result.append(setting);
    }
    return result;
}

ScopedEnvironment::ScopedEnvironment(const QList<EnvironmentSetting> &settings)
{
    for (const EnvironmentSetting &setting : settings) {
        Saved saved{setting.name, std::nullopt};
        if (qEnvironmentVariableIsSet(setting.name.constData()))
            saved.value = qgetenv(setting.name.constData());
        m_saved.append(saved);
        qputenv(setting.name.constData(), setting.value);
    }
}

ScopedEnvironment::~ScopedEnvironment()
{
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->value)
            qputenv(it->name.constData(), *it->value);
        else
            qunsetenv(it->name.constData());
    }
}

bool userHasSet(const char *name)
{
    return !qEnvironmentVariableIsEmpty(name);
}

bool prepareRenderingPath()
{
    const bool gpu = Platform::hasGpuDevice();
    for (const EnvironmentSetting &setting : engineStartEnvironment(!gpu, userHasSet))
        qputenv(setting.name.constData(), setting.value);
    return gpu;
}

void chooseRenderingPath(bool openGLAvailable)
{
    // Measured on a machine without a GPU: drawing the page's scene by software instead of by
    // Mesa's software OpenGL starts the page about twice as fast, saves ~80 MB and cuts idle CPU
    // by an order of magnitude (a blinking caret no longer redraws the window through OpenGL).
    if (!openGLAvailable || QGuiApplication::platformName() == u"offscreen"
        || isSoftwareRenderer(openGLRendererName()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
