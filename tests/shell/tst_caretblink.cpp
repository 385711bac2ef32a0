#include <QtTest>

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>

#include "caretblink.h"
#include "platform.h"

using namespace Qt::StringLiterals;

namespace {

struct Entry
{
    int type; // 0 integer, 1 string, 2 colour
    QByteArray name;
    qint64 value = 0;
    QByteArray text = {};
};

// An XSettings property value as a settings daemon writes it, in either byte order.
QByteArray encode(const QList<Entry> &entries, bool bigEndian = false, qint64 count = -1)
{
    QByteArray out;
    const auto card = [&out, bigEndian](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
            out.append(char((value >> shift) & 0xff));
        }
    };
    const auto pad = [&out] {
        while (out.size() % 4)
            out.append('\0');
    };
    out.append(bigEndian ? '\1' : '\0');
    out.append(3, '\0');
    card(7, 4); // serial
    card(quint32(count < 0 ? entries.size() : count), 4);
    for (const Entry &entry : entries) {
        out.append(char(entry.type));
        out.append('\0');
        card(quint32(entry.name.size()), 2);
        out.append(entry.name);
        pad();
        card(3, 4); // last change
        if (entry.type == 0) {
            card(quint32(entry.value), 4);
        } else if (entry.type == 1) {
            card(quint32(entry.text.size()), 4);
            out.append(entry.text);
            pad();
        } else {
            card(0xffff, 2);
            card(0x8000, 2);
            card(0, 2);
            card(0xffff, 2);
        }
    }
    return out;
}

// What GNOME's settings daemon publishes around the caret's settings (a part of it).
QList<Entry> gnomeLike(int blink, int blinkTime)
{
    return {{1, "Net/ThemeName", 0, "Adwaita"},
            {0, "Net/CursorBlink", blink},
            {2, "Gtk/ColorScheme"},
            {0, "Net/CursorBlinkTime", blinkTime},
            {1, "Gtk/FontName", 0, "Cantarell 11"},
            {0, "Xft/DPI", 98304}};
}

using Caret = std::optional<DesktopCaret>;

} // namespace

Q_DECLARE_METATYPE(Caret)

class TestCaretBlink final : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void everyCutIsRefused_data();
    void everyCutIsRefused();
    void flashTime_data();
    void flashTime();
    void readsTheRunningDaemon();
};

void TestCaretBlink::parse_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<Caret>("expected");

    QTest::newRow("gnome defaults") << encode(gnomeLike(1, 1200)) << Caret(DesktopCaret{1, 1200});
    QTest::newRow("most significant byte first")
        << encode(gnomeLike(1, 1060), true) << Caret(DesktopCaret{1, 1060});
    QTest::newRow("blink off") << encode(gnomeLike(0, 1200)) << Caret(DesktopCaret{0, 1200});
    QTest::newRow("negative time kept as said")
        << encode({{0, "Net/CursorBlinkTime", -5}}) << Caret(DesktopCaret{std::nullopt, -5});
    QTest::newRow("daemon without caret settings")
        << encode({{1, "Net/ThemeName", 0, "Adwaita"}}) << Caret(DesktopCaret{});
    QTest::newRow("no settings at all") << encode({}) << Caret(DesktopCaret{});
    QTest::newRow("name that only starts alike")
        << encode({{0, "Net/CursorBlinkTimeout", 10}}) << Caret(DesktopCaret{});
    QTest::newRow("empty") << QByteArray() << Caret();
    QTest::newRow("unknown byte order")
        << QByteArray(encode(gnomeLike(1, 1200)).replace(0, 1, QByteArrayView("\x02", 1))) << Caret();
    QTest::newRow("unknown value type") << encode({{3, "Net/CursorBlink", 1}}) << Caret();
    QTest::newRow("more entries announced than present")
        << encode(gnomeLike(1, 1200), false, 7) << Caret();
    QTest::newRow("huge entry count") << encode({}, false, 0xffffffff) << Caret();
    QTest::newRow("string longer than the blob")
        << encode({{1, "Net/ThemeName", 0, "Adwaita"}}).replace(36, 4, QByteArrayView("\xff\xff\xff\x7f", 4))
        << Caret();
}

