#include "window/TORVEL12FmUnit.h"

#include "platform/RecordStore.h"
#include "survey/SurveyTexts.h"
#include "window/About.h"
#include "window/Pictures.h"
#include "window/ProgramSeams.h"
#include "platform/QtText.h"
#include "window/UnsavedRecord.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>

#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>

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

// The window's client area as the form is laid out.
constexpr int DesignClientWidth = 1014;
constexpr int DesignClientHeight = 739;
// InsertMenuA's position past the last item: the item is appended.
constexpr Os::UINT MenuEnd = 0xFFFF;

void SetTextColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    // Disabled controls keep the system's grey.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
    widget->setPalette(palette);
}

// A group box's caption, a button's or an edit box's text.
void SetCaption(QWidget *control, const QString &caption)
{
    if (auto *box = qobject_cast<TGroupBox *>(control))
        box->SetCaption(caption);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(caption);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(caption);
}

// One control of the form: its name, parent, place (left, top, width,
// height), font, text colour, initial caption, and whether it is hidden at
// start.
struct TFontRow
{
    const char *Family = nullptr;
    int Pixels = 0;
    bool Bold = false;
};

struct TColourRow
{
    QPalette::ColorRole Role = QPalette::NoRole; // none: the system's colour
    int Red = 0;
    int Green = 0;
    int Blue = 0;
};

struct TControlRow
{
    const char *Name;
    QWidget *(*Make)(TForm1 &form, QWidget *parent);
    QWidget *(*Parent)(TForm1 &form);
    QRect Place;
    TFontRow Font;
    TColourRow Colour;
    std::string_view Caption;
    bool Hidden = false;
};

// Makes the control of a member of the form, of the member's type.
template <auto Member>
QWidget *Made(TForm1 &form, QWidget *parent)
{
    using TControl = std::remove_pointer_t<std::remove_reference_t<decltype(form.*Member)>>;
    auto *control = new TControl(parent);
    form.*Member = control;
    return control;
}

// A control of the form, as a parent.
template <auto Member>
QWidget *In(TForm1 &form)
{
    return form.*Member;
}

constexpr TFontRow Sans16{"MS Sans Serif", 16};
constexpr TFontRow Sans16Bold{"MS Sans Serif", 16, true};
constexpr TFontRow Arial19{"Arial", 19};
constexpr TFontRow Courier21{"Courier New", 21};
constexpr TFontRow Times17{"Times New Roman", 17};
constexpr TFontRow Times21Bold{"Times New Roman", 21, true};

constexpr TColourRow MaroonCaption{QPalette::WindowText, 128, 0, 0};
constexpr TColourRow BlackCaption{QPalette::WindowText, 0, 0, 0};
constexpr TColourRow BlackText{QPalette::Text, 0, 0, 0};
constexpr TColourRow MaroonText{QPalette::Text, 128, 0, 0};
constexpr TColourRow BlackButtonText{QPalette::ButtonText, 0, 0, 0};
constexpr TColourRow WhiteBackground{QPalette::Base, 255, 255, 255};
constexpr TColourRow SystemColour{};

constexpr QRect AlongBottomEdge{}; // the status bar's: its panel's bottom edge, full width
constexpr std::string_view NoCaption{};
constexpr bool Hidden = true;

