#include <QtTest>

#include "Unit_MessageBox.h"
#include "buttonskin.h"
#include "trzbitbtn.h"
#include "tskindata.h"

using namespace Qt::StringLiterals;

// The real confirmation dialog under the real skin: the skin's class mapping names the
// dialog's button class, so renaming either side must not silently drop the skinned buttons.
class TestDialogSkin final : public QObject
{
    Q_OBJECT

private slots:
    void realSkinSkinsTheRealDialogsButtons();
};

void TestDialogSkin::realSkinSkinsTheRealDialogsButtons()
{
    TSkinData skin;
    QCOMPARE(skin.loadSkin(), SkinReadStatus::Ok);
    QVERIFY(skin.isSkinning());

    TForm_MessageBox dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(TSkinData::isSkinned(&dialog));
    for (const QString &name : {u"RzBitBtn_Ok"_s, u"RzBitBtn_Cancel"_s}) {
        auto *button = dialog.findChild<TRzBitBtn *>(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(button->findChild<BitBtnSkin *>(QString(), Qt::FindDirectChildrenOnly),
                 qPrintable(name + u" is not skinned"_s));
        // Its glyph comes at 1x and 2x, so the skin paints it sharp at 200 % as well.
        const QList<QSize> sizes = button->icon().availableSizes();
        QVERIFY2(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32)),
                 qPrintable(name + u" lacks a glyph size"_s));
    }
}

QTEST_MAIN(TestDialogSkin)
#include "tst_dialogskin.moc"