void TestCaretBlink::parse()
{
    QFETCH(QByteArray, blob);
    QFETCH(Caret, expected);
    QCOMPARE(parseXSettingsCaret(blob), expected);
}

void TestCaretBlink::everyCutIsRefused_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::newRow("little endian") << encode(gnomeLike(1, 1200));
    QTest::newRow("big endian") << encode(gnomeLike(0, 900), true);
}

void TestCaretBlink::everyCutIsRefused()
{
    // A property read while the daemon rewrites it, or cut by the read's bound, is refused
    // whole: never half read, never read past its end.
    QFETCH(QByteArray, blob);
    QVERIFY(parseXSettingsCaret(blob));
    for (qsizetype length = 0; length < blob.size(); ++length)
        QVERIFY2(!parseXSettingsCaret(QByteArrayView(blob).first(length)),
                 qPrintable(u"cut at %1"_s.arg(length)));
}

void TestCaretBlink::flashTime_data()
{
    QTest::addColumn<Caret>("desktop");
    QTest::addColumn<int>("qt");
    QTest::addColumn<int>("expected");

    QTest::newRow("daemon: gnome") << Caret(DesktopCaret{1, 1200}) << 1000 << 1200;
    QTest::newRow("daemon: own cycle") << Caret(DesktopCaret{1, 800}) << 1000 << 800;
    QTest::newRow("daemon: blink off") << Caret(DesktopCaret{0, 1200}) << 1000 << 0;
    QTest::newRow("daemon: off, no time") << Caret(DesktopCaret{0, std::nullopt}) << 1000 << 0;
    QTest::newRow("daemon: too short") << Caret(DesktopCaret{1, 20}) << 1000 << 100;
    QTest::newRow("daemon: zero") << Caret(DesktopCaret{std::nullopt, 0}) << 1000 << 100;
    QTest::newRow("daemon: says nothing") << Caret(DesktopCaret{}) << 1000 << 1200;
    QTest::newRow("daemon overrides the theme") << Caret(DesktopCaret{1, 1500}) << 900 << 1500;
    QTest::newRow("no daemon: qt fallback") << Caret() << 1000 << 1200;
    QTest::newRow("no daemon: theme's value") << Caret() << 900 << 900;
    QTest::newRow("no daemon: theme says off") << Caret() << 0 << 0;
}

void TestCaretBlink::flashTime()
{
    QFETCH(Caret, desktop);
    QFETCH(int, qt);
    QFETCH(int, expected);
    QCOMPARE(caretFlashTime(desktop, qt), expected);
}

void TestCaretBlink::readsTheRunningDaemon()
{
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("the desktop's settings daemon is an X11 matter");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString config = folder.filePath(u"xsettingsd.conf"_s);
    const auto write = [&config](const QByteArray &text) {
        QFile file(config);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    QVERIFY(write("Net/CursorBlink 1\nNet/CursorBlinkTime 900\nNet/ThemeName \"Adwaita\"\n"));

    // Nothing owns the selection on the test's display yet: Qt's fallback becomes GTK's default.
    QCOMPARE(Platform::caretFlashTime(1000), 1200);
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.start(u"xsettingsd"_s, {u"-c"_s, config});
    QVERIFY2(daemon.waitForStarted(), "xsettingsd (scripts/deps.sh installs it)");
    const auto stop = qScopeGuard([&daemon] {
        daemon.terminate();
        if (!daemon.waitForFinished(5000))
            daemon.kill();
        daemon.waitForFinished(5000);
    });
    QTRY_COMPARE(Platform::caretFlashTime(1000), 900);

    // The daemon reloads its file on SIGHUP; blinking switched off is honoured.
    QVERIFY(write("Net/CursorBlink 0\nNet/CursorBlinkTime 900\n"));
    QVERIFY(::kill(pid_t(daemon.processId()), SIGHUP) == 0);
    QTRY_COMPARE(Platform::caretFlashTime(1000), 0);
}

QTEST_MAIN(TestCaretBlink)
#include "tst_caretblink.moc"
