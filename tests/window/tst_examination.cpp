// The whole examination through real key and mouse events, and the cases at
// its edges: missing answers, double continues, changed answers, the last
// pair, and every branch of the registration.
#include "tests/window/TestMain.h"
#include "tests/window/WindowFixture.h"

#include "survey/SurveyTexts.h"

#include <QSignalSpy>
#include <QTextBlock>

namespace {

// Position (1..9) of the answer given to the k-th pair of the examination
// (1..132): walks the whole scale over and over.
int PositionFor(int k)
{
    // k = 9 gives 9 and k = 10 gives 1 again. Part 2 begins at k = 67, which gives 66 % 9 + 1 = 4,
    // so the same pair gets different answers in the two parts and their matrices cannot be
    // mistaken for each other.
    return (k - 1) % 9 + 1;
}

// Row texts of the matrix that the answers of one part make.
QStringList ExpectedRows(int part)
{
    // Worked out apart from Survey, so that the record is compared with a second calculation. The
    // loops take the cells above the diagonal row by row, 11 + 10 + ... + 1 = 66 pairs from (1, 2)
    // to (11, 12), which has to be the order in which the program shows them. The diagonal is not
    // written and keeps its initial value.
    TAnswerMatrix m;
    int ordinal = 0;
    for (int r = 1; r <= 11; ++r) {
        for (int c = r + 1; c <= 12; ++c) {
            ++ordinal;
            // Part 2 goes on counting where part 1 stopped: its first pair is k = 66 + 1 = 67,
            // position 4, score 6, so cell (1, 2) becomes 6 and cell (2, 1) becomes 4.
            const int score = ScaleScore(PositionFor((part - 1) * 66 + ordinal));
            m(r, c) = static_cast<std::uint8_t>(score);
            m(c, r) = static_cast<std::uint8_t>(10 - score);
        }
    }
    QStringList rows;
    for (int i = 1; i <= 12; ++i)
        rows << QString::fromStdString(MatrixRowText(m, i));
    return rows;
}

QStringList Lines(const TTextTable<17> &table)
{
    QStringList lines;
    for (int i = 1; i <= 17; ++i)
        lines << Q(table[i]);
    return lines;
}

} // namespace

// Runs the program from registration to the end screen and compares what the form shows with the
// state behind it: Survey, ResultsRecord, RecordHeader and the list of system calls. Tests that
// start past the registration call Register on the run and move through the pairs with
// AnswerPairs; CheckPairOnScreen then tells whether a fresh pair is showing. Times can be compared
// exactly because the run has its own clock, which the tests advance.
class TestExamination : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_run = std::make_unique<TProgramRun>(); }
    // Without this reset the assignment in init would build the next run while the old one still
    // exists.
    void cleanup() { m_run.reset(); }

    void wholeExamination();
    void enterBeforeAnyAnswer_data();
    void enterBeforeAnyAnswer();
    void holdingEnterContinuesOnce();
    void doubleContinue_data();
    void doubleContinue();
    void changingTheAnswer();
    void pressReleasedOffTheButton_data();
    void pressReleasedOffTheButton();
    void lastPairOfPartOne();
    void typingIntoTheDescriptionsIsReplaced();
    void registrationBranches_data();
    void registrationBranches();
    void aboutConfirmedAgainBeforeTyping();
    void enterBeforeTheAboutBoxWasConfirmed();
    void repeatedRegistrationDuringPartTwo();
    void repeatedRegistrationStartsUnanswered();
    void aboutAfterTheEndScreen();

private:
    void CheckPairOnScreen(int part, int row, int column);
    void AnswerPairs(int count, int firstK = 1);
    std::unique_ptr<TProgramRun> m_run;
};