// The controls of the form as its description gives them, in the order they
// are made (a later sibling lies on top). A new control starts with a member
// in TForm1 and a row here.
namespace Text = SurveyText;
const TControlRow ControlRows[] = {
    // The registration panel.
    {"GroupBoxUser", Made<&TForm1::GroupBoxUser>, In<&TForm1::PaPassword>, {303, 208, 338, 73}, Sans16, MaroonCaption, Text::LoginCaption, Hidden},
    {"EditUser", Made<&TForm1::EditUser>, In<&TForm1::GroupBoxUser>, {16, 28, 305, 28}, Sans16, BlackText, NoCaption},
    {"GroupBoxPasswrd", Made<&TForm1::GroupBoxPasswrd>, In<&TForm1::PaPassword>, {303, 296, 338, 73}, Sans16, MaroonCaption, Text::PasswordCaption, Hidden},
    {"EditPassword", Made<&TForm1::EditPassword>, In<&TForm1::GroupBoxPasswrd>, {16, 28, 305, 28}, Sans16, BlackText, NoCaption},
    {"BtnEnter", Made<&TForm1::BtnEnter>, In<&TForm1::PaPassword>, {272, 408, 145, 33}, Sans16, SystemColour, Text::EnterButtonCaption, Hidden},
    {"BtnExit", Made<&TForm1::BtnExit>, In<&TForm1::PaPassword>, {528, 408, 145, 33}, Sans16, SystemColour, Text::ExitButtonCaption, Hidden},
    // The survey panel.
    {"gbInstr", Made<&TForm1::gbInstr>, In<&TForm1::paTest>, {8, 8, 1008, 297}, Arial19, MaroonCaption, Text::PartOneInstructionCaption},
    {"mInstruction", Made<&TForm1::mInstruction>, In<&TForm1::gbInstr>, {8, 24, 990, 265}, Courier21, WhiteBackground, NoCaption},
    {"bbContinue", Made<&TForm1::bbContinue>, In<&TForm1::paTest>, {400, 682, 222, 32}, Sans16Bold, BlackButtonText, Text::ContinueButtonCaption},
    {"sbShotInstr", Made<&TForm1::sbShotInstr>, In<&TForm1::paTest>, AlongBottomEdge, Times17, SystemColour, NoCaption},
    {"gbQuestions", Made<&TForm1::gbQuestions>, In<&TForm1::paTest>, {8, 536, 1008, 137}, Arial19, BlackCaption, Text::PartOneQuestionCaption},
    {"ceFactor2", Made<&TForm1::ceFactor2>, In<&TForm1::gbQuestions>, {605, 28, 377, 40}, Times21Bold, MaroonText, Text::StartRightFactor},
    {"ceFactor1", Made<&TForm1::ceFactor1>, In<&TForm1::gbQuestions>, {24, 28, 377, 40}, Times21Bold, MaroonText, Text::StartLeftFactor},
    {"gbFactor1", Made<&TForm1::gbFactor1>, In<&TForm1::paTest>, {8, 332, 458, 181}, Arial19, MaroonCaption, Text::StartLeftFactor},
    {"meFactor1", Made<&TForm1::meFactor1>, In<&TForm1::gbFactor1>, {8, 24, 441, 147}, Courier21, SystemColour, NoCaption},
    {"gbFactor2", Made<&TForm1::gbFactor2>, In<&TForm1::paTest>, {557, 332, 458, 181}, Arial19, MaroonCaption, Text::StartRightFactor},
    {"meFactor2", Made<&TForm1::meFactor2>, In<&TForm1::gbFactor2>, {8, 24, 441, 147}, Courier21, SystemColour, NoCaption},
};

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
            // A window closed meanwhile (the program asked to end right after
            // its first frame) has no use for them, and making them would hold
            // up the end; shown again, its next frame makes them.
            if (isHidden()) {
                PaPassword->installEventFilter(this);
                return;
            }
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
    resize(DesignClientWidth, DesignClientHeight);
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
    for (const TControlRow &row : ControlRows) {
        QWidget *control = row.Make(*this, row.Parent(*this));
        control->setObjectName(QLatin1String(row.Name));
        if (!row.Place.isNull())
            control->setGeometry(row.Place);
        control->setFont(PixelFont(QLatin1String(row.Font.Family), row.Font.Pixels, row.Font.Bold));
        if (row.Colour.Role != QPalette::NoRole)
            SetTextColour(control, row.Colour.Role, QColor(row.Colour.Red, row.Colour.Green, row.Colour.Blue));
        if (!row.Caption.empty())
            SetCaption(control, Q(row.Caption));
        if (row.Hidden)
            control->hide();
    }

    // What the table's columns do not say.
    for (TEdit *edit : {EditUser, EditPassword})
        edit->setMaxLength(std::numeric_limits<int>::max());
    EditPassword->SetPasswordChar(QLatin1Char('*'));
    BtnEnter->SetGlyph(EnterGlyph());
    BtnEnter->Spacing = 12;
    BtnExit->SetGlyph(ExitGlyph());
    BtnExit->Spacing = 8;

    mInstruction->setReadOnly(true);
    mInstruction->SetVerticalScrollBar(true);
    mInstruction->SetWantTabs(true);
    mInstruction->SetWordWrap(true);
    QStringList partOne;
    for (int line = 1; line <= PartOneInstruction.Count(); ++line)
        partOne << Q(PartOneInstruction[line]);
    mInstruction->SetLines(partOne);
    bbContinue->setEnabled(false);
    sbShotInstr->SetPanels({{175, Q(SurveyText::StartPairStatus)}, {50, Q(SurveyText::StartStatusPrompt)}});

    for (TComboEdit *nameBox : {ceFactor2, ceFactor1}) {
        nameBox->setAlignment(Qt::AlignCenter);
        nameBox->ButtonWidth = 0;
    }
    const QString sample = Q(SampleFactorDescription());
    for (TMemo *memo : {meFactor1, meFactor2}) {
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
    os.LoadKeyboardLayoutA(UsEnglishLayout, Os::KlfActivate);
    Armed = false;
    PaPassword->BringToFront();
    const Os::HMENU systemMenu = os.GetSystemMenu(Handle(), 0);
    os.InsertMenuA(systemMenu, MenuEnd, Os::MfSeparator, cmAbout, "");
    os.InsertMenuA(systemMenu, MenuEnd, Os::MfByPosition, cmAbout, SurveyText::AboutMenuItem.data());
    os.ShowWindow(os.FindWindowA("Shell_TrayWnd", nullptr), Os::SwHide);
    ResultsRecord = std::make_unique<TResultsRecord>();
}

