#include <QTest>

#include "printpreviewrules.h"

using namespace Qt::StringLiterals;
using Ranges = QList<QPair<int, int>>;

class tst_PrintPreviewRules final : public QObject
{
    Q_OBJECT

private slots:
    void pageRanges_data();
    void pageRanges();
    void paperSetByDocument_data();
    void paperSetByDocument();
    void newPdfNeeded_data();
    void newPdfNeeded();
    void pageMargins_data();
    void pageMargins();
    void jobTitle_data();
    void jobTitle();
};

void tst_PrintPreviewRules::pageRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<Ranges>("ranges");

    const Ranges all;
    QTest::newRow("empty: every page") << u""_s << 10 << true << all;
    QTest::newRow("blank") << u"  "_s << 10 << true << all;
    QTest::newRow("one page") << u"3"_s << 10 << true << Ranges{{3, 3}};
    QTest::newRow("list and range") << u"1-3, 5"_s << 10 << true << Ranges{{1, 3}, {5, 5}};
    QTest::newRow("unsorted, overlapping") << u"7-9,2,8-10,1"_s << 10 << true
                                           << Ranges{{1, 2}, {7, 10}};
    QTest::newRow("adjacent merge") << u"1-2,3-4"_s << 10 << true << Ranges{{1, 4}};
    QTest::newRow("open end") << u"8-"_s << 10 << true << Ranges{{8, 10}};
    QTest::newRow("open start") << u"-2"_s << 10 << true << Ranges{{1, 2}};
    QTest::newRow("whole document is every page") << u"1-10"_s << 10 << true << all;
    QTest::newRow("full-width input") << u"１－３，５"_s << 10 << true << Ranges{{1, 3}, {5, 5}};
    QTest::newRow("Chinese list comma") << u"2、4"_s << 10 << true << Ranges{{2, 2}, {4, 4}};
    QTest::newRow("beyond the end") << u"9-11"_s << 10 << false << all;
    QTest::newRow("page zero") << u"0"_s << 10 << false << all;
    QTest::newRow("backwards") << u"5-3"_s << 10 << false << all;
    QTest::newRow("words") << u"first"_s << 10 << false << all;
    QTest::newRow("lone dash") << u"-"_s << 10 << false << all;
    QTest::newRow("only commas") << u",,"_s << 10 << false << all;
    QTest::newRow("two dashes") << u"1-2-3"_s << 10 << false << all;
    QTest::newRow("huge number") << u"99999999999"_s << 10 << false << all;
    QTest::newRow("no pages") << u"1"_s << 0 << false << all;
}

void tst_PrintPreviewRules::pageRanges()
{
    QFETCH(QString, text);
    QFETCH(int, pages);
    QFETCH(bool, valid);
    QFETCH(Ranges, ranges);
    const auto parsed = parsePageRanges(text, pages);
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QCOMPARE(*parsed, ranges);
        QVERIFY(pagesInRanges(*parsed, pages) <= pages);
    }
}

void tst_PrintPreviewRules::paperSetByDocument_data()
{
    QTest::addColumn<QSizeF>("firstPage");
    QTest::addColumn<QPageLayout>("requested");
    QTest::addColumn<bool>("set");

    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                         QPageLayout::Millimeter);
    QPageLayout a4Landscape = a4;
    a4Landscape.setOrientation(QPageLayout::Landscape);
    const double mm = 72.0 / 25.4;
    QTest::newRow("A4 as asked") << QSizeF(595.3, 841.9) << a4 << false;
    QTest::newRow("rounding of the engine") << QSizeF(595.0, 842.0) << a4 << false;
    QTest::newRow("label 50x25") << QSizeF(50 * mm, 25 * mm) << a4 << true;
    QTest::newRow("landscape page asked portrait") << QSizeF(841.9, 595.3) << a4 << true;
    QTest::newRow("landscape as asked") << QSizeF(841.9, 595.3) << a4Landscape << false;
    QTest::newRow("Letter for A4") << QSizeF(612, 792) << a4 << true;
    QTest::newRow("served PDF: nothing asked") << QSizeF(612, 792) << QPageLayout() << false;
}