// Holds just for a pair that has come up and has no answer yet, since it also expects the continue
// button disabled and no scale button down. The row factor belongs in the first box and the column
// factor in the second. A failed comparison returns from this helper, not from the test that
// called it.
void TestExamination::CheckPairOnScreen(int part, int row, int column)
{
    TForm1 *f = m_run->Form;
    QCOMPARE(f->gbFactor1->Caption(), QStringLiteral(" Фактор %1 ").arg(row));
    QCOMPARE(f->gbFactor2->Caption(), QStringLiteral(" Фактор %1 ").arg(column));
    QCOMPARE(f->ceFactor1->text(), QStringLiteral("Фактор %1").arg(row));
    QCOMPARE(f->ceFactor2->text(), QStringLiteral("Фактор %1").arg(column));
    QCOMPARE(f->meFactor1->toPlainText(), Q(FactorTexts[row]));
    QCOMPARE(f->meFactor2->toPlainText(), Q(FactorTexts[column]));
    QCOMPARE(m_run->StatusTexts(),
             QStringList({QStringLiteral("Часть %1. Пара %2 из 66").arg(part).arg(PairOrdinalOf(row, column)),
                          Q(SurveyText::ScalePrompt)}));
    QVERIFY(!f->bbContinue->isEnabled());
    QCOMPARE(m_run->DownButton(), 0);
}

// Starts with whatever pair is on the screen; firstK does not choose the pair, it sets where the
// sequence of positions begins. For the record to match ExpectedRows it must be the pair's number
// in the whole examination, as in 65 answers from 2 and then 66 from 67. Odd k confirms by Enter,
// even k by the continue button.
void TestExamination::AnswerPairs(int count, int firstK)
{
    for (int k = firstK; k < firstK + count; ++k)
        m_run->Answer(PositionFor(k), k % 2 == 1);
}

