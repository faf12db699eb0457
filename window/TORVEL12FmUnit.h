#pragma once

#include "platform/os/OsServices.h"
#include "platform/toolkit/Controls.h"
#include "platform/toolkit/Toolkit.h"
#include "survey/FormatSettings.h"
#include "survey/ResultsRecord.h"
#include "survey/SurveyState.h"

#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QTextDocument>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TAboutBox;
class TRecordStore;
class TTicks;

// Which screen the main window is on; held in the window's Tag.
enum TScreenMode : int { smStart = 0, smRegistration = 1, smSurvey = 2, smFinished = 4 };

inline constexpr Os::UINT cmAbout = 1025;

// The keyboard layouts the window activates: US English at start, Russian
// for registration.
inline constexpr const char *UsEnglishLayout = "00000409";
inline constexpr const char *RussianLayout = "00000419";

// Where the pointer is put, in pixels of the primary screen: onto the scale
// when part 1 begins, into the corner at the end.
struct TPointerPlace
{
    std::uint16_t X = 0;
    std::uint16_t Y = 0;
};
inline constexpr TPointerPlace ScalePointerPlace{512, 580};
inline constexpr TPointerPlace CornerPointerPlace{0, 0};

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
    TGroupBox *GroupBoxPasswrd = nullptr; // the frame of the subject's name box (the form's name)
    TEdit *EditPassword = nullptr;        // the subject's surname and initials (the form's name)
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
    void MoveMouseTo(TPointerPlace place) { MoveMouseTo(place.X, place.Y); }

    // Survey screen steps.
    void CreateScaleButtons();
    void ShowCurrentPair();
    void ReleaseScaleButtons();
    // After the thank-you screen: the survey screen as at the start, the
    // registration screen in front, to be armed for the next subject.
    void PrepareNextExamination();

    // The About box was confirmed: the first time, the entry boxes are
    // uncovered and registration begins; after the end screen, registration
    // of the next subject. An earlier examination's unsaved record or journal
    // lines are offered first.
    void AboutBoxConfirmed();

    // TSystemEventSink
    void SystemCommand(Os::UINT cmdType) override;
    void SettingsChanged() override;

    // The first show puts the window on the screen before its two panels
    // are shown (see the definition).
    void setVisible(bool visible) override;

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
    QTextDocument *PreparedPartTwoInstruction();
    QTextDocument *PreparedEndText();
    void SwitchToPartTwo();
    void ShowEndScreen();
    void SaveRecord();
    void JournalAnswer();
    // Before a new examination begins: whatever of the earlier one is only in
    // memory is offered to the examiner. False when the window closed meanwhile.
    bool KeepEarlierExamination();

    Os::HWND m_handle = 0;
    bool m_controlsCreated = false;
    bool m_shownOnce = false;
    // Made at registration for the two part ends: the part 2 instruction and
    // the end screen's text (children of mInstruction).
    QPointer<QTextDocument> m_partTwoInstruction;
    QPointer<QTextDocument> m_endText;
    // Ticks at which the pair on screen was shown, for the journal's answer time.
    long long m_pairShownAt = 0;
    // The instruction's look before the thank-you screen changed it.
    struct TInstructionLook
    {
        QFont Font;
        QPalette Palette;
        bool Kept = false;
    } m_instructionLook;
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
