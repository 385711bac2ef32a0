// Draws the program's skin: every image of the package and the manifest that names them,
// colours and metrics included. Usage: skindraw <output directory>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The look: a calm slate-blue caption over a light grey-blue window.
const QColor captionTop(0x3d, 0x63, 0x8b);
const QColor captionBottom(0x2f, 0x51, 0x78);
const QColor captionInactiveTop(0x93, 0xa3, 0xb6);
const QColor captionInactiveBottom(0x85, 0x96, 0xaa);
const QColor windowColor(0xee, 0xf1, 0xf5);
const QColor controlBorder(0x9a, 0xa8, 0xb8);
const QColor accent(0x3a, 0x6e, 0xa5);
const QColor textColor(0x1f, 0x2d, 0x3d);
const QColor disabledText(0x9a, 0xa3, 0xad);

constexpr int captionHeight = 30;
constexpr int captionButtonWidth = 42;
constexpr int buttonSide = 24;

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Everything is drawn in the device pixels of one scale. Positions scale and round; straight
// lines keep a whole number of pixels (one up to 1.5x, two at 2x), so no line is smeared over
// two half-covered pixels.
struct Scale
{
    qreal s = 1;
    int px(qreal logical) const { return qRound(logical * s); }
    int line() const { return qMax(1, int(s)); }
    // The pixel at 1x position x becomes line() pixels from px(x); a span of them runs from the
    // first one's start to the last one's end, so lines that meet at 1x meet at every scale.
    QRect hline(int x1, int x2, int y) const
    {
        return QRect(px(x1), px(y), px(x2) + line() - px(x1), line());
    }
    QRect vline(int x, int y1, int y2) const
    {
        return QRect(px(x), px(y1), line(), px(y2) + line() - px(y1));
    }
    // The outline QPainter::drawRect(x, y, w, h) draws at 1x.
    void outline(QPainter &p, int x, int y, int w, int h, const QColor &color) const
    {
        p.fillRect(hline(x, x + w, y), color);
        p.fillRect(hline(x, x + w, y + h), color);
        p.fillRect(vline(x, y, y + h), color);
        p.fillRect(vline(x + w, y, y + h), color);
    }
};

QImage caption(const Scale &k, const QColor &top, const QColor &bottom)
{
    QImage image = blank(k.px(32), k.px(captionHeight));
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.fillRect(image.rect(), gradient);
    p.fillRect(0, 0, image.width(), k.line(), top.lighter(118));
    return image;
}

void drawCaptionGlyph(QPainter &p, const Scale &k, int left, int kind, const QColor &color)
{
    // The glyph's centre at 1x; left is the cell's left edge at 1x.
    const int cx = left + captionButtonWidth / 2 - 1;
    const int cy = captionHeight / 2 - 1;
    switch (kind) {
    case 0: // minimise
        p.fillRect(k.hline(cx - 5, cx + 5, cy + 1), color);
        break;
    case 1: // maximise
        k.outline(p, cx - 5, cy - 5, 10, 10, color);
        break;
    case 2: // restore
        k.outline(p, cx - 5, cy - 3, 8, 8, color);
        p.fillRect(k.hline(cx - 3, cx + 5, cy - 5), color);
        p.fillRect(k.vline(cx + 5, cy - 5, cy + 3), color);
        break;
    case 3: { // close
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, 1.3 * k.s));
        const auto at = [&k](qreal x, qreal y) { return QPointF(x * k.s, y * k.s); };
        p.drawLine(at(cx - 4.5, cy - 4.5), at(cx + 5.5, cy + 5.5));
        p.drawLine(at(cx + 5.5, cy - 4.5), at(cx - 4.5, cy + 5.5));
        p.setRenderHint(QPainter::Antialiasing, false);
        break;
    }
    }
}

// Normal, hot, pressed, left to right; every cell is the same number of device pixels wide.
QImage captionButtons(const Scale &k, int kind)
{
    const int cellWidth = k.px(captionButtonWidth);
    QImage image = blank(cellWidth * 3, k.px(captionHeight));
    QPainter p(&image);
    const bool close = kind == 3;
    const QColor backgrounds[3] = {
        Qt::transparent,
        close ? QColor(0xc4, 0x4c, 0x45) : QColor(255, 255, 255, 46),
        close ? QColor(0xa0, 0x3a, 0x34) : QColor(0, 0, 0, 46),
    };
    for (int state = 0; state < 3; ++state) {
        p.fillRect(QRect(state * cellWidth, 0, cellWidth, image.height()), backgrounds[state]);
        p.save();
        // Cells at 1x start at multiples of the button width; here at multiples of cellWidth.
        p.translate(state * cellWidth, 0);
        drawCaptionGlyph(p, k, 0, kind, QColor(0xf4, 0xf7, 0xfa));
        p.restore();
    }
    return image;
}

void roundedPanel(QPainter &p, const Scale &k, const QRect &r, const QColor &top,
                  const QColor &bottom, const QColor &border, qreal radius)
{
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, r.top(), 0, r.bottom());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    const qreal half = k.line() / 2.0;
    p.setPen(QPen(border, k.line()));
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(r).adjusted(half, half, -half, -half), radius * k.s, radius * k.s);
}

