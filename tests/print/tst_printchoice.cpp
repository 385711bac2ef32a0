/*
 * Table-driven checks of the pure printer-choice functions. choosePrinter picks a queue by the
 * document's paper size in millimetres. paperKey turns a size into the key under which a choice is
 * kept. decideDirectPrint chooses between printing, previewing and reporting a missing printer,
 * and directPrintNotice words the message shown after a direct print. Each _data slot lists cases
 * whose names state the rule, and the matching slot fetches one row and compares a single call's
 * result. No widgets are involved, so the test runs without a GUI application.
 */
#include <QTest>

#include "printchoice.h"

using namespace Qt::StringLiterals;

class tst_PrintChoice final : public QObject
{
    Q_OBJECT

private slots:
    void choosePrinter_data();
    void choosePrinter();
    void paperKey_data();
    void paperKey();
    void decideDirectPrint_data();
    void decideDirectPrint();
    void notice();
};

void tst_PrintChoice::choosePrinter_data()
{
    QTest::addColumn<QList<PrinterMedia>>("printers");
    QTest::addColumn<QString>("defaultPrinter");
    QTest::addColumn<QSizeF>("documentMm");
    QTest::addColumn<QString>("expected");

    const PrinterMedia office{u"office"_s, QSizeF(210, 297)};
    const PrinterMedia label{u"label"_s, QSizeF(50, 25)};
    // Against a 50 x 25 mm document the sides differ by 0.8 and 0.4 mm, inside the 1 mm tolerance
    // that the next rows pin down.
    const PrinterMedia zebra{u"zebra"_s, QSizeF(50.8, 25.4)}; // w144h72 in inches
    const PrinterMedia noMedia{u"plain"_s, QSizeF()};
    const PrinterMedia otherA4{u"office2"_s, QSizeF(210, 297)};
    const QList<PrinterMedia> lab{office, label};

    QTest::newRow("label page goes to the label printer") << lab << u"office"_s << QSizeF(50, 25) << u"label"_s;
    QTest::newRow("A4 report goes to the default printer") << lab << u"office"_s << QSizeF(210, 297) << u"office"_s;
    QTest::newRow("landscape label still matches") << lab << u"office"_s << QSizeF(25, 50) << u"label"_s;
    QTest::newRow("within 1 mm matches")
        << QList<PrinterMedia>{office, zebra} << u"office"_s << QSizeF(50, 25) << u"zebra"_s;
    // 49.7 against 50.8 is 1.1 mm off, so the label no longer matches and the default printer
    // wins.
    QTest::newRow("beyond 1 mm does not")
        << QList<PrinterMedia>{office, zebra} << u"office"_s << QSizeF(49.7, 25) << u"office"_s;
    QTest::newRow("no match falls back to the default")
        << lab << u"office"_s << QSizeF(100, 150) << u"office"_s;
    // Both printers hold A4, and the default is taken even though office2 comes first in the list.
    QTest::newRow("default preferred among matches")
        << QList<PrinterMedia>{otherA4, office} << u"office"_s << QSizeF(210, 297) << u"office"_s;
    // When the default does not match, the first matching printer in list order wins, not the
    // later office.
    QTest::newRow("first match when the default does not match")
        << QList<PrinterMedia>{otherA4, office, label} << u"label"_s << QSizeF(210, 297) << u"office2"_s;
    // A printer with an empty media size is skipped even for A4, and with no other match the
    // default is returned.
    QTest::newRow("printer without media never matches")
        << QList<PrinterMedia>{noMedia, label} << u"label"_s << QSizeF(210, 297) << u"label"_s;
    QTest::newRow("no printers at all") << QList<PrinterMedia>{} << QString() << QSizeF(210, 297) << QString();
    // An empty document size matches nothing, so it falls back to the default.
    QTest::newRow("document without size") << lab << u"office"_s << QSizeF() << u"office"_s;
}

void tst_PrintChoice::choosePrinter()
{
    QFETCH(QList<PrinterMedia>, printers);
    QFETCH(QString, defaultPrinter);
    QFETCH(QSizeF, documentMm);
    QFETCH(QString, expected);
    QCOMPARE(::choosePrinter(printers, defaultPrinter, documentMm), expected);
}

void tst_PrintChoice::paperKey_data()
{
    QTest::addColumn<QSizeF>("documentMm");
    QTest::addColumn<QString>("expected");

    QTest::newRow("A4") << QSizeF(210, 297) << u"A4"_s;
    QTest::newRow("A4 landscape is the same paper") << QSizeF(297, 210) << u"A4"_s;
    // Each side lies within 1 mm of A4, so the named size is still returned.
    QTest::newRow("A4 as the engine measures it") << QSizeF(209.9, 297.1) << u"A4"_s;
    QTest::newRow("Letter") << QSizeF(215.9, 279.4) << u"Letter"_s;
    QTest::newRow("label") << QSizeF(50, 25) << u"50x25mm"_s;
    QTest::newRow("label the other way round") << QSizeF(25, 50) << u"50x25mm"_s;
    // Sides are rounded to whole millimetres and written larger first, so 50.01 x 24.99 becomes
    // 50x25mm.
    QTest::newRow("label in points, rounded") << QSizeF(50.01, 24.99) << u"50x25mm"_s;
    // 212 is 2 mm from 210, so the A4 name is not used and the key becomes 297x212mm.
    QTest::newRow("near A4 but beyond 1 mm") << QSizeF(212, 297) << u"297x212mm"_s;
    QTest::newRow("no size") << QSizeF() << QString();
}

void tst_PrintChoice::paperKey()
{
    QFETCH(QSizeF, documentMm);
    QFETCH(QString, expected);
    QCOMPARE(::paperKey(documentMm), expected);
}

void tst_PrintChoice::decideDirectPrint_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<DirectPrint>("expected");

    const QStringList lab{u"office"_s, u"label"_s};
    QTest::newRow("no choice") << QString() << lab << DirectPrint::Preview;
    QTest::newRow("chosen printer there") << u"label"_s << lab << DirectPrint::Print;
    // A chosen printer that is no longer listed gives PrinterGone: neither Print on another
    // printer nor Preview.
    QTest::newRow("chosen printer gone: never elsewhere") << u"label2"_s << lab << DirectPrint::PrinterGone;
    QTest::newRow("no printers at all") << u"label"_s << QStringList{} << DirectPrint::PrinterGone;
}

void tst_PrintChoice::decideDirectPrint()
{
    QFETCH(QString, chosen);
    QFETCH(QStringList, available);
    QFETCH(DirectPrint, expected);
    QCOMPARE(::decideDirectPrint(chosen, available), expected);
}

void tst_PrintChoice::notice()
{
    // The size in the notice is rounded to whole millimetres, so 50.01 x 24.99 is shown as 50×25.
    QCOMPARE(directPrintNotice(1, u"label"_s, QSizeF(50.01, 24.99)), u"已打印 1 页到 label（50×25 毫米）"_s);
}

QTEST_GUILESS_MAIN(tst_PrintChoice)
#include "tst_printchoice.moc"