void TestExamination::wholeExamination()
{
    TForm1 *f = m_run->Form;
    TDrivenClock &clock = m_run->Clock;
    // The outer blanks matter: the subject's fields and the record's header are compared with them
    // still in place, so trimming anywhere on the way would fail the test.
    const QString code = QStringLiteral(" К-17 ");
    const QString name = QStringLiteral("  Иванова А.Б. ");

    // The examiner: About from the system menu, OK.
    m_run->ChooseAbout();
    QVERIFY(m_run->About->isVisible());
    m_run->ConfirmAbout();
    QVERIFY(!m_run->About->isVisible());
    QCOMPARE(f->ScreenMode(), int(smRegistration));
    QVERIFY(Armed);
    QCOMPARE(f->GroupBoxUser->Caption(), QStringLiteral("Введите код обследуемого"));
    QCOMPARE(f->GroupBoxPasswrd->Caption(), QStringLiteral("Введите Фамилию И.О. обследуемого"));
    QCOMPARE(f->EditPassword->echoMode(), QLineEdit::Normal);
    QCOMPARE(QApplication::focusWidget(), f->EditUser);
    QCOMPARE(m_run->Os.ActiveLayout, QStringLiteral("00000419"));

    // The subject: code, Tab, name, Enter.
    m_run->TypeText(QApplication::focusWidget(), code);
    m_run->PressKey(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f->EditPassword);
    m_run->TypeText(QApplication::focusWidget(), name);
    m_run->PressKey(Qt::Key_Return);

    QCOMPARE(f->ScreenMode(), int(smSurvey));
    QCOMPARE(QString::fromStdString(SubjectCode), code);
    QCOMPARE(QString::fromStdString(SubjectName), name);
    // Qt paints later siblings over earlier ones, so the higher index means that the test panel
    // lies above the registration panel.
    QVERIFY(f->children().indexOf(f->paTest) > f->children().indexOf(f->PaPassword));
    QCOMPARE(QApplication::focusWidget(), f->gbQuestions);
    CheckPairOnScreen(1, 1, 2);
    QCOMPARE(f->gbInstr->Caption(), QStringLiteral("Инструкция. Часть I."));
    QCOMPARE(f->mInstruction->Lines(), Lines(PartOneInstruction));
    // The scale: nine buttons in one row, scores 9 down to 1.
    const QStringList captions = {"Абсолютно", "Оч. сильно", "Сильно", "Слабо", "Равенство",
                                  "Слабо", "Сильно", "Оч. сильно", "Абсолютно"};
    QCOMPARE(f->gbQuestions->findChildren<TSpeedButton *>().size(), 9);
    for (int p = 1; p <= 9; ++p) {
        // ScaleButtons counts from 0 and positions from 1. Tag holds the score, so position and
        // score add to 10: the leftmost button carries 9 and the rightmost 1.
        TSpeedButton *b = ScaleButtons[static_cast<std::size_t>(p - 1)];
        QCOMPARE(b->text(), captions[p - 1]);
        QCOMPARE(b->Tag, 10 - p);
        // A step of 110 with a width of 100 leaves gaps of 10; the ninth button starts at 14 + 880
        // = 894.
        QCOMPARE(b->geometry(), QRect(14 + 110 * (p - 1), 80, 100, 33));
        QCOMPARE(b->font().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(b->font().pixelSize(), 16);
        QVERIFY(b->font().bold());
        QCOMPARE(b->GroupIndex(), 9);
        QVERIFY(!b->AllowAllUp());
    }

    // Part 1: every pair answered by a click, confirmed by Enter and by the
    // continue button in turn.
    m_run->Click(ScaleButtons[0]);
    // This pair is not left to AnswerPairs, so that the state between the click and the
    // confirmation can be looked at. The button clicked is the one for PositionFor(1) = 1, which
    // keeps the matrix in step with ExpectedRows(1).
    QCOMPARE(m_run->StatusTexts()[1], Q(SurveyText::ContinuePrompt));
    QVERIFY(f->bbContinue->isEnabled());
    QCOMPARE(m_run->DownButton(), 1);
    // The clock has to be moved by hand for this answer; without these 3 seconds the duration of
    // part 1 and the times after it would come out short.
    clock.AdvanceSeconds(3);
    m_run->PressKey(Qt::Key_Return);
    CheckPairOnScreen(1, 1, 3);
    AnswerPairs(65, 2);

    // Straight on to part 2: its instruction and captions, pair 1 unanswered.
    QCOMPARE(f->ScreenMode(), int(smSurvey));
    // Part 1 adds 18 entries: the header, the caption of the time, the duration, two counts, the
    // caption of the matrix and its 12 rows.
    QCOMPARE(ResultsRecord->Count(), 18);
    CheckPairOnScreen(2, 1, 2);
    QCOMPARE(f->gbInstr->Caption(), QStringLiteral("Инструкция. Часть II."));
    QCOMPARE(f->mInstruction->Lines(), Lines(PartTwoInstruction));
    QCOMPARE(f->gbQuestions->Caption(), Q(SurveyText::PartTwoQuestionCaption));
    QCOMPARE(f->mInstruction->textCursor().position(), 0);

    AnswerPairs(66, 67);

    // The end screen.
    QCOMPARE(f->ScreenMode(), int(smFinished));
    // The casts give the braced list a single element type; pointers to different widget classes
    // would not compile here. isHidden asks for the widget's own state, so a hidden parent would
    // not be enough to pass.
    for (QWidget *hidden : {static_cast<QWidget *>(f->gbQuestions), static_cast<QWidget *>(f->bbContinue),
                            static_cast<QWidget *>(f->gbFactor1), static_cast<QWidget *>(f->gbFactor2),
                            static_cast<QWidget *>(f->sbShotInstr)})
        QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
    QVERIFY(f->gbInstr->isVisible() && f->mInstruction->isVisible() && f->paTest->isVisible());
    QCOMPARE(f->gbInstr->Caption(), QString());
    QCOMPARE(f->mInstruction->Lines(), QStringList({"", "", "", "Ответы на вопросы закончены.", "Спасибо за работу."}));
    QCOMPARE(f->mInstruction->font().pixelSize(), 32);
    QVERIFY(f->mInstruction->font().bold());
    QCOMPARE(f->mInstruction->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(f->mInstruction->palette().color(QPalette::Text), QColor(0, 0, 255));
    QCOMPARE(f->mInstruction->TextAlignment(), Qt::AlignHCenter);
    QCOMPARE(f->mInstruction->document()->lastBlock().blockFormat().alignment() & Qt::AlignHCenter,
             Qt::AlignHCenter);
    // The form has to outlast both keys, as it is closed explicitly further down.
    m_run->PressKey(Qt::Key_Return);
    m_run->PressKey(Qt::Key_Escape);
    QVERIFY(!f->IsClosed());

    // The record, entry by entry: 3 s per answer on the driven clock from noon.
    QStringList expected = {
        QStringLiteral("22.12.2026\r\n К-17 \r\n  Иванова А.Б. \r\nВремя начала теста\r\n12:00:00"),
        QStringLiteral("Время выполнения парных сравнений. Часть 1."),
        QStringLiteral("0:03:18"),
        QStringLiteral("12"),
        QStringLiteral("66"),
        QStringLiteral("Часть1. Важность факторов для выбора новой работы"),
    };
    expected << ExpectedRows(1);
    // Part 2 has three entries before its rows where part 1 has six: the header and the two counts
    // are not repeated. Its 66 answers take 66 * 3 = 198 s, which is 0:03:18 again.
    expected << QStringLiteral("Время выполнения парных сравнений. Часть 2.") << QStringLiteral("0:03:18")
             << QStringLiteral("Часть 2. Выраженность факторов на текущей работе");
    expected << ExpectedRows(2);
    // All 132 answers take 396 s, 6 min 36 s after noon.
    expected << QStringLiteral("Время окончания парных сравнений") << QStringLiteral("12:06:36");
    QStringList actual;
    for (const std::string &entry : ResultsRecord->Entries())
        actual << QString::fromStdString(entry);
    // 6 + 12 entries for part 1, 3 + 12 for part 2 and 2 for the end make 35. The size is checked
    // first because the loop below indexes both lists up to 34.
    QCOMPARE(actual.size(), 35);
    for (int i = 0; i < 35; ++i)
        QCOMPARE(actual[i], expected[i]);
    // Mirror cells add to 10 and the diagonal is 0 in what the record holds.
    for (int block : {6, 21}) {
        // The first matrix begins at entry 6 and the second at 6 + 12 + 3 = 21, counted from 0.
        // Cell (i, j) is row[j] and its mirror (j, i) is other[i]. Empty parts are skipped so that
        // padding between the columns does not shift the indexes.
        for (int i = 0; i < 12; ++i) {
            const QStringList row = actual[block + i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QCOMPARE(row[i], QStringLiteral("0"));
            for (int j = 0; j < 12; ++j) {
                const QStringList other = actual[block + j].split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (i != j)
                    QCOMPARE(row[j].toInt() + other[i].toInt(), 10);
            }
        }
    }
    // Compared as a whole, so one more look at the clock, or a different order, fails the test.
    QCOMPARE(clock.Readings, QStringList({"date", "time", "time", "time", "time", "time", "time"}));

    // Every call to the system, in order.
    m_run->Form->close();
    const QString window = QString::number(f->Handle());
    const QString menu = QString::number(f->Handle() + TRecordingOs::MenuHandleOffset);
    const QString taskbar = QString::number(TRecordingOs::TaskbarHandle);
    // The window's handle is known only at run time and the menu's is derived from it, so both are
    // put into the expected texts. The whole list is compared: a call added, dropped or moved
    // shows up here.
    QCOMPARE(m_run->CallTexts(), QStringList({
                                     "LoadKeyboardLayoutA(00000409, 1)",
                                     QStringLiteral("GetSystemMenu(%1, 0)").arg(window),
                                     QStringLiteral("InsertMenuA(%1, 65535, 2048, 1025, )").arg(menu),
                                     QStringLiteral("InsertMenuA(%1, 65535, 1024, 1025, О программе)").arg(menu),
                                     "FindWindowA(Shell_TrayWnd, (null))",
                                     QStringLiteral("ShowWindow(%1, 0)").arg(taskbar),
                                     QStringLiteral("DefWindowProcA(%1, 274, 1025, 0)").arg(window),
                                     "LoadKeyboardLayoutA(00000419, 1)",
                                     "GetSystemMetrics(0)",
                                     "GetSystemMetrics(1)",
                                     "mouse_event(32769, 32768, 49493, 0, 0)",
                                     "GetSystemMetrics(0)",
                                     "GetSystemMetrics(1)",
                                     "mouse_event(32769, 0, 0, 0, 0)",
                                     "FindWindowA(Shell_TrayWnd, (null))",
                                     QStringLiteral("ShowWindow(%1, 5)").arg(taskbar),
                                 }));
    // Counted while the run still exists, so the release must have come by the time the form
    // closed and cannot be left to cleanup.
    QCOMPARE(ResultsRecordReleases, 1);
}

void TestExamination::enterBeforeAnyAnswer_data()
{
    QTest::addColumn<int>("part");
    QTest::newRow("part 1") << 1;
    QTest::newRow("part 2") << 2;
}

void TestExamination::enterBeforeAnyAnswer()
{
    QFETCH(int, part);
    m_run->Register(QStringLiteral("1"), QStringLiteral("A"));
    if (part == 2)
        AnswerPairs(66);
    const QString prompt = Q(MissingAnswerPrompts[part]);
    // A copy, so that a cell changed by the refused Enter shows up in the comparison below.
    const TAnswerMatrix before = Survey.Answers;
    m_run->PressKey(Qt::Key_Return);
    QCOMPARE(m_run->StatusTexts(), QStringList({QStringLiteral("Часть %1. Пара 1 из 66").arg(part), prompt}));
    // This is 0 in part 2 as well, after 66 confirmed pairs: the counter starts again with the
    // part.
    QCOMPARE(Survey.PairsAnswered, 0);
    QVERIFY(Survey.Answers.Cells == before.Cells);
    QCOMPARE(m_run->DownButton(), 0);
    // A later click replaces the prompt.
    m_run->Click(ScaleButtons[4]);
    QCOMPARE(m_run->StatusTexts()[1], Q(SurveyText::ContinuePrompt));
}

void TestExamination::holdingEnterContinuesOnce()
{
    m_run->Register(QStringLiteral("1"), QStringLiteral("A"));
    m_run->Click(ScaleButtons[2]);
    m_run->PressKey(Qt::Key_Return);
    for (int i = 0; i < 5; ++i)
        m_run->PressKey(Qt::Key_Return, Qt::NoModifier, true);
    // The first Enter confirms pair 1 and the five after it find pair 2 without an answer. The
    // count stays at 1, and the prompt shows that those presses were treated as an Enter on an
    // unanswered pair.
    QCOMPARE(Survey.PairsAnswered, 1);
    QCOMPARE(m_run->StatusTexts()[1], Q(MissingAnswerPrompts[1]));
}

void TestExamination::doubleContinue_data()
{
    QTest::addColumn<bool>("secondByEnter");
    QTest::newRow("second click") << false;
    QTest::newRow("second Enter") << true;
}

void TestExamination::doubleContinue()
{
    QFETCH(bool, secondByEnter);
    m_run->Register(QStringLiteral("1"), QStringLiteral("A"));
    m_run->Click(ScaleButtons[0]);
    m_run->Click(m_run->Form->bbContinue);
    if (secondByEnter)
        m_run->PressKey(Qt::Key_Return);
    else
        m_run->Click(m_run->Form->bbContinue);
    QCOMPARE(Survey.PairsAnswered, 1);
    // The first continue brings up pair 2 with the button disabled, so a second click does nothing
    // and the scale prompt stays. Enter does not depend on the button: it gets through and is met
    // with the prompt for a missing answer.
    QCOMPARE(m_run->StatusTexts(),
             QStringList({QStringLiteral("Часть 1. Пара 2 из 66"),
                          secondByEnter ? Q(MissingAnswerPrompts[1]) : Q(SurveyText::ScalePrompt)}));
}

void TestExamination::changingTheAnswer()
{
    m_run->Register(QStringLiteral("1"), QStringLiteral("A"));
    m_run->Click(ScaleButtons[1]); // score 8
    // The score is in the matrix as soon as the button is clicked, before anything is confirmed.
    QCOMPARE(int(Survey.Answers(1, 2)), 8);
    m_run->Click(ScaleButtons[6]); // score 3
    // DownButton counts from 1 and gives 0 for none, so index 6 is reported as 7.
    QCOMPARE(m_run->DownButton(), 7);
    QVERIFY(!ScaleButtons[1]->Down());
    QCOMPARE(int(Survey.Answers(1, 2)), 3);
    // The mirror cell follows the change: 10 - 3 = 7 takes the place of 10 - 8 = 2.
    QCOMPARE(int(Survey.Answers(2, 1)), 7);
    QVERIFY(m_run->Form->bbContinue->isEnabled());
    // The button already down stays down and writes its score again.
    m_run->Click(ScaleButtons[6]);
    QCOMPARE(m_run->DownButton(), 7);
    QCOMPARE(int(Survey.Answers(1, 2)), 3);
    QCOMPARE(m_run->StatusTexts()[1], Q(SurveyText::ContinuePrompt));
    // Continuing releases the scale for the next pair.
    m_run->PressKey(Qt::Key_Return);
    QCOMPARE(m_run->DownButton(), 0);
    m_run->Click(ScaleButtons[8]);
    QCOMPARE(m_run->DownButton(), 9);
    QCOMPARE(int(Survey.Answers(1, 3)), 1);
    QCOMPARE(int(Survey.Answers(3, 1)), 9);
}

void TestExamination::pressReleasedOffTheButton_data()
{
    // Where the release comes, from the pressed button's centre.
    QTest::addColumn<QPoint>("offset");
    // The buttons are 100 wide at a step of 110, so 110 from one centre is the next centre, and 55
    // falls in the middle of the gap of 10 between them.
    QTest::newRow("on the neighbour") << QPoint(110, 0);
    QTest::newRow("in the gap after it") << QPoint(55, 0);
    QTest::newRow("far off the scale") << QPoint(0, -150);
    QTest::newRow("on itself") << QPoint(20, 5);
}

// The release goes to the button that had the press, wherever the pointer
// is by then (the toolkit's grab): the pressed button is the answer, given
// once, and no other button counts.
void TestExamination::pressReleasedOffTheButton()
{
    QFETCH(QPoint, offset);
    m_run->Register(QStringLiteral("1"), QStringLiteral("A"));
    // All nine buttons are watched, since a click on a neighbour would be as wrong as a second one
    // on the pressed button. A QSignalSpy can be neither copied nor moved, so the vector holds
    // pointers.
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    for (TSpeedButton *button : ScaleButtons)
        clicks.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
    TSpeedButton *pressed = ScaleButtons[2]; // score 7
    const QPoint centre = pressed->rect().center();
    // QTest delivers an event to the widget it is given and does not look for the one under the
    // point. Naming the pressed button in all three calls therefore acts as the mouse grab would,
    // even with a position outside its rectangle.
    QTest::mousePress(pressed, Qt::LeftButton, {}, centre);
    QTest::mouseMove(pressed, centre + offset);
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, centre + offset);
    QCOMPARE(m_run->DownButton(), 3);
    QCOMPARE(int(Survey.Answers(1, 2)), 7);
    QCOMPARE(int(Survey.Answers(2, 1)), 3);
    int count = 0;
    for (const auto &spy : clicks)
        count += int(spy->count());
    QCOMPARE(count, 1);
    QVERIFY(m_run->Form->bbContinue->isEnabled());
    m_run->PressKey(Qt::Key_Return);
    QCOMPARE(Survey.PairsAnswered, 1);
}

void TestExamination::lastPairOfPartOne()
{
    m_run->Register(QStringLiteral("1"), QStringLiteral("A"));
    AnswerPairs(65);
    QCOMPARE(m_run->StatusTexts()[0], QStringLiteral("Часть 1. Пара 66 из 66"));
    QCOMPARE(m_run->Form->gbFactor1->Caption(), QStringLiteral(" Фактор 11 "));
    QCOMPARE(m_run->Form->gbFactor2->Caption(), QStringLiteral(" Фактор 12 "));
    // Nothing reaches the record while the part is running: after 65 answers it is still empty,
    // and the last confirmation brings all 18 entries at once.
    QCOMPARE(ResultsRecord->Count(), 0);
    AnswerPairs(1, 66);
    QCOMPARE(int(Survey.Part), 2);
    QCOMPARE(ResultsRecord->Count(), 18);
    QCOMPARE(m_run->StatusTexts()[0], QStringLiteral("Часть 2. Пара 1 из 66"));
}

void TestExamination::typingIntoTheDescriptionsIsReplaced()
{
    TForm1 *f = m_run->Form;
    m_run->Register(QStringLiteral("1"), QStringLiteral("A"));
    f->meFactor1->setFocus();
    m_run->TypeText(f->meFactor1, QStringLiteral("xyz"));
    m_run->TypeText(f->ceFactor2, QStringLiteral("!"));
    QVERIFY(f->meFactor1->toPlainText() != Q(FactorTexts[1]));
    // Pair (1, 3) shows factor 1 on the left again: as it stands in the table.
    // (Confirmed by the button: an Enter would go on to the focused memo, as
    // every key does, after the form has moved on.)
    m_run->Answer(1, false);
    QCOMPARE(f->meFactor1->toPlainText(), Q(FactorTexts[1]));
    QCOMPARE(f->ceFactor2->text(), QStringLiteral("Фактор 3"));
    m_run->TypeText(f->meFactor2, QStringLiteral("abc"));
    m_run->Answer(1, false);
    // Two pairs are confirmed by now, so the third, (1, 4), is showing and factor 4 has replaced
    // the typed text.
    QCOMPARE(f->meFactor2->toPlainText(), Q(FactorTexts[4]));
    // With the two before, 64 more answers make 66 and lead to the first pair of part 2, (1, 2).
    for (int k = 0; k < 64; ++k)
        m_run->Answer(2, false);
    QCOMPARE(int(Survey.Part), 2);
    QCOMPARE(f->meFactor1->toPlainText(), Q(FactorTexts[1]));
    QCOMPARE(f->meFactor2->toPlainText(), Q(FactorTexts[2]));
}

void TestExamination::registrationBranches_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("completes");
    QTest::newRow("code only") << "K-1" << "" << false;
    QTest::newRow("name only") << "" << "Петров" << false;
    QTest::newRow("neither") << "" << "" << false;
    // Blanks count as an entry: the boxes are tested for being empty without trimming, so this
    // case completes.
    QTest::newRow("blanks only") << "   " << " " << true;
    QTest::newRow("both") << "17" << "Петров П.П." << true;
}

void TestExamination::registrationBranches()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, completes);
    TForm1 *f = m_run->Form;
    m_run->ChooseAbout();
    m_run->ConfirmAbout();
    m_run->TypeText(f->EditUser, code);
    m_run->TypeText(f->EditPassword, name);
    // Starting from the code box makes the move to the name box visible in the cases that do not
    // complete.
    f->EditUser->setFocus();
    // Drops the calls made at the start and by the About box, so that the incomplete cases can
    // expect an empty list.
    m_run->Os.Calls.clear();
    m_run->PressKey(Qt::Key_Return);
    if (completes) {
        QCOMPARE(f->ScreenMode(), int(smSurvey));
        QCOMPARE(QString::fromStdString(SubjectCode), code);
        QCOMPARE(QString::fromStdString(SubjectName), name);
        QVERIFY(QString::fromStdString(RecordHeader).contains(QStringLiteral("\r\n") + code + QStringLiteral("\r\n")));
    } else {
        // Whichever box is empty, the focus goes to the name box; nothing else.
        QCOMPARE(f->ScreenMode(), int(smRegistration));
        QCOMPARE(QApplication::focusWidget(), f->EditPassword);
        QVERIFY(m_run->Os.Calls.isEmpty());
        QVERIFY(RecordHeader.empty());
        QCOMPARE(f->EditUser->text(), code);
        QCOMPARE(f->EditPassword->text(), name);
    }
}

