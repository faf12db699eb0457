#include "report/ProfileView.h"

#include "profile/ProfileText.h"
#include "report/Charts.h"
#include "report/ProfileTexts.h"
#include "report/VerdictLook.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidget *MakeTable(QWidget *parent, const char *name)
{
    auto *table = new QTableWidget(parent);
    table->setObjectName(QLatin1String(name));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setWordWrap(true);
    table->verticalHeader()->setVisible(false);
    return table;
}

void Fill(QTableWidget *table, const QStringList &header, const std::vector<QStringList> &rows)
{
    table->clear();
    table->setColumnCount(static_cast<int>(header.size()));
    table->setRowCount(static_cast<int>(rows.size()));
    table->setHorizontalHeaderLabels(header);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size() && c < header.size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            if (c > 0 || header.size() > 3)
                item->setTextAlignment(Qt::AlignCenter);
            table->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
}

// Numbers as wide as they need; one column of text (every column: -1) takes
// the rest and wraps, and the rows grow with it.
void FitColumns(QTableWidget *table, int textColumn)
{
    QHeaderView *header = table->horizontalHeader();
    for (int c = 0; c < table->columnCount(); ++c)
        header->setSectionResizeMode(c, c == textColumn || textColumn < 0 ? QHeaderView::Stretch
                                                                          : QHeaderView::ResizeToContents);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

QLabel *PlainLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText); // stored names are shown as text, never as markup
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void FillMatrix(QTableWidget *table, const TProfileTable *matrix)
{
    if (!matrix) {
        Fill(table, {Q(PartTwoNotTakenText)}, {});
        return;
    }
    Fill(table, Heads(*matrix), Cells(*matrix));
    table->resizeColumnsToContents();
}

} // namespace

TProfileView::TProfileView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    m_header = PlainLabel(this, "HeaderLabel");
    // The verdict's words and reasons hold no stored text: the markup is the program's own.
    m_verdict = PlainLabel(this, "VerdictLabel");
    m_verdict->setTextFormat(Qt::RichText);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("DetailTabs"));
    m_tabs->addTab(BuildScores(), QStringLiteral("Баллы и различия"));
    m_tabs->addTab(BuildCharts(), QStringLiteral("Графики"));
    m_tabs->addTab(BuildConsistency(), QStringLiteral("Согласованность"));
    m_tabs->addTab(BuildMatrices(), QStringLiteral("Матрицы"));
    m_buttons = new QHBoxLayout;
    layout->addWidget(m_header);
    layout->addWidget(m_verdict);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(m_buttons);
    Show(nullptr, nullptr);
}

QWidget *TProfileView::BuildScores()
{
    auto *scores = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(scores);
    m_scores = MakeTable(scores, "ScoresTable");
    auto *note = PlainLabel(scores, "ScoreNote");
    note->setText(Text(ScoreNote()));
    layout->addWidget(m_scores, 1);
    layout->addWidget(note);
    return scores;
}

