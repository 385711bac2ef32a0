/*
 * Turns a parsed skin package into a theme. It first checks that every required image, colour and
 * metric is present, that each metric lies in its range, and that each image at each scale matches
 * its 1x image's size and divides evenly into its states. The checked images are stored per scale.
 * Each drawing accessor picks the scale for a device pixel ratio, cuts the requested state out of
 * a strip, and tags the pixmap with that scale as its device pixel ratio. drawNineSlice then
 * stretches such a pixmap into a target rectangle while keeping its border bands.
 */
#include "skintheme.h"

#include <QPainter>

#include "skinpackage.h"

using namespace Qt::StringLiterals;

namespace {

// Number of states stacked top to bottom in the button strip, one per ButtonImage value; caption
// button strips hold three states side by side.
constexpr int buttonStates = 5;
constexpr int captionButtonStates = 3;

// The order matches CaptionButtonKind, so a name's index is that kind's integer value;
// captionButtons in Images is indexed the same way.
const char *const captionButtonNames[4] = {"captionbutton.minimize", "captionbutton.maximize",
                                           "captionbutton.restore", "captionbutton.close"};

// The unscaled names of every image the package must hold; requiredImages builds each scaled name
// from these.
QStringList baseImageNames()
{
    QStringList names{u"caption.active"_s, u"caption.inactive"_s, u"button"_s, u"menu.panel"_s,
                      u"menu.selected"_s};
    for (const char *name : captionButtonNames) {
        names << QString::fromLatin1(name);
    }
    return names;
}

// A larger image stands for its 1x image when it is that image's size times the scale, give or
// take the rounding of each of its cells.
bool scaledSizeFits(QSize scaled, QSize base, int scale, int cellsAcross, int cellsDown)
{
    // Works in hundredths to stay in integers: at scale 125 a 1x width of 40 expects 50, so an
    // actual 51 gives |5100-5000| = 100, within one cell's allowance, while 52 fails. Each cell
    // may round by one pixel, so the allowance grows with the cell count.
    const auto fits = [scale](int actual, int oneX, int cells) {
        return qAbs(actual * 100 - oneX * scale) <= cells * 100;
    };
    return fits(scaled.width(), base.width(), cellsAcross)
           && fits(scaled.height(), base.height(), cellsDown);
}

} // namespace

QString skinImageName(const QString &name, int scale)
{
    if (scale == 100) {
        return name;
    }
    return name + u'@' + QString::number(scale / 100.0) + u'x';
}

int skinScaleFor(qreal devicePixelRatio)
{
    // The scales ascend, so the first one at or above the ratio wins: 1.3 picks 150 and 1.0 picks
    // 100.
    for (const int scale : skinScales) {
        // A hair of tolerance: 1.25 computed from a DPI is not always exactly 1.25.
        if (devicePixelRatio * 100 <= scale + 0.5) {
            return scale;
        }
    }
    // Ratios above the largest scale, such as 3.0, use 200.
    return skinScales[std::size(skinScales) - 1];
}

// Every base name at every scale: 9 names times 4 scales.
QStringList SkinTheme::requiredImages()
{
    QStringList names;
    for (const int scale : skinScales) {
        for (const QString &name : baseImageNames()) {
            names << skinImageName(name, scale);
        }
    }
    return names;
}

QStringList SkinTheme::requiredColors()
{
    return {u"window"_s,
            u"caption.text"_s,
            u"caption.text.inactive"_s,
            u"frame.active"_s,
            u"frame.inactive"_s,
            u"button.text"_s,
            u"button.text.disabled"_s,
            u"menu.text"_s,
            u"menu.text.selected"_s,
            u"menu.text.disabled"_s,
            u"menu.separator"_s,
            u"control.border"_s,
            u"control.accent"_s,
            u"control.base"_s};
}

QStringList SkinTheme::requiredMetrics()
{
    return {u"frame.border"_s,  u"caption.height"_s, u"caption.button.width"_s,
            u"caption.slice"_s, u"button.slice"_s,   u"menu.slice"_s};
}

