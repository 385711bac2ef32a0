#include <QTest>

#include "printchoice.h"

using namespace Qt::StringLiterals;

class tst_PrintChoice final : public QObject
{
    Q_OBJECT

private slots:
    void choosePrinter_data();
    void choosePrinter();
};

void tst_PrintChoice::choosePrinter_data()
{
    QTest::addColumn<QList<PrinterMedia>>("printers");
    QTest::addColumn<QString>("defaultPrinter");
    QTest::addColumn<QSizeF>("documentMm");
    QTest::addColumn<QString>("expected");

    const PrinterMedia office{u"office"_s, QSizeF(210, 297)};
    const PrinterMedia label{u"label"_s, QSizeF(50, 25)};
    const PrinterMedia zebra{u"zebra"_s, QSizeF(50.8, 25.4)}; // w144h72 in inches
    const PrinterMedia noMedia{u"plain"_s, QSizeF()};
    const PrinterMedia otherA4{u"office2"_s, QSizeF(210, 297)};
    const QList<PrinterMedia> lab{office, label};

    QTest::newRow("label page goes to the label printer") << lab << u"office"_s << QSizeF(50, 25) << u"label"_s;
    QTest::newRow("A4 report goes to the default printer") << lab << u"office"_s << QSizeF(210, 297) << u"office"_s;
    QTest::newRow("landscape label still matches") << lab << u"office"_s << QSizeF(25, 50) << u"label"_s;
    QTest::newRow("within 1 mm matches")
        << QList<PrinterMedia>{office, zebra} << u"office"_s << QSizeF(50, 25) << u"zebra"_s;
    QTest::newRow("beyond 1 mm does not")
        << QList<PrinterMedia>{office, zebra} << u"office"_s << QSizeF(49.7, 25) << u"office"_s;
    QTest::newRow("no match falls back to the default")
        << lab << u"office"_s << QSizeF(100, 150) << u"office"_s;
    QTest::newRow("default preferred among matches")
        << QList<PrinterMedia>{otherA4, office} << u"office"_s << QSizeF(210, 297) << u"office"_s;
    QTest::newRow("first match when the default does not match")
        << QList<PrinterMedia>{otherA4, office, label} << u"label"_s << QSizeF(210, 297) << u"office2"_s;
    QTest::newRow("printer without media never matches")
        << QList<PrinterMedia>{noMedia, label} << u"label"_s << QSizeF(210, 297) << u"label"_s;
    QTest::newRow("no printers at all") << QList<PrinterMedia>{} << QString() << QSizeF(210, 297) << QString();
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

QTEST_GUILESS_MAIN(tst_PrintChoice)
#include "tst_printchoice.moc"
