/*
 * Asks the examiner what to do with results or journal answers the store still reports as unsaved,
 * and repeats the question until they are saved or given up. Each round takes a fresh snapshot of
 * what is unsaved, words it as a message, opens the question and acts on the answer: save again,
 * copy elsewhere, or discard after a second question. The store holds the state between rounds, so
 * its own report, not a return value, tells whether a retry worked. Each dialog runs through one
 * helper that remembers which is open, so that a later call can end an earlier question.
 */
#include "window/UnsavedRecord.h"

#include "platform/RecordStore.h"
#include "records/RecordNames.h"
#include "records/RecordText.h"
#include "survey/ResultsRecord.h"
#include "survey/RussianPlural.h"
#include "survey/SurveyTexts.h"
#include "platform/QtText.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <cstdio>

namespace {

// None stands for no button chosen; the caller's loop treats it as no decision and tests the store
// again.
enum class TChoice { Retry, SaveAs, Discard, None };

// Entries of a record that holds part 1's block alone.
constexpr int PartOneEntries = 18;

// The dialog a question has open (it lives on the stack of the question that
// runs it): a new question closes it and takes over.
QDialog *g_openDialog = nullptr;

// Calls can nest, because exec runs an event loop in which the window may close and ask its own
// question. The previous pointer is therefore put back rather than cleared, and must be restored
// before the dialog leaves its owner's stack.
int Run(QDialog &dialog)
{
    QDialog *const previous = g_openDialog;
    g_openDialog = &dialog;
    const int result = dialog.exec();
    g_openDialog = previous;
    return result;
}

QString Title()
{
    return Q(SurveyText::ApplicationTitle);
}

// "1 ответ", "3 ответа", "11 ответов".
QString AnswerCount(int count)
{
    return Q(CountedNoun(count, {"ответ", "ответа", "ответов"}));
}

// What is not on disk, as the examiner is told it.
struct TUnsaved
{
    // Record and Answers are independent: either may be set alone, and the wording, the detail
    // text and the copies made all branch on them.
    bool Record = false;  // the latest state of the record
    int Answers = 0;      // answers the journal could not take
    QString EarlierFile;  // the file holding part 1 of the unsaved record
    bool BothParts = false;
    QString Folder;
    QString Reason;
};

// A snapshot for one round of the question; it has to be taken again after a retry, which may have
// saved the record and left answers waiting, or the reverse.
TUnsaved UnsavedOf(const TRecordStore &store, const TResultsRecord &record)
{
    TUnsaved unsaved;
    unsaved.Record = store.HasUnsavedRecord();
    unsaved.Answers = store.WaitingJournalAnswers();
    unsaved.EarlierFile = store.UnsavedRecordEarlierFile();
    // A record with exactly 18 entries counts as part 1 alone; the 19th makes it both parts.
    unsaved.BothParts = record.Count() > PartOneEntries;
    unsaved.Folder = store.Folder();
    // One reason is shown, and the record's error goes before the journal's when both failed.
    unsaved.Reason = unsaved.Record ? store.LastError() : store.JournalError();
    return unsaved;
}

QPushButton *AddButton(QMessageBox &box, const QString &text, QMessageBox::ButtonRole role, const char *name)
{
    QPushButton *button = box.addButton(text, role);
    button->setObjectName(QLatin1String(name));
    return button;
}

QString GoOnWithoutSaving(TUnsavedMoment moment)
{
    return moment == umClosing ? QStringLiteral("Закрыть без сохранения") : QStringLiteral("Продолжить без сохранения");
}

QString Message(const TUnsaved &unsaved, TUnsavedMoment moment)
{
    QString text;
    if (unsaved.Record) {
        // Passing both strings to one arg call fills the two places in a single pass, so a percent
        // sign and digit in the folder's name is not taken for the place of the reason.
        text = QStringLiteral("Результаты обследования не удалось сохранить в папке\n%1\n\nПричина: %2")
                   .arg(QDir::toNativeSeparators(unsaved.Folder), unsaved.Reason);
        if (unsaved.Answers > 0)
            text += QStringLiteral("\n\nВ журнал ответов не записано ответов: %1.").arg(unsaved.Answers);
    } else {
        text = QStringLiteral("Ответы обследования не удалось записать в журнал ответов в папке\n%1\n\n"
                              "Причина: %2\n\nНе записано ответов: %3.")
                   .arg(QDir::toNativeSeparators(unsaved.Folder), unsaved.Reason)
                   .arg(unsaved.Answers);
    }
    text += unsaved.Record ? QStringLiteral("\n\nСохраните их ещё раз, в другое место или скопируйте текст результатов.")
                           : QStringLiteral("\n\nСохраните их ещё раз, в другое место или скопируйте текст журнала.");
    if (moment == umNextExamination)
        text += QStringLiteral(" Новое обследование начнётся после этого.");
    return text;
}

TChoice Ask(const QString &message, const QString &detail, TUnsavedMoment moment, QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, Title(), message, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("UnsavedRecordBox"));
    QPushButton *retry = AddButton(box, QStringLiteral("Повторить"), QMessageBox::AcceptRole,
                                   UnsavedRecordButton::Retry);
    QPushButton *saveAs = AddButton(box, QStringLiteral("Сохранить как…"), QMessageBox::ActionRole,
                                    UnsavedRecordButton::SaveAs);
    QPushButton *discard =
        AddButton(box, GoOnWithoutSaving(moment), QMessageBox::DestructiveRole, UnsavedRecordButton::Discard);
    box.setDefaultButton(retry);
    box.setDetailedText(detail);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    Run(box);
    // When KeepUnsavedRecord rejects this box from a nested call, no button was clicked, so the
    // comparisons below fail and None is returned.
    const QAbstractButton *clicked = box.clickedButton();
    if (clicked == retry)
        return TChoice::Retry;
    if (clicked == saveAs)
        return TChoice::SaveAs;
    if (clicked == discard)
        return TChoice::Discard;
    return TChoice::None; // the box closed by its frame: asked again
}

