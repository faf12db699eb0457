#pragma once

#include "profile/Verdict.h"
#include "report/ExaminationList.h"

#include <QDate>
#include <QRegularExpression>

#include <optional>

// What the list's filter bar asks of an examination, beside the free text of
// the list's filter: the registration's date within a range, its state, its
// verdict, and a pattern its code or name matches. The rows that pass are
// those a group is made of when no rows are selected by hand.
struct TExaminationCriteria
{
    std::optional<QDate> From; // the first day taken
    std::optional<QDate> To;   // the last day taken
    enum TState { esAny, esComplete, esPartOneOnly };
    TState State = esAny;
    // The verdicts taken; none: any, refused files included.
    std::optional<std::vector<TVerdictLevel>> Levels;
    // "*" any text, "?" one character, matched whole, case aside, against the
    // code or the name; empty: any.
    QString Pattern;

    bool Any() const { return !From && !To && State == esAny && !Levels && Pattern.isEmpty(); }
};

// The list's proxy: the free text (a fixed string over every column, as
// QSortFilterProxyModel filters) and the criteria together, sorted on the
// list's stored keys.
class TExaminationFilter : public TExaminationSortFilter
{
    Q_OBJECT
public:
    explicit TExaminationFilter(TExaminationList *list, QObject *parent = nullptr);

    void SetCriteria(const TExaminationCriteria &criteria);
    const TExaminationCriteria &Criteria() const { return m_criteria; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    TExaminationList *m_list;
    TExaminationCriteria m_criteria;
    QRegularExpression m_pattern;
};