void TForm1::FormShow(QObject *)
{
}

// The first show of any widget starts Qt's accessibility bridge, which
// first connects to the session bus and waits for it: a few milliseconds, and
// more where there is no bus (under tools/run.sh's display, the bus library
// then looks for a program to start one). Shown with the window, the panels
// are shown before it is, and that wait came before the window manager had
// the window; shown after it, the wait falls while the window manager frames
// and maximizes the window, as it does for any window without children. The
// window shows nothing before the server exposes it, and by then the panels
// are shown: the first frame is the same.
void TForm1::setVisible(bool visible)
{
    if (!visible || m_shownOnce || !isHidden()) {
        TForm::setVisible(visible);
        return;
    }
    m_shownOnce = true;
    QVector<QWidget *> panels;
    for (QWidget *panel : {static_cast<QWidget *>(PaPassword), static_cast<QWidget *>(paTest)}) {
        if (panel && !panel->isHidden() && !panel->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            panel->hide();
            panels.append(panel);
        }
    }
    TForm::setVisible(true);
    for (QWidget *panel : std::as_const(panels))
        panel->show();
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
        if (store->HasUnsavedExamination() && ResultsRecord)
            KeepUnsavedRecord(*store, *ResultsRecord, this, umClosing);
    }
    if (ResultsRecord) {
        ResultsRecord.reset();
        if (CurrentPlatform().RecordReleased)
            CurrentPlatform().RecordReleased();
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

bool TForm1::KeepEarlierExamination()
{
    TRecordStore *store = CurrentPlatform().Store;
    if (!store)
        return true;
    store->SyncJournal();
    if (!store->HasUnsavedExamination() || !ResultsRecord)
        return true;
    KeepUnsavedRecord(*store, *ResultsRecord, this, umNextExamination);
    if (IsClosed())
        return false;
    activateWindow(); // the keys go to the registration again, not to where the box was
    return true;
}

void TForm1::AboutBoxConfirmed()
{
    // OK may begin a new examination (after the thank-you screen, or in the
    // middle of one): what the earlier one has only in memory, its record or
    // journal lines, is saved or let go first.
    if (!KeepEarlierExamination())
        return; // the window closed meanwhile
    if (ScreenMode() == smFinished)
        PrepareNextExamination();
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
