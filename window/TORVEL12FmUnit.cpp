#include "window/TORVEL12FmUnit.h"

#include "platform/RecordStore.h"
#include "survey/SurveyTexts.h"
#include "window/About.h"
#include "window/Pictures.h"
#include "window/ProgramSeams.h"
#include "platform/QtText.h"
#include "window/UnsavedRecord.h"

#include <QShowEvent>
#include <QTimer>

#include <cmath>
#include <limits>

TForm1 *Form1 = nullptr;
bool Armed = false;
std::string SubjectCode;
std::string SubjectName;
std::string RecordHeader;
std::array<TSpeedButton *, 9> ScaleButtons{};
TSurveyState Survey;
std::unique_ptr<TResultsRecord> ResultsRecord;
TFormatSettings FormatSettings;

namespace {

const QColor Maroon(128, 0, 0);

void SetTextColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    // Disabled controls keep the system's grey.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
    widget->setPalette(palette);
}

void Place(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("Form1"));
    CreatePanels();
    m_handle = CurrentPlatform().Os->AttachWindow(this, this);
    FormCreate(this);
    // The first paint of the registration panel is the window's first frame.
    PaPassword->installEventFilter(this);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PaPassword && event->type() == QEvent::Paint) {
        PaPassword->removeEventFilter(this);
        // Once the frame is out: the next turn of the event loop makes the controls.
        QTimer::singleShot(0, this, [this] {
            EnsureControls();
            if (AboutBox)
                AboutBox->EnsureContents();
        });
    }
    return TForm::eventFilter(watched, event);
}

void TForm1::EnsureControls()
{
    if (m_controlsCreated)
        return;
    m_controlsCreated = true;
    CreateControls();
    // Children made under a shown parent wait to be shown; the registration
    // panel's four stay hidden.
    if (paTest->isVisible()) {
        for (QWidget *control : {static_cast<QWidget *>(gbInstr), static_cast<QWidget *>(bbContinue),
                                 static_cast<QWidget *>(sbShotInstr), static_cast<QWidget *>(gbQuestions),
                                 static_cast<QWidget *>(gbFactor1), static_cast<QWidget *>(gbFactor2)})
            control->show();
    }
}

TForm1::~TForm1()
{
    if (CurrentPlatform().Os)
        CurrentPlatform().Os->DetachWindow(m_handle);
    if (Form1 == this)
        ScaleButtons.fill(nullptr);
}

void TForm1::CreatePanels()
{
    setWindowTitle(Q(SurveyText::ApplicationTitle));
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    resize(1014, 739);
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
    QPalette formPalette = palette();
    formPalette.setColor(QPalette::Window, formPalette.color(QPalette::Button));
    setPalette(formPalette);
    KeyPreview = true;

    PaPassword = new TPanel(this);
    PaPassword->setObjectName(QStringLiteral("PaPassword"));
    PaPassword->AlignClient = true;
    paTest = new TPanel(this);
    paTest->setObjectName(QStringLiteral("paTest"));
    paTest->AlignClient = true;
}

