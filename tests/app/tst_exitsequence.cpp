#include <QtTest>

#include "exitsequence.h"

Q_DECLARE_METATYPE(ExitState)
Q_DECLARE_METATYPE(ExitEvent)
Q_DECLARE_METATYPE(ExitAction)

// The program's end as a table: every state with the events that move it and some that must not.
class TestExitSequence final : public QObject
{
    Q_OBJECT

private slots:
    void transitions_data();
    void transitions();
    void everyRouteEnds_data();
    void everyRouteEnds();
};

void TestExitSequence::transitions_data()
{
    using S = ExitState;
    using E = ExitEvent;
    using A = ExitAction;
    QTest::addColumn<ExitState>("state");
    QTest::addColumn<ExitEvent>("event");
    QTest::addColumn<ExitState>("next");
    QTest::addColumn<ExitAction>("action");

    QTest::newRow("close asks") << S::Running << E::CloseAsked << S::Confirming << A::AskUser;
    QTest::newRow("a page's unload report while running changes nothing")
        << S::Running << E::PageLeft << S::Running << A::None;
    QTest::newRow("a stray time-up while running changes nothing")
        << S::Running << E::UnloadTimeUp << S::Running << A::None;
    QTest::newRow("termination while running skips the questions")
        << S::Running << E::Terminate << S::Unloading << A::UnloadPages;

    QTest::newRow("yes lets the page ask") << S::Confirming << E::Confirmed << S::Leaving << A::AskPage;
    QTest::newRow("no keeps the program") << S::Confirming << E::Refused << S::Running << A::None;
    QTest::newRow("a second close while asking is not asked again")
        << S::Confirming << E::CloseAsked << S::Confirming << A::None;
    QTest::newRow("termination ends the question")
        << S::Confirming << E::Terminate << S::Unloading << A::UnloadPages;

    QTest::newRow("the page lets go") << S::Leaving << E::PageLeft << S::Unloading << A::UnloadPages;
    QTest::newRow("the user stays on the page: its dialogs show again")
        << S::Leaving << E::PageStayed << S::Running << A::ResumePages;
    QTest::newRow("a late no of the program's question does not undo the yes")
        << S::Leaving << E::Refused << S::Leaving << A::None;
    QTest::newRow("a close while the page asks is not asked again")
        << S::Leaving << E::CloseAsked << S::Leaving << A::None;
    QTest::newRow("termination ends the page's question")
        << S::Leaving << E::Terminate << S::Unloading << A::UnloadPages;

    QTest::newRow("every page unloaded") << S::Unloading << E::PagesUnloaded << S::Ending << A::End;
    QTest::newRow("the bound is reached") << S::Unloading << E::UnloadTimeUp << S::Ending << A::End;
    QTest::newRow("the question closed by termination answers no, which no longer counts")
        << S::Unloading << E::Refused << S::Unloading << A::None;
    QTest::newRow("a second termination starts nothing again")
        << S::Unloading << E::Terminate << S::Unloading << A::None;
    QTest::newRow("a close while unloading asks nothing")
        << S::Unloading << E::CloseAsked << S::Unloading << A::None;
    QTest::newRow("a stay after termination does not bring the program back")
        << S::Unloading << E::PageStayed << S::Unloading << A::None;

    QTest::newRow("ending: a close asks nothing") << S::Ending << E::CloseAsked << S::Ending << A::None;
    QTest::newRow("ending: termination starts nothing")
        << S::Ending << E::Terminate << S::Ending << A::None;
    QTest::newRow("ending: the bound ends nothing twice")
        << S::Ending << E::UnloadTimeUp << S::Ending << A::None;
}

void TestExitSequence::transitions()
{
    QFETCH(ExitState, state);
    QFETCH(ExitEvent, event);
    QFETCH(ExitState, next);
    QFETCH(ExitAction, action);
    const ExitStep step = nextExitStep(state, event);
    QCOMPARE(int(step.state), int(next));
    QCOMPARE(int(step.action), int(action));
}

// Whole routes from a running program: each ends in exactly one End, none asks after a
// termination request.
void TestExitSequence::everyRouteEnds_data()
{
    using E = ExitEvent;
    QTest::addColumn<QList<ExitEvent>>("events");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<int>("questions");

    QTest::newRow("confirmed, no leave question, pages unload")
        << QList<E>{E::CloseAsked, E::Confirmed, E::PageLeft, E::PagesUnloaded} << true << 1;
    QTest::newRow("confirmed, the user stays, asks again, leaves, unloads time out")
        << QList<E>{E::CloseAsked, E::Confirmed, E::PageStayed, E::CloseAsked, E::Confirmed,
                    E::PageLeft, E::UnloadTimeUp, E::PagesUnloaded}
        << true << 2;
    QTest::newRow("refused, then terminated")
        << QList<E>{E::CloseAsked, E::Refused, E::Terminate, E::CloseAsked, E::UnloadTimeUp}
        << true << 1;
    QTest::newRow("terminated with the question up")
        << QList<E>{E::CloseAsked, E::Terminate, E::Refused, E::Terminate, E::PagesUnloaded,
                    E::UnloadTimeUp}
        << true << 1;
    QTest::newRow("refused twice") << QList<E>{E::CloseAsked, E::Refused, E::CloseAsked, E::Refused}
                                   << false << 2;
}

void TestExitSequence::everyRouteEnds()
{
    QFETCH(QList<ExitEvent>, events);
    QFETCH(bool, ends);
    QFETCH(int, questions);
    ExitState state = ExitState::Running;
    int endings = 0;
    int asked = 0;
    for (const ExitEvent event : std::as_const(events)) {
        const ExitStep step = nextExitStep(state, event);
        state = step.state;
        endings += step.action == ExitAction::End;
        asked += step.action == ExitAction::AskUser;
    }
    QCOMPARE(endings, ends ? 1 : 0);
    QCOMPARE(state == ExitState::Ending, ends);
    QCOMPARE(asked, questions);
}

QTEST_APPLESS_MAIN(TestExitSequence)
#include "tst_exitsequence.moc"
