/*
 * Table-driven checks of the preview's pure rules, run without any application object. They cover
 * parsing page-range text into sorted, merged ranges, and deciding whether a PDF's first page
 * fixes its own paper. They also check whether a paper or orientation change needs a new PDF, how
 * declared page margins are read, how a job title is built from page title and address, and how a
 * page image is split into pieces for drawing. Each test slot fetches one row and compares one
 * call's result, and pieces also checks coverage and overlap.
 */
#include <QRegion>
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
    void pieces_data();
    void pieces();
};

void tst_PrintPreviewRules::pageRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<Ranges>("ranges");

    // An empty list means every page. The invalid rows reuse it only because their ranges are
    // never compared.
    const Ranges all;
    QTest::newRow("empty: every page") << u""_s << 10 << true << all;
    QTest::newRow("blank") << u"  "_s << 10 << true << all;
    QTest::newRow("one page") << u"3"_s << 10 << true << Ranges{{3, 3}};
    QTest::newRow("list and range") << u"1-3, 5"_s << 10 << true << Ranges{{1, 3}, {5, 5}};
    // Ranges are sorted and merged: 7-9 and 8-10 join into 7-10, and 1 and 2 into 1-2.
    QTest::newRow("unsorted, overlapping") << u"7-9,2,8-10,1"_s << 10 << true
                                           << Ranges{{1, 2}, {7, 10}};
    // Ranges that only touch merge too, since 2 and 3 are neighbours, giving 1-4.
    QTest::newRow("adjacent merge") << u"1-2,3-4"_s << 10 << true << Ranges{{1, 4}};
    QTest::newRow("open end") << u"8-"_s << 10 << true << Ranges{{8, 10}};
    QTest::newRow("open start") << u"-2"_s << 10 << true << Ranges{{1, 2}};
    // A range that covers all 10 pages collapses to the empty every-page list.
    QTest::newRow("whole document is every page") << u"1-10"_s << 10 << true << all;
    // Full-width digits, dash and comma are read like their ASCII forms.
    QTest::newRow("full-width input") << u"１－３，５"_s << 10 << true << Ranges{{1, 3}, {5, 5}};
    QTest::newRow("Chinese list comma") << u"2、4"_s << 10 << true << Ranges{{2, 2}, {4, 4}};
    QTest::newRow("beyond the end") << u"9-11"_s << 10 << false << all;
    QTest::newRow("page zero") << u"0"_s << 10 << false << all;
    QTest::newRow("backwards") << u"5-3"_s << 10 << false << all;
    QTest::newRow("words") << u"first"_s << 10 << false << all;
    QTest::newRow("lone dash") << u"-"_s << 10 << false << all;
    QTest::newRow("only commas") << u",,"_s << 10 << false << all;
    QTest::newRow("two dashes") << u"1-2-3"_s << 10 << false << all;
    // A number beyond int range is rejected.
    QTest::newRow("huge number") << u"99999999999"_s << 10 << false << all;
    // With no pages, even page 1 is out of range.
    QTest::newRow("no pages") << u"1"_s << 0 << false << all;
}

