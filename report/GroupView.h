#pragma once

#include "report/GroupCharts.h"
#include "report/GroupReport.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;

// The group view: the groups' header (n per part always in view) and tabs:
// the figures (GroupFiguresTab: each group's tables and lines from the text
// model), the group's profile (GroupChartPart1, GroupChartPart2: the means
// with their intervals, both groups in one chart), the selected subject over
// its group's band (SubjectBandChart), the two groups side by side
// (GroupComparisonTab) and the members (GroupMembersTable). Object names:
// GroupHeader, GroupTabs, GroupPdfButton, SaveNormsButton.
class TGroupView : public QWidget
{
    Q_OBJECT
public:
    explicit TGroupView(QWidget *parent = nullptr);

    void SetGroups(const std::vector<TShownGroup> &groups);
    // The subject drawn over the band of its group (group A's when it is in neither); null: none selected.
    void SetSubject(const TExamination *examination, const TProfile *profile);
    const std::vector<TComputedGroup> &Groups() const { return m_groups; }
    QHBoxLayout *ButtonRow() const { return m_buttons; }

private:
    void ShowSubject();

    std::vector<TComputedGroup> m_groups;
    std::optional<TExamination> m_subject;
    std::optional<TProfile> m_subjectProfile;
    QLabel *m_header = nullptr;
    QTabWidget *m_tabs = nullptr;
    QWidget *m_figures = nullptr;
    QVBoxLayout *m_figuresLayout = nullptr;
    QWidget *m_comparison = nullptr;
    QVBoxLayout *m_comparisonLayout = nullptr;
    TGroupChartView *m_partCharts[2] = {nullptr, nullptr};
    TGroupChartView *m_subjectChart = nullptr;
    QTableWidget *m_members = nullptr;
    QHBoxLayout *m_buttons = nullptr;
};

// The selected subject against the loaded norms, a tab of the examination's
// view: the norms' date and N, per part the share, z, sten and percentile
// rank of each factor, the notes. Object names: NormsHeader, NormScores1,
// NormScores2, NormsNotes.
class TNormsView : public QWidget
{
    Q_OBJECT
public:
    explicit TNormsView(QWidget *parent = nullptr);
    // text: the subject's scores; null: `why` is shown instead.
    void Show(const TNormScoresText *text, const QString &why);

private:
    QLabel *m_header = nullptr;
    QWidget *m_page = nullptr;
    QVBoxLayout *m_tables = nullptr;
};