void TestExamination::aboutConfirmedAgainBeforeTyping()
{
    TForm1 *f = m_run->Form;
    m_run->ChooseAbout();
    m_run->ConfirmAbout();
    m_run->Os.Calls.clear();
    m_run->ChooseAbout();
    m_run->ConfirmAbout();
    // With the boxes already armed, confirming About again works as an attempt to register. Both
    // boxes are empty, so the focus moves to the name box as it does for Enter, and the keyboard
    // layout is not loaded a second time.
    QCOMPARE(QApplication::focusWidget(), f->EditPassword);
    QCOMPARE(m_run->CallTexts().filter(QStringLiteral("LoadKeyboardLayoutA")), QStringList());
    QCOMPARE(f->ScreenMode(), int(smRegistration));
}

void TestExamination::enterBeforeTheAboutBoxWasConfirmed()
{
    TForm1 *f = m_run->Form;
    m_run->Os.Calls.clear();
    m_run->PressKey(Qt::Key_Return);
    QVERIFY(m_run->Os.Calls.isEmpty());
    QVERIFY(!Armed);
    QCOMPARE(f->ScreenMode(), int(smStart));
    // Arming the boxes switches the echo to Normal, so Password here means that Enter left them as
    // they were at the start.
    QCOMPARE(f->EditPassword->echoMode(), QLineEdit::Password);
    // The About box then arms registration as usual.
    m_run->ChooseAbout();
    m_run->ConfirmAbout();
    QCOMPARE(f->ScreenMode(), int(smRegistration));
    QCOMPARE(f->GroupBoxUser->Caption(), QStringLiteral("Введите код обследуемого"));
    QCOMPARE(QApplication::focusWidget(), f->EditUser);
}

