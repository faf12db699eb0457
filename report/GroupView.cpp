/*
 * Shows groups, and one subject's norm scores, as tabs and scrolled pages of labels, tables and
 * charts. SetGroups computes the groups into m_groups and rebuilds the pages from them; SetSubject
 * keeps a copy of the selected subject. Both lead to ShowSubject, which needs groups and a subject
 * to draw, so the two may be called in either order. The pages are not updated in place:
 * ClearLayout deletes their widgets and TableOf and PlainLabel make new ones, so no pointer to a
 * page's label or table may be kept across a call.
 */
#include "report/GroupView.h"

#include "platform/QtText.h"
#include "profile/FactorLabels.h"
#include "report/ProfileTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

QLabel *PlainLabel(QWidget *parent, const QString &text, const char *name = nullptr)
{
    auto *label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText); // stored codes and names are text, never markup
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A table of the text model at its whole height (it lies in a scrolled
// page): a factor's table shows the factor second by its label, its full text
// in the tooltip, as the scores table does.
// A table as high as its rows, and its scroll bar when one is shown (the
// page is narrower than the table): nothing under it is left empty.
class TWholeTable : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;

    // Adds up header, rows and frame, and the scroll bar when the columns are wider than the
    // table. With a header of 24, a frame of 1 and three rows of 20 the height is 24 + 2 + 60 =
    // 86; a scroll bar of 15 makes it 101.
    void FitHeight()
    {
        int height = horizontalHeader()->sizeHint().height() + 2 * frameWidth();
        for (int r = 0; r < rowCount(); ++r)
            height += rowHeight(r);
        int width = 2 * frameWidth();
        for (int c = 0; c < columnCount(); ++c)
            width += columnWidth(c);
        if (width > this->width())
            height += horizontalScrollBar()->sizeHint().height();
        // setFixedHeight can itself cause a resize event, which calls FitHeight again; the
        // comparison ends that round as soon as the height is right.
        if (height != this->height())
            setFixedHeight(height);
    }

protected:
    // A new width can make the horizontal scroll bar appear or go, so the height is worked out
    // again after every resize.
    void resizeEvent(QResizeEvent *event) override
    {
        QTableWidget::resizeEvent(event);
        FitHeight();
    }
};

// Builds a read-only table from a text model. The order matters: font first, then heads and cells,
// then the column and row sizes, and FitHeight last, because it adds up the sizes set before it.
QTableWidget *TableOf(const TProfileTable &model, QWidget *parent, const QString &name)
{
    auto *table = new TWholeTable(parent);
    table->setObjectName(name);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->setVisible(false);
    table->setWordWrap(false);
    // A little smaller than the window's text, so that nine columns of figures fit beside the list at 1024 pixels.
    QFont font = table->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    table->setFont(font);
    table->horizontalHeader()->setFont(font);
    QStringList heads = Heads(model);
    std::vector<QStringList> rows = Cells(model);
    // A factor's table is recognised by its shape alone: as many rows as there are factors, and
    // more than two columns. Another table of that shape would have its columns rearranged too.
    const bool factors = rows.size() == ProfileFactors && heads.size() > 2;
    if (factors) {
        // The number and the label in one column ("3. Определённость"), the full text in its tooltip:
        // the figures' columns keep the width a 1024-pixel screen leaves.
        heads.removeFirst();
        // The first column is dropped and the last one moved to the front. Heads and rows must go
        // through the same two steps, or figures would stand under the wrong head: columns 1, 2,
        // 3, 4 become 4, 2, 3.
        heads.move(heads.size() - 1, 0);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            QStringList &row = rows[r];
            row.removeFirst();
            row.move(row.size() - 1, 0);
        }
    }
    // A long head on two lines, broken at the space or hyphen nearest its middle, never inside brackets.
    QStringList shownHeads;
    for (const QString &head : heads) {
        qsizetype best = -1;
        int depth = 0;
        // Heads of up to 8 characters stay on one line. `depth` counts the brackets open before
        // position k, so a space in front of a bracket may still be chosen. On equal distance from
        // the middle the earlier place wins.
        for (qsizetype k = 1; head.size() > 8 && k + 1 < head.size(); ++k) {
            depth += head[k - 1] == QLatin1Char('(') ? 1 : head[k - 1] == QLatin1Char(')') ? -1 : 0;
            if (depth == 0 && (head[k] == QLatin1Char(' ') || head[k - 1] == QLatin1Char('-'))
                && (best < 0 || std::abs(k - head.size() / 2) < std::abs(best - head.size() / 2)))
                best = k;
        }
        if (best < 0)
            shownHeads << head;
        else
            shownHeads << head.left(best).trimmed() + QLatin1Char('\n') + head.mid(best).trimmed();
    }
    // The counts come before the labels and items: Qt gives labels only to existing columns and
    // takes items only within the table's size.
    table->setColumnCount(static_cast<int>(heads.size()));
    table->setRowCount(static_cast<int>(rows.size()));
    table->setHorizontalHeaderLabels(shownHeads);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size() && c < heads.size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            if (factors && c == 0) {
                item->setToolTip(rows[r][c]);
                // The number shown is the row's place plus one, not the cell that was removed, so
                // the model's rows must be in factor order. The tooltip keeps the full text that
                // the short label replaces.
                item->setText(QStringLiteral("%1. %2").arg(r + 1).arg(Q(FactorLabel(static_cast<int>(r) + 1))));
            }
            table->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->FitHeight();
    return table;
}

