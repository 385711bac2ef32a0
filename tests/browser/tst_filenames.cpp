#include <QTest>

#include "filenames.h"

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
    QTest::newRow("plain") << u"lab-data.bin"_qs << u"lab-data.bin"_qs;
    QTest::newRow("Chinese") << u"样品报告 2024.xlsx"_qs << u"样品报告 2024.xlsx"_qs;
    QTest::newRow("right-to-left override") << u"report\u202Efdp.exe"_qs << u"reportfdp.exe"_qs;
    QTest::newRow("isolates and marks")
        << u"a\u2066b\u2069\u200E\u200F\u061C\uFEFFc.txt"_qs << u"abc.txt"_qs;
    QTest::newRow("control characters")
        << u"line\nbreak\tand\u0007bell\u0085.csv"_qs << u"linebreakandbell.csv"_qs;
    QTest::newRow("folder parts") << u"../../etc/passwd"_qs << u"etcpasswd"_qs;
    QTest::newRow("Windows folder parts") << u"C:\\Windows\\evil.dll"_qs << u"CWindowsevil.dll"_qs;
    QTest::newRow("characters Windows refuses") << u"a<b>c:d\"e|f?g*h.txt"_qs << u"abcdefgh.txt"_qs;
    QTest::newRow("dot file") << u".bashrc"_qs << u"bashrc"_qs;
    QTest::newRow("leading dots and spaces") << u" ..hidden.txt"_qs << u"hidden.txt"_qs;
    QTest::newRow("trailing dots and spaces") << u"report.pdf. . "_qs << u"report.pdf"_qs;
    QTest::newRow("device name") << u"CON"_qs << u"_CON"_qs;
    QTest::newRow("device name with extension") << u"nul.txt"_qs << u"_nul.txt"_qs;
    QTest::newRow("device name, two extensions") << u"Com1.tar.gz"_qs << u"_Com1.tar.gz"_qs;
    QTest::newRow("LPT9") << u"lpt9.log"_qs << u"_lpt9.log"_qs;
    QTest::newRow("not a device name") << u"CONSOLE.txt"_qs << u"CONSOLE.txt"_qs;
    QTest::newRow("COM0 is no device") << u"COM0.txt"_qs << u"COM0.txt"_qs;
    QTest::newRow("nothing left") << u"\u202E..."_qs << u"download"_qs;
    QTest::newRow("empty") << QString() << u"download"_qs;
    QTest::newRow("emoji kept") << u"ok👍.png"_qs << u"ok👍.png"_qs;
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
    QTest::newRow("Latin") << QString(400, u'a') + u".pdf"_qs << u".pdf"_qs;
    QTest::newRow("Chinese, limited by bytes") << QString(200, u'样') + u".xlsx"_qs << u".xlsx"_qs;
    QTest::newRow("emoji never split")
        << QString(20, u'b') + u"😀"_qs.repeated(100) + u".txt"_qs << u".txt"_qs;
    QTest::newRow("no extension") << QString(300, u'x') << QString();
    QTest::newRow("a dot far back is no extension") << u"v1."_qs + QString(300, u'y') << QString();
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
