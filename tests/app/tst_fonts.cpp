#include <QFontDatabase>
#include <QFontInfo>
#include <QSizeGrip>
#include <QtTest>

#include "Main_Frm.h"
#include "tstatusbar.h"
#include "uilanguage.h"

using namespace Qt::StringLiterals;

// The layouts' 宋体 in any locale: which installed family stands in for it, and that the status
// bar's texts fit their panels with it. Run under LANG=C.UTF-8, where fontconfig knows no 宋体.
class TestFonts final : public QObject
{
    Q_OBJECT

private slots:
    void standIns_data();
    void standIns();
    void statusBarTextsFitUnderAnyLocale();
};

void TestFonts::standIns_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("Windows: SimSun first, then the sans")
        << QStringList{u"Arial"_s, u"Microsoft YaHei"_s, u"SimSun"_s, u"NSimSun"_s}
        << QStringList{u"SimSun"_s, u"NSimSun"_s, u"Microsoft YaHei"_s};
    QTest::newRow("Debian: the Song face with SimSun's widths before the sans faces")
        << QStringList{u"DejaVu Sans"_s,    u"Noto Sans CJK SC"_s, u"WenQuanYi Micro Hei"_s,
                       u"AR PL UMing TW"_s, u"AR PL UMing CN"_s,   u"Noto Serif CJK SC"_s}
        << QStringList{u"AR PL UMing CN"_s, u"Noto Serif CJK SC"_s, u"Noto Sans CJK SC"_s,
                       u"WenQuanYi Micro Hei"_s};
    QTest::newRow("Chinese locale lists families by their Chinese names")
        << QStringList{u"DejaVu Sans"_s, u"文泉驿微米黑"_s, u"文泉驿等宽微米黑"_s}
        << QStringList{u"文泉驿微米黑"_s};
    QTest::newRow("a foundry in brackets and another case still match")
        << QStringList{u"wenquanyi micro hei [WQY ]"_s}
        << QStringList{u"wenquanyi micro hei [WQY ]"_s};
    QTest::newRow("Latin-only faces never stand in")
        << QStringList{u"DejaVu Sans"_s, u"DejaVu Serif"_s, u"Liberation Sans"_s, u"Sans Serif"_s}
        << QStringList{};
}

void TestFonts::standIns()
{
    QFETCH(QStringList, installed);
    QFETCH(QStringList, expected);
    QCOMPARE(songTypefaceStandIns(installed), expected);
}

void TestFonts::statusBarTextsFitUnderAnyLocale()
{
    const QStringList standIns = songTypefaceStandIns(QFontDatabase::families());
    if (standIns.isEmpty())
        QSKIP("no CJK font installed (scripts/deps.sh installs them)");
    substituteSongTypeface();

    TForm_Main window(QUrl(u"about:blank"_s));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *bar = window.findChild<TStatusBar *>();
    QVERIFY(bar);
    QCOMPARE(QFontInfo(bar->font()).family(), standIns.first());

    // The contact line: its panel's text area is the panel less its bevel and padding.
    const QFontMetrics metrics(bar->font());
    const int contactWidth = metrics.horizontalAdvance(bar->panelText(3));
    QVERIFY2(contactWidth <= bar->panelRect(3).width() - 6,
             qPrintable(u"contact line %1 px wide in %2"_s.arg(contactWidth)
                            .arg(QFontInfo(bar->font()).family())));

    // The clock in the restored window ends left of the size grip.
    QTRY_VERIFY_WITH_TIMEOUT(!bar->panelText(4).isEmpty(), 3000);
    const int clockRight =
        bar->panelRect(4).left() + 2 + metrics.horizontalAdvance(bar->panelText(4));
    const auto *grip = bar->findChild<QSizeGrip *>();
    QVERIFY(grip && grip->isVisible());
    QVERIFY2(
        clockRight <= grip->geometry().left(),
        qPrintable(
            u"clock ends at %1, grip starts at %2"_s.arg(clockRight).arg(grip->geometry().left())));
}

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
