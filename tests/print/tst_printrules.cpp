// The print path's small decisions: pages of a range, the raster resolution, the CUPS options.
#include <QTest>

#include "cupsjob.h"
#include "printresult.h"
#include "rasterjob.h"

using namespace Qt::StringLiterals;
using Ranges = QList<QPair<int, int>>;
using Options = QList<QPair<QByteArray, QByteArray>>;

class tst_PrintRules final : public QObject
{
    Q_OBJECT

private slots:
    void selectedPages_data();
    void selectedPages();
    void rasterDpi_data();
    void rasterDpi();
    void cupsJobOptions_data();
    void cupsJobOptions();
};

void tst_PrintRules::selectedPages_data()
{
    QTest::addColumn<Ranges>("ranges");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("every page") << Ranges{} << 3 << QList<int>{0, 1, 2};
    QTest::newRow("one range") << Ranges{{2, 3}} << 5 << QList<int>{1, 2};
    QTest::newRow("ranges in the order given") << Ranges{{5, 5}, {1, 2}} << 5 << QList<int>{4, 0, 1};
    QTest::newRow("range past the end is cut") << Ranges{{3, 99}} << 4 << QList<int>{2, 3};
    QTest::newRow("range wholly past the end") << Ranges{{7, 9}} << 4 << QList<int>{};
    QTest::newRow("page 0 and below are dropped") << Ranges{{-1, 1}} << 4 << QList<int>{0};
    QTest::newRow("empty document") << Ranges{} << 0 << QList<int>{};
}

void tst_PrintRules::selectedPages()
{
    QFETCH(Ranges, ranges);
    QFETCH(int, pageCount);
    QFETCH(QList<int>, expected);
    QCOMPARE(::selectedPages(ranges, pageCount), expected);
}

void tst_PrintRules::rasterDpi_data()
{
    QTest::addColumn<QList<int>>("supported");
    QTest::addColumn<int>("expected");

    QTest::newRow("label printer") << QList<int>{203} << 203;
    QTest::newRow("finest up to 600") << QList<int>{300, 600, 1200} << 600;
    QTest::newRow("only finer ones: 600") << QList<int>{1200, 2400} << 600;
    QTest::newRow("Qt's 72 dpi stand-in is no resolution") << QList<int>{72} << 300;
    QTest::newRow("72 beside a real one") << QList<int>{72, 203} << 203;
    QTest::newRow("none named") << QList<int>{} << 300;
}

void tst_PrintRules::rasterDpi()
{
    QFETCH(QList<int>, supported);
    QFETCH(int, expected);
    QCOMPARE(::rasterDpi(supported), expected);
}

void tst_PrintRules::cupsJobOptions_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<Ranges>("ranges");
    QTest::addColumn<int>("duplex");
    QTest::addColumn<QByteArray>("media");
    QTest::addColumn<Options>("expected");

    QTest::newRow("defaults: one copy, the printer's own sides and paper")
        << 1 << Ranges{} << int(DuplexMode::PrinterDefault) << QByteArray() << Options{{"copies", "1"}};
    QTest::newRow("copies below one print once") << 0 << Ranges{} << int(DuplexMode::PrinterDefault) << QByteArray()
                                                 << Options{{"copies", "1"}};
    QTest::newRow("everything chosen")
        << 3 << Ranges{{1, 2}, {5, 5}} << int(DuplexMode::ShortEdge) << QByteArray("iso_a4_210x297mm")
        << Options{{"copies", "3"}, {"page-ranges", "1-2,5-5"}, {"sides", "two-sided-short-edge"},
                   {"media", "iso_a4_210x297mm"}};
    QTest::newRow("one-sided") << 1 << Ranges{} << int(DuplexMode::OneSided) << QByteArray()
                               << Options{{"copies", "1"}, {"sides", "one-sided"}};
    QTest::newRow("long edge") << 1 << Ranges{} << int(DuplexMode::LongEdge) << QByteArray()
                               << Options{{"copies", "1"}, {"sides", "two-sided-long-edge"}};
}

void tst_PrintRules::cupsJobOptions()
{
    QFETCH(int, copies);
    QFETCH(Ranges, ranges);
    QFETCH(int, duplex);
    QFETCH(QByteArray, media);
    QFETCH(Options, expected);
    PrintRequest request;
    request.copies = copies;
    request.pageRanges = ranges;
    request.duplex = DuplexMode(duplex);
    QCOMPARE(::cupsJobOptions(request, media), expected);
}

QTEST_GUILESS_MAIN(tst_PrintRules)
#include "tst_printrules.moc"
