// Every state of the record is also kept in the examination's own file, every
// confirmed answer in its journal; a record that could not be kept waits at
// close for the examiner's word; after the thank-you screen the next subject
// registers.
#include "tests/window/TestMain.h"
#include "tests/window/WindowFixture.h"

#include "platform/RecordStore.h"
#include "records/RecordText.h"
#include "survey/SurveyTexts.h"
#include "window/UnsavedRecord.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Whole examinations are played through the window against a store in a temporary folder, and the
// bytes on disk are compared with the record in memory and with a journal rebuilt here on its own.
// Trouble comes in two kinds: a store that refuses the record alone, and a file sitting on the
// folder's path that stops record and journal alike. Boxes are answered by a dialog script, which
// has to exist before the call that opens them, and which lists the boxes seen in order. Closing
// releases the global record, so its text is copied beforehand where it is needed later.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray RecordBytes()
{
    // Dereferences the global record, so it may be called only while one exists.
    return QByteArray::fromStdString(RecordText(*ResultsRecord));
}

// A folder that does not exist gives an empty list, the same as an empty folder. Names come
// sorted, so lists can be compared directly.
QStringList RecordFiles(const QString &folder)
{
    QStringList files = QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    // The pattern *.txt also matches the journals, as in A.journal.txt, so they are taken out by
    // their longer ending.
    files.removeIf([](const QString &name) { return name.endsWith(QStringLiteral(".journal.txt")); });
    return files;
}

// A store whose disk is full while Full is set.
class TFullDiskStore : public TRecordStore
{
public:
    using TRecordStore::TRecordStore;
    // May be switched in the middle of a run; the next write of the record sees the new value.
    bool Full = false;

protected:
    // Only the writing of the record is refused. Journal lines still reach the disk with this
    // store, which is what sets it apart from BlockFolder.
    bool WriteAndReplace(const QByteArray &bytes, QString &reason) override
    {
        if (!Full)
            return TRecordStore::WriteAndReplace(bytes, reason);
        // The examiner's box is expected to repeat the part of this text about the missing space
        // word for word.
        reason = QStringLiteral("Не удалось записать файл: на диске нет места (No space left on device)");
        return false;
    }
};

QString MessageText(QWidget *dialog)
{
    // A dialog of another kind gives an empty string, so a later contains() check fails instead of
    // the cast crashing.
    auto *box = qobject_cast<QMessageBox *>(dialog);
    return box ? box->text() : QString();
}

// The journal of the first `answers` answers as AnswerPairs gives them, built
// from the questionnaire's pair order (row by row, the left factor the lower
// number), the position k % 9 + 1 (score 10 minus it) and 3 s per answer.
QByteArray ExpectedJournal(int answers)
{
    // The heading is there even for zero answers.
    QByteArray bytes = "Часть\tПара\tЛевый фактор\tПравый фактор\tОценка\tВремя, мс\r\n";
    int k = 0;
    for (int part = 1; part <= 2; ++part) {
        int pair = 0;
        for (int row = 1; row <= 11; ++row) {
            // k runs on through both parts and fixes the position, while pair starts again in
            // each. A part has 11 + 10 + … + 1 = 66 pairs. For k = 66 the line is part 2, pair 1,
            // factors 1 and 2, position 66 % 9 + 1 = 4, score 6.
            for (int column = row + 1; column <= 12; ++column, ++k, ++pair) {
                // Tested before a line is added, so exactly `answers` lines follow the heading;
                // with 70, the last one is pair 4 of part 2.
                if (k == answers)
                    return bytes;
                bytes += QStringLiteral("%1\t%2\t%3\t%4\t%5\t3000\r\n")
                             .arg(part)
                             .arg(pair + 1)
                             .arg(row)
                             .arg(column)
                             .arg(10 - (k % 9 + 1))
                             .toUtf8();
            }
        }
    }
    // Reached when all 132 answers are wanted, since the loops then end before k is compared with
    // 132.
    return bytes;
}

// The folder's path taken by a file: neither the record nor the journal can
// be written (as with a disk full from the first answer) until it goes.
void BlockFolder(const QString &folder)
{
    // Opening for writing creates an empty file that stays after the QFile is gone. The folder
    // must not exist yet, or the open fails.
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
}

} // namespace

