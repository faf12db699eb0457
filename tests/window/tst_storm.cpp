// A seeded storm of events through the real widgets: keys, clicks on every
// control, typing, system commands and the About box's OK at random moments.
// After every event the survey, the record and the screen must still make sense.
#include "tests/window/TestMain.h"
#include "tests/window/WindowFixture.h"

#include "platform/RecordStore.h"
#include "records/RecordText.h"
#include "survey/SurveyTexts.h"

#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {

// A value that is missing, not a number, zero or negative gives 20000 events.
int EventsPerSeed()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TORVEL_STORM_EVENTS", &ok);
    return ok && n > 0 ? n : 20000;
}

// Each seed listed here has to reach part 2 and finish an examination, or storm() fails it. An
// entry that is not a number becomes seed 0: "3,x" gives 3 and 0.
QList<quint32> Seeds()
{
    QList<quint32> seeds;
    for (const QString &s : qEnvironmentVariable("TORVEL_STORM_SEEDS", QStringLiteral("1,2,4")).split(QLatin1Char(',')))
        seeds << s.toUInt();
    return seeds;
}

// Among these are texts that are awkward for an entry box: a blank, a tab, right-to-left letters,
// a letter with two combining marks and a character that takes two UTF-16 units.
const QStringList SampleTexts = {
    QStringLiteral("Иванов И.И."), QStringLiteral("K-17"), QStringLiteral(" "), QStringLiteral("x"),
    QStringLiteral("שלום"), QStringLiteral("e\u0301\u0302"), QStringLiteral("😀"), QStringLiteral("\t"),
    QStringLiteral("12345"), QStringLiteral("Ё"),
};

} // namespace

// One test per seed plays a long random sequence over as many program runs as it takes. storm()
// calls Fire() for one random event and then Violation() to check the whole state. When an event
// has closed the form, EndRun() and StartRun() put a new program in its place and the sequence
// goes on. All random numbers of a seed come from one generator, so adding, removing or reordering
// a single draw changes everything that follows it.
class TestStorm : public QObject
{
    Q_OBJECT

private slots:
    void storm_data();
    void storm();

private:
    QString Violation() const;
    void Fire(std::mt19937 &random, QString &what);
    void StartRun();
    void EndRun();

    // Declared in order of dependence: the store's path lies in the directory, and the run gets
    // the store as a plain pointer. Members are destroyed in reverse, so the run goes first;
    // EndRun() keeps the same order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TRecordStore> m_store;
    std::unique_ptr<TProgramRun> m_run;
    int m_runs = 0;
    int m_finished = 0;
    int m_partTwoReached = 0;
};

void TestStorm::StartRun()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Each run has a new directory, so files of an earlier run cannot be mistaken for its own.
    m_store = std::make_unique<TRecordStore>(m_dir->filePath(QStringLiteral("records")));
    m_run = std::make_unique<TProgramRun>(m_store.get());
    ++m_runs;
}

void TestStorm::EndRun()
{
    m_run.reset();
    m_store.reset();
    m_dir.reset();
}

