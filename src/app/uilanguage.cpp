#include "uilanguage.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace {

// Each stand-in under the names fontconfig and Windows list it by, English and Chinese.
const QStringList standIns[] = {
    // Song style: SimSun, then faces measured to set the contact line as SimSun does.
    {u"SimSun"_s, u"宋体"_s},
    {u"NSimSun"_s, u"新宋体"_s},
    {u"AR PL UMing CN"_s},
    {u"AR PL SungtiL GB"_s, u"文鼎PL简报宋"_s},
    {u"Noto Serif CJK SC"_s},
    {u"Source Han Serif SC"_s, u"思源宋体"_s},
    // CJK sans: narrower than SimSun in Latin, still Chinese in every glyph.
    {u"Noto Sans CJK SC"_s},
    {u"Source Han Sans SC"_s, u"思源黑体"_s},
    {u"WenQuanYi Micro Hei"_s, u"文泉驿微米黑"_s},
    {u"WenQuanYi Zen Hei"_s, u"文泉驿正黑"_s},
    {u"Microsoft YaHei"_s, u"微软雅黑"_s},
};

QString withoutFoundry(const QString &family)
{
    const qsizetype bracket = family.indexOf(u" ["_s);
    return bracket < 0 ? family : family.left(bracket);
}

} // namespace

QStringList songTypefaceStandIns(const QStringList &installedFamilies)
{
    QStringList chosen;
    for (const QStringList &names : standIns) {
        for (const QString &installed : installedFamilies) {
            if (names.contains(withoutFoundry(installed), Qt::CaseInsensitive)) {
                chosen << installed;
                break;
            }
        }
    }
    return chosen;
}

void substituteSongTypeface()
{
    QFont::insertSubstitutions(u"宋体"_s, songTypefaceStandIns(QFontDatabase::families()));
}

void speakChinese(QCoreApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    QLocale::setDefault(chinese);
    // Installed with Qt on Linux; deployed beside the program on Windows.
    const QStringList directories{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QCoreApplication::applicationDirPath() + u"/translations"_s};
    const auto install = [&](const QString &catalogue) {
        auto *translator = new QTranslator(&app);
        for (const QString &directory : directories) {
            if (translator->load(chinese, catalogue, u"_"_s, directory)) {
                QCoreApplication::installTranslator(translator);
                return true;
            }
        }
        delete translator;
        return false;
    };
    // Qt's own texts; windeployqt merges every module's catalogue into qt_zh_CN.qm instead.
    if (!install(u"qtbase"_s)) {
        install(u"qt"_s);
    }
    install(u"qtwebengine"_s);
}