// Every test and data row has its own temporary folder, store and run. Tests that need a special
// store call Start again and replace the plain one made by init.
class TestRecordFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savedAfterEachPart();
    void interruptedExaminationKeepsItsFile();
    void hostileCodesStayInsideTheFolder_data();
    void hostileCodesStayInsideTheFolder();
    void unsavedRecordWaitsForTheExaminersWord_data();
    void unsavedRecordWaitsForTheExaminersWord();
    void laterSaveClearsTheAlarm();
    void readOnlyHomeNamesTheFolderThatCouldNotBeMade();
    void journalHoldsEveryConfirmedAnswerBeforeTheNextPair();
    void nextSubjectAfterTheThankYouScreen();
    void nextExaminationWaitsForWhatTheEarlierHasOnlyInMemory_data();
    void nextExaminationWaitsForWhatTheEarlierHasOnlyInMemory();
    void closeOffersTheJournalLinesTheDiskRefused();
    void discardQuestionNamesWhatIsLost_data();
    void discardQuestionNamesWhatIsLost();
    void closeWhileAskedBeforeTheNextExaminationTakesOver();

private:
    void AnswerPairs(int count);
    void Start(TRecordStore *store);
    // Declared in the order of dependence: the run uses the store, and the store writes into the
    // folder. Destruction goes the other way round.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TRecordStore> m_store;
    std::unique_ptr<TProgramRun> m_run;
};

void TestRecordFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Neither the store nor the run creates the folder at this point, which lets a test put a file
    // on its path afterwards.
    Start(new TRecordStore(m_dir->filePath(QStringLiteral("records"))));
}

// Takes ownership of the store. A test may keep its raw pointer to flip the store's state, valid
// until the next Start or cleanup.
void TestRecordFiles::Start(TRecordStore *store)
{
    // The old run goes first: it holds a plain pointer to the old store and would otherwise be
    // torn down after that store was deleted.
    m_run.reset();
    m_store.reset(store);
    m_run = std::make_unique<TProgramRun>(m_store.get());
}

void TestRecordFiles::cleanup()
{
    // Same order as in Start, with the temporary folder last, once nothing can write into it any
    // more.
    m_run.reset();
    m_store.reset();
    m_dir.reset();
}

// Positions go 1 to 9 and round again. The count starts afresh in each call, so two calls of 66
// are not the same as one of 132: the second part begins at position 1 instead of 4.
// ExpectedJournal therefore fits only answers given in a single call.
void TestRecordFiles::AnswerPairs(int count)
{
    for (int k = 0; k < count; ++k)
        m_run->Answer(k % 9 + 1, k % 2 == 0);
}

void TestRecordFiles::savedAfterEachPart()
{
    const QString folder = m_store->Folder();
    // The blanks around the code are left out of the file name checked below.
    m_run->Register(QStringLiteral(" К-17 "), QStringLiteral("Иванов И.И."));
    QVERIFY(RecordFiles(folder).isEmpty()); // nothing to keep before part 1 ends
    AnswerPairs(66);
    QCOMPARE(RecordFiles(folder).size(), 1);
    const QString path = m_store->CurrentFile();
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("2026-12-22_120000_К-17.txt"));
    QCOMPARE(ReadAll(path), RecordBytes());
    // The record has 18 entries after part 1 and 35 after part 2; other tests use these numbers to
    // tell how far it got.
    QCOMPARE(ResultsRecord->Count(), 18);
    AnswerPairs(66);
    QCOMPARE(ResultsRecord->Count(), 35);
    // Part 2 replaces the file of part 1. The path was taken before part 2 and is read again here,
    // so the name has to stay the same too.
    QCOMPARE(RecordFiles(folder).size(), 1);
    QCOMPARE(ReadAll(path), RecordBytes());
    QVERIFY(ReadAll(path).endsWith("\r\n"));
    // An empty script: with everything on disk, no box may come up at close.
    TDialogScript dialogs({});
    m_run->Form->close();
    QCOMPARE(dialogs.Seen, QStringList());
}

void TestRecordFiles::interruptedExaminationKeepsItsFile()
{
    m_run->Register(QStringLiteral("A"), QStringLiteral("Первый"));
    // Part 1 and four pairs of part 2. The record grows only at the end of a part, so the file
    // from part 1 still equals it.
    AnswerPairs(70);
    const QString first = m_store->CurrentFile();
    const QByteArray firstBytes = ReadAll(first);
    QCOMPARE(firstBytes, RecordBytes());

    // Registered again, with the same code, at a moment that gives the same name.
    m_run->Clock.Time = 0.5;
    // Confirming the About box in the middle of the survey starts the examination again under the
    // code already registered, so nothing is typed before the next answers.
    m_run->ChooseAbout();
    m_run->ConfirmAbout();
    AnswerPairs(66);
    const QString second = m_store->CurrentFile();
    // The name is already taken, so the second file gets the suffix _2 and the first keeps its
    // bytes.
    QVERIFY(second != first);
    QCOMPARE(ReadAll(first), firstBytes);
    QCOMPARE(ReadAll(second), RecordBytes());
    QCOMPARE(RecordFiles(m_store->Folder()), QStringList({"2026-12-22_120000_A.txt", "2026-12-22_120000_A_2.txt"}));
}

