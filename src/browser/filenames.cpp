#include "filenames.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace {

bool isInvisibleControl(char32_t c)
{
    // Unicode's bidirectional marks, embeddings, overrides and isolates, and the byte order mark.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E
           || c == 0x200F || c == 0x061C || c == 0xFEFF;
}

bool isForbidden(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || isInvisibleControl(c)
           || QStringView(u"<>:\"/\\|?*").contains(QChar(c));
}

QString trimmed(QString name)
{
    qsizetype start = 0;
    while (start < name.size() && (name[start] == u'.' || name[start].isSpace()))
        ++start;
    qsizetype end = name.size();
    while (end > start && (name[end - 1] == u'.' || name[end - 1].isSpace()))
        --end;
    return name.mid(start, end - start);
}

bool fits(const QString &name)
{
    return name.size() <= maxFileNameLength && name.toUtf8().size() <= maxFileNameBytes;
}

} // namespace

QString safeFileName(const QString &suggested)
{
    QString name;
    name.reserve(suggested.size());
    for (const char32_t c : suggested.toUcs4()) {
        if (isForbidden(c))
            continue;
        name += QString::fromUcs4(&c, 1);
    }
    name = trimmed(name);

    // Windows opens the device instead of the file for these stems, whatever the extension.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const qsizetype firstDot = name.indexOf(u'.');
    if (device.match(name.left(firstDot < 0 ? name.size() : firstDot).trimmed()).hasMatch())
        name.prepend(u'_');

    if (!fits(name)) {
        // The extension is what decides how the file opens: it stays; the stem gives way.
        const qsizetype lastDot = name.lastIndexOf(u'.');
        QString extension =
            lastDot > 0 && name.size() - lastDot <= 16 ? name.mid(lastDot) : QString();
        QString stem = name.left(name.size() - extension.size());
        while (!stem.isEmpty() && !fits(stem + extension)) {
            stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
        }
        name = trimmed(stem) + extension;
        if (!fits(name))
            name = name.left(maxFileNameLength);
    }
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(QStringLiteral("download"));
    return name;
}

bool canCreateFilesIn(const QString &folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".probe-XXXXXX")));
    return probe.open();
}