// Returns a text for the first broken rule it meets, or an empty string when all hold. It is
// called between events, so it can demand finished states: steps half done inside an event are not
// seen here.
QString TestStorm::Violation() const
{
    TForm1 *f = m_run->Form;
    // A closed form has released its record, so the rules further down, which read it, apply only
    // while the form is open.
    if (f->IsClosed()) {
        if (!m_run->Os.TaskbarVisible)
            return QStringLiteral("closed with the taskbar hidden");
        if (ResultsRecord || ResultsRecordReleases != 1)
            return QStringLiteral("record released %1 times").arg(ResultsRecordReleases);
        return {};
    }
    const int mode = f->ScreenMode();
    if (mode != smStart && mode != smRegistration && mode != smSurvey && mode != smFinished)
        return QStringLiteral("screen mode %1").arg(mode);
    if (!ResultsRecord)
        return QStringLiteral("record gone while the window is open");
    const int count = ResultsRecord->Count();
    // Entries arrive in blocks, first 18 and then 17 more, so a count in between means that a
    // block was added in part or twice.
    if (count != 0 && count != 18 && count != 35)
        return QStringLiteral("record holds %1 entries").arg(count);
    // Once the store has a current file, its bytes must equal the record turned into text anew. A
    // change to the record that was not saved shows up at the next check.
    if (!m_store->CurrentFile().isEmpty()) {
        QFile file(m_store->CurrentFile());
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != QByteArray::fromStdString(RecordText(*ResultsRecord)))
            return QStringLiteral("the saved file differs from the record");
    }
    const int buttons = f->gbQuestions->findChildren<TSpeedButton *>().size();
    if (buttons != 0 && buttons != 9)
        return QStringLiteral("%1 scale buttons").arg(buttons);
    int down = 0;
    for (TSpeedButton *b : f->gbQuestions->findChildren<TSpeedButton *>())
        down += b->Down() ? 1 : 0;
    if (down > 1)
        return QStringLiteral("%1 scale buttons down").arg(down);

    const TSurveyState &s = Survey;
    // In part 0 there is no survey to check, so neither of its two screens may be showing and the
    // grid is left alone.
    if (s.Part == 0)
        return mode == smSurvey || mode == smFinished ? QStringLiteral("survey screen without a survey") : QString();
    if (s.PairsAnswered < 0 || s.PairsAnswered > 66 || s.PairTotal != 66)
        return QStringLiteral("pairs answered %1 of %2").arg(s.PairsAnswered).arg(s.PairTotal);
    // The cursor stays above the diagonal, on the next pair to answer: pair 1 after 0 answers and
    // pair 66 after 65. After all 66 it stays on the last one, hence the qMin. Twelve factors give
    // 12 * 11 / 2 = 66 pairs.
    if (s.RowFactor < 1 || s.ColumnFactor <= s.RowFactor || s.ColumnFactor > 12
        || PairOrdinalOf(s.RowFactor, s.ColumnFactor) != qMin(s.PairsAnswered + 1, 66))
        return QStringLiteral("cursor on (%1, %2) after %3 pairs").arg(s.RowFactor).arg(s.ColumnFactor).arg(s.PairsAnswered);
    for (int i = 1; i <= 12; ++i) {
        if (s.Answers(i, i) != 0)
            return QStringLiteral("diagonal cell %1 is %2").arg(i).arg(s.Answers(i, i));
        for (int j = i + 1; j <= 12; ++j) {
            const int a = s.Answers(i, j), b = s.Answers(j, i);
            // An answered pair shares out 10, such as 7 and 3, and an unanswered one holds 0 and
            // 0. The limit of 9 rules out 10 and 0, which the sum alone would let through.
            if (a > 9 || b > 9 || (a + b != 0 && a + b != 10))
                return QStringLiteral("cells (%1, %2) = %3 and %4").arg(i).arg(j).arg(a).arg(b);
            // Every pair passed in this part was answered.
            if (PairOrdinalOf(i, j) <= s.PairsAnswered && a + b != 10)
                return QStringLiteral("pair (%1, %2) passed without an answer").arg(i).arg(j);
        }
    }
    return {};
}