void TestRecordFiles::hostileCodesStayInsideTheFolder_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("parent") << "../x";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("backslash") << "\\";
    QTest::newRow("colon") << "C:";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("long") << QString(10000, QLatin1Char('z'));
}

void TestRecordFiles::hostileCodesStayInsideTheFolder()
{
    QFETCH(QString, code);
    m_run->Register(code, QStringLiteral("Имя"));
    AnswerPairs(66);
    const QFileInfo file(m_store->CurrentFile());
    QVERIFY(file.exists());
    // Comparing the resolved folders catches both a separator kept in the name and a step up to
    // the parent.
    QCOMPARE(file.absoluteDir().absolutePath(), QDir(m_store->Folder()).absolutePath());
    QVERIFY(file.fileName().size() < 80);
    // The record itself holds the code exactly as typed.
    QVERIFY(ReadAll(file.filePath()).contains(code.toUtf8()));
}

void TestRecordFiles::unsavedRecordWaitsForTheExaminersWord_data()
{
    QTest::addColumn<QString>("choice");
    QTest::newRow("retry until there is room") << "retry";
    QTest::newRow("save as, anywhere") << "save as";
    QTest::newRow("close without saving, asked twice") << "discard";
    QTest::newRow("asked to stop meanwhile") << "signal";
}

void TestRecordFiles::unsavedRecordWaitsForTheExaminersWord()
{
    QFETCH(QString, choice);
    auto *store = new TFullDiskStore(m_dir->filePath(QStringLiteral("records")));
    store->Full = true;
    Start(store);
    m_run->Register(QStringLiteral("A"), QStringLiteral("Первый"));
    // 132 answers are both parts, and the store refuses the record at the end of each.
    AnswerPairs(132);
    QCOMPARE(m_run->Form->ScreenMode(), int(smFinished)); // the examination went on undisturbed
    // Taken now, because the record is released while the window closes and the comparisons come
    // after that.
    const QString text = QString::fromStdString(RecordText(*ResultsRecord));
    const QString copy = m_dir->filePath(QStringLiteral("stick/copy.txt"));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("stick"))));

    using namespace UnsavedRecordButton;
    // Builds a step that checks the whole box and then presses the given button. The step runs
    // after this call has returned, so the button is captured by value; the rest are locals of the
    // test that outlive the dialogs.
    auto ask = [&](const char *button) {
        return [&, button](QWidget *box) {
            // The taskbar is back and the record still there while the examiner decides.
            QVERIFY(m_run->Os.TaskbarVisible);
            QVERIFY(ResultsRecord);
            QVERIFY2(MessageText(box).contains(QDir::toNativeSeparators(store->Folder())), qPrintable(MessageText(box)));
            QVERIFY2(MessageText(box).contains(QStringLiteral("на диске нет места (No space left on device)")),
                     qPrintable(MessageText(box)));
            // The box shows the record with plain line feeds. The replacement works on a copy,
            // since text is compared with the files later.
            QCOMPARE(qobject_cast<QMessageBox *>(box)->detailedText(), QString(text).replace("\r\n", "\n"));
            const QStringList buttons = TDialogScript::ButtonTexts(box);
            for (const char *caption : {"Повторить", "Сохранить как…", "Закрыть без сохранения"})
                QVERIFY2(buttons.contains(QString::fromUtf8(caption)), qPrintable(buttons.join(" | ")));
            // Every button speaks Russian, the toolkit's own "details" button too.
            QVERIFY2(!buttons.join(QString()).contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                     qPrintable(buttons.join(" | ")));
            TDialogScript::ClickButton(box, button);
        };
    };
    QList<TDialogScript::TStep> steps;
    QStringList seen;
    if (choice == QLatin1String("retry")) {
        // The first Retry meets a disk that is still full, so the same box must come back; room is
        // made only in the second step, before the button is pressed.
        steps << ask(Retry) << [&](QWidget *box) {
            store->Full = false;
            TDialogScript::ClickButton(box, Retry);
        };
        seen << "UnsavedRecordBox" << "UnsavedRecordBox";
    } else if (choice == QLatin1String("save as")) {
        // The copy goes to another folder while the store stays full, so it cannot depend on the
        // store being able to write.
        steps << ask(SaveAs) << [&](QWidget *files) { TDialogScript::TypeFileName(files, copy); };
        seen << "UnsavedRecordBox" << "SaveAsDialog";
    } else if (choice == QLatin1String("signal")) {
        // A termination signal closes the window the ordinary way while the
        // examiner decides: nothing ends before the answer.
        steps << [&](QWidget *box) {
            m_run->Form->close();
            // The nested close must neither hide the box nor release the record.
            QVERIFY(box->isVisible());
            QVERIFY(ResultsRecord);
            TDialogScript::ClickButton(box, Discard);
        } << [](QWidget *box) { TDialogScript::ClickButton(box, ConfirmDiscard); };
        seen << "UnsavedRecordBox" << "ConfirmDiscardBox";
    } else {
        auto confirm = [](const char *button) {
            return [button](QWidget *box) { TDialogScript::ClickButton(box, button); };
        };
        // Declining the second question leads back to the first box, not out of the program, so
        // the whole check runs twice before the record is let go.
        steps << ask(Discard) << confirm(KeepRecord) << ask(Discard) << confirm(ConfirmDiscard);
        seen << "UnsavedRecordBox" << "ConfirmDiscardBox" << "UnsavedRecordBox" << "ConfirmDiscardBox";
    }
    // close() does not return until the boxes are answered, so the script has to be in place
    // first.
    TDialogScript dialogs(steps);
    m_run->Form->close();
    QCOMPARE(dialogs.Seen, seen);
    QVERIFY(dialogs.Unexpected.isEmpty());
    QVERIFY(m_run->Form->IsClosed());
    QVERIFY(m_run->Os.TaskbarVisible);
    // Released once in every case, also where close was called again from inside the box.
    QCOMPARE(ResultsRecordReleases, 1);

    const QStringList files = RecordFiles(store->Folder());
    if (choice == QLatin1String("retry")) {
        QCOMPARE(files.size(), 1);
        QCOMPARE(ReadAll(store->Folder() + QLatin1Char('/') + files[0]), text.toUtf8());
    } else {
        QVERIFY(files.isEmpty());
    }
    // ReadAll gives empty bytes for a missing file, so this one comparison also shows that the
    // other choices left no copy.
    QCOMPARE(ReadAll(copy), choice == QLatin1String("save as") ? text.toUtf8() : QByteArray());
}

