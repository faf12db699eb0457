/*
 * Shows one examination in a header, a verdict label and four tabs. The constructor builds the
 * widgets once through the Build methods, and each Show then refills them from a text model made
 * by BuildProfileText or BuildAnswersText. Clear empties them, both when there is nothing to show
 * and as the first step for an examination without figures. Column widths the examiner sets are
 * kept in m_scoreWidths across calls of Show, with m_sizingScores marking resizes made by the
 * program.
 */
#include "report/ProfileView.h"

#include "profile/FactorLabels.h"
#include "profile/ProfileText.h"
#include "report/Charts.h"
#include "report/ProfileTexts.h"
#include "report/VerdictLook.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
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

// Cells beyond the header's width are dropped, and a row shorter than the header leaves cells
// without an item, for which item() gives null.
void Fill(QTableWidget *table, const QStringList &header, const std::vector<QStringList> &rows)
{
    table->clear();
    table->setColumnCount(static_cast<int>(header.size()));
    table->setRowCount(static_cast<int>(rows.size()));
    table->setHorizontalHeaderLabels(header);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size() && c < header.size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            // Everything is centred except the first column of a table of up to three columns:
            // with 3 columns, column 0 keeps its default alignment, with 4 it is centred as well.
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

// A null matrix stands for a part not taken: the table becomes a single heading with that message
// and no rows.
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
    // The Build methods take m_tabs as the parent of their pages, so it has to exist before them.
    m_tabs->addTab(BuildScores(), QStringLiteral("Баллы и различия"));
    m_tabs->addTab(BuildCharts(), QStringLiteral("Графики"));
    m_tabs->addTab(BuildConsistency(), QStringLiteral("Согласованность"));
    m_tabs->addTab(BuildMatrices(), QStringLiteral("Матрицы"));
    m_buttons = new QHBoxLayout;
    layout->addWidget(m_header);
    layout->addWidget(m_verdict);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(m_buttons);
    // The empty state comes last because Clear touches the tables, labels and charts the Build
    // methods have just made.
    Show(nullptr, nullptr);
}

QWidget *TProfileView::BuildScores()
{
    auto *scores = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(scores);
    layout->setContentsMargins(0, 0, 0, 0); // the table's width is what 1024 pixels can spare
    m_scores = MakeTable(scores, "ScoresTable");
    // One line per factor: the label is short, its full text in the tooltip.
    m_scores->setWordWrap(false);
    m_scores->setTextElideMode(Qt::ElideNone);
    m_scores->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Fixed rows take the default section size, which Show sets from the font.
    m_scores->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A column the examiner resizes keeps every column's width as it is now.
    connect(m_scores->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        // Resizes made by the program emit this signal as well; without the flag they would be
        // stored as the examiner's choice. A table without columns is passed over, so that it does
        // not wipe the stored widths.
        if (m_sizingScores || m_scores->columnCount() == 0)
            return;
        m_scoreWidths.clear();
        for (int c = 0; c < m_scores->columnCount(); ++c)
            m_scoreWidths << m_scores->columnWidth(c);
    });
    auto *note = PlainLabel(scores, "ScoreNote");
    note->setText(Text(ScoreNote()));
    layout->addWidget(m_scores, 1);
    layout->addWidget(note);
    return scores;
}

