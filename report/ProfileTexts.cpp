/*
 * Turns the profile's text model into Qt strings, from single phrases up to whole tables, keeping
 * the order of phrases, columns and rows. Text is the step that Texts and, through it, Cells are
 * built on.
 */
#include "report/ProfileTexts.h"

#include "survey/SurveyTexts.h"

// The number indexes FactorTexts directly and is not checked, so the caller must keep it in range.
QString FactorText(int factor)
{
    return Q(FactorTexts[factor]);
}

QString Text(const TPhrase &phrase)
{
    return Q(PhraseText(phrase));
}

QStringList Texts(const std::vector<TPhrase> &phrases)
{
    QStringList texts;
    for (const TPhrase &phrase : phrases)
        texts << Text(phrase);
    return texts;
}

QStringList Heads(const TProfileTable &table)
{
    QStringList heads;
    for (const std::string &head : table.Columns)
        heads << Q(head);
    return heads;
}

std::vector<QStringList> Cells(const TProfileTable &table)
{
    std::vector<QStringList> rows;
    for (const std::vector<TPhrase> &row : table.Rows)
        rows.push_back(Texts(row));
    return rows;
}

QString NoAnswerTimesText(const QString &reason)
{
    return QStringLiteral("Время ответов не показано: ") + reason;
}
