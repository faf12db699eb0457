/*
 * Decides which rows of the examination list stay visible: first by the base proxy's free text,
 * then by the criteria, all of which a row must meet. SetCriteria stores them and compiles their
 * wildcard pattern once, and filterAcceptsRow tests each source row against both, taking the
 * verdict from the list.
 */
#include "report/ExaminationFilter.h"

#include "platform/QtText.h"
#include "report/ExaminationList.h"

#include <algorithm>

TExaminationFilter::TExaminationFilter(TExaminationList *list, QObject *parent)
    : TExaminationSortFilter(parent)
    , m_list(list)
{
    setSourceModel(list);
}

void TExaminationFilter::SetCriteria(const TExaminationCriteria &criteria)
{
    m_criteria = criteria;
    // The pattern is the examiner's text: "*" and "?" are wildcards, every
    // other character stands for itself (never a regular expression of theirs).
    QString expression;
    for (const QChar c : criteria.Pattern) {
        if (c == QLatin1Char('*'))
            expression += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    // Anchored at both ends, so that "K-1" does not match "K-17" but "K-1*" does.
    m_pattern = QRegularExpression(QRegularExpression::anchoredPattern(expression),
                                   QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Comes last, because filterAcceptsRow reads both m_criteria and m_pattern.
    invalidateFilter();
}

bool TExaminationFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!TExaminationSortFilter::filterAcceptsRow(sourceRow, sourceParent))
        return false;
    if (m_criteria.Any())
        return true;
    const TLoadedRecord *record = m_list->RecordAt(sourceRow);
    // A refused file has no date, state or verdict to be chosen by.
    if (!record || !record->Ok())
        return false;
    const TExamination &e = *record->Examination;
    if (m_criteria.From || m_criteria.To) {
        // Without a stamp the date cannot be placed, so one bound alone is enough to drop the row.
        if (!e.Stamp)
            return false;
        const QDate date(e.Stamp->Year, e.Stamp->Month, e.Stamp->Day);
        if ((m_criteria.From && date < *m_criteria.From) || (m_criteria.To && date > *m_criteria.To))
            return false;
    }
    if (m_criteria.State == TExaminationCriteria::esComplete && !e.Complete())
        return false;
    if (m_criteria.State == TExaminationCriteria::esPartOneOnly && e.Complete())
        return false;
    if (m_criteria.Levels) {
        const std::optional<TVerdictLevel> level = m_list->LevelAt(sourceRow);
        // A record without a profile has no level and fails here, whichever verdicts are chosen.
        if (!level || std::find(m_criteria.Levels->begin(), m_criteria.Levels->end(), *level) == m_criteria.Levels->end())
            return false;
    }
    if (!m_criteria.Pattern.isEmpty() && !m_pattern.match(Q(e.SubjectCode)).hasMatch()
        && !m_pattern.match(Q(e.SubjectName)).hasMatch())
        return false;
    return true;
}