// takeAt hands the item over to the caller, so both the item and its widget are deleted here. A
// stretch has no widget, and deleting null does nothing. A nested layout's widgets would not be
// deleted, so the pages hold only widgets and stretches.
void ClearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// The scroll area takes ownership of the page. Being resizable, the page follows the area's width,
// and this is what brings the tables their resize events.
QScrollArea *Scrolled(QWidget *page, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

} // namespace

TGroupView::TGroupView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GroupView"));
    auto *layout = new QVBoxLayout(this);
    m_header = PlainLabel(this, {}, "GroupHeader");
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("GroupTabs"));

    m_figures = new QWidget(this);
    m_figures->setObjectName(QStringLiteral("GroupFiguresTab"));
    m_figuresLayout = new QVBoxLayout(m_figures);
    m_figuresLayout->setContentsMargins(2, 2, 2, 2);
    m_tabs->addTab(Scrolled(m_figures, m_tabs), QStringLiteral("Показатели"));

    auto *charts = new QTabWidget(m_tabs);
    charts->setObjectName(QStringLiteral("GroupChartTabs"));
    for (int part = 0; part < 2; ++part) {
        m_partCharts[part] = new TGroupChartView(QStringLiteral("GroupChartPart%1").arg(part + 1), charts);
        charts->addTab(m_partCharts[part], part == 0 ? QStringLiteral("Часть 1: важность") : QStringLiteral("Часть 2: выраженность"));
    }
    m_tabs->addTab(charts, QStringLiteral("Профиль"));

    m_subjectChart = new TGroupChartView(QStringLiteral("SubjectBandChart"), m_tabs);
    m_tabs->addTab(m_subjectChart, QStringLiteral("Испытуемый"));
    // Index 2 is the subject's tab, the third one added; a tab put before it would shift the
    // index.
    m_tabs->setTabToolTip(2, QStringLiteral("Профиль выбранного в списке обследования на полосе первой группы (среднее ± SD)"));

    m_comparison = new QWidget(this);
    m_comparison->setObjectName(QStringLiteral("GroupComparisonTab"));
    m_comparisonLayout = new QVBoxLayout(m_comparison);
    m_comparisonLayout->setContentsMargins(2, 2, 2, 2);
    m_tabs->addTab(Scrolled(m_comparison, m_tabs), QStringLiteral("Две группы"));

    m_members = new QTableWidget(m_tabs);
    m_members->setObjectName(QStringLiteral("GroupMembersTable"));
    m_members->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_members->verticalHeader()->setVisible(false);
    m_members->setWordWrap(false);
    m_tabs->addTab(m_members, QStringLiteral("Состав"));

    // The row holds only a stretch here; buttons that callers add through ButtonRow after it stand
    // at the right edge.
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    layout->addWidget(m_header);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(m_buttons);
    // Must come last: SetGroups writes to every widget made above, and with no groups it puts the
    // hint text in place.
    SetGroups({});
}