void TestRecordFiles::laterSaveClearsTheAlarm()
{
    // The disk is full when part 1 ends, and has room again before part 2 ends.
    auto *store = new TFullDiskStore(m_dir->filePath(QStringLiteral("records")));
    Start(store);
    store->Full = true;
    m_run->Register(QStringLiteral("A"), QStringLiteral("Первый"));
    AnswerPairs(66);
    // The failure is remembered without a box during the survey; the question is kept for the
    // close.
    QVERIFY(store->HasUnsavedRecord());
    store->Full = false;
    AnswerPairs(66);
    const QByteArray bytes = RecordBytes();
    TDialogScript dialogs({});
    m_run->Form->close();
    QCOMPARE(dialogs.Seen, QStringList());
    QCOMPARE(ReadAll(store->CurrentFile()), bytes);
    // The refused attempt left no second text file behind.
    QCOMPARE(RecordFiles(store->Folder()).size(), 1);
}

void TestRecordFiles::readOnlyHomeNamesTheFolderThatCouldNotBeMade()
{
#if defined(_WIN32)
    QSKIP("a folder the user may not write to takes an access list, which Wine does not enforce");
#else
    // Permission bits do not stop root, so the folder would be created after all. The child
    // process has another user id and skips this branch, so it does not start a child of its own.
    if (::geteuid() == 0) {
        // Root writes into read-only folders: the test runs again as nobody.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The new user gets a home it can use, and the runtime folder, which belongs to the first
        // user, is dropped.
        environment.insert(QStringLiteral("HOME"), QDir::tempPath());
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                     QCoreApplication::applicationFilePath(), QString::fromLatin1(QTest::currentTestFunction())});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // An exit code of zero would also come from a skipped test, so the PASS line is asked for
        // as well.
        QVERIFY2(output.contains("PASS   : TestRecordFiles::readOnlyHomeNamesTheFolderThatCouldNotBeMade"),
                 output.constData());
        return;
    }
    const QString home = m_dir->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkdir(home));
    // 0555 allows reading and entering but not creating anything inside.
    QCOMPARE(::chmod(QFile::encodeName(home).constData(), 0555), 0);
    // Two levels are missing below home. The message must name Documents, the first that cannot be
    // made, and not the full path.
    Start(new TRecordStore(home + QStringLiteral("/Documents/TORVEL.12Viri")));
    m_run->Register(QStringLiteral("A"), QStringLiteral("Первый"));
    AnswerPairs(66);
    QString message;
    TDialogScript dialogs({[&](QWidget *box) {
                               // Read before the click, while the box is certain to exist.
                               message = MessageText(box);
                               TDialogScript::ClickButton(box, UnsavedRecordButton::Discard);
                           },
                           [](QWidget *box) { TDialogScript::ClickButton(box, UnsavedRecordButton::ConfirmDiscard); }});
    m_run->Form->close();
    ::chmod(QFile::encodeName(home).constData(), 0700);
    QVERIFY2(message.contains(QStringLiteral("Причина: Не удалось создать папку «%1/Documents»: "
                                             "нет прав на запись (Permission denied)")
                                  .arg(home)),
             qPrintable(message));
