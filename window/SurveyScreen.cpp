// The survey screen: the scale, the pair on screen, the continue step, the
// switch to part 2 and the end screen.
#include "window/TORVEL12FmUnit.h"

#include "platform/RecordStore.h"
#include "platform/Ticks.h"
#include "survey/SurveyTexts.h"
#include "window/ProgramSeams.h"
#include "platform/QtText.h"

#include <QPainter>
#include <QTextDocument>

namespace {

long long Now()
{
    static TSteadyTicks steady;
    TTicks *ticks = CurrentPlatform().Ticks;
    return (ticks ? ticks : &steady)->Milliseconds();
}

QStringList LinesOf(const TTextTable<17> &table)
{
    QStringList lines;
    for (int line = 1; line <= table.Count(); ++line)
        lines << Q(table[line]);
    return lines;
}

// Each memo keeps one laid-out document per factor, as a child of its own:
// the same text at the same width needs no new layout when its factor comes back.
void ShowFactorText(TMemo *memo, int factor)
{
    const QString name = QStringLiteral("FactorText%1").arg(factor);
    const QString text = Q(FactorTexts[factor]);
    auto *document = memo->findChild<QTextDocument *>(name, Qt::FindDirectChildrenOnly);
    if (!document) {
        document = new QTextDocument(memo);
        document->setObjectName(name);
        document->setDefaultFont(memo->font());
    }
    // What the subject typed into the description goes when the pair changes.
    if (document->toPlainText() != text)
        document->setPlainText(text);
    if (memo->document() != document)
        memo->setDocument(document);
}

QFont EndScreenFont(const QFont &instructionFont)
{
    QFont font = instructionFont;
    font.setPixelSize(32); // 24 points at 96 pixels per inch
    font.setBold(true);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

QStringList EndScreenLines()
{
    return {QString(), QString(), QString(), Q(SurveyText::AnswersFinished), Q(SurveyText::ThankYou)};
}

} // namespace

void TForm1::CreateScaleButtons()
{
    // A repeated registration keeps the row it has.
    if (ScaleButtons[0])
        return;
    for (int p = 1; p <= 9; ++p) {
        auto *button = new TSpeedButton(gbQuestions);
        ScaleButtons[static_cast<std::size_t>(p - 1)] = button;
        button->setObjectName(QStringLiteral("ScaleButton%1").arg(p));
        button->SetGroupIndex(9);
        button->SetDown(false);
        button->SetAllowAllUp(false);
        // A subject who moves on while releasing has still answered.
        button->ClickWhereverReleased = true;
        button->setGeometry(14 + 110 * (p - 1), 80, 100, 33);
        button->setFont(PixelFont(QStringLiteral("Times New Roman"), 16, true));
        connect(button, &QAbstractButton::clicked, this, [this, button] { sbScale_OldClick(button); });
        button->Tag = ScaleScore(p);
        button->setText(Q(ScaleCaptions[p]));
        button->show();
    }
}

void TForm1::ShowCurrentPair()
{
    gbFactor1->SetCaption(QString::fromStdString(FactorBoxCaption(Survey.RowFactor)));
    gbFactor2->SetCaption(QString::fromStdString(FactorBoxCaption(Survey.ColumnFactor)));
    ceFactor1->setText(QString::fromStdString(FactorNameText(Survey.RowFactor)));
    ceFactor2->setText(QString::fromStdString(FactorNameText(Survey.ColumnFactor)));
    ShowFactorText(meFactor1, Survey.RowFactor);
    ShowFactorText(meFactor2, Survey.ColumnFactor);
    sbShotInstr->SetPanelText(0, QString::fromStdString(Survey.PairStatusText()));
    sbShotInstr->SetPanelText(1, Q(SurveyText::ScalePrompt));
    m_pairShownAt = Now();
}

void TForm1::ReleaseScaleButtons()
{
    for (TSpeedButton *button : ScaleButtons) {
        if (!button)
            continue;
        button->SetAllowAllUp(true);
        button->SetDown(false);
        button->SetAllowAllUp(false);
    }
}

void TForm1::sbScale_OldClick(QObject *sender)
{
    auto *button = qobject_cast<TSpeedButton *>(sender);
    if (!button)
        return;
    Survey.RecordAnswer(static_cast<std::uint8_t>(button->Tag));
    sbShotInstr->SetPanelText(1, Q(SurveyText::ContinuePrompt));
    bbContinue->setEnabled(true);
}

void TForm1::bbContinueClick(QObject *)
{
    if (!bbContinue->isEnabled())
        return;
    bbContinue->setEnabled(false);
    JournalAnswer();
    switch (Survey.Advance()) {
    case arNextPair:
        ShowCurrentPair();
        ReleaseScaleButtons();
        break;
    case arPartOneFinished:
        SwitchToPartTwo();
        break;
    case arSurveyFinished:
        ShowEndScreen();
        break;
    }
}

// A prepared document is used up once the memo shows it, or has let go of it
// (the memo deletes a document of its own that it replaces); one not yet shown
// is kept, as after a repeated registration.
QTextDocument *TForm1::PreparedPartTwoInstruction()
{
    if (!m_partTwoInstruction || mInstruction->document() == m_partTwoInstruction)
        m_partTwoInstruction =
            mInstruction->PrepareLines(LinesOf(PartTwoInstruction), mInstruction->font(), mInstruction->TextAlignment());
    return m_partTwoInstruction;
}

QTextDocument *TForm1::PreparedEndText()
{
    if (!m_endText || mInstruction->document() == m_endText)
        m_endText = mInstruction->PrepareLines(EndScreenLines(), EndScreenFont(mInstruction->font()), Qt::AlignHCenter);
    return m_endText;
}

void TForm1::PrepareScreenChanges()
{
    // What the part ends will show, made and laid out now, so that those
    // steps only swap it in, and their glyphs rendered once, so that the
    // part ends find them cached.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    PreparedPartTwoInstruction()->drawContents(&painter);
    PreparedEndText()->drawContents(&painter);
    painter.setFont(gbQuestions->font());
    painter.drawText(QPointF(0, 0), Q(SurveyText::PartTwoQuestionCaption));
    painter.setFont(gbInstr->font());
    painter.drawText(QPointF(0, 0), Q(SurveyText::PartTwoInstructionCaption));
}

void TForm1::SwitchToPartTwo()
{
    const TPlatform &platform = CurrentPlatform();
    if (ResultsRecord) {
        AddPartOneBlock(*ResultsRecord, RecordHeader, Survey, *platform.Clock, FormatSettings);
        SaveRecord();
    }
    mInstruction->ShowDocument(PreparedPartTwoInstruction()); // made at registration
    gbInstr->SetCaption(Q(SurveyText::PartTwoInstructionCaption));
    gbQuestions->SetCaption(Q(SurveyText::PartTwoQuestionCaption));
    Survey.StartPartTwo();
    ShowCurrentPair();
    ReleaseScaleButtons();
}

void TForm1::ShowEndScreen()
{
    const TPlatform &platform = CurrentPlatform();
    if (ResultsRecord) {
        AddPartTwoBlock(*ResultsRecord, Survey, *platform.Clock, FormatSettings);
        SaveRecord();
    }
    SetScreenMode(smFinished);
    MoveMouseTo(CornerPointerPlace);
    gbQuestions->hide();
    bbContinue->hide();
    gbFactor1->hide();
    gbFactor2->hide();
    sbShotInstr->hide();
    gbInstr->SetCaption(QString());
    m_instructionLook = {mInstruction->font(), mInstruction->palette(), true};
    // The instruction goes; the five lines of the end, in their font and
    // centred, come in their place (made at registration).
    mInstruction->ShowDocument(PreparedEndText());
    mInstruction->setFont(EndScreenFont(mInstruction->font()));
    QPalette palette = mInstruction->palette();
    palette.setColor(QPalette::Text, QColor(0, 0, 255));
    mInstruction->setPalette(palette);
    mInstruction->SetAlignment(Qt::AlignHCenter);
}

// The answer being confirmed goes to the journal before the next pair shows.
void TForm1::JournalAnswer()
{
    TRecordStore *store = CurrentPlatform().Store;
    if (!store)
        return;
    store->JournalAnswer({Survey.Part, Survey.PairOrdinal(), Survey.RowFactor, Survey.ColumnFactor,
                          Survey.Answers(Survey.RowFactor, Survey.ColumnFactor), Now() - m_pairShownAt});
}

void TForm1::PrepareNextExamination()
{
    if (m_instructionLook.Kept) {
        mInstruction->setFont(m_instructionLook.Font);
        mInstruction->setPalette(m_instructionLook.Palette);
    }
    mInstruction->SetAlignment(Qt::AlignLeft);
    mInstruction->SetLines(LinesOf(PartOneInstruction));
    gbInstr->SetCaption(Q(SurveyText::PartOneInstructionCaption));
    gbQuestions->SetCaption(Q(SurveyText::PartOneQuestionCaption));
    for (QWidget *control : {static_cast<QWidget *>(gbQuestions), static_cast<QWidget *>(bbContinue),
                             static_cast<QWidget *>(gbFactor1), static_cast<QWidget *>(gbFactor2),
                             static_cast<QWidget *>(sbShotInstr)})
        control->show();
    bbContinue->setEnabled(false);
    ReleaseScaleButtons();
    PaPassword->BringToFront();
    Armed = false; // the OK that follows arms the boxes anew
}

void TForm1::SaveRecord()
{
    TRecordStore *store = CurrentPlatform().Store;
    if (store && ResultsRecord)
        store->Save(*ResultsRecord);
}