// Exactly what goes: the parts of the record not on disk (and which part
// is), and how many answers the journal lacks.
QString DiscardQuestion(const TUnsaved &unsaved, TUnsavedMoment moment)
{
    QStringList lost;
    if (unsaved.Record) {
        // An earlier file means part 1 is already on disk, so only part 2 is named as lost; this
        // test must come before BothParts, which is also true for such a record when it holds more
        // than 18 entries.
        if (!unsaved.EarlierFile.isEmpty())
            lost << QStringLiteral("результаты части 2 (часть 1 сохранена в файле «%1»)")
                        .arg(QDir::toNativeSeparators(unsaved.EarlierFile));
        else if (unsaved.BothParts)
            lost << QStringLiteral("результаты обеих частей (на диске их нет)");
        else
            lost << QStringLiteral("результаты части 1 (на диске их нет)");
    }
    if (unsaved.Answers > 0) {
        // Russian agreement: 1, 21 and 101 take the singular participle, but 11 and 111 take the
        // plural, since their last two digits are 11.
        const bool one = unsaved.Answers % 10 == 1 && unsaved.Answers % 100 != 11;
        lost << AnswerCount(unsaved.Answers)
                    + (one ? QStringLiteral(", не записанный в журнал ответов")
                           : QStringLiteral(", не записанных в журнал ответов"));
    }
    return QStringLiteral("Будут потеряны:\n— %1.\n\n%2")
        .arg(lost.join(QStringLiteral(";\n— ")),
             moment == umClosing ? QStringLiteral("Закрыть программу без сохранения?")
                                 : QStringLiteral("Начать новое обследование без сохранения?"));
}

bool ConfirmDiscard(const TUnsaved &unsaved, TUnsavedMoment moment, QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, Title(), DiscardQuestion(unsaved, moment), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("ConfirmDiscardBox"));
    QPushButton *confirm = AddButton(box, GoOnWithoutSaving(moment), QMessageBox::DestructiveRole,
                                     UnsavedRecordButton::ConfirmDiscard);
    QPushButton *back = AddButton(box, QStringLiteral("Вернуться"), QMessageBox::RejectRole,
                                  UnsavedRecordButton::KeepRecord);
    // Enter and Escape both go back, so losing data takes a deliberate click on the other button.
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    Run(box);
    return box.clickedButton() == confirm;
}