void tst_PrintPreviewRules::pageRanges()
{
    QFETCH(QString, text);
    QFETCH(int, pages);
    QFETCH(bool, valid);
    QFETCH(Ranges, ranges);
    const auto parsed = parsePageRanges(text, pages);
    // has_value() is false for text that does not give a usable selection.
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QCOMPARE(*parsed, ranges);
        // pagesInRanges counts the selected pages, and the count must never exceed the document's
        // pages.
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
    // This is points per millimetre, so 50 * mm is 50 mm in points.
    const double mm = 72.0 / 25.4;
    // 595.3 x 841.9 points is A4. The next row shows that 595 x 842, within rounding, still counts
    // as the paper asked for.
    QTest::newRow("A4 as asked") << QSizeF(595.3, 841.9) << a4 << false;
    QTest::newRow("rounding of the engine") << QSizeF(595.0, 842.0) << a4 << false;
    QTest::newRow("label 50x25") << QSizeF(50 * mm, 25 * mm) << a4 << true;
    // For the same paper turned: against a portrait request the document sets its paper, against a
    // landscape one it does not.
    QTest::newRow("landscape page asked portrait") << QSizeF(841.9, 595.3) << a4 << true;
    QTest::newRow("landscape as asked") << QSizeF(841.9, 595.3) << a4Landscape << false;
    QTest::newRow("Letter for A4") << QSizeF(612, 792) << a4 << true;
    // A default QPageLayout means no paper was asked for, so the document never counts as setting
    // it.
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
    // Once the document sets its paper, no change asks for a new PDF, not even paper and
    // orientation together.
    QTest::newRow("page sets its paper")
        << true << int(QPageSize::A5) << int(QPageLayout::Landscape) << false;
}

void tst_PrintPreviewRules::newPdfNeeded()
{
    QFETCH(bool, documentSets);
    QFETCH(int, paper);
    QFETCH(int, orientation);
    QFETCH(bool, needed);
    // The margins are empty because only paper and orientation matter here.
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
    // Declared values come as top, right, bottom, left, while QMarginsF takes left, top, right,
    // bottom, so 30, 25, 20, 15 become (15, 30, 25, 20).
    QTest::newRow("all four") << QVariant(QVariantList{30.0, 25.0, 20.0, 15.0})
                              << QMarginsF(15, 30, 25, 20);
    // A null entry keeps the 10 mm fallback for its side, while 0 is accepted as it is.
    QTest::newRow("some sides") << QVariant(QVariantList{5.0, QVariant(), 0.0, QVariant()})
                                << QMarginsF(10, 5, 10, 0);
    // -3 for top and 500 for right fall back to 10, and 12 and 12 are kept for bottom and left.
    QTest::newRow("negative or absurd") << QVariant(QVariantList{-3.0, 500.0, 12.0, 12.0})
                                        << QMarginsF(12, 10, 10, 12);
    // A list that is not four long is ignored as a whole.
    QTest::newRow("wrong shape") << QVariant(QVariantList{1.0, 2.0}) << fallback;
    // A text entry counts as not declared, so top falls back to 10.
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
    // The title is trimmed of its outer spaces.
    QTest::newRow("the page's title") << u" 检验报告 R-7 "_s << report << u"检验报告 R-7"_s;
    QTest::newRow("no title") << QString() << report << u"lims.example"_s;
    // A title that is the address without its scheme, or the whole address, gives way to the host
    // name.
    QTest::newRow("the address as the engine's title")
        << u"lims.example:8080/lims/report?id=7"_s << report << u"lims.example"_s;
    QTest::newRow("the whole address as title") << report.toString() << report << u"lims.example"_s;
    // A title that is only part of the address is kept as it is.
    QTest::newRow("a title that is part of the address") << u"lims"_s << report << u"lims"_s;
    // For a file URL the file name is used.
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

void tst_PrintPreviewRules::pieces_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<QList<QRect>>("expected"); // the first and the last piece
    QTest::addColumn<int>("count");
    // A4 on the screen, in device pixels, at 96 dpi.
    const QSize a4(794, 1123);
    const QSize a4At200(1588, 2246);       // 200 % at ratio 1, or 100 % at ratio 2: 14 MB
    const QSize a4At200Ratio2(3176, 4492); // 57 MB
    const QRect screen(0, 0, 1600, 1560);
    // The expected rects imply 512-pixel tiles. A small page stays one piece even when only its
    // corner is in view.
    QTest::newRow("small page: whole")
        << a4 << QRect(0, 0, 800, 600) << QList<QRect>{{0, 0, 794, 1123}} << 1;
    QTest::newRow("small page, a corner in view: whole")
        << a4 << QRect(700, 1100, 500, 500) << QList<QRect>{{0, 0, 794, 1123}} << 1;
    QTest::newRow("14 MB page: whole")
        << a4At200 << screen << QList<QRect>{{QPoint(), a4At200}} << 1;
    // 2048 x 2048 is still drawn as one piece.
    QTest::newRow("16 MiB: whole")
        << QSize(2048, 2048) << screen << QList<QRect>{{0, 0, 2048, 2048}} << 1;
    // One more row splits the page into tiles. The 1600 x 1560 view reaches columns and rows 0 to
    // 3, which gives 16.
    QTest::newRow("one row more: tiles")
        << QSize(2048, 2049) << screen << QList<QRect>{{0, 0, 512, 512}, {1536, 1536, 512, 512}}
        << 16;
    QTest::newRow("large page, its top in view")
        << a4At200Ratio2 << screen << QList<QRect>{{0, 0, 512, 512}, {1536, 1536, 512, 512}} << 16;
    // The view spans x 1000–2599 and y 3000–4559, so columns 1 to 5 and rows 5 to 8 give 20 tiles.
    // The last starts at (2560, 4096) and is cut to 4492 − 4096 = 396 high.
    QTest::newRow("large page, its foot in view") // cut at the bottom edge
        << a4At200Ratio2 << QRect(1000, 3000, 1600, 1560)
        << QList<QRect>{{512, 2560, 512, 512}, {2560, 4096, 512, 396}} << 20;
    // On the page, x 3000 to 3175 falls in the columns at 2560 and 3072. The second is cut to 3176
    // − 3072 = 104 wide.
    QTest::newRow("large page, its right edge") // cut at the right edge
        << a4At200Ratio2 << QRect(3000, 0, 500, 100)
        << QList<QRect>{{2560, 0, 512, 512}, {3072, 0, 104, 512}} << 2;
    // (511, 512) lies in the first column and the second row only, so one tile.
    QTest::newRow("one pixel on a tile's edge")
        << a4At200Ratio2 << QRect(511, 512, 1, 1)
        << QList<QRect>{{0, 512, 512, 512}, {0, 512, 512, 512}} << 1;
    // The view starts at x 3176, the page's width, so no part of the page is in view.
    QTest::newRow("view beside the page")
        << a4At200Ratio2 << QRect(3176, 0, 100, 100) << QList<QRect>{} << 0;
    QTest::newRow("nothing in view") << a4 << QRect() << QList<QRect>{} << 0;
}