// Replaces all groups. Figures and texts are computed here once and kept in m_groups, from which
// the tabs and later ShowSubject calls read.
void TGroupView::SetGroups(const std::vector<TShownGroup> &groups)
{
    m_groups.clear();
    for (const TShownGroup &group : groups)
        m_groups.push_back(ComputeShownGroup(group));

    ClearLayout(m_figuresLayout);
    ClearLayout(m_comparisonLayout);
    const QString none = QStringLiteral("Группы нет: отберите строки списка («Отбор группы») или выделите их и нажмите "
                                        "«Группа A»; вторая группа для сравнения - «Группа B».");
    m_tabs->setEnabled(!m_groups.empty());
    // Without groups each chart shows the hint and the members' table is emptied. The selected
    // subject is kept, and is drawn once groups arrive.
    if (m_groups.empty()) {
        m_header->setText(none);
        for (TGroupChartView *chart : m_partCharts)
            chart->SetData(std::nullopt, none);
        m_subjectChart->SetData(std::nullopt, none);
        m_members->clear();
        m_members->setRowCount(0);
        m_members->setColumnCount(0);
        return;
    }
    QStringList captions;
    for (const TComputedGroup &group : m_groups)
        captions << GroupCaption(group);
    m_header->setText(captions.join(QLatin1Char('\n')));

    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const TGroupText &text = m_groups[g].Text;
        // The suffix goes into the object names, such as GroupSharesA1 or GroupWarningsB, and
        // depends on the group's place, not on its name.
        const QString suffix = g == 0 ? QStringLiteral("A") : QStringLiteral("B");
        auto *title = PlainLabel(m_figures, Q(text.Title));
        QFont bold = title->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.2);
        title->setFont(bold);
        m_figuresLayout->addWidget(title);
        QStringList header;
        for (const TLabelledText &field : text.Header)
            header << Q(field.Label) + QStringLiteral(": ") + Q(field.Value);
        m_figuresLayout->addWidget(PlainLabel(m_figures, header.join(QStringLiteral("    "))));
        if (!text.Warnings.empty()) {
            QLabel *warnings = PlainLabel(m_figures, Texts(text.Warnings).join(QLatin1Char('\n')));
            warnings->setObjectName(QStringLiteral("GroupWarnings") + suffix);
            warnings->setStyleSheet(QStringLiteral("color: #a01010;"));
            m_figuresLayout->addWidget(warnings);
        }
        for (std::size_t t = 0; t < text.Shares.size(); ++t) {
            m_figuresLayout->addWidget(PlainLabel(m_figures, Q(text.Shares[t].Title)));
            m_figuresLayout->addWidget(
                TableOf(text.Shares[t], m_figures, QStringLiteral("GroupShares%1%2").arg(suffix).arg(t + 1)));
        }
        for (const TGroupPartText &part : text.Parts) {
            QLabel *lines = PlainLabel(m_figures, Q(part.Part) + QStringLiteral(":\n") + Texts(part.Lines).join(QLatin1Char('\n')));
            // The last character of the part's title ends the object name: a title ending in 1
            // gives GroupLinesA1 for the first group.
            lines->setObjectName(QStringLiteral("GroupLines%1%2").arg(suffix, Q(part.Part).right(1)));
            m_figuresLayout->addWidget(lines);
        }
        // The notes are shown once, below the last group, and taken from its text.
        if (g + 1 == m_groups.size()) {
            QLabel *notes = PlainLabel(m_figures, Texts(text.Notes).join(QLatin1Char('\n')));
            QFont small = notes->font();
            small.setPointSizeF(small.pointSizeF() * 0.9);
            notes->setFont(small);
            m_figuresLayout->addWidget(notes);
        }
    }
    m_figuresLayout->addStretch(1);

    if (m_groups.size() > 1) {
        const TGroupComparisonText comparison = BuildGroupComparisonText(
            m_groups[0].Figures, m_groups[0].Name.toStdString(), m_groups[1].Figures, m_groups[1].Name.toStdString());
        m_comparisonLayout->addWidget(PlainLabel(m_comparison, Q(comparison.Title)));
        for (std::size_t t = 0; t < comparison.Tables.size(); ++t) {
            m_comparisonLayout->addWidget(PlainLabel(m_comparison, Q(comparison.Tables[t].Title)));
            m_comparisonLayout->addWidget(
                TableOf(comparison.Tables[t], m_comparison, QStringLiteral("GroupComparison%1").arg(t + 1)));
        }
        m_comparisonLayout->addWidget(PlainLabel(m_comparison, Texts(comparison.Notes).join(QLatin1Char('\n'))));
    } else {
        m_comparisonLayout->addWidget(PlainLabel(
            m_comparison, QStringLiteral("Вторая группа не выбрана: отберите или выделите её строки и нажмите «Группа B».")));
    }
    m_comparisonLayout->addStretch(1);

    // Pointers into m_groups, which must not change while they are in use. The chart data made
    // from them holds its own names and values.
    std::vector<const TComputedGroup *> shown;
    for (const TComputedGroup &group : m_groups)
        shown.push_back(&group);
    for (int part = 1; part <= 2; ++part) {
        m_partCharts[part - 1]->SetData(MeansChartData(shown, part),
                                        QStringLiteral("Часть %1 не пройдена никем в группе.").arg(part));
    }

    // The members by code, each group's under its name.
    QStringList heads = Heads(m_groups.front().Text.Members);
    heads.prepend(QStringLiteral("Группа"));
    m_members->clear();
    m_members->setColumnCount(static_cast<int>(heads.size()));
    m_members->setHorizontalHeaderLabels(heads);
    int rows = 0;
    for (const TComputedGroup &group : m_groups)
        rows += static_cast<int>(group.Text.Members.Rows.size());
    m_members->setRowCount(rows);
    int r = 0;
    for (const TComputedGroup &group : m_groups) {
        for (const QStringList &cells : Cells(group.Text.Members)) {
            m_members->setItem(r, 0, new QTableWidgetItem(group.Name));
            for (qsizetype c = 0; c < cells.size() && c + 1 < heads.size(); ++c) {
                auto *item = new QTableWidgetItem(cells[c]);
                // The record file by its name; where it lies, in the tooltip.
                if (heads[c + 1] == QStringLiteral("Файл")) {
                    item->setToolTip(QDir::toNativeSeparators(cells[c]));
                    item->setText(QFileInfo(cells[c]).fileName());
                }
                m_members->setItem(r, static_cast<int>(c) + 1, item);
            }
            ++r;
        }
    }
    m_members->resizeColumnsToContents();
    m_members->horizontalHeader()->setStretchLastSection(true);
    // The band comes from the groups, so the subject's chart must be drawn anew after they change.
    ShowSubject();
}