// The file the examiner chose; empty when the dialog was cancelled.
QString ChooseFile(const QString &title, const QString &suggestedName, QWidget *parent)
{
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("SaveAsDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Текстовые файлы (*.txt)"));
    // A name typed without an extension gets one: "results" is returned as "results.txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    // The bare suggested name is resolved in the directory set just before, so the order of these
    // two calls matters.
    dialog.selectFile(suggestedName);
    if (Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The record at the chosen path and its whole journal beside it, named as the
// journal of a record is; without an unsaved record, the journal at the path.
bool SaveCopies(const TRecordStore &store, const TResultsRecord &record, bool withRecord, const QString &path,
                QString &reason)
{
    if (!withRecord)
        return store.SaveJournalCopy(path, reason);
    const QFileInfo target(path);
    // The journal is copied only after the record's copy succeeded. If the journal's copy then
    // fails, the whole result is false although the record's file already exists, and reason tells
    // of the journal.
    return TRecordStore::SaveCopy(record, path, reason)
           && store.SaveJournalCopy(target.absoluteDir().filePath(QString::fromStdString(JournalFileNameFor(target.fileName().toStdString()))),
                                    reason);
}

} // namespace

// Returns when the store has nothing unsaved or has been told to forget it; callers then go on to
// close or start anew. A nested call at close may be followed by the destruction of the record
// this one refers to, so after a rejected dialog each path goes straight back to the loop's test
// without touching record.
void KeepUnsavedRecord(TRecordStore &store, const TResultsRecord &record, QWidget *parent, TUnsavedMoment moment)
{
    // The window closes while the question before a new examination is open:
    // the question at close takes over, and the earlier one ends with it.
    if (g_openDialog)
        g_openDialog->reject();
    QString copyFolder; // where a copy failed, and why: told once, in the next question
    QString copyReason;
    while (store.HasUnsavedExamination()) {
        TUnsaved unsaved = UnsavedOf(store, record);
        // After a failed copy the message names the folder the examiner chose, not the store's.
        // Clearing the reason makes the next round report the store's own error again.
        if (!copyReason.isEmpty()) {
            unsaved.Folder = copyFolder;
            unsaved.Reason = copyReason;
            copyReason.clear();
        }
        if (unsaved.Record)
            std::fprintf(stderr, "TORVEL.12Viri: the record could not be saved in %s: %s\n",
                         qPrintable(unsaved.Folder), qPrintable(unsaved.Reason));
        if (unsaved.Answers > 0)
            std::fprintf(stderr, "TORVEL.12Viri: %d answer%s could not be written to the journal in %s: %s\n",
                         unsaved.Answers, unsaved.Answers == 1 ? "" : "s", qPrintable(store.Folder()),
                         qPrintable(store.JournalError()));
        // The detail text lets the examiner copy the data out by hand: the record if unsaved, then
        // the journal, with a line break between them only when both are present.
        QString detail = unsaved.Record ? QString::fromStdString(RecordText(record)) : QString();
        if (unsaved.Answers > 0)
            detail += (detail.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromUtf8(store.JournalContents());
        switch (Ask(Message(unsaved, moment), detail, moment, parent)) {
        case TChoice::Retry:
            // With only answers waiting, the record is already on disk and just the journal is
            // tried again.
            if (unsaved.Record)
                store.SaveAgain(record); // the journal's lines go first
            store.SyncJournal();
            break;
        case TChoice::SaveAs: {
            const QString path =
                unsaved.Record
                    ? ChooseFile(QStringLiteral("Сохранить результаты как"), store.UnsavedFileName(), parent)
                    : ChooseFile(QStringLiteral("Сохранить журнал ответов как"), store.JournalFileName(), parent);
            // A cancelled file dialog decides nothing; the question comes back.
            if (path.isEmpty())
                break;
            // The store forgets the data only when every copy asked for was written; otherwise
            // copyReason carries the failure into the next round.
            if (SaveCopies(store, record, unsaved.Record, path, copyReason)) {
                store.ForgetUnsaved();
                return;
            }
            copyFolder = QFileInfo(path).absolutePath();
            break;
        }
        case TChoice::Discard:
            if (ConfirmDiscard(unsaved, moment, parent)) {
                store.ForgetUnsaved();
                return;
            }
            break;
        case TChoice::None:
            break;
        }
    }
}