void TForm1::CreateControls()
{
    const QFont dialogFont16 = PixelFont(QStringLiteral("MS Sans Serif"), 16);
    const QFont arial19 = PixelFont(QStringLiteral("Arial"), 19);
    const QFont courier21 = PixelFont(QStringLiteral("Courier New"), 21);
    const QFont times21Bold = PixelFont(QStringLiteral("Times New Roman"), 21, true);

    // Registration panel.
    GroupBoxUser = new TGroupBox(PaPassword);
    GroupBoxUser->setObjectName(QStringLiteral("GroupBoxUser"));
    Place(GroupBoxUser, 303, 208, 338, 73);
    GroupBoxUser->setFont(dialogFont16);
    SetTextColour(GroupBoxUser, QPalette::WindowText, Maroon);
    GroupBoxUser->SetCaption(Q(SurveyText::LoginCaption));
    GroupBoxUser->hide();

    EditUser = new TEdit(GroupBoxUser);
    EditUser->setObjectName(QStringLiteral("EditUser"));
    Place(EditUser, 16, 28, 305, 28);
    EditUser->setFont(dialogFont16);
    SetTextColour(EditUser, QPalette::Text, Qt::black);
    EditUser->setMaxLength(std::numeric_limits<int>::max());

    GroupBoxPasswrd = new TGroupBox(PaPassword);
    GroupBoxPasswrd->setObjectName(QStringLiteral("GroupBoxPasswrd"));
    Place(GroupBoxPasswrd, 303, 296, 338, 73);
    GroupBoxPasswrd->setFont(dialogFont16);
    SetTextColour(GroupBoxPasswrd, QPalette::WindowText, Maroon);
    GroupBoxPasswrd->SetCaption(Q(SurveyText::PasswordCaption));
    GroupBoxPasswrd->hide();

    EditPassword = new TEdit(GroupBoxPasswrd);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    Place(EditPassword, 16, 28, 305, 28);
    EditPassword->setFont(dialogFont16);
    SetTextColour(EditPassword, QPalette::Text, Qt::black);
    EditPassword->setMaxLength(std::numeric_limits<int>::max());
    EditPassword->SetPasswordChar(QLatin1Char('*'));

    BtnEnter = new TBitBtn(PaPassword);
    BtnEnter->setObjectName(QStringLiteral("BtnEnter"));
    Place(BtnEnter, 272, 408, 145, 33);
    BtnEnter->setFont(dialogFont16);
    BtnEnter->setText(Q(SurveyText::EnterButtonCaption));
    BtnEnter->SetGlyph(EnterGlyph());
    BtnEnter->Spacing = 12;
    BtnEnter->hide();

    BtnExit = new TBitBtn(PaPassword);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    Place(BtnExit, 528, 408, 145, 33);
    BtnExit->setFont(dialogFont16);
    BtnExit->setText(Q(SurveyText::ExitButtonCaption));
    BtnExit->SetGlyph(ExitGlyph());
    BtnExit->Spacing = 8;
    BtnExit->hide();

    // Survey panel.
    gbInstr = new TGroupBox(paTest);
    gbInstr->setObjectName(QStringLiteral("gbInstr"));
    Place(gbInstr, 8, 8, 1008, 297);
    gbInstr->setFont(arial19);
    SetTextColour(gbInstr, QPalette::WindowText, Maroon);
    gbInstr->SetCaption(Q(SurveyText::PartOneInstructionCaption));

    mInstruction = new TMemo(gbInstr);
    mInstruction->setObjectName(QStringLiteral("mInstruction"));
    Place(mInstruction, 8, 24, 990, 265);
    mInstruction->setFont(courier21);
    SetTextColour(mInstruction, QPalette::Base, Qt::white);
    mInstruction->setReadOnly(true);
    mInstruction->SetVerticalScrollBar(true);
    mInstruction->SetWantTabs(true);
    mInstruction->SetWordWrap(true);
    QStringList partOne;
    for (int line = 1; line <= PartOneInstruction.Count(); ++line)
        partOne << Q(PartOneInstruction[line]);
    mInstruction->SetLines(partOne);

    bbContinue = new TBitBtn(paTest);
    bbContinue->setObjectName(QStringLiteral("bbContinue"));
    Place(bbContinue, 400, 682, 222, 32);
    bbContinue->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 16, true));
    SetTextColour(bbContinue, QPalette::ButtonText, Qt::black);
    bbContinue->setText(Q(SurveyText::ContinueButtonCaption));
    bbContinue->setEnabled(false);

    sbShotInstr = new TStatusBar(paTest);
    sbShotInstr->setObjectName(QStringLiteral("sbShotInstr"));
    sbShotInstr->setFont(PixelFont(QStringLiteral("Times New Roman"), 17));
    sbShotInstr->SetPanels({{175, Q(SurveyText::StartPairStatus)}, {50, Q(SurveyText::StartStatusPrompt)}});

    gbQuestions = new TGroupBox(paTest);
    gbQuestions->setObjectName(QStringLiteral("gbQuestions"));
    Place(gbQuestions, 8, 536, 1008, 137);
    gbQuestions->setFont(arial19);
    SetTextColour(gbQuestions, QPalette::WindowText, Qt::black);
    gbQuestions->SetCaption(Q(SurveyText::PartOneQuestionCaption));

    ceFactor2 = new TComboEdit(gbQuestions);
    ceFactor2->setObjectName(QStringLiteral("ceFactor2"));
    Place(ceFactor2, 605, 28, 377, 40);
    ceFactor1 = new TComboEdit(gbQuestions);
    ceFactor1->setObjectName(QStringLiteral("ceFactor1"));
    Place(ceFactor1, 24, 28, 377, 40);
    for (TComboEdit *nameBox : {ceFactor2, ceFactor1}) {
        nameBox->setFont(times21Bold);
        SetTextColour(nameBox, QPalette::Text, Maroon);
        nameBox->setAlignment(Qt::AlignCenter);
        nameBox->ButtonWidth = 0;
    }
    ceFactor2->setText(Q(SurveyText::StartRightFactor));
    ceFactor1->setText(Q(SurveyText::StartLeftFactor));

    gbFactor1 = new TGroupBox(paTest);
    gbFactor1->setObjectName(QStringLiteral("gbFactor1"));
    Place(gbFactor1, 8, 332, 458, 181);
    gbFactor1->SetCaption(Q(SurveyText::StartLeftFactor));
    meFactor1 = new TMemo(gbFactor1);
    meFactor1->setObjectName(QStringLiteral("meFactor1"));

    gbFactor2 = new TGroupBox(paTest);
    gbFactor2->setObjectName(QStringLiteral("gbFactor2"));
    Place(gbFactor2, 557, 332, 458, 181);
    gbFactor2->SetCaption(Q(SurveyText::StartRightFactor));
    meFactor2 = new TMemo(gbFactor2);
    meFactor2->setObjectName(QStringLiteral("meFactor2"));

    const QString sample = Q(SampleFactorDescription());
    for (auto [box, memo] : {std::pair{gbFactor1, meFactor1}, std::pair{gbFactor2, meFactor2}}) {
        box->setFont(arial19);
        SetTextColour(box, QPalette::WindowText, Maroon);
        Place(memo, 8, 24, 441, 147);
        memo->setFont(courier21);
        memo->SetWordWrap(true);
        memo->setPlainText(sample);
    }

    // The tab order within each parent.
    setTabOrder(EditUser, EditPassword);
    setTabOrder(EditPassword, BtnEnter);
    setTabOrder(BtnEnter, BtnExit);
    setTabOrder(BtnExit, mInstruction);
    setTabOrder(mInstruction, bbContinue);
    setTabOrder(bbContinue, ceFactor2);
    setTabOrder(ceFactor2, ceFactor1);
    setTabOrder(ceFactor1, meFactor1);
    setTabOrder(meFactor1, meFactor2);

    connect(BtnEnter, &QPushButton::clicked, this, [this] { BtnEnterClick(BtnEnter); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { BtnExitClick(BtnExit); });
    connect(bbContinue, &QPushButton::clicked, this, [this] { bbContinueClick(bbContinue); });
}