// A roll from 0 to 99 picks the kind of event by rising limits. The text in what is for the
// failure message; it stays empty when a rare event was drawn but then left out.
void TestStorm::Fire(std::mt19937 &random, QString &what)
{
    TForm1 *f = m_run->Form;
    // A plain remainder keeps the picks repeatable: the C++ standard fixes the numbers mt19937
    // gives, but not how its distributions turn them into a range.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Built anew for each event, because the scale buttons come and go during a run and their
    // pointers may be null.
    const QList<QWidget *> controls = [&] {
        QList<QWidget *> list = {f->PaPassword, f->GroupBoxUser, f->EditUser, f->GroupBoxPasswrd, f->EditPassword,
                                 f->paTest, f->gbInstr, f->mInstruction, f->bbContinue, f->sbShotInstr,
                                 f->BtnEnter, f->gbQuestions, f->ceFactor2, f->ceFactor1,
                                 f->gbFactor1, f->meFactor1, f->gbFactor2, f->meFactor2, m_run->About->OKButton};
        for (TSpeedButton *b : ScaleButtons)
            if (b)
                list << b << b << b << b; // the scale gets its share of clicks
        return list;
    }();

    const int roll = pick(100);
    // When the condition fails, the roll falls through to the next branch: outside the survey a 5
    // becomes an Enter, which so gets 22 rolls in 100 there instead of 10.
    if (roll < 12 && ScaleButtons[0] && f->ScreenMode() == smSurvey) {
        // The subject at work: a scale button where it stands, then Enter.
        TSpeedButton *b = ScaleButtons[static_cast<std::size_t>(pick(9))];
        what = QStringLiteral("answer %1 and Enter").arg(b->Tag);
        // The click goes to the window at the place of the button, so anything lying on top of the
        // button would take it, as with a real pointer.
        QTest::mouseClick(f->windowHandle(), Qt::LeftButton, Qt::NoModifier, b->mapTo(f, b->rect().center()));
        m_run->PressKey(Qt::Key_Return);
    } else if (roll < 22) {
        const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::NoModifier, Qt::NoModifier, Qt::ShiftModifier,
                                              Qt::ControlModifier, Qt::AltModifier};
        const bool keypad = pick(5) == 0;
        const Qt::KeyboardModifiers m = mods[pick(6)] | (keypad ? Qt::KeypadModifier : Qt::NoModifier);
        const bool repeat = pick(4) == 0;
        what = QStringLiteral("Enter mods %1 repeat %2").arg(int(m)).arg(repeat);
        m_run->PressKey(keypad ? Qt::Key_Enter : Qt::Key_Return, m, repeat);
    } else if (roll < 26) {
        // Esc closes the program on the first two screens: keep that rarer.
        if (f->ScreenMode() >= smSurvey || pick(150) == 0) {
            what = QStringLiteral("Esc");
            m_run->PressKey(Qt::Key_Escape, pick(3) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
        }
    } else if (roll < 32) {
        const Qt::Key keys[] = {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_A, Qt::Key_Z, Qt::Key_1, Qt::Key_Space,
                                Qt::Key_Backspace, Qt::Key_F4, Qt::Key_Left, Qt::Key_Delete};
        const Qt::Key key = keys[pick(10)];
        what = QStringLiteral("key %1").arg(int(key));
        m_run->PressKey(key, pick(4) == 0 ? Qt::AltModifier : Qt::NoModifier);
    } else if (roll < 70) {
        // The exit button ends the run: rare.
        QWidget *target = pick(400) == 0 ? f->BtnExit : controls[pick(static_cast<int>(controls.size()))];
        what = QStringLiteral("click %1").arg(target->objectName());
        if (pick(10) == 0) {
            QTest::mouseClick(target, Qt::LeftButton); // straight to the control, covered or not
        } else if (target->window()->isVisible()) {
            // Where the control stands on screen: whatever is on top takes it.
            QWidget *window = target->window();
            const QPoint at = target->mapTo(window, target->rect().center());
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        }
    } else if (roll < 80) {
        QWidget *boxes[] = {f->EditUser, f->EditPassword, f->meFactor1, f->meFactor2, f->ceFactor1, f->ceFactor2,
                            f->mInstruction};
        QWidget *target = boxes[pick(7)];
        what = QStringLiteral("type into %1").arg(target->objectName());
        m_run->TypeText(target, SampleTexts[pick(static_cast<int>(SampleTexts.size()))]);
    } else if (roll < 90) {
        // The box opened during the survey takes the next Enter, which restarts part 1.
        if (f->ScreenMode() != smSurvey || pick(20) == 0) {
            what = QStringLiteral("About command");
            m_run->ChooseAbout();
        }
    } else if (roll < 96) {
        // During the survey, OK restarts part 1: often enough to be tried, rarely
        // enough for examinations to get to their end.
        if (f->ScreenMode() != smSurvey || pick(40) == 0) {
            what = QStringLiteral("About OK");
            m_run->ConfirmAbout();
        }
    } else {
        // The order matters: the last two entries close the form (0xF062 is Close, 0xF060, with a
        // low bit set), and only a pick from all 10 can reach them. That pick is made 1 time in
        // 100; otherwise the first 8 are used.
        const Os::UINT commands[] = {Os::ScMinimize, Os::ScRestore, Os::ScMaximize, Os::ScMove, Os::ScSize,
                                     1024, 1026, 0xF123, Os::ScClose, 0xF062};
        // Close (with or without its low bits) ends the run: rare.
        const Os::UINT cmd = commands[pick(pick(100) == 0 ? 10 : 8)];
        what = QStringLiteral("system command %1").arg(cmd);
        m_run->Os.ChooseSystemCommand(f->Handle(), cmd);
        // Back to the size the tests give the window, so that clicks land inside it.
        if (!f->IsClosed()) {
            f->showNormal();
            f->resize(1024, 742);
        }
    }
}