#endif
}

// Unlike AnswerPairs, k is raised before use and runs from 1 to 132, and the reading time varies,
// so the time column is tested with four different values.
void TestRecordFiles::journalHoldsEveryConfirmedAnswerBeforeTheNextPair()
{
    m_run->Register(QStringLiteral("К-17"), QStringLiteral("Иванов И.И."));
    QByteArray expected = "Часть\tПара\tЛевый фактор\tПравый фактор\tОценка\tВремя, мс\r\n";
    int k = 0;
    for (int part = 1; part <= 2; ++part) {
        for (int row = 1; row <= 11; ++row) {
            for (int column = row + 1; column <= 12; ++column) {
                ++k;
                const int position = k % 9 + 1;
                m_run->Clock.AdvanceSeconds(k % 4); // the subject reads the pair before answering
                m_run->Answer(position, k % 2 == 0);
                // For k = 7 the subject waits 7 % 4 = 3 s and Answer itself takes 3 s, giving 6000
                // ms; the position is 8 and the score 2. In part 2, k = 67 becomes pair 67 - 66 =
                // 1.
                expected += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\r\n")
                                .arg(part)
                                .arg(k - (part - 1) * 66)
                                .arg(row)
                                .arg(column)
                                .arg(10 - position)
                                .arg(k % 4 * 1000 + 3000)
                                .toUtf8();
                // The line is in the file when the next pair shows.
                QCOMPARE(ReadAll(m_store->JournalFile()), expected);
            }
        }
    }
    QCOMPARE(QFileInfo(m_store->JournalFile()).fileName(), QStringLiteral("2026-12-22_120000_К-17.journal.txt"));
    QCOMPARE(QFileInfo(m_store->CurrentFile()).fileName(), QStringLiteral("2026-12-22_120000_К-17.txt"));
    QCOMPARE(ReadAll(m_store->CurrentFile()), RecordBytes()); // the record is as it was
    m_run->Form->close();
    // Closing adds nothing to the journal and takes nothing away.
    QCOMPARE(ReadAll(m_store->JournalFile()), expected);
}

void TestRecordFiles::nextSubjectAfterTheThankYouScreen()
{
    TForm1 *f = m_run->Form;
    m_run->Register(QStringLiteral("A"), QStringLiteral("Первый"));
    AnswerPairs(132);
    QCOMPARE(f->ScreenMode(), int(smFinished));
    const QByteArray finished = RecordBytes();

    // Emptied so that the keyboard layout call looked for below can only come from this second
    // registration, not from the first.
    m_run->Os.Calls.clear();
    m_run->ChooseAbout();
    m_run->ConfirmAbout();
    QCOMPARE(f->ScreenMode(), int(smRegistration));
    QVERIFY(f->EditUser->text().isEmpty());
    QVERIFY(f->EditPassword->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), f->EditUser);
    // childAt() returns the topmost widget at the point, so this shows the registration panel
    // lying over the survey panel.
    QVERIFY(f->PaPassword->isAncestorOf(f->childAt(f->GroupBoxUser->geometry().center()))); // in front
    QVERIFY(m_run->CallTexts().contains(QStringLiteral("LoadKeyboardLayoutA(00000419, 1)")));
    QCOMPARE(RecordBytes(), finished); // the finished record stays until the next part 1 ends

    m_run->TypeText(f->EditUser, QStringLiteral("B"));
    m_run->TypeText(f->EditPassword, QStringLiteral("Второй"));
    m_run->PressKey(Qt::Key_Return);
    QCOMPARE(f->ScreenMode(), int(smSurvey));
    // The survey screen as at the first start.
    for (QWidget *control : {static_cast<QWidget *>(f->gbQuestions), static_cast<QWidget *>(f->bbContinue),
                             static_cast<QWidget *>(f->gbFactor1), static_cast<QWidget *>(f->sbShotInstr)})
        QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
    QVERIFY(!f->bbContinue->isEnabled());
    QCOMPARE(m_run->DownButton(), 0);
    QCOMPARE(m_run->StatusTexts()[0], QStringLiteral("Часть 1. Пара 1 из 66"));
    QCOMPARE(f->gbInstr->Caption(), Q(SurveyText::PartOneInstructionCaption));
    QCOMPARE(f->gbQuestions->Caption(), Q(SurveyText::PartOneQuestionCaption));
    // Text, size, weight, alignment and colour are all compared, so nothing of the thank-you
    // screen may linger in the memo.
    QCOMPARE(f->mInstruction->Lines().size(), 17);
    QCOMPARE(f->mInstruction->Lines()[0], Q(PartOneInstruction[1]));
    QCOMPARE(f->mInstruction->font().pixelSize(), 21);
    QVERIFY(!f->mInstruction->font().bold());
    QCOMPARE(f->mInstruction->TextAlignment(), Qt::AlignLeft);
    QCOMPARE(f->mInstruction->palette().color(QPalette::Text), f->meFactor1->palette().color(QPalette::Text));

    AnswerPairs(66);
    const QStringList files = RecordFiles(m_store->Folder());
    // The second name follows from the clock: 132 answers at 3 s each are 396 s, or 6 min 36 s
    // after 12:00:00.
    QCOMPARE(files, QStringList({"2026-12-22_120000_A.txt", "2026-12-22_120636_B.txt"}));
    QCOMPARE(ReadAll(m_store->Folder() + "/" + files[0]), finished);
    QCOMPARE(ReadAll(m_store->CurrentFile()), RecordBytes());
    QVERIFY(RecordBytes().contains("\r\nB\r\nВторой\r\n"));
}