void TForm1::FormCreate(QObject *)
{
    TOsServices &os = *CurrentPlatform().Os;
    os.LoadKeyboardLayoutA("00000409", Os::KlfActivate);
    Armed = false;
    PaPassword->BringToFront();
    const Os::HMENU systemMenu = os.GetSystemMenu(Handle(), 0);
    os.InsertMenuA(systemMenu, 0xFFFF, Os::MfSeparator, cmAbout, "");
    os.InsertMenuA(systemMenu, 0xFFFF, Os::MfByPosition, cmAbout, SurveyText::AboutMenuItem.data());
    os.ShowWindow(os.FindWindowA("Shell_TrayWnd", nullptr), Os::SwHide);
    ResultsRecord = std::make_unique<TResultsRecord>();
}

void TForm1::FormShow(QObject *)
{
}

void TForm1::showEvent(QShowEvent *event)
{
    TForm::showEvent(event);
    if (!event->spontaneous())
        FormShow(this);
}

void TForm1::FormClose()
{
    FormClose(this);
}

void TForm1::FormClose(QObject *)
{
    TOsServices &os = *CurrentPlatform().Os;
    os.ShowWindow(os.FindWindowA("Shell_TrayWnd", nullptr), Os::SwShow);
    // The record goes only once it is on disk or the examiner lets it go.
    if (TRecordStore *store = CurrentPlatform().Store) {
        store->SyncJournal();
        if (store->HasUnsavedRecord() && ResultsRecord)
            KeepUnsavedRecord(*store, *ResultsRecord, this);
    }
    if (ResultsRecord) {
        ResultsRecord.reset();
        ++ResultsRecordReleases;
    }
}

