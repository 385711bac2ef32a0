#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

// True when an OpenGL renderer name is a software rasteriser (Mesa llvmpipe/softpipe, the
// Windows GDI generic renderer, ...), where drawing through OpenGL only adds cost.
bool isSoftwareRenderer(const QString &rendererName);

struct EnvironmentSetting
{
    QByteArray name;
    QByteArray value;

    bool operator==(const EnvironmentSetting &) const = default;
};

// What Qt and the web engine are given for their start on a machine without a graphics device
// (softwareOnly): no OpenGL for the xcb plugin (a software rasteriser costs ~90 ms of start-up and
// ~20 MB there, and the software scene graph never uses it), and no Vulkan driver or implicit
// layer for the engine's graphics probe (Qt 6.8 creates a Vulkan instance at every start to learn
// the GPU's vendor; with Mesa's Vulkan drivers installed that loads every one of them, the
// software one included). A variable the user has set (isSet) is left as it is.
QList<EnvironmentSetting> engineStartEnvironment(bool softwareOnly,
                                                 const std::function<bool(const char *)> &isSet);

// Sets the given variables while it lives, then puts each back as it was (its old value, or
// unset): programs started later (xdg-open, a mail program) see the user's own environment.
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(const QList<EnvironmentSetting> &settings);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    struct Saved
    {
        QByteArray name;
        std::optional<QByteArray> value;
    };
    QList<Saved> m_saved;
};

// True when the environment has the variable with a value.
bool userHasSet(const char *name);

// Before the application object exists, for good: the settings above for this machine.
// Returns whether OpenGL may be asked for at all.
bool prepareRenderingPath();

// Chooses how the web view's scene is drawn, once, after the application object exists and before
// the first view: by OpenGL where the machine has a real one, in software where its OpenGL is
// itself software (or missing).
void chooseRenderingPath(bool openGLAvailable);