void TestRecordFiles::nextExaminationWaitsForWhatTheEarlierHasOnlyInMemory_data()
{
    // moment: where About -> OK comes; choice: what the examiner does in the box.
    QTest::addColumn<QString>("moment");
    QTest::addColumn<QString>("choice");
    QTest::newRow("thank-you screen, record refused, retry") << "finished" << "retry";
    QTest::newRow("part 2 running, nothing writable, retry") << "part 2" << "retry";
    QTest::newRow("part 2 running, nothing writable, save as") << "part 2" << "save as";
}

void TestRecordFiles::nextExaminationWaitsForWhatTheEarlierHasOnlyInMemory()
{
    QFETCH(QString, moment);
    QFETCH(QString, choice);
    const bool finished = moment == QLatin1String("finished");
    const QString folder = m_dir->filePath(QStringLiteral("records"));
    auto *store = new TFullDiskStore(folder);
    Start(store);
    if (finished)
        store->Full = true; // the record refused, the journal written
    else
        BlockFolder(folder); // nothing written from the first answer on: the journal's lines wait in memory
    TForm1 *f = m_run->Form;
    m_run->Register(QStringLiteral("A"), QStringLiteral("Первый"));
    // 132 finishes both parts; 70 stops four pairs into part 2, with part 1 in the record and all
    // 70 answers only in memory.
    const int answers = finished ? 132 : 70;
    AnswerPairs(answers);
    const QByteArray record = RecordBytes();
    QCOMPARE(ResultsRecord->Count(), finished ? 35 : 18);
    const QString copy = m_dir->filePath(QStringLiteral("copy.txt"));

    // Undoes whichever obstacle was set up, and is called once per row: inside the box for a
    // retry, after the copy for save as. A second call would fail, since the blocking file is gone
    // by then.
    auto makeRoom = [&] {
        store->Full = false;
        if (!finished)
            QVERIFY(QFile::remove(folder));
    };
    QString message;
    QList<TDialogScript::TStep> steps{[&](QWidget *box) {
        message = MessageText(box);
        if (choice == QLatin1String("retry"))
            makeRoom();
        TDialogScript::ClickButton(box, choice == QLatin1String("retry") ? UnsavedRecordButton::Retry
                                                                         : UnsavedRecordButton::SaveAs);
    }};
    if (choice == QLatin1String("save as"))
        steps << [&](QWidget *files) { TDialogScript::TypeFileName(files, copy); };
    TDialogScript dialogs(steps);
    m_run->ChooseAbout();
    m_run->ConfirmAbout();
    // value(0) gives an empty string if no box came up, so the test fails with a message instead
    // of reading past the list's end.
    QCOMPARE(dialogs.Seen.value(0), QStringLiteral("UnsavedRecordBox"));
    QVERIFY(dialogs.Done());
    QVERIFY(dialogs.Unexpected.isEmpty());
    QVERIFY2(message.contains(QStringLiteral("Новое обследование начнётся после этого.")), qPrintable(message));
    if (!finished)
        QVERIFY2(message.contains(QStringLiteral("В журнал ответов не записано ответов: 70.")), qPrintable(message));

    // Then what OK does when nothing waits: the registration screen after the
    // thank-you screen, the examination begun again in the middle of one.
    if (finished) {
        QCOMPARE(f->ScreenMode(), int(smRegistration));
        QVERIFY(f->EditUser->text().isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), f->EditUser); // the window active again once the box is gone
    } else {
        QCOMPARE(f->ScreenMode(), int(smSurvey));
        QCOMPARE(m_run->StatusTexts()[0], QStringLiteral("Часть 1. Пара 1 из 66"));
    }

    // Everything the first examination had is on disk: its record and every
    // confirmed answer in its journal.
    const QString recordPath = choice == QLatin1String("retry")
                                   ? folder + QStringLiteral("/2026-12-22_120000_A.txt")
                                   : copy;
    QCOMPARE(ReadAll(recordPath), record);
    // The journal lies beside the record under the same stem: copy.txt goes with copy.journal.txt.
    QCOMPARE(ReadAll(QString(recordPath).replace(QStringLiteral(".txt"), QStringLiteral(".journal.txt"))),
             ExpectedJournal(answers));

    // The next examination keeps its own files; nothing is asked at close.
    if (choice != QLatin1String("retry"))
        makeRoom();
    // Only after a finished examination is the form empty; in the other rows the survey is already
    // running again under the first code.
    if (finished) {
        m_run->TypeText(f->EditUser, QStringLiteral("B"));
        m_run->TypeText(f->EditPassword, QStringLiteral("Второй"));
        m_run->PressKey(Qt::Key_Return);
    }
    AnswerPairs(66);
    QVERIFY(!store->HasUnsavedRecord());
    TDialogScript atClose({});
    f->close();
    QCOMPARE(atClose.Seen, QStringList());
    // Read again after the next examination has been saved: it must not have written over the
    // earlier record.
    QCOMPARE(ReadAll(recordPath), record);
}

