#pragma once

#include "Clock.h"
#include "Controls.h"
#include "FormatSettings.h"
#include "OsServices.h"
#include "ResultsRecord.h"
#include "SurveyState.h"
#include "Toolkit.h"

#include <QPointer>
#include <QTextDocument>

#include <array>
#include <functional>
#include <memory>
#include <string>

class TAboutBox;
class TRecordStore;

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
    // The form and its two panels are made at once; the controls on them right
    // after the window's first frame (the start screen shows none of them), or
    // as soon as a key or the About command needs them, whichever comes first.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Makes the controls now if they are not made yet.
    void EnsureControls();
    bool ControlsCreated() const { return m_controlsCreated; }

    // Controls, in declaration order.
    TPanel *PaPassword = nullptr;
    TGroupBox *GroupBoxUser = nullptr;
    TEdit *EditUser = nullptr;
    TGroupBox *GroupBoxPasswrd = nullptr;
    TEdit *EditPassword = nullptr;
    TPanel *paTest = nullptr;
    TGroupBox *gbInstr = nullptr;
    TMemo *mInstruction = nullptr;
    TBitBtn *bbContinue = nullptr;
    TStatusBar *sbShotInstr = nullptr;
    TBitBtn *BtnEnter = nullptr;
    TBitBtn *BtnExit = nullptr;
    TGroupBox *gbQuestions = nullptr;
    TComboEdit *ceFactor2 = nullptr;
    TComboEdit *ceFactor1 = nullptr;
    TGroupBox *gbFactor1 = nullptr;
    TMemo *meFactor1 = nullptr;
    TGroupBox *gbFactor2 = nullptr;
    TMemo *meFactor2 = nullptr;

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

    // TSystemEventSink
    void SystemCommand(Os::UINT cmdType) override;
    void SettingsChanged() override;

protected:
    void KeyDown(WORD &key, TShiftState shift) override;
    void FormClose() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreatePanels();
    void CreateControls();
    void CompleteRegistration();
    void ArmRegistration();
    void PrepareScreenChanges();
    void SwitchToPartTwo();
    void ShowEndScreen();
    void SaveRecord();

    Os::HWND m_handle = 0;
    bool m_controlsCreated = false;
    // Made at registration for the two part ends: the part 2 instruction and
    // the end screen's text (children of mInstruction).
    QPointer<QTextDocument> m_partTwoInstruction;
    QPointer<QTextDocument> m_endText;
};

// What the program runs on: chosen once at start (or by a test).
struct TPlatform
{
    TOsServices *Os = nullptr;
    TClock *Clock = nullptr;
    std::function<TFormatSettings()> ReadSettings;
    TRecordStore *Store = nullptr; // where records are kept; null keeps none
};
void UsePlatform(const TPlatform &platform);
const TPlatform &CurrentPlatform();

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
extern int ResultsRecordReleases;                     // how often the record was released

// Puts every piece of program-wide state back to how the program starts
// (for tests that build several windows in one process).
void ResetProgramState();

// Called when the window closes after a record could not be saved: tells the
// examiner where and why, with the record's text to copy. Replaceable by tests.
extern std::function<void(const QString &folder, const QString &reason, const QString &recordText)>
    ReportUnsavedRecord;
