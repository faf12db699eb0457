#pragma once

#include "profile/Profile.h"
#include "profile/Verdict.h"
#include "report/RecordFolder.h"

#include <QList>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QLabel;
class QTabWidget;
class QTableWidget;
class TChartView;

// The selected examination as the examiner's window shows it: the header,
// and four tabs (scores, charts, consistency, matrices) rendered from the
// profile's text model, with a row for the window's buttons below them.
// Its widgets are found by their object names: HeaderLabel, VerdictLabel,
// DetailTabs, ScoresTable, ScoreNote, ChartTabs, chartBars, chartRanked,
// chartGap, chartGrid, FactorKey, ChartSplitter, ConsistencyTable,
// PatternsLabel, MatrixOne, MatrixTwo.
class TProfileView : public QWidget
{
    Q_OBJECT
public:
    explicit TProfileView(QWidget *parent = nullptr);

    // record: null when nothing is selected; profile: the record's, when it was
    // read (none for a part 1 without all its answers, whose answers are shown
    // without figures).
    void Show(const TLoadedRecord *record, const TProfile *profile);
    QHBoxLayout *ButtonRow() const { return m_buttons; }
    // The lines the verdicts are drawn by, from the next Show on.
    void SetThresholds(const TVerdictThresholds &thresholds) { m_thresholds = thresholds; }

    // The scores table's column widths and the charts' splitter, as the
    // examiner left them (empty: as the contents want).
    QList<int> ScoreColumnWidths() const { return m_scoreWidths; }
    void SetScoreColumnWidths(const QList<int> &widths);
    QByteArray ChartSplitterState() const;
    void RestoreChartSplitter(const QByteArray &state);

private:
    QWidget *BuildScores();
    QWidget *BuildCharts();
    QWidget *BuildConsistency();
    QWidget *BuildMatrices();
    void Clear(const QString &why);

    QLabel *m_header = nullptr;
    QLabel *m_verdict = nullptr;
    TVerdictThresholds m_thresholds;
    QTabWidget *m_tabs = nullptr;
    QTableWidget *m_scores = nullptr;
    QTableWidget *m_consistency = nullptr;
    QLabel *m_consistencyNotes = nullptr;
    QLabel *m_patterns = nullptr;
    QTableWidget *m_matrixOne = nullptr;
    QTableWidget *m_matrixTwo = nullptr;
    std::vector<TChartView *> m_charts;
    class QSplitter *m_chartSplitter = nullptr;
    QList<int> m_scoreWidths;
    bool m_sizingScores = false;
    QHBoxLayout *m_buttons = nullptr;
};