void TestRecordFiles::closeOffersTheJournalLinesTheDiskRefused()
{
    // Part 1 is under way, nothing written from the first answer on: no
    // record yet, the journal's lines in memory only.
    const QString folder = m_dir->filePath(QStringLiteral("records"));
    // The run from init is already up, but the folder is not made before something is written, so
    // its path is still free for the file.
    BlockFolder(folder);
    m_run->Register(QStringLiteral("A"), QStringLiteral("Первый"));
    AnswerPairs(10);
    const QString copy = m_dir->filePath(QStringLiteral("answers.txt"));
    QString message;
    QString detail;
    TDialogScript dialogs({[&](QWidget *box) {
                               message = MessageText(box);
                               detail = qobject_cast<QMessageBox *>(box)->detailedText();
                               TDialogScript::ClickButton(box, UnsavedRecordButton::SaveAs);
                           },
                           [&](QWidget *files) { TDialogScript::TypeFileName(files, copy); }});
    m_run->Form->close();
    QCOMPARE(dialogs.Seen, QStringList({"UnsavedRecordBox", "SaveAsDialog"}));
    QVERIFY(m_run->Form->IsClosed());
    QVERIFY2(message.contains(QStringLiteral("Не записано ответов: 10.")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("путь к папке занят файлом")), qPrintable(message));
    // With no record yet, the box's details show the journal instead.
    QCOMPARE(detail, QString::fromUtf8(ExpectedJournal(10)).replace("\r\n", "\n"));
    QCOMPARE(ReadAll(copy), ExpectedJournal(10)); // the journal, whole, where the examiner chose
    // No record means no pair of files: the journal takes the chosen name itself, and no
    // answers.journal.txt appears.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("answers*")}, QDir::Files), QStringList({"answers.txt"}));
}

void TestRecordFiles::discardQuestionNamesWhatIsLost_data()
{
    // refused: what the disk refused (record / everything); answers: how many
    // were confirmed; moment: closing, or About -> OK; expected: the question.
    QTest::addColumn<QString>("refused");
    QTest::addColumn<int>("answers");
    QTest::addColumn<QString>("moment");
    QTest::addColumn<QString>("expected");
    const QString close = QStringLiteral("Закрыть программу без сохранения?");
    // %FILE% stands for a path not yet known: Qt Test calls this function before init makes the
    // temporary folder. The test fills it in.
    QTest::newRow("part 1 on disk, part 2 refused")
        << "part 2" << 132 << "close"
        << QStringLiteral("Будут потеряны:\n— результаты части 2 (часть 1 сохранена в файле «%FILE%»).\n\n") + close;
    // The rows with 70, 1 and 22 answers need three different forms of the Russian noun and its
    // participle, so each form is checked once.
    QTest::newRow("nothing on disk, part 2 running")
        << "everything" << 70 << "close"
        << QStringLiteral("Будут потеряны:\n— результаты части 1 (на диске их нет);\n"
                          "— 70 ответов, не записанных в журнал ответов.\n\n")
               + close;
    QTest::newRow("no record yet, one answer")
        << "everything" << 1 << "close"
        << QStringLiteral("Будут потеряны:\n— 1 ответ, не записанный в журнал ответов.\n\n") + close;
    QTest::newRow("no record yet, 22 answers")
        << "everything" << 22 << "close"
        << QStringLiteral("Будут потеряны:\n— 22 ответа, не записанных в журнал ответов.\n\n") + close;
    // The journal was written here, so the question names the results alone and no count of
    // answers.
    QTest::newRow("both parts refused, the next subject")
        << "record" << 132 << "about"
        << QStringLiteral("Будут потеряны:\n— результаты обеих частей (на диске их нет).\n\n"
                          "Начать новое обследование без сохранения?");
}

