#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <iterator>
#include <memory>
#include <optional>

struct SkinPackage;

// States of the button image strip, top to bottom.
enum class ButtonImage { Normal, Hot, Pressed, Default, Disabled };

// States of a caption button's strip, left to right.
enum class CaptionButtonState { Normal, Hot, Pressed };

enum class CaptionButtonKind { Minimize, Maximize, Restore, Close };

// The scales, in percent, the package draws every image at. An image of another scale is named
// after its 1x image with the scale appended: "button@1.25x", "button@2x".
inline constexpr int skinScales[] = {100, 125, 150, 200};
QString skinImageName(const QString &name, int scale);
// The scale whose images a window of this device pixel ratio is drawn from: the smallest that
// is not smaller than the ratio, so an image is only ever scaled down; the largest beyond it.
int skinScaleFor(qreal devicePixelRatio);

// A loaded skin: what the frame, the caption bar, the buttons and the menus are drawn from.
// Built only from a package that holds every entry, so drawing code never meets a gap.
class SkinTheme final
{
public:
    static std::optional<SkinTheme> fromPackage(const SkinPackage &package);
    // Names the package must hold, for the package tool's check.
    static QStringList requiredImages();
    static QStringList requiredColors();
    static QStringList requiredMetrics();

    int borderWidth = 0;
    int captionHeight = 0;
    int captionButtonWidth = 0;
    int captionSlice = 0;
    int buttonSlice = 0;
    int menuSlice = 0;

    QColor window;
    QColor captionText;
    QColor captionTextInactive;
    QColor frameActive;
    QColor frameInactive;
    QColor buttonText;
    QColor buttonTextDisabled;
    QColor menuText;
    QColor menuTextSelected;
    QColor menuTextDisabled;
    QColor menuSeparator;
    QColor controlBorder;
    QColor controlAccent;
    QColor controlBase;

    // Images for a device of the given pixel ratio (QPaintDevice::devicePixelRatio()); each
    // carries its scale as its own device pixel ratio, so it paints at its 1x size.
    QPixmap caption(bool active, qreal devicePixelRatio) const;
    QPixmap menuPanel(qreal devicePixelRatio) const;
    QPixmap menuSelected(qreal devicePixelRatio) const;
    QPixmap button(ButtonImage state, qreal devicePixelRatio) const;
    QPixmap captionButton(CaptionButtonKind kind, CaptionButtonState state,
                          qreal devicePixelRatio) const;

private:
    struct Images
    {
        QImage captionActive;
        QImage captionInactive;
        QImage menuPanel;
        QImage menuSelected;
        QImage buttons;
        QImage captionButtons[4];
    };
    const Images &imagesFor(qreal devicePixelRatio, int *scale) const;
    Images m_images[std::size(skinScales)];
};

using SkinThemePtr = std::shared_ptr<const SkinTheme>;

// Draws source scaled into target keeping a border of `slice` pixels unscaled on every side;
// slice is in device-independent pixels, the source's own device pixel ratio scales it.
class QPainter;
void drawNineSlice(QPainter &painter, const QRect &target, const QPixmap &source, int slice);
// The device pixel ratio a painter paints at.
qreal devicePixelRatioOf(const QPainter &painter);