void tst_PrintPreviewRules::paperSetByDocument()
{
    QFETCH(QSizeF, firstPage);
    QFETCH(QPageLayout, requested);
    QFETCH(bool, set);
    QCOMPARE(documentSetsPaper(firstPage, requested), set);
}

void tst_PrintPreviewRules::newPdfNeeded_data()
{
    QTest::addColumn<bool>("documentSets");
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("needed");

    QTest::newRow("nothing changed") << false << int(QPageSize::A4) << int(QPageLayout::Portrait)
                                     << false;
    QTest::newRow("other paper") << false << int(QPageSize::A5) << int(QPageLayout::Portrait)
                                 << true;
    QTest::newRow("turned") << false << int(QPageSize::A4) << int(QPageLayout::Landscape) << true;
    QTest::newRow("page sets its paper")
        << true << int(QPageSize::A5) << int(QPageLayout::Landscape) << false;
}

void tst_PrintPreviewRules::newPdfNeeded()
{
    QFETCH(bool, documentSets);
    QFETCH(int, paper);
    QFETCH(int, orientation);
    QFETCH(bool, needed);
    const QPageLayout current(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    const QPageLayout wanted{QPageSize(QPageSize::PageSizeId(paper)),
                             QPageLayout::Orientation(orientation), QMarginsF()};
    QCOMPARE(needsNewPdf(documentSets, current, wanted), needed);
}

void tst_PrintPreviewRules::pageMargins_data()
{
    QTest::addColumn<QVariant>("declared");
    QTest::addColumn<QMarginsF>("margins");

    const QMarginsF fallback(10, 10, 10, 10);
    QTest::newRow("none declared") << QVariant() << fallback;
    QTest::newRow("all four") << QVariant(QVariantList{30.0, 25.0, 20.0, 15.0})
                              << QMarginsF(15, 30, 25, 20);
    QTest::newRow("some sides") << QVariant(QVariantList{5.0, QVariant(), 0.0, QVariant()})
                                << QMarginsF(10, 5, 10, 0);
    QTest::newRow("negative or absurd") << QVariant(QVariantList{-3.0, 500.0, 12.0, 12.0})
                                        << QMarginsF(12, 10, 10, 12);
    QTest::newRow("wrong shape") << QVariant(QVariantList{1.0, 2.0}) << fallback;
    QTest::newRow("text") << QVariant(QVariantList{u"2cm"_s, 1.0, 1.0, 1.0})
                          << QMarginsF(1, 10, 1, 1);
}

void tst_PrintPreviewRules::pageMargins()
{
    QFETCH(QVariant, declared);
    QFETCH(QMarginsF, margins);
    QCOMPARE(pageMarginsFrom(declared, QMarginsF(10, 10, 10, 10)), margins);
}

void tst_PrintPreviewRules::jobTitle_data()
{
    QTest::addColumn<QString>("pageTitle");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("jobTitle");
    const QUrl report(u"http://lims.example:8080/lims/report?id=7"_s);
    QTest::newRow("the page's title") << u" 检验报告 R-7 "_s << report << u"检验报告 R-7"_s;
    QTest::newRow("no title") << QString() << report << u"lims.example"_s;
    QTest::newRow("the address as the engine's title")
        << u"lims.example:8080/lims/report?id=7"_s << report << u"lims.example"_s;
    QTest::newRow("the whole address as title") << report.toString() << report << u"lims.example"_s;
    QTest::newRow("a title that is part of the address") << u"lims"_s << report << u"lims"_s;
    QTest::newRow("a local file") << QString() << QUrl(u"file:///tmp/report.pdf"_s) << u"report.pdf"_s;
    QTest::newRow("nothing") << QString() << QUrl() << QString();
}

void tst_PrintPreviewRules::jobTitle()
{
    QFETCH(QString, pageTitle);
    QFETCH(QUrl, url);
    QFETCH(QString, jobTitle);
    QCOMPARE(printJobTitle(pageTitle, url), jobTitle);
}

QTEST_APPLESS_MAIN(tst_PrintPreviewRules)
#include "tst_printpreviewrules.moc"