void TestRecordFiles::discardQuestionNamesWhatIsLost()
{
    QFETCH(QString, refused);
    QFETCH(int, answers);
    QFETCH(QString, moment);
    QFETCH(QString, expected);
    const QString folder = m_dir->filePath(QStringLiteral("records"));
    auto *store = new TFullDiskStore(folder);
    Start(store);
    if (refused == QLatin1String("everything"))
        BlockFolder(folder);
    // For "part 2" the store is still willing here, so that part 1 reaches the disk; it is filled
    // between the two calls below.
    store->Full = refused == QLatin1String("record");
    m_run->Register(QStringLiteral("A"), QStringLiteral("Первый"));
    // Split at the end of part 1: 132 becomes 66 and 66, 70 becomes 66 and 4, 22 becomes 22 and 0.
    // A count of zero answers nothing.
    AnswerPairs(std::min(answers, 66));
    if (refused == QLatin1String("part 2"))
        store->Full = true;
    AnswerPairs(answers - std::min(answers, 66));
    expected.replace(QStringLiteral("%FILE%"), QDir::toNativeSeparators(folder + QStringLiteral("/2026-12-22_120000_A.txt")));

    QString question;
    TDialogScript dialogs({[](QWidget *box) { TDialogScript::ClickButton(box, UnsavedRecordButton::Discard); },
                           [&](QWidget *box) {
                               question = MessageText(box);
                               TDialogScript::ClickButton(box, UnsavedRecordButton::ConfirmDiscard);
                           }});
    if (moment == QLatin1String("close")) {
        m_run->Form->close();
    } else {
        m_run->ChooseAbout();
        m_run->ConfirmAbout();
        QCOMPARE(m_run->Form->ScreenMode(), int(smRegistration)); // let go: the next subject registers
    }
    QCOMPARE(dialogs.Seen, QStringList({"UnsavedRecordBox", "ConfirmDiscardBox"}));
    // Compared whole, so an extra or missing item in the list of losses fails too.
    QCOMPARE(question, expected);
    if (moment != QLatin1String("close")) {
        // What the examiner let go is not asked about again.
        TDialogScript atClose({});
        m_run->Form->close();
        QCOMPARE(atClose.Seen, QStringList());
    }
}

void TestRecordFiles::closeWhileAskedBeforeTheNextExaminationTakesOver()
{
    // A termination signal closes the window while the examiner is asked
    // about the finished record before the next subject: the question at
    // close replaces the open one, and no registration follows.
    auto *store = new TFullDiskStore(m_dir->filePath(QStringLiteral("records")));
    store->Full = true;
    Start(store);
    m_run->Register(QStringLiteral("A"), QStringLiteral("Первый"));
    AnswerPairs(132);
    // Becomes null by itself if the box is deleted, so it can be tested later without touching a
    // dead widget.
    QPointer<QWidget> first;
    QStringList closingButtons;
    // This step presses no button: it only queues the close, and the box stays open until the
    // close takes it down.
    TDialogScript dialogs({[&](QWidget *box) {
                               first = box;
                               // From the event loop, as the signal's notifier delivers it.
                               QTimer::singleShot(0, m_run->Form, [&] { m_run->Form->close(); });
                           },
                           [&](QWidget *box) {
                               // The pointer must still be set: the first box is hidden when the
                               // second comes up, but not yet deleted.
                               QVERIFY(first && !first->isVisible());
                               closingButtons = TDialogScript::ButtonTexts(box);
                               TDialogScript::ClickButton(box, UnsavedRecordButton::Discard);
                           },
                           [](QWidget *box) { TDialogScript::ClickButton(box, UnsavedRecordButton::ConfirmDiscard); }});
    m_run->ChooseAbout();
    m_run->ConfirmAbout();
    // The first box comes twice, once for the next examination and once for the close; the
    // confirmation belongs to the second.
    QCOMPARE(dialogs.Seen, QStringList({"UnsavedRecordBox", "UnsavedRecordBox", "ConfirmDiscardBox"}));
    QVERIFY(dialogs.Unexpected.isEmpty());
    QVERIFY2(closingButtons.contains(QStringLiteral("Закрыть без сохранения")), qPrintable(closingButtons.join(" | ")));
    QVERIFY(m_run->Form->IsClosed());
    QCOMPARE(ResultsRecordReleases, 1);
    // The interrupted About step must not go on once its box is gone, so the screen stays the
    // thank-you screen.
    QCOMPARE(m_run->Form->ScreenMode(), int(smFinished));
    QVERIFY(!m_run->Form->EditUser->isVisible());
}

TORVEL_TEST_MAIN(TestRecordFiles)
#include "tst_recordfiles.moc"