// The four charts on tabs of their own, the key to the factors' labels
// (number, label, full text) under them.
QWidget *TProfileView::BuildCharts()
{
    m_chartSplitter = new QSplitter(Qt::Vertical, m_tabs);
    m_chartSplitter->setObjectName(QStringLiteral("ChartSplitter"));
    auto *tabs = new QTabWidget(m_chartSplitter);
    tabs->setObjectName(QStringLiteral("ChartTabs"));
    // Indexed by the value of TChartKind, so the order must follow that enumeration, and a new
    // kind needs a name here.
    const QString names[] = {QStringLiteral("Профиль"), QStringLiteral("По рангу"), QStringLiteral("Разница"),
                             QStringLiteral("Сетка")};
    for (TChartKind kind : ChartKinds) {
        auto *chart = new TChartView(kind, tabs);
        chart->setToolTip(ChartTitle(kind));
        tabs->addTab(chart, names[static_cast<int>(kind)]);
        m_charts.push_back(chart);
    }
    auto *key = PlainLabel(m_chartSplitter, "FactorKey");
    QStringList keyLines;
    // Factors are numbered from 1, here and in FactorLabel and FactorText alike.
    for (int f = 1; f <= ProfileFactors; ++f)
        keyLines << QStringLiteral("%1. %2 - %3").arg(f).arg(Q(FactorLabel(f)), FactorText(f));
    key->setText(keyLines.join(QLatin1Char('\n')));
    auto *keyScroll = new QScrollArea(m_chartSplitter);
    keyScroll->setWidget(key);
    keyScroll->setWidgetResizable(true);
    keyScroll->setFrameShape(QFrame::NoFrame);
    m_chartSplitter->addWidget(tabs);
    m_chartSplitter->addWidget(keyScroll);
    // Spare height is shared 4 to 1 between the charts and the key.
    m_chartSplitter->setStretchFactor(0, 4);
    m_chartSplitter->setStretchFactor(1, 1);
    return m_chartSplitter;
}

QByteArray TProfileView::ChartSplitterState() const
{
    return m_chartSplitter->saveState();
}

void TProfileView::RestoreChartSplitter(const QByteArray &state)
{
    m_chartSplitter->restoreState(state);
}

// The widths are stored even when they do not fit the table yet, as before the first Show, when it
// has no columns. Show applies them once the table has as many columns as there are widths.
void TProfileView::SetScoreColumnWidths(const QList<int> &widths)
{
    m_scoreWidths = widths;
    if (m_scores->columnCount() == widths.size()) {
        // Each setColumnWidth emits sectionResized; unflagged, the first one would overwrite
        // m_scoreWidths with a mix of new and old widths.
        m_sizingScores = true;
        for (int c = 0; c < widths.size(); ++c)
            m_scores->setColumnWidth(c, widths[c]);
        m_sizingScores = false;
    }
}

QWidget *TProfileView::BuildConsistency()
{
    auto *consistency = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(consistency);
    m_consistency = MakeTable(consistency, "ConsistencyTable");
    // What each figure means, under the table; scrolled, so that on a small
    // screen the table keeps most of the height.
    m_consistencyNotes = PlainLabel(consistency, "ConsistencyNotes");
    auto *notesScroll = new QScrollArea(consistency);
    notesScroll->setWidget(m_consistencyNotes);
    notesScroll->setWidgetResizable(true);
    notesScroll->setFrameShape(QFrame::NoFrame);
    m_patterns = PlainLabel(consistency, "PatternsLabel");
    layout->addWidget(m_consistency, 3);
    layout->addWidget(notesScroll, 1);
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

// The text goes to the header label, the one place that still says something. Stored column widths
// and thresholds are left alone, so the next Show uses them again.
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
    m_consistencyNotes->clear();
    // No data, as opposed to data of zeros, is what tells a chart that it has nothing to draw.
    for (TChartView *chart : m_charts)
        chart->SetData(std::nullopt);
}

