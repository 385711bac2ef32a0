#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

#include "sessionend.h"

using namespace Qt::StringLiterals;

namespace {

// Records what the decision did with the session's query.
class RecordingQuery final : public SessionEndQuery
{
public:
    explicit RecordingQuery(bool interaction)
        : m_interaction(interaction)
    {
    }
    bool allowsInteraction() override
    {
        calls << u"allowsInteraction"_s;
        return m_interaction;
    }
    void cancel() override { calls << u"cancel"_s; }
    void release() override { calls << u"release"_s; }

    QStringList calls;

private:
    bool m_interaction;
};

} // namespace

// The answer to a log-off or shut-down query, and how long a yes lasts.
class TestSessionDecision final : public QObject
{
    Q_OBJECT

private slots:
    void decision_data();
    void decision();
    void consent_data();
    void consent();
    void keeperWithdrawsOnInput_data();
    void keeperWithdrawsOnInput();
    void keeperWithdrawsAfterTheGraceAndOnUse();
};

void TestSessionDecision::decision_data()
{
    QTest::addColumn<bool>("interaction");
    QTest::addColumn<bool>("userSaysYes");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("asked");
    QTest::addColumn<bool>("consented");

    QTest::newRow("may ask, yes") << true << true
                                  << QStringList{u"allowsInteraction"_s, u"release"_s} << 1 << true;
    QTest::newRow("may ask, no") << true << false
                                 << QStringList{u"allowsInteraction"_s, u"cancel"_s} << 1 << false;
    QTest::newRow("may not ask") << false << true
                                 << QStringList{u"allowsInteraction"_s, u"release"_s} << 0 << false;
}

void TestSessionDecision::decision()
{
    QFETCH(bool, interaction);
    QFETCH(bool, userSaysYes);
    QFETCH(QStringList, calls);
    QFETCH(int, asked);
    QFETCH(bool, consented);

    RecordingQuery query(interaction);
    int timesAsked = 0;
    const bool result = answerSessionEnd(query, [&] {
        ++timesAsked;
        return userSaysYes;
    });
    QCOMPARE(query.calls, calls);
    QCOMPARE(timesAsked, asked);
    QCOMPARE(result, consented);
}

void TestSessionDecision::consent_data()
{
    using Platform::SessionEvent;
    QTest::addColumn<bool>("held");
    QTest::addColumn<SessionEvent>("event");
    QTest::addColumn<bool>("heldAfter");
    QTest::addColumn<bool>("restartGrace");

    QTest::newRow("yes") << false << SessionEvent::Consented << true << true;
    QTest::newRow("yes again") << true << SessionEvent::Consented << true << true;
    QTest::newRow("no withdraws an earlier yes") << true << SessionEvent::Refused << false << false;
    QTest::newRow("no") << false << SessionEvent::Refused << false << false;
    QTest::newRow("later request keeps it") << true << SessionEvent::LaterRequest << true << true;
    QTest::newRow("later request without one")
        << false << SessionEvent::LaterRequest << false << false;
    QTest::newRow("end cancelled") << true << SessionEvent::EndCancelled << false << false;
    QTest::newRow("user input") << true << SessionEvent::UserInput << false << false;
    QTest::newRow("grace elapsed") << true << SessionEvent::GraceElapsed << false << false;
    QTest::newRow("used by a close") << true << SessionEvent::CloseUsed << false << false;
    QTest::newRow("input without one") << false << SessionEvent::UserInput << false << false;
}

void TestSessionDecision::consent()
{
    QFETCH(bool, held);
    QFETCH(Platform::SessionEvent, event);
    QFETCH(bool, heldAfter);
    QFETCH(bool, restartGrace);

    const Platform::SessionConsent next = Platform::nextSessionConsent(held, event);
    QCOMPARE(next.held, heldAfter);
    QCOMPARE(next.restartGrace, restartGrace);
}

void TestSessionDecision::keeperWithdrawsOnInput_data()
{
    QTest::addColumn<std::shared_ptr<QEvent>>("event");
    QTest::addColumn<bool>("withdraws");

    const auto key = [](QEvent::Type type, bool autoRepeat) {
        return std::make_shared<QKeyEvent>(type, Qt::Key_A, Qt::NoModifier, QString(), autoRepeat);
    };
    const auto mouse = [](QEvent::Type type) {
        return std::make_shared<QMouseEvent>(type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                                             Qt::LeftButton, Qt::NoModifier);
    };
    QTest::newRow("key press") << std::shared_ptr<QEvent>(key(QEvent::KeyPress, false)) << true;
    QTest::newRow("mouse press") << std::shared_ptr<QEvent>(mouse(QEvent::MouseButtonPress))
                                 << true;
    QTest::newRow("wheel") << std::shared_ptr<QEvent>(
        std::make_shared<QWheelEvent>(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120),
                                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false))
                           << true;
    // What follows the answer itself: the release of its key or button, a key still held down.
    QTest::newRow("key release") << std::shared_ptr<QEvent>(key(QEvent::KeyRelease, false))
                                 << false;
    QTest::newRow("key repeat") << std::shared_ptr<QEvent>(key(QEvent::KeyPress, true)) << false;
    QTest::newRow("mouse release")
        << std::shared_ptr<QEvent>(mouse(QEvent::MouseButtonRelease)) << false;
    QTest::newRow("mouse move") << std::shared_ptr<QEvent>(mouse(QEvent::MouseMove)) << false;
}

void TestSessionDecision::keeperWithdrawsOnInput()
{
    QFETCH(std::shared_ptr<QEvent>, event);
    QFETCH(bool, withdraws);

    SessionConsentKeeper keeper;
    keeper.answered(true);
    QObject target;
    QCoreApplication::sendEvent(&target, event.get());
    QCOMPARE(keeper.held(), !withdraws);
    QCOMPARE(keeper.takeForClose(), !withdraws);
}

void TestSessionDecision::keeperWithdrawsAfterTheGraceAndOnUse()
{
    SessionConsentKeeper keeper;
    keeper.setGrace(50);
    keeper.answered(true);
    QVERIFY(keeper.held());
    QTRY_VERIFY(!keeper.held());
    QVERIFY(!keeper.takeForClose());

    // One close per yes.
    keeper.setGrace(60000);
    keeper.answered(true);
    QVERIFY(keeper.takeForClose());
    QVERIFY(!keeper.takeForClose());

    keeper.answered(true);
    keeper.answered(false);
    QVERIFY(!keeper.takeForClose());
}

QTEST_MAIN(TestSessionDecision)
#include "tst_sessiondecision.moc"