void tst_PrintPreviewRules::pieces()
{
    QFETCH(QSize, page);
    QFETCH(QRect, visible);
    QFETCH(QList<QRect>, expected);
    QFETCH(int, count);
    const QList<QRect> pieces = pagePieces(page, visible);
    QCOMPARE(pieces.size(), count);
    // With no pieces there is no first or last piece to compare.
    if (count == 0)
        return;
    QCOMPARE(pieces.first(), expected.first());
    QCOMPARE(pieces.last(), expected.last());
    // Whatever the case: the pieces lie on the page, do not overlap, cover what is in view of
    // it, and each is at most a tile or the whole page.
    QRegion covered;
    for (const QRect &piece : pieces) {
        QVERIFY(QRect(QPoint(), page).contains(piece));
        QVERIFY(!covered.intersects(piece));
        covered += piece;
        QVERIFY(
            piece.size() == page
            || (piece.width() <= PagePieces::tileEdge && piece.height() <= PagePieces::tileEdge));
    }
    // Whatever part of the page is in view must be left empty once the pieces are taken away.
    QVERIFY((QRegion(visible.intersected(QRect(QPoint(), page))) - covered).isEmpty());
}

// QTEST_APPLESS_MAIN creates no QApplication, since these rules touch no widgets.
QTEST_APPLESS_MAIN(tst_PrintPreviewRules)
#include "tst_printpreviewrules.moc"
