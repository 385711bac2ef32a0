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

bool prepareRenderingPath()
{
    if (Platform::hasGpuDevice())
        return true;
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    return false;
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