// Returns nullopt at the first missing, out-of-range or mis-sized entry, so a theme never exists
// partly filled; finishLoading treats that as a damaged package.
std::optional<SkinTheme> SkinTheme::fromPackage(const SkinPackage &package)
{
    for (const QString &name : requiredImages()) {
        if (!package.images.contains(name)) {
            return std::nullopt;
        }
    }
    for (const QString &name : requiredColors()) {
        // A missing name yields a default QColor, which is invalid, so an absent colour and an
        // invalid one are rejected alike.
        if (!package.colors.value(name).isValid()) {
            return std::nullopt;
        }
    }
    for (const QString &name : requiredMetrics()) {
        if (!package.metrics.contains(name)) {
            return std::nullopt;
        }
    }
    // A metric outside its inclusive bounds is rejected as if it were missing.
    const auto metric = [&package](const QString &name, int low, int high) {
        const int value = package.metrics.value(name);
        return value >= low && value <= high ? std::optional<int>(value) : std::nullopt;
    };
    SkinTheme theme;
    const auto border = metric(u"frame.border"_s, 1, 16);
    const auto caption = metric(u"caption.height"_s, 16, 64);
    const auto buttonWidth = metric(u"caption.button.width"_s, 16, 96);
    const auto captionSlice = metric(u"caption.slice"_s, 0, 64);
    const auto buttonSlice = metric(u"button.slice"_s, 0, 32);
    const auto menuSlice = metric(u"menu.slice"_s, 0, 32);
    if (!border || !caption || !buttonWidth || !captionSlice || !buttonSlice || !menuSlice) {
        return std::nullopt;
    }
    theme.borderWidth = *border;
    theme.captionHeight = *caption;
    theme.captionButtonWidth = *buttonWidth;
    theme.captionSlice = *captionSlice;
    theme.buttonSlice = *buttonSlice;
    theme.menuSlice = *menuSlice;

    const auto color = [&package](const char *name) {
        return package.colors.value(QString::fromLatin1(name));
    };
    theme.window = color("window");
    theme.captionText = color("caption.text");
    theme.captionTextInactive = color("caption.text.inactive");
    theme.frameActive = color("frame.active");
    theme.frameInactive = color("frame.inactive");
    theme.buttonText = color("button.text");
    theme.buttonTextDisabled = color("button.text.disabled");
    theme.menuText = color("menu.text");
    theme.menuTextSelected = color("menu.text.selected");
    theme.menuTextDisabled = color("menu.text.disabled");
    theme.menuSeparator = color("menu.separator");
    theme.controlBorder = color("control.border");
    theme.controlAccent = color("control.accent");
    theme.controlBase = color("control.base");

    const auto image = [&package](const QString &name, int scale) {
        return package.images.value(skinImageName(name, scale));
    };
    // m_images is indexed in the same order as skinScales, which imagesFor relies on.
    for (size_t i = 0; i < std::size(skinScales); ++i) {
        const int scale = skinScales[i];
        Images &images = theme.m_images[i];
        // Strips must divide evenly into their states, else the states would bleed into each
        // other; slices scale with the images.
        const int buttonSlice = (theme.buttonSlice * scale + 50) / 100;
        images.buttons = image(u"button"_s, scale);
        // Each of the five states must be taller than both slices together, and the strip wider.
        // The slice is rounded to the scale, so 3 at 125 becomes 4, and a strip 100 high has 20
        // rows per state, which passes.
        if (images.buttons.height() % buttonStates != 0
            || images.buttons.height() / buttonStates <= 2 * buttonSlice
            || images.buttons.width() <= 2 * buttonSlice
            || !scaledSizeFits(images.buttons.size(), image(u"button"_s, 100).size(), scale, 1,
                               buttonStates)) {
            return std::nullopt;
        }
        for (int kind = 0; kind < 4; ++kind) {
            const QString name = QString::fromLatin1(captionButtonNames[kind]);
            const QImage strip = image(name, scale);
            // Only the width needs to divide by three, because the states sit side by side at full
            // height.
            if (strip.width() % captionButtonStates != 0
                || !scaledSizeFits(strip.size(), image(name, 100).size(), scale,
                                   captionButtonStates, 1)) {
                return std::nullopt;
            }
            images.captionButtons[kind] = strip;
        }
        for (const auto &[name, slot] : {std::pair{u"caption.active"_s, &images.captionActive},
                                         std::pair{u"caption.inactive"_s, &images.captionInactive},
                                         std::pair{u"menu.panel"_s, &images.menuPanel},
                                         std::pair{u"menu.selected"_s, &images.menuSelected}}) {
            *slot = image(name, scale);
            // Single images are compared with their 1x size as one cell in each direction.
            if (!scaledSizeFits(slot->size(), image(name, 100).size(), scale, 1, 1)) {
                return std::nullopt;
            }
        }
    }
    return theme;
}

