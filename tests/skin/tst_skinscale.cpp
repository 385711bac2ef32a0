#include <QFile>
#include <QMainWindow>
#include <QtTest>

#include "captionbar.h"
#include "skinpackage.h"
#include "skintheme.h"
#include "tskindata.h"

using namespace Qt::StringLiterals;

// The skin at the scale QT_SCALE_FACTOR sets (the test runs at 100, 125, 150 and 200 %): every
// image is drawn for the scale, none is scaled up, and the frame's outline lies on the window's
// outermost device pixels.
class tst_SkinScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void scaledImagesShowTheOneXDrawing();
    void captionButtonsPaintTheirImagesUnscaled();
    void frameOutlineOnOutermostDevicePixels();

private:
    std::unique_ptr<TSkinData> m_skin;
};

void tst_SkinScale::initTestCase()
{
    m_skin = std::make_unique<TSkinData>();
    QCOMPARE(m_skin->loadSkin(), SkinReadStatus::Ok);
}

void tst_SkinScale::cleanupTestCase()
{
    m_skin.reset();
}

// Each larger image, brought down to 1x with care, is the 1x image give or take antialiasing:
// the scales draw one look, not four.
void tst_SkinScale::scaledImagesShowTheOneXDrawing()
{
    QFile file(TSkinData::defaultPackagePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const SkinReadResult read = readSkinPackage(file.readAll());
    QCOMPARE(read.status, SkinReadStatus::Ok);
    for (const QString &name : SkinTheme::requiredImages()) {
        if (name.contains(u'@'))
            continue;
        const QImage oneX = read.package.images.value(name);
        for (const int scale : skinScales) {
            const QImage scaled = read.package.images.value(skinImageName(name, scale));
            QVERIFY2(!scaled.isNull(), qPrintable(skinImageName(name, scale)));
            const QImage down =
                scaled.scaled(oneX.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(oneX.format());
            qint64 difference = 0;
            for (int y = 0; y < oneX.height(); ++y) {
                for (int x = 0; x < oneX.width(); ++x) {
                    const QRgb a = oneX.pixel(x, y);
                    const QRgb b = down.pixel(x, y);
                    difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b))
                                  + qAbs(qBlue(a) - qBlue(b)) + qAbs(qAlpha(a) - qAlpha(b));
                }
            }
            const qreal perChannel = difference / (4.0 * oneX.width() * oneX.height());
            QVERIFY2(perChannel < 12, qPrintable(u"%1 differs from its 1x image by %2 a channel"_s
                                                     .arg(skinImageName(name, scale))
                                                     .arg(perChannel)));
        }
    }
}

void tst_SkinScale::captionButtonsPaintTheirImagesUnscaled()
{
    QMainWindow window;
    window.resize(500, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const qreal ratio = window.devicePixelRatio();
    const SkinTheme &theme = *m_skin->theme();
    for (const bool active : {true, false}) {
        const QPixmap caption = theme.caption(active, ratio);
        QVERIFY(caption.devicePixelRatio() >= ratio - 1e-6);
        QCOMPARE(caption.deviceIndependentSize().toSize(),
                 theme.caption(active, 1.0).deviceIndependentSize().toSize());
    }
    auto *button = window.findChild<CaptionButton *>();
    QVERIFY(button);
    const QPixmap image = theme.captionButton(button->kind(), CaptionButtonState::Normal, ratio);
    QVERIFY2(image.devicePixelRatio() >= ratio - 1e-6, "a caption button image is scaled up");
    if (ratio != qRound(ratio))
        return; // at fractional scales a button covers a fractional number of device pixels
    // At a whole scale the button's device pixels are its image's, pixel for pixel.
    QCOMPARE(button->size() * ratio, image.size());
    QImage painted(image.size(), QImage::Format_ARGB32_Premultiplied);
    painted.setDevicePixelRatio(ratio);
    painted.fill(Qt::transparent);
    button->render(&painted, {}, {}, QWidget::DrawChildren);
    QCOMPARE(painted.convertToFormat(QImage::Format_ARGB32),
             image.toImage().convertToFormat(QImage::Format_ARGB32));
}

void tst_SkinScale::frameOutlineOnOutermostDevicePixels()
{
    QMainWindow window;
    window.resize(501, 301); // odd sizes: at 125 and 150 % the edges fall between device pixels
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TSkinData::isSkinned(&window));
    const qreal ratio = window.devicePixelRatio();
    const QImage shot = window.grab().toImage();
    QCOMPARE(shot.size(), (QSizeF(window.size()) * ratio).toSize());
    const SkinTheme &theme = *m_skin->theme();
    const QRgb outlines[] = {theme.frameActive.darker(135).rgb(),
                             theme.frameInactive.darker(135).rgb()};
    const auto isOutline = [&](int x, int y) {
        const QRgb c = shot.pixel(x, y);
        return c == outlines[0] || c == outlines[1];
    };
    const int w = shot.width();
    const int h = shot.height();
    for (const QPoint &p : {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2),
                            QPoint(w - 1, h / 2), QPoint(w - 1, h - 1)}) {
        QVERIFY2(isOutline(p.x(), p.y()),
                 qPrintable(u"no outline at %1,%2 of %3x%4: %5"_s.arg(p.x()).arg(p.y()).arg(w).arg(h).arg(shot.pixelColor(p).name())));
    }
    // One device pixel (two at 200 %) thick: inside it is the frame's own colour.
    const int line = qMax(1, int(ratio));
    QVERIFY(!isOutline(w - 1 - line, h / 2));
    QVERIFY(!isOutline(w / 2, h - 1 - line));
}

QTEST_MAIN(tst_SkinScale)
#include "tst_skinscale.moc"