// Ends in one of three ways: a message alone, the answers in the matrices without figures, or the
// full profile. The pointers are used only during the call and are not kept, so the view does not
// follow later changes to the record; new thresholds also need another Show.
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
    // Past the return above, a record that is not answers-only has a profile, so it can be
    // dereferenced here.
    const TProfileText text = answersOnly ? BuildAnswersText(*record->Examination)
                                          : BuildProfileText(*record->Examination, *profile, m_thresholds);

    QStringList header;
    for (const TLabelledText &field : text.Header)
        header << Q(field.Label) + QStringLiteral(": ") + Q(field.Value);
    // The first four fields make the first line and the rest the second; with fewer fields mid
    // gives what there is.
    QString headerText = header.mid(0, 4).join(QStringLiteral("    ")) + QLatin1Char('\n')
                         + header.mid(4).join(QStringLiteral("    "));
    if (!record->JournalRefusal.isEmpty())
        headerText += QLatin1Char('\n') + NoAnswerTimesText(record->JournalRefusal);
    // Clear has to run before the matrices are filled, as it empties them too. It also removes the
    // scores, verdict and charts of the examination shown before.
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
        // This label is rich text, so each string from the model is escaped. All five values go
        // into one arg call, which fills the places in a single pass: a "%1" inside a verdict is
        // not taken for a place to fill.
        verdicts << QStringLiteral("<span style=\"background-color:%1; color:%2;\">&nbsp;<b>%3: %4</b>&nbsp;</span> %5")
                        .arg(VerdictFill(part.Level).name(), VerdictInk(part.Level).name(), Q(part.Part).toHtmlEscaped(),
                             Q(part.Verdict).toHtmlEscaped(), Texts(part.Brief).join(QStringLiteral("; ")).toHtmlEscaped());
        reasons << Q(part.Part) + QStringLiteral(": ") + Q(part.Verdict) + QStringLiteral(" - ")
                       + Texts(part.Reasons).join(QStringLiteral("; "));
    }
    m_verdict->setText(verdicts.join(QStringLiteral("<br>")));
    m_verdict->setToolTip(reasons.join(QLatin1Char('\n')) + QLatin1Char('\n') + Text(text.VerdictThresholds));


    // The factor second, after its number, by its label; the full text in its tooltip.
    QStringList columns = Heads(text.Scores);
    columns.move(columns.size() - 1, 1);
    std::vector<QStringList> rows = Cells(text.Scores);
    for (QStringList &row : rows)
        row.move(row.size() - 1, 1);
    Fill(m_scores, columns, rows);
    for (int r = 0; r < m_scores->rowCount(); ++r) {
        QTableWidgetItem *factor = m_scores->item(r, 1);
        // The full text must reach the tooltip before the label replaces it in the cell. The label
        // is chosen by position, row 0 being factor 1, so the model's rows have to come in factor
        // order.
        factor->setToolTip(factor->text());
        factor->setText(Q(FactorLabel(r + 1)));
        factor->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_scores->item(r, 0)->setToolTip(factor->toolTip());
    }
    m_scores->horizontalHeaderItem(1)->setToolTip(
        QStringLiteral("Краткие названия факторов даны программой; полный текст - в подсказке строки и на вкладке «Графики»."));
    m_sizingScores = true;
    // Stored widths are used only if there is one for each column; otherwise the columns fit their
    // contents, and the flag keeps that fit from being stored as the examiner's.
    if (m_scoreWidths.size() == m_scores->columnCount())
        SetScoreColumnWidths(m_scoreWidths);
    else
        m_scores->resizeColumnsToContents();
    m_scores->horizontalHeader()->setStretchLastSection(false);
    m_sizingScores = false;
    m_scores->verticalHeader()->setDefaultSectionSize(m_scores->fontMetrics().height() + 6);

    Fill(m_consistency, Heads(text.Consistency), Cells(text.Consistency));
    // No column is singled out for text, so all of them share the width equally.
    FitColumns(m_consistency, -1);
    m_consistencyNotes->setText(Texts(text.ConsistencyNotes).join(QLatin1Char('\n')));

    QStringList patterns;
    for (const TPartLines &part : text.Patterns)
        patterns << Q(part.Part) + QStringLiteral(": ") + Texts(part.Lines).join(QStringLiteral("; "));
    patterns << Texts(text.Comparison);
    m_patterns->setText(patterns.join(QLatin1Char('\n')));

    // The first matrix must be there, as front() is not checked; a missing second one is passed as
    // null and gives the message that the part was not taken.
    FillMatrix(m_matrixOne, &text.Matrices.front());
    FillMatrix(m_matrixTwo, text.Matrices.size() > 1 ? &text.Matrices[1] : nullptr);

    // From here a profile is required, so a text built from answers alone must have left by the
    // NoFigures branch. One set of shares serves all the charts.
    const TShareChartData shares = ChartDataOf(*profile);
    for (TChartView *chart : m_charts)
        chart->SetData(shares);
}