void TestStorm::storm_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : Seeds())
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestStorm::storm()
{
    QFETCH(quint32, seed);
    std::mt19937 random(seed);
    const int events = EventsPerSeed();
    m_runs = m_finished = m_partTwoReached = 0;
    StartRun();
    bool sawPartTwo = false, sawEnd = false;
    for (int n = 1; n <= events; ++n) {
        QString what;
        Fire(random, what);
        // This is not done after each event, so posted work can still be waiting when the next
        // input comes.
        if (n % 64 == 0)
            QCoreApplication::processEvents();
        const QString violation = Violation();
        // Seed and event number are enough to find the spot again, since the same seed plays the
        // same sequence.
        if (!violation.isEmpty())
            QFAIL(qPrintable(QStringLiteral("seed %1, event %2 (%3): %4").arg(seed).arg(n).arg(what, violation)));
        if (qEnvironmentVariableIsSet("TORVEL_STORM_VERBOSE") && Survey.PairsAnswered > 0 && Survey.PairsAnswered % 20 == 0)
            qInfo("part %d pairs %d", Survey.Part, Survey.PairsAnswered);
        // The two flags let a run count once, however many events it spends in part 2 or on the
        // end screen.
        if (Survey.Part == 2 && !sawPartTwo) {
            sawPartTwo = true;
            ++m_partTwoReached;
        }
        if (!sawEnd && m_run->Form->ScreenMode() == smFinished && ResultsRecord && ResultsRecord->Count() == 35) {
            sawEnd = true;
            ++m_finished;
        }
        if (m_run->Form->IsClosed()) {
            if (ResultsRecordReleases != 1)
                QFAIL(qPrintable(QStringLiteral("seed %1, event %2: record released %3 times").arg(seed).arg(n).arg(ResultsRecordReleases)));
            if (qEnvironmentVariableIsSet("TORVEL_STORM_VERBOSE"))
                qInfo("run closed by %s in mode %d", qPrintable(what), m_run->Form->ScreenMode());
            EndRun();
            StartRun();
            sawPartTwo = sawEnd = false;
        } else if (m_run->Form->ScreenMode() == smFinished && ResultsRecord->Count() == 35 && random() % 4 == 0) {
            // After each event on the end screen the run is closed with a chance of 1 in 4, which
            // makes room for further examinations. The next round still fires one event at the
            // closed form before it is replaced.
            m_run->Form->close();
        }
    }
    // The close request at the end.
    m_run->Form->close();
    // If the last round had already closed the form, this was a second request, and the release
    // count below must still be 1.
    const QString violation = Violation();
    QVERIFY2(violation.isEmpty(), qPrintable(QStringLiteral("seed %1, final close: %2").arg(seed).arg(violation)));
    QCOMPARE(ResultsRecordReleases, 1);
    qInfo("seed %u: %d events, %d program runs, part 2 reached %d times, %d examinations finished", seed, events,
          m_runs, m_partTwoReached, m_finished);
    EndRun();
    // A storm that never got that far would have tried nothing of part 2 and
    // of the end screen (the default seeds and length get there).
    QVERIFY2(m_partTwoReached > 0, qPrintable(QStringLiteral("seed %1 never reached part 2").arg(seed)));
    QVERIFY2(m_finished > 0, qPrintable(QStringLiteral("seed %1 finished no examination").arg(seed)));
}

TORVEL_TEST_MAIN(TestStorm)
#include "tst_storm.moc"