QWidget *TProfileView::BuildCharts()
{
    auto *charts = new QWidget(m_tabs);
    auto *layout = new QGridLayout(charts);
    m_bars = new TChartView(TChartKind::Bars, charts);
    m_grid = new TChartView(TChartKind::Grid, charts);
    auto *key = PlainLabel(charts, "FactorKey");
    QStringList keyLines;
    for (int f = 1; f <= ProfileFactors; ++f)
        keyLines << QStringLiteral("%1. %2").arg(f).arg(FactorText(f));
    key->setText(keyLines.join(QLatin1Char('\n')));
    layout->addWidget(m_bars, 0, 0, 1, 2);
    layout->addWidget(m_grid, 1, 0);
    auto *keyScroll = new QScrollArea(charts);
    keyScroll->setWidget(key);
    keyScroll->setWidgetResizable(true);
    keyScroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(keyScroll, 1, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    return charts;
}

QWidget *TProfileView::BuildConsistency()
{
    auto *consistency = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(consistency);
    m_consistency = MakeTable(consistency, "ConsistencyTable");
    m_patterns = PlainLabel(consistency, "PatternsLabel");
    layout->addWidget(m_consistency, 1);
    layout->addWidget(m_patterns);
    return consistency;
}

QWidget *TProfileView::BuildMatrices()
{
    auto *matrices = new QWidget(m_tabs);
    auto *layout = new QHBoxLayout(matrices);
    m_matrixOne = MakeTable(matrices, "MatrixOne");
    m_matrixTwo = MakeTable(matrices, "MatrixTwo");
    layout->addWidget(m_matrixOne);
    layout->addWidget(m_matrixTwo);
    return matrices;
}

void TProfileView::Clear(const QString &why)
{
    m_header->setText(why);
    m_verdict->clear();
    m_verdict->setToolTip({});
    for (QTableWidget *table : {m_scores, m_consistency, m_matrixOne, m_matrixTwo}) {
        table->clear();
        table->setRowCount(0);
        table->setColumnCount(0);
    }
    m_patterns->clear();
    m_bars->SetData(std::nullopt);
    m_grid->SetData(std::nullopt);
}

void TProfileView::Show(const TLoadedRecord *record, const TProfile *profile)
{
    // A part 1 without all its answers has no profile: its answers are shown.
    const bool answersOnly = record && record->Ok() && !record->Examination->PartOneWhole();
    m_tabs->setEnabled(record && record->Ok() && (profile || answersOnly));
    if (!record || !record->Ok() || !(profile || answersOnly)) {
        Clear(record ? QStringLiteral("Файл не прочитан.\n") + record->Refusal
                     : QStringLiteral("Выберите обследование в списке."));
        return;
    }
    const TProfileText text = answersOnly ? BuildAnswersText(*record->Examination)
                                          : BuildProfileText(*record->Examination, *profile, m_thresholds);

    QStringList header;
    for (const TLabelledText &field : text.Header)
        header << Q(field.Label) + QStringLiteral(": ") + Q(field.Value);
    QString headerText = header.mid(0, 4).join(QStringLiteral("    ")) + QLatin1Char('\n')
                         + header.mid(4).join(QStringLiteral("    "));
    if (!record->JournalRefusal.isEmpty())
        headerText += QLatin1Char('\n') + NoAnswerTimesText(record->JournalRefusal);
    if (text.NoFigures) {
        // The answers given, and no figures.
        Clear(headerText + QLatin1Char('\n') + Text(*text.NoFigures));
        m_patterns->setText(Text(*text.NoFigures));
        FillMatrix(m_matrixOne, &text.Matrices.front());
        FillMatrix(m_matrixTwo, text.Matrices.size() > 1 ? &text.Matrices[1] : nullptr);
        return;
    }
    m_header->setText(headerText);

    // One line a part, the reasons in brief; in full, with the lines, in the tooltip.
    QStringList verdicts;
    QStringList reasons;
    for (const TPartVerdictText &part : text.Verdicts) {
        verdicts << QStringLiteral("<span style=\"background-color:%1; color:%2;\">&nbsp;<b>%3: %4</b>&nbsp;</span> %5")
                        .arg(VerdictFill(part.Level).name(), VerdictInk(part.Level).name(), Q(part.Part).toHtmlEscaped(),
                             Q(part.Verdict).toHtmlEscaped(), Texts(part.Brief).join(QStringLiteral("; ")).toHtmlEscaped());
        reasons << Q(part.Part) + QStringLiteral(": ") + Q(part.Verdict) + QStringLiteral(" - ")
                       + Texts(part.Reasons).join(QStringLiteral("; "));
    }
    m_verdict->setText(verdicts.join(QStringLiteral("<br>")));
    m_verdict->setToolTip(reasons.join(QLatin1Char('\n')) + QLatin1Char('\n') + Text(text.VerdictThresholds));

    const QStringList columns = Heads(text.Scores);
    Fill(m_scores, columns, Cells(text.Scores));
    for (int r = 0; r < m_scores->rowCount(); ++r) {
        QTableWidgetItem *factor = m_scores->item(r, static_cast<int>(columns.size()) - 1);
        factor->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        factor->setToolTip(factor->text());
    }
    FitColumns(m_scores, m_scores->columnCount() - 1);

    Fill(m_consistency, Heads(text.Consistency), Cells(text.Consistency));
    FitColumns(m_consistency, -1);

    QStringList patterns;
    for (const TPartLines &part : text.Patterns)
        patterns << Q(part.Part) + QStringLiteral(": ") + Texts(part.Lines).join(QStringLiteral("; "));
    patterns << Texts(text.Comparison);
    m_patterns->setText(patterns.join(QLatin1Char('\n')));

    FillMatrix(m_matrixOne, &text.Matrices.front());
    FillMatrix(m_matrixTwo, text.Matrices.size() > 1 ? &text.Matrices[1] : nullptr);

    const TShareChartData chart = ChartDataOf(*profile);
    m_bars->SetData(chart);
    m_grid->SetData(chart);
}