// Writes the chosen scale to *scale so callers can tag the pixmap. skinScaleFor returns only
// values found in skinScales, so the loop always returns.
const SkinTheme::Images &SkinTheme::imagesFor(qreal devicePixelRatio, int *scale) const
{
    *scale = skinScaleFor(devicePixelRatio);
    for (size_t i = 0; i < std::size(skinScales); ++i) {
        if (skinScales[i] == *scale) {
            return m_images[i];
        }
    }
    Q_UNREACHABLE();
}

namespace {

QPixmap atScale(const QImage &image, int scale)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    // At ratio 1.25 a 50-pixel image paints as 40 logical pixels, its 1x size.
    pixmap.setDevicePixelRatio(scale / 100.0);
    return pixmap;
}

} // namespace

QPixmap SkinTheme::caption(bool active, qreal devicePixelRatio) const
{
    // Overwritten by imagesFor before use.
    int scale = 100;
    const Images &images = imagesFor(devicePixelRatio, &scale);
    return atScale(active ? images.captionActive : images.captionInactive, scale);
}

QPixmap SkinTheme::menuPanel(qreal devicePixelRatio) const
{
    int scale = 100;
    return atScale(imagesFor(devicePixelRatio, &scale).menuPanel, scale);
}

QPixmap SkinTheme::menuSelected(qreal devicePixelRatio) const
{
    int scale = 100;
    return atScale(imagesFor(devicePixelRatio, &scale).menuSelected, scale);
}

QPixmap SkinTheme::button(ButtonImage state, qreal devicePixelRatio) const
{
    int scale = 100;
    const QImage &strip = imagesFor(devicePixelRatio, &scale).buttons;
    // fromPackage guaranteed that the height divides by five, so each state is exactly h rows;
    // Disabled (4) starts at row 4*h.
    const int h = strip.height() / buttonStates;
    return atScale(strip.copy(0, int(state) * h, strip.width(), h), scale);
}

QPixmap SkinTheme::captionButton(CaptionButtonKind kind, CaptionButtonState state,
                                 qreal devicePixelRatio) const
{
    int scale = 100;
    const QImage &strip = imagesFor(devicePixelRatio, &scale).captionButtons[int(kind)];
    // The width divides by three, so a Pressed (2) cell starts at column 2*w.
    const int w = strip.width() / captionButtonStates;
    return atScale(strip.copy(int(state) * w, 0, w, strip.height()), scale);
}

qreal devicePixelRatioOf(const QPainter &painter)
{
    // A painter with no device paints at 1x.
    return painter.device() ? painter.device()->devicePixelRatio() : 1.0;
}

void drawNineSlice(QPainter &painter, const QRect &target, const QPixmap &source, int slice)
{
    // Clamped so the opposite borders never overlap: slice 10 into a target 12 high gives s = 6,
    // and the middle row vanishes.
    const int s = qMin(slice, qMin(target.width(), target.height()) / 2);
    const int sw = source.width();
    const int sh = source.height();
    // Four edges per axis bound three bands; right()+1 is used because QRect's right edge is
    // inclusive.
    const int x[4] = {target.left(), target.left() + s, target.right() + 1 - s, target.right() + 1};
    const int y[4] = {target.top(), target.top() + s, target.bottom() + 1 - s, target.bottom() + 1};
    // Source bands use the unclamped slice, so a small target still receives the whole corner,
    // squeezed into s pixels.
    const int sx[4] = {0, slice, sw - slice, sw};
    const int sy[4] = {0, slice, sh - slice, sh};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRect to(QPoint(x[col], y[row]), QPoint(x[col + 1] - 1, y[row + 1] - 1));
            const QRect from(QPoint(sx[col], sy[row]), QPoint(sx[col + 1] - 1, sy[row + 1] - 1));
            // A band of zero size, such as the middle one when s is half the side, makes an
            // invalid rectangle and is skipped.
            if (to.isValid() && from.isValid()) {
                painter.drawPixmap(to, source, from);
            }
        }
    }
}