void TForm1::SystemCommand(Os::UINT cmdType)
{
    TWMSysCommand message{cmdType};
    FormSysCommand(message);
}

void TForm1::FormSysCommand(TWMSysCommand &message)
{
    if (message.CmdType == cmAbout && AboutBox) {
        EnsureControls(); // the box's OK uncovers them
        AboutBox->ShowModeless();
    }
    CurrentPlatform().Os->DefaultSystemCommand(Handle(), message.CmdType);
}

void TForm1::SettingsChanged()
{
    if (CurrentPlatform().ReadSettings)
        FormatSettings = CurrentPlatform().ReadSettings();
}

void TForm1::AboutBoxConfirmed()
{
    if (ScreenMode() == smFinished) {
        // The next subject, once the finished record is on disk; until then
        // the record stays on screen and the close offers to save it.
        const TRecordStore *store = CurrentPlatform().Store;
        if (store && store->HasUnsavedRecord())
            return;
        PrepareNextExamination();
    }
    GroupBoxUser->show();
    GroupBoxPasswrd->show();
    BtnExit->show();
    BtnEnter->show();
    BtnEnterClick(AboutBox);
}

void TForm1::BtnExitClick(QObject *)
{
    Form1->Close();
}

void TForm1::MoveMouseTo(std::uint16_t x, std::uint16_t y)
{
    TOsServices &os = *CurrentPlatform().Os;
    const int width = os.GetSystemMetrics(Os::SmCxScreen);
    const int height = os.GetSystemMetrics(Os::SmCyScreen);
    if (width <= 0 || height <= 0)
        return; // no screen to aim at
    // Extended precision, quotient first; the nearest integer, halves to even.
    const long double dx = (65535.0L / width) * x;
    const long double dy = (65535.0L / height) * y;
    os.mouse_event(Os::MouseEventfMove | Os::MouseEventfAbsolute, static_cast<Os::DWORD>(std::llrint(dx)),
                   static_cast<Os::DWORD>(std::llrint(dy)), 0, 0);
}

void TForm1::KeyDown(WORD &key, TShiftState shift)
{
    FormKeyDown(this, key, shift);
}

void TForm1::FormKeyDown(QObject *, WORD &key, TShiftState)
{
    EnsureControls();
    const int mode = ScreenMode();
    if (mode == smStart || mode == smRegistration) {
        if (key == VK_RETURN)
            BtnEnterClick(this);
        else if (key == VK_ESCAPE)
            BtnExitClick(this);
    } else if (mode == smSurvey && key == VK_RETURN) {
        if (bbContinue->isEnabled())
            bbContinueClick(this);
        else
            sbShotInstr->SetPanelText(1, Q(MissingAnswerPrompts[Survey.Part]));
    }
}