void TGroupView::SetSubject(const TExamination *examination, const TProfile *profile)
{
    // Both values are set together or not at all: ShowSubject tests only m_subject before it reads
    // m_subjectProfile. They are copies, so the caller's objects need not outlive the call.
    m_subject.reset();
    m_subjectProfile.reset();
    if (examination && profile) {
        m_subject = *examination;
        m_subjectProfile = *profile;
    }
    ShowSubject();
}

void TGroupView::ShowSubject()
{
    if (m_groups.empty())
        return;
    if (!m_subject) {
        m_subjectChart->SetData(std::nullopt, QStringLiteral("Выберите обследование в списке: его профиль ляжет на полосу группы."));
        return;
    }
    // Over the band of the group the subject is in; one of neither group, over group A's.
    const TComputedGroup *band = &m_groups.front();
    for (const TComputedGroup &group : m_groups) {
        const auto &members = group.Figures.Members;
        // Membership is decided by the file name. A subject in both groups gets the first group's
        // band, since the search stops at the first match.
        if (std::any_of(members.begin(), members.end(),
                        [&](const TExamination &member) { return member.FileName == m_subject->FileName; })) {
            band = &group;
            break;
        }
    }
    // When the group has no part at all, SubjectChartData gives nullopt and the chart shows the
    // text instead.
    m_subjectChart->SetData(SubjectChartData(*band, Q(StoredText(m_subject->SubjectCode)), *m_subjectProfile),
                            QStringLiteral("В группе нет частей, с которыми можно сравнить."));
}

TNormsView::TNormsView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NormsView"));
    auto *layout = new QVBoxLayout(this);
    m_header = PlainLabel(this, {}, "NormsHeader");
    m_page = new QWidget(this);
    m_tables = new QVBoxLayout(m_page);
    layout->addWidget(m_header);
    layout->addWidget(Scrolled(m_page, this), 1);
}

// Each call replaces the whole page. With a null text the old tables are already gone, and only
// `why` remains, in the header.
void TNormsView::Show(const TNormScoresText *text, const QString &why)
{
    ClearLayout(m_tables);
    if (!text) {
        m_header->setText(why);
        return;
    }
    QStringList header{Q(text->Title)};
    for (const TLabelledText &field : text->Header)
        header << Q(field.Label) + QStringLiteral(": ") + Q(field.Value);
    m_header->setText(header.join(QStringLiteral("    ")));
    for (std::size_t t = 0; t < text->Tables.size(); ++t) {
        m_tables->addWidget(PlainLabel(m_page, Q(text->Tables[t].Title)));
        m_tables->addWidget(TableOf(text->Tables[t], m_page, QStringLiteral("NormScores%1").arg(t + 1)));
    }
    m_tables->addWidget(PlainLabel(m_page, Texts(text->Notes).join(QLatin1Char('\n')), "NormsNotes"));
    // Keeps the tables together at the top of a tall page. ClearLayout removes the stretch with
    // the rest, so it is added on each call.
    m_tables->addStretch(1);
}
