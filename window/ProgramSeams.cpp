#include "window/ProgramSeams.h"

#include "survey/SurveyTexts.h"
#include "window/QtText.h"
#include "window/TORVEL12FmUnit.h"

#include <QMessageBox>

int ResultsRecordReleases = 0;

namespace {

TPlatform g_platform;

// The examiner's message when a record could not be kept on disk.
void ShowUnsavedRecordMessage(const QString &folder, const QString &reason, const QString &recordText)
{
    QMessageBox box(QMessageBox::Warning, Q(SurveyText::ApplicationTitle),
                    QStringLiteral("Результаты обследования не удалось сохранить в папке\n%1\n\nПричина: %2\n\n"
                                   "Скопируйте текст результатов из поля ниже.")
                        .arg(folder, reason));
    box.setDetailedText(recordText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

} // namespace

std::function<void(const QString &, const QString &, const QString &)> ReportUnsavedRecord =
    ShowUnsavedRecordMessage;

void UsePlatform(const TPlatform &platform)
{
    g_platform = platform;
}

const TPlatform &CurrentPlatform()
{
    return g_platform;
}

void ResetProgramState()
{
    Form1 = nullptr;
    Armed = false;
    SubjectCode.clear();
    SubjectName.clear();
    RecordHeader.clear();
    ScaleButtons.fill(nullptr);
    Survey = TSurveyState{};
    ResultsRecord.reset();
    ResultsRecordReleases = 0;
}
