#include "window/UnsavedRecord.h"

#include "platform/RecordStore.h"
#include "survey/ResultsRecord.h"
#include "survey/SurveyTexts.h"
#include "platform/QtText.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <cstdio>

namespace {

enum class TChoice { Retry, SaveAs, Discard, None };

QString Title()
{
    return Q(SurveyText::ApplicationTitle);
}

QPushButton *AddButton(QMessageBox &box, const QString &text, QMessageBox::ButtonRole role, const char *name)
{
    QPushButton *button = box.addButton(text, role);
    button->setObjectName(QLatin1String(name));
    return button;
}

TChoice Ask(const QString &folder, const QString &reason, const QString &recordText, QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, Title(),
                    QStringLiteral("Результаты обследования не удалось сохранить в папке\n%1\n\nПричина: %2\n\n"
                                   "Сохраните их ещё раз, в другое место или скопируйте текст результатов.")
                        .arg(QDir::toNativeSeparators(folder), reason),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("UnsavedRecordBox"));
    QPushButton *retry = AddButton(box, QStringLiteral("Повторить"), QMessageBox::AcceptRole,
                                   UnsavedRecordButton::Retry);
    QPushButton *saveAs = AddButton(box, QStringLiteral("Сохранить как…"), QMessageBox::ActionRole,
                                    UnsavedRecordButton::SaveAs);
    QPushButton *discard = AddButton(box, QStringLiteral("Закрыть без сохранения"), QMessageBox::DestructiveRole,
                                     UnsavedRecordButton::Discard);
    box.setDefaultButton(retry);
    box.setDetailedText(recordText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
    const QAbstractButton *clicked = box.clickedButton();
    if (clicked == retry)
        return TChoice::Retry;
    if (clicked == saveAs)
        return TChoice::SaveAs;
    if (clicked == discard)
        return TChoice::Discard;
    return TChoice::None; // the box closed by its frame: asked again
}

bool ConfirmDiscard(QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, Title(),
                    QStringLiteral("Результаты этого обследования будут потеряны.\n\nЗакрыть программу без сохранения?"),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("ConfirmDiscardBox"));
    QPushButton *confirm = AddButton(box, QStringLiteral("Закрыть без сохранения"), QMessageBox::DestructiveRole,
                                     UnsavedRecordButton::ConfirmDiscard);
    QPushButton *back = AddButton(box, QStringLiteral("Вернуться"), QMessageBox::RejectRole,
                                  UnsavedRecordButton::KeepRecord);
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    box.exec();
    return box.clickedButton() == confirm;
}

// The file the examiner chose; empty when the dialog was cancelled.
QString ChooseFile(const QString &suggestedName, QWidget *parent)
{
    QFileDialog dialog(parent, QStringLiteral("Сохранить результаты как"));
    dialog.setObjectName(QStringLiteral("SaveAsDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Текстовые файлы (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void KeepUnsavedRecord(TRecordStore &store, const TResultsRecord &record, QWidget *parent)
{
    const QString recordText = QString::fromStdString(record.Text());
    QString folder = store.Folder();
    QString reason = store.LastError();
    while (true) {
        std::fprintf(stderr, "TORVEL.12Viri: the record could not be saved in %s: %s\n", qPrintable(folder),
                     qPrintable(reason));
        switch (Ask(folder, reason, recordText, parent)) {
        case TChoice::Retry:
            if (store.SaveAgain(record))
                return;
            folder = store.Folder();
            reason = store.LastError();
            break;
        case TChoice::SaveAs: {
            const QString path = ChooseFile(store.UnsavedFileName(), parent);
            if (path.isEmpty())
                break;
            QString copyReason;
            if (TRecordStore::SaveCopy(record, path, copyReason))
                return;
            folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
            reason = copyReason;
            break;
        }
        case TChoice::Discard:
            if (ConfirmDiscard(parent))
                return;
            break;
        case TChoice::None:
            break;
        }
    }
}
