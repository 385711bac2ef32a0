#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QSet>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QtTest>

#include "steadyicons.h"

using namespace Qt::StringLiterals;

class tst_SteadyIcons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameIconEachTime_data();
    void sameIconEachTime();
    void saveDialogOpenedAgainBringsTheSameIcons();
};

void tst_SteadyIcons::initTestCase()
{
    keepStandardIconsSteady();
    QVERIFY(qobject_cast<SteadyIconStyle *>(QApplication::style()));
}

void tst_SteadyIcons::sameIconEachTime_data()
{
    QTest::addColumn<QStyle::StandardPixmap>("icon");
    QTest::newRow("folder") << QStyle::SP_DirIcon;
    QTest::newRow("file") << QStyle::SP_FileIcon;
    QTest::newRow("back") << QStyle::SP_ArrowBack;
    QTest::newRow("save") << QStyle::SP_DialogSaveButton;
    QTest::newRow("warning") << QStyle::SP_MessageBoxWarning;
}

// The same icon, not an equal one: Qt caches what it draws of an icon under its identity.
// Right to left is an icon of its own (an arrow back points the other way).
void tst_SteadyIcons::sameIconEachTime()
{
    QFETCH(QStyle::StandardPixmap, icon);
    QStyle *style = QApplication::style();
    const QIcon first = style->standardIcon(icon);
    QVERIFY(!first.isNull());
    QCOMPARE(style->standardIcon(icon).cacheKey(), first.cacheKey());
    QStyleOption leftToRight;
    leftToRight.direction = Qt::LeftToRight;
    QCOMPARE(style->standardIcon(icon, &leftToRight).cacheKey(), first.cacheKey());
    QStyleOption rightToLeft;
    rightToLeft.direction = Qt::RightToLeft;
    const QIcon mirrored = style->standardIcon(icon, &rightToLeft);
    QVERIFY(mirrored.cacheKey() != first.cacheKey());
    QCOMPARE(style->standardIcon(icon, &rightToLeft).cacheKey(), mirrored.cacheKey());
}

// Every download opens a new save dialog: its buttons, its places and the folder it shows must
// carry the icons the last one had, or each opening adds a new set of drawn icons to Qt's
// pixmap cache.
void tst_SteadyIcons::saveDialogOpenedAgainBringsTheSameIcons()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(u"sub"_s));
    QFile file(folder.filePath(u"day.bin"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QList<QSet<qint64>> openings;
    for (int opening = 0; opening < 3; ++opening) {
        QFileDialog dialog(nullptr, u"保存"_s, folder.filePath(u"day-2.bin"_s));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSet<qint64> keys;
        for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
            if (!button->icon().isNull())
                keys.insert(button->icon().cacheKey());
        }
        // The places list is filled as the dialog is built; the folder's own entry too.
        const auto *places = dialog.findChild<QListView *>(u"sidebar"_s);
        QVERIFY(places && places->model()->rowCount() > 0);
        for (int row = 0; row < places->model()->rowCount(); ++row) {
            keys.insert(
                places->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey());
        }
        const auto *files = dialog.findChild<QFileSystemModel *>();
        QVERIFY(files);
        keys.insert(files->fileIcon(files->index(folder.path())).cacheKey());
        openings.append(keys);
    }
    QVERIFY(openings.first().size() > 3);
    QCOMPARE(openings[1], openings[0]);
    QCOMPARE(openings[2], openings[0]);
}

QTEST_MAIN(tst_SteadyIcons)
#include "tst_steadyicons.moc"