void TestExamination::repeatedRegistrationDuringPartTwo()
{
    TForm1 *f = m_run->Form;
    m_run->Register(QStringLiteral("A1"), QStringLiteral("Первый"));
    // 66 answers finish part 1 and 4 more lead into part 2, so the record holds the first part's
    // 18 entries when the restart comes.
    AnswerPairs(70);
    const std::vector<std::string> firstBlocks = ResultsRecord->Entries();
    QCOMPARE(firstBlocks.size(), std::size_t(18));
    m_run->Clock.AdvanceSeconds(60);

    // The examiner confirms the About box again: part 1 restarts with the same
    // code and name, under the part 2 texts that are showing.
    m_run->ChooseAbout();
    m_run->ConfirmAbout();
    QCOMPARE(f->ScreenMode(), int(smSurvey));
    CheckPairOnScreen(1, 1, 2);
    QCOMPARE(f->gbInstr->Caption(), QStringLiteral("Инструкция. Часть II."));
    // The restart must not add a second set of buttons to the scale, which would make 18.
    QCOMPARE(f->gbQuestions->findChildren<TSpeedButton *>().size(), 9);
    // The restart leaves the old entries alone although the header is already new: 70 answers of 3
    // s and the 60 s added make 270 s, hence 12:04:30.
    QVERIFY(ResultsRecord->Entries() == firstBlocks);
    QVERIFY(QString::fromStdString(RecordHeader).endsWith(QStringLiteral("12:04:30")));

    AnswerPairs(66);
    // The record begins anew when the repeated part 1 ends, so there are 18 entries and not 36,
    // the new header first. Entry counts from 1, while the copied vector counts from 0.
    QCOMPARE(ResultsRecord->Count(), 18);
    QVERIFY(ResultsRecord->Entry(1) != firstBlocks[0]);
    QCOMPARE(ResultsRecord->Entry(1), RecordHeader);
}

