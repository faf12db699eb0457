#pragma once

#include "platform/os/OsServices.h"
#include "platform/toolkit/Controls.h"
#include "platform/toolkit/Toolkit.h"
#include "survey/FormatSettings.h"
#include "survey/ResultsRecord.h"
#include "survey/SurveyState.h"

#include <array>
#include <memory>
#include <string>

class TAboutBox;
class TRecordStore;
class TTicks;

// Which screen the main window is on; held in the window's Tag.
enum TScreenMode : int { smStart = 0, smRegistration = 1, smSurvey = 2, smFinished = 4 };

inline constexpr Os::UINT cmAbout = 1025;

// The system-command message as the window receives it.
struct TWMSysCommand
{
    Os::UINT CmdType = 0;
};

// The main window: the registration screen and the survey screen on top of
// each other, and the handlers that run the examination.
class TForm1 : public TForm, public TSystemEventSink
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Controls, in declaration order.
    TPanel *PaPassword;
    TGroupBox *GroupBoxUser;
    TEdit *EditUser;
    TGroupBox *GroupBoxPasswrd;
    TEdit *EditPassword;
    TPanel *paTest;
    TGroupBox *gbInstr;
    TMemo *mInstruction;
    TBitBtn *bbContinue;
    TStatusBar *sbShotInstr;
    TBitBtn *BtnEnter;
    TBitBtn *BtnExit;
    TGroupBox *gbQuestions;
    TComboEdit *ceFactor2;
    TComboEdit *ceFactor1;
    TGroupBox *gbFactor1;
    TMemo *meFactor1;
    TGroupBox *gbFactor2;
    TMemo *meFactor2;

    int ScreenMode() const { return Tag; }
    void SetScreenMode(int mode) { Tag = mode; }
    Os::HWND Handle() const { return m_handle; }

    // Event handlers, in declaration order.
    void FormCreate(QObject *sender);
    void BtnEnterClick(QObject *sender);
    void BtnExitClick(QObject *sender);
    void bbContinueClick(QObject *sender);
    void FormShow(QObject *sender);
    void FormKeyDown(QObject *sender, WORD &key, TShiftState shift);
    void sbScale_OldClick(QObject *sender);
    void FormClose(QObject *sender);

    void FormSysCommand(TWMSysCommand &message);
    void MoveMouseTo(std::uint16_t x, std::uint16_t y);

    // Survey screen steps.
    void CreateScaleButtons();
    void ShowCurrentPair();
    void ReleaseScaleButtons();
    // After the thank-you screen: the survey screen as at the start, the
    // registration screen in front, to be armed for the next subject.
    void PrepareNextExamination();

    // The About box was confirmed: the first time, the entry boxes are
    // uncovered and registration begins; after the end screen, registration
    // of the next subject.
    void AboutBoxConfirmed();

    // TSystemEventSink
    void SystemCommand(Os::UINT cmdType) override;
    void SettingsChanged() override;

protected:
    void KeyDown(WORD &key, TShiftState shift) override;
    void FormClose() override;
    void showEvent(QShowEvent *event) override;

private:
    void CreateControls();
    void CompleteRegistration();
    void ArmRegistration();
    void SwitchToPartTwo();
    void ShowEndScreen();
    void SaveRecord();
    void JournalAnswer();

    Os::HWND m_handle = 0;
};

// Program-wide state beside the main window.
extern TForm1 *Form1;
extern bool Armed;
extern std::string SubjectCode;
extern std::string SubjectName;
extern std::string RecordHeader;
extern std::array<TSpeedButton *, 9> ScaleButtons; // by position from the left
extern TSurveyState Survey;
extern std::unique_ptr<TResultsRecord> ResultsRecord; // from FormCreate to FormClose
extern TFormatSettings FormatSettings;                // the regional settings in force
