#include <QTest>

#include "filenames.h"

using namespace Qt::StringLiterals;

class tst_FileNames : public QObject
{
    Q_OBJECT

private slots:
    void cleaned_data();
    void cleaned();
    void longNamesKeepTheirExtension_data();
    void longNamesKeepTheirExtension();
};

void tst_FileNames::cleaned_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("offered");
    QTest::newRow("plain") << u"lab-data.bin"_s << u"lab-data.bin"_s;
    QTest::newRow("Chinese") << u"样品报告 2024.xlsx"_s << u"样品报告 2024.xlsx"_s;
    QTest::newRow("right-to-left override") << u"report\u202Efdp.exe"_s << u"reportfdp.exe"_s;
    QTest::newRow("isolates and marks")
        << u"a\u2066b\u2069\u200E\u200F\u061C\uFEFFc.txt"_s << u"abc.txt"_s;
    QTest::newRow("control characters")
        << u"line\nbreak\tand\u0007bell\u0085.csv"_s << u"linebreakandbell.csv"_s;
    QTest::newRow("folder parts") << u"../../etc/passwd"_s << u"etcpasswd"_s;
    QTest::newRow("Windows folder parts") << u"C:\\Windows\\evil.dll"_s << u"CWindowsevil.dll"_s;
    QTest::newRow("characters Windows refuses") << u"a<b>c:d\"e|f?g*h.txt"_s << u"abcdefgh.txt"_s;
    QTest::newRow("dot file") << u".bashrc"_s << u"bashrc"_s;
    QTest::newRow("leading dots and spaces") << u" ..hidden.txt"_s << u"hidden.txt"_s;
    QTest::newRow("trailing dots and spaces") << u"report.pdf. . "_s << u"report.pdf"_s;
    QTest::newRow("device name") << u"CON"_s << u"_CON"_s;
    QTest::newRow("device name with extension") << u"nul.txt"_s << u"_nul.txt"_s;
    QTest::newRow("device name, two extensions") << u"Com1.tar.gz"_s << u"_Com1.tar.gz"_s;
    QTest::newRow("LPT9") << u"lpt9.log"_s << u"_lpt9.log"_s;
    QTest::newRow("not a device name") << u"CONSOLE.txt"_s << u"CONSOLE.txt"_s;
    QTest::newRow("COM0 is no device") << u"COM0.txt"_s << u"COM0.txt"_s;
    QTest::newRow("nothing left") << u"\u202E..."_s << u"download"_s;
    QTest::newRow("empty") << QString() << u"download"_s;
    QTest::newRow("emoji kept") << u"ok👍.png"_s << u"ok👍.png"_s;
}

void tst_FileNames::cleaned()
{
    QFETCH(QString, suggested);
    QFETCH(QString, offered);
    QCOMPARE(safeFileName(suggested), offered);
}

void tst_FileNames::longNamesKeepTheirExtension_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("extension");
    QTest::newRow("Latin") << QString(400, u'a') + u".pdf"_s << u".pdf"_s;
    QTest::newRow("Chinese, limited by bytes") << QString(200, u'样') + u".xlsx"_s << u".xlsx"_s;
    QTest::newRow("emoji never split")
        << QString(20, u'b') + u"😀"_s.repeated(100) + u".txt"_s << u".txt"_s;
    QTest::newRow("no extension") << QString(300, u'x') << QString();
    QTest::newRow("a dot far back is no extension") << u"v1."_s + QString(300, u'y') << QString();
}

void tst_FileNames::longNamesKeepTheirExtension()
{
    QFETCH(QString, suggested);
    QFETCH(QString, extension);
    const QString name = safeFileName(suggested);
    QVERIFY2(name.size() <= maxFileNameLength, qPrintable(name));
    QVERIFY2(name.toUtf8().size() <= maxFileNameBytes, qPrintable(name));
    QVERIFY(name.size() >= 60); // shortened, not emptied
    QVERIFY(name.endsWith(extension));
    QVERIFY(suggested.startsWith(name.left(name.size() - extension.size())));
    QVERIFY(!name.back().isHighSurrogate());
    QCOMPARE(safeFileName(name), name); // already safe names stay as they are
}

QTEST_APPLESS_MAIN(tst_FileNames)
#include "tst_filenames.moc"