// Normal, hot, pressed, default, disabled, top to bottom.
QImage buttons(const Scale &k)
{
    const int side = k.px(buttonSide);
    QImage image = blank(side, side * 5);
    QPainter p(&image);
    const auto cell = [side](int i) { return QRect(0, i * side, side, side); };
    roundedPanel(p, k, cell(0), QColor(0xfd, 0xfd, 0xfe), QColor(0xe8, 0xec, 0xf1), controlBorder,
                 3);
    roundedPanel(p, k, cell(1), QColor(0xff, 0xff, 0xff), QColor(0xe0, 0xea, 0xf5),
                 QColor(0x5b, 0x87, 0xb5), 3);
    roundedPanel(p, k, cell(2), QColor(0xd2, 0xdd, 0xe9), QColor(0xe2, 0xe9, 0xf1),
                 QColor(0x4a, 0x72, 0x9c), 3);
    roundedPanel(p, k, cell(3), QColor(0xfd, 0xfd, 0xfe), QColor(0xe8, 0xec, 0xf1), accent, 3);
    const qreal inset = k.line() * 1.5;
    p.setPen(QPen(QColor(0xa9, 0xc3, 0xdf), k.line()));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(cell(3)).adjusted(inset, inset, -inset, -inset), 2 * k.s, 2 * k.s);
    roundedPanel(p, k, cell(4), QColor(0xf2, 0xf4, 0xf6), QColor(0xec, 0xef, 0xf2),
                 QColor(0xc5, 0xcc, 0xd4), 3);
    return image;
}

QImage menuPanel(const Scale &k)
{
    QImage image = blank(k.px(16), k.px(16));
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(0xfb, 0xfc, 0xfd));
    k.outline(p, 0, 0, 15, 15, controlBorder);
    return image;
}

QImage menuSelected(const Scale &k)
{
    QImage image = blank(k.px(16), k.px(16));
    QPainter p(&image);
    roundedPanel(p, k, image.rect(), QColor(0xdf, 0xe9, 0xf5), QColor(0xd5, 0xe2, 0xf1),
                 QColor(0xa9, 0xc0, 0xd9), 2);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: skindraw <output directory>\n");
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.absolutePath());

    QString manifest =
        u"# The program's skin, drawn by skindraw; build the package with skinpack.\n"_s;
    bool ok = true;
    const auto image = [&](const QString &name, const QString &file, const QImage &img) {
        ok = img.save(out.filePath(file), "PNG") && ok;
        manifest += u"image "_s + name + u' ' + file + u'\n';
    };
    const auto color = [&](const QString &name, const QColor &c) {
        manifest += u"color "_s + name + u' '
                    + c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb) + u'\n';
    };
    const auto metric = [&](const QString &name, int value) {
        manifest += u"metric "_s + name + u' ' + QString::number(value) + u'\n';
    };

    // Every image at every scale the program picks from: 1x, 1.25x, 1.5x and 2x.
    for (const int percent : {100, 125, 150, 200}) {
        const Scale k{percent / 100.0};
        const QString suffix =
            percent == 100 ? QString() : u'@' + QString::number(percent / 100.0) + u'x';
        const auto scaled = [&](const QString &name, const QString &file, const QImage &img) {
            image(name + suffix, file + suffix + u".png"_s, img);
        };
        scaled(u"caption.active"_s, u"caption-active"_s, caption(k, captionTop, captionBottom));
        scaled(u"caption.inactive"_s, u"caption-inactive"_s,
               caption(k, captionInactiveTop, captionInactiveBottom));
        scaled(u"captionbutton.minimize"_s, u"captionbutton-minimize"_s, captionButtons(k, 0));
        scaled(u"captionbutton.maximize"_s, u"captionbutton-maximize"_s, captionButtons(k, 1));
        scaled(u"captionbutton.restore"_s, u"captionbutton-restore"_s, captionButtons(k, 2));
        scaled(u"captionbutton.close"_s, u"captionbutton-close"_s, captionButtons(k, 3));
        scaled(u"button"_s, u"button"_s, buttons(k));
        scaled(u"menu.panel"_s, u"menu-panel"_s, menuPanel(k));
        scaled(u"menu.selected"_s, u"menu-selected"_s, menuSelected(k));
    }

    color(u"window"_s, windowColor);
    color(u"caption.text"_s, QColor(0xff, 0xff, 0xff));
    color(u"caption.text.inactive"_s, QColor(0xf1, 0xf4, 0xf7));
    color(u"frame.active"_s, captionBottom);
    color(u"frame.inactive"_s, captionInactiveBottom);
    color(u"button.text"_s, textColor);
    color(u"button.text.disabled"_s, disabledText);
    color(u"menu.text"_s, textColor);
    color(u"menu.text.selected"_s, QColor(0x10, 0x24, 0x3a));
    color(u"menu.text.disabled"_s, disabledText);
    color(u"menu.separator"_s, QColor(0xd5, 0xdb, 0xe2));
    color(u"control.border"_s, controlBorder);
    color(u"control.accent"_s, accent);
    color(u"control.base"_s, QColor(0xff, 0xff, 0xff));

    metric(u"frame.border"_s, 4);
    metric(u"caption.height"_s, captionHeight);
    metric(u"caption.button.width"_s, captionButtonWidth);
    metric(u"caption.slice"_s, 4);
    metric(u"button.slice"_s, 4);
    metric(u"menu.slice"_s, 3);

    QFile file(out.filePath(u"skin.txt"_s));
    ok = file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(manifest.toUtf8()) > 0
         && ok;
    if (!ok) {
        std::fprintf(stderr, "skindraw: cannot write to %s\n", argv[1]);
        return 1;
    }
    return 0;
}