void TestExamination::repeatedRegistrationStartsUnanswered()
{
    m_run->Register(QStringLiteral("A1"), QStringLiteral("Первый"));
    AnswerPairs(5);
    // Pair 6 is answered but not confirmed, so the restart has a pressed button and an enabled
    // continue button to clear.
    m_run->Click(ScaleButtons[3]);
    QVERIFY(m_run->Form->bbContinue->isEnabled());
    m_run->ChooseAbout();
    m_run->ConfirmAbout();
    CheckPairOnScreen(1, 1, 2);
    // Enter cannot pass the restarted first pair without an answer.
    m_run->PressKey(Qt::Key_Return);
    QCOMPARE(Survey.PairsAnswered, 0);
    QCOMPARE(m_run->StatusTexts()[1], Q(MissingAnswerPrompts[1]));
    // The first run had put 9 in this cell, the score of PositionFor(1) = 1; the restart has to
    // wipe it.
    QCOMPARE(int(Survey.Answers(1, 2)), 0);
}

void TestExamination::aboutAfterTheEndScreen()
{
    TForm1 *f = m_run->Form;
    m_run->Register(QStringLiteral("A1"), QStringLiteral("Первый"));
    AnswerPairs(132);
    QCOMPARE(f->ScreenMode(), int(smFinished));
    // Copies, so that a change to the record or the header after the next About shows in the
    // comparisons.
    const std::vector<std::string> finished = ResultsRecord->Entries();
    const std::string header = RecordHeader;
    m_run->Os.Calls.clear();
    m_run->ChooseAbout();
    m_run->ConfirmAbout();
    // The next subject: the boxes armed again; the finished record and its
    // header stay until the next part 1 ends.
    QVERIFY(!m_run->About->isVisible());
    QCOMPARE(f->ScreenMode(), int(smRegistration));
    QVERIFY(ResultsRecord->Entries() == finished);
    QCOMPARE(RecordHeader, header);
    QCOMPARE(QApplication::focusWidget(), f->EditUser);
    // Here the layout is loaded again, unlike after a second confirmation with the boxes still
    // waiting: after the end screen About arms the registration afresh instead of trying to
    // complete it.
    QCOMPARE(m_run->CallTexts(),
             QStringList({QStringLiteral("DefWindowProcA(%1, 274, 1025, 0)").arg(f->Handle()),
                          QStringLiteral("LoadKeyboardLayoutA(00000419, 1)")}));
}

TORVEL_TEST_MAIN(TestExamination)
#include "tst_examination.moc"
