// Registration of the subject: arming the entry boxes, then completing it.
#include "window/TORVEL12FmUnit.h"

#include "platform/RecordStore.h"
#include "survey/RememberingClock.h"
#include "survey/SurveyTexts.h"
#include "window/ProgramSeams.h"
#include "platform/QtText.h"

// One handler serves two steps: the first press arms the boxes, a later one completes the
// registration if both texts are filled in and otherwise moves the focus to the name box.
void TForm1::BtnEnterClick(QObject *)
{
    // The entry step waits until the About box has uncovered the entry boxes.
    if (GroupBoxUser->isHidden())
        return;
    if (Armed) {
        if (!EditUser->text().isEmpty() && !EditPassword->text().isEmpty())
            CompleteRegistration();
        else
            TrySetFocus(EditPassword);
    } else {
        ArmRegistration();
    }
}

void TForm1::ArmRegistration()
{
    CurrentPlatform().Os->LoadKeyboardLayoutA(RussianLayout, Os::KlfActivate);
    Armed = true;
    EditPassword->SetPasswordChar(QChar());
    EditPassword->clear();
    EditUser->clear();
    TrySetFocus(EditUser);
    SetScreenMode(smRegistration);
    GroupBoxUser->SetCaption(Q(SurveyText::CodeBoxCaption));
    GroupBoxPasswrd->SetCaption(Q(SurveyText::NameBoxCaption));
}

void TForm1::CompleteRegistration()
{
    const TPlatform &platform = CurrentPlatform();
    SubjectCode = EditUser->text().toStdString();
    SubjectName = EditPassword->text().toStdString();

    // BuildRecordHeader reads the time through this wrapper, and BeginExamination then takes
    // LastDate and LastTime from it. The header must therefore be built first, so that the store
    // receives the same moment.
    TRememberingClock clock(*platform.Clock);
    RecordHeader = BuildRecordHeader(SubjectCode, SubjectName, clock, FormatSettings);
    if (platform.Store)
        platform.Store->BeginExamination(clock.LastDate, clock.LastTime, EditUser->text());
    const double partOneStart = platform.Clock->CurrentTime();

    // Has to be read before CreateScaleButtons fills the row; after that call the first
    // registration would look like a repeated one.
    const bool repeated = ScaleButtons[0] != nullptr;
    CreateScaleButtons();
    Survey.StartPartOne(partOneStart);
    ShowCurrentPair();
    if (repeated) {
        // The restarted part begins on an unanswered pair.
        ReleaseScaleButtons();
        bbContinue->setEnabled(false);
    }
    SetScreenMode(smSurvey);
    PaPassword->SendToBack();
    MoveMouseTo(ScalePointerPlace);
    TrySetFocus(gbQuestions);
    PrepareScreenChanges();
}
