#include "statustexts.h"

#include <QCoreApplication>

namespace {

// Year, month, day, hour, minute, second.
QString clockPattern()
{
    return QCoreApplication::translate("TForm_Main", "%1年%2月%3日 %4:%5:%6");
}

} // namespace

QString clockText(const QDateTime &time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    const auto twoDigits = [](int value) { return QString::number(value).rightJustified(2, u'0'); };
    return clockPattern().arg(QString::number(date.year()).rightJustified(4, u'0'),
                              QString::number(date.month()), QString::number(date.day()),
                              twoDigits(clock.hour()), twoDigits(clock.minute()),
                              twoDigits(clock.second()));
}

QString widestClockText()
{
    const QString eights = QStringLiteral("88");
    return clockPattern().arg(eights + eights, eights, eights, eights, eights, eights);
}

QString contactLine(const QString &email, const QString &qq, const QString &phone)
{
    // Full-width colons, ideographic spaces between the parts.
    return QCoreApplication::translate("TForm_Main", "E_Mail：%1　QQ：%2　电话：%3")
        .arg(email, qq, phone);
}

QString exitQuestionText(const QString &question, int unfinishedDownloads)
{
    if (unfinishedDownloads <= 0)
        return question;
    return question
           + QCoreApplication::translate("TForm_Main", "\n有 %1 个下载未完成")
                 .arg(unfinishedDownloads);
}
