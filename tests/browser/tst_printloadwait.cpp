#include <QTest>

#include "printloadwait.h"

using namespace Qt::StringLiterals;

class tst_PrintLoadWait final : public QObject
{
    Q_OBJECT

private slots:
    void loadEnds_data();
    void loadEnds();
};

Q_DECLARE_METATYPE(LoadWaitStep)

void tst_PrintLoadWait::loadEnds_data()
{
    using Info = QWebEngineLoadingInfo;
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("stopAsked");
    QTest::addColumn<LoadWaitStep>("step");
    QTest::addColumn<QString>("reason"); // a part of it

    QTest::newRow("still loading") << int(Info::LoadStartedStatus) << 0 << QString() << false
                                   << LoadWaitStep::Wait << QString();
    QTest::newRow("loaded") << int(Info::LoadSucceededStatus) << 200 << QString() << false
                            << LoadWaitStep::Ready << QString();
    // The user stopped the images only: the page is there.
    QTest::newRow("loaded, then stopped") << int(Info::LoadSucceededStatus) << 200 << QString()
                                          << true << LoadWaitStep::Ready << QString();
    QTest::newRow("stopped by the user") << int(Info::LoadStoppedStatus) << -3
                                         << u"net::ERR_ABORTED"_s << true << LoadWaitStep::Failed
                                         << u"加载已停止"_s;
    // A redirect by script or meta refresh, a link followed: the page the user ends on prints.
    QTest::newRow("aborted by a new load") << int(Info::LoadStoppedStatus) << -3
                                           << u"net::ERR_ABORTED"_s << false
                                           << LoadWaitStep::NewLoad << QString();
    QTest::newRow("reported as failed, aborted by a new load")
        << int(Info::LoadFailedStatus) << -3 << u"net::ERR_ABORTED"_s << false
        << LoadWaitStep::NewLoad << QString();
    QTest::newRow("reported as failed, stopped by the user")
        << int(Info::LoadFailedStatus) << -3 << u"net::ERR_ABORTED"_s << true
        << LoadWaitStep::Failed << u"加载已停止"_s;
    QTest::newRow("connection refused") << int(Info::LoadFailedStatus) << -102
                                        << u"net::ERR_CONNECTION_REFUSED"_s << false
                                        << LoadWaitStep::Failed << u"ERR_CONNECTION_REFUSED"_s;
    // A failure stays one whether or not the user also pressed Escape.
    QTest::newRow("connection dropped, stop asked")
        << int(Info::LoadFailedStatus) << -324 << u"net::ERR_EMPTY_RESPONSE"_s << true
        << LoadWaitStep::Failed << u"没有加载完成"_s;
    QTest::newRow("failed without words") << int(Info::LoadFailedStatus) << -2 << QString()
                                          << false << LoadWaitStep::Failed << u"没有加载完成"_s;
}

void tst_PrintLoadWait::loadEnds()
{
    QFETCH(int, status);
    QFETCH(int, errorCode);
    QFETCH(QString, error);
    QFETCH(bool, stopAsked);
    QFETCH(LoadWaitStep, step);
    QFETCH(QString, reason);
    const LoadWaitEnd decided = decideLoadWaitEnd(QWebEngineLoadingInfo::LoadStatus(status),
                                                  errorCode, error, stopAsked);
    QCOMPARE(decided.step, step);
    if (reason.isEmpty())
        QVERIFY2(decided.reason.isEmpty(), qPrintable(decided.reason));
    else
        QVERIFY2(decided.reason.contains(reason), qPrintable(decided.reason));
}

QTEST_GUILESS_MAIN(tst_PrintLoadWait)
#include "tst_printloadwait.moc"
