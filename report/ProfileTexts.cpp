#include "report/ProfileTexts.h"

#include "survey/SurveyTexts.h"

#include <QLocale>

#include <functional>

#include <cmath>

namespace {

const QString Missing = QStringLiteral("-");

QString PartCell(const std::optional<TPartProfile> &part, const std::function<QString(const TPartProfile &)> &text)
{
    return part ? text(*part) : Missing;
}

QString DurationCell(const std::optional<TRecordedPart> &part)
{
    return part ? StoredText(part->DurationText) : Missing;
}

QString SignedDecimal(double value, int decimals)
{
    const QString text = Decimal(value, decimals);
    return value > 0 && text != Decimal(0, decimals) ? QLatin1Char('+') + text : text;
}

QString PairText(const TDisagreement &pair)
{
    return QStringLiteral("%1-%2: ответ %3 (отношение %4, по весам %5)")
        .arg(pair.Row)
        .arg(pair.Column)
        .arg(pair.Score)
        .arg(Decimal(pair.Ratio, 2), Decimal(pair.WeightRatio, 2));
}

} // namespace

QString FactorText(int factor)
{
    const std::string_view text = FactorTexts[factor];
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Decimal(double value, int decimals)
{
    if (!std::isfinite(value))
        return Missing;
    return QLocale(QLocale::Russian).toString(value, 'f', decimals);
}

QString RankText(double rank)
{
    return std::abs(rank - std::round(rank)) < 1e-9 ? QString::number(std::lround(rank)) : Decimal(rank, 1);
}

QString StoredText(const std::string &text)
{
    const QString decoded = QString::fromStdString(text);
    QString shown;
    shown.reserve(decoded.size());
    for (const QChar c : decoded) {
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

std::vector<std::pair<QString, QString>> HeaderFields(const TExamination &examination)
{
    return {
        {QStringLiteral("Дата"), StoredText(examination.DateText)},
        {QStringLiteral("Код"), StoredText(examination.SubjectCode)},
        {QStringLiteral("Фамилия И.О."), StoredText(examination.SubjectName)},
        {QStringLiteral("Время начала"), StoredText(examination.StartTimeText)},
        {QStringLiteral("Часть 1, длительность"), StoredText(examination.PartOne.DurationText)},
        {QStringLiteral("Часть 2, длительность"), DurationCell(examination.PartTwo)},
        {QStringLiteral("Время окончания"), examination.Complete() ? StoredText(examination.EndTimeText) : Missing},
        {QStringLiteral("Обследование"),
         examination.Rebuilt ? QStringLiteral("восстановлено по журналу ответов, записи нет: ответов в части 1 - %1 "
                                              "из 66, в части 2 - %2 из 66 (пары без ответа не учтены)")
                                   .arg(examination.Rebuilt->PartOneAnswers)
                                   .arg(examination.Rebuilt->PartTwoAnswers)
         : examination.Complete() ? QStringLiteral("полное")
                                  : QStringLiteral("неполное: пройдена только часть 1")},
    };
}

QStringList ScoreColumns()
{
    return {QStringLiteral("№"),        QStringLiteral("R 1"),      QStringLiteral("% 1"),
            QStringLiteral("ранг 1"),   QStringLiteral("вес 1, %"), QStringLiteral("R 2"),
            QStringLiteral("% 2"),      QStringLiteral("ранг 2"),   QStringLiteral("вес 2, %"),
            QStringLiteral("Δ %, п.п."), QStringLiteral("Δ ранга")};
}

std::vector<QStringList> ScoreRows(const TProfile &profile)
{
    std::vector<QStringList> rows;
    for (int f = 1; f <= ProfileFactors; ++f) {
        const auto i = static_cast<std::size_t>(f - 1);
        QStringList row{QString::number(f)};
        const auto partCells = [&](const std::optional<TPartProfile> &part) {
            row << PartCell(part, [&](const TPartProfile &p) { return QString::number(p.Scores.RowSums[i]); })
                << PartCell(part, [&](const TPartProfile &p) { return Decimal(p.Scores.Shares[i], 2); })
                << PartCell(part, [&](const TPartProfile &p) { return RankText(p.Scores.Ranks[i]); })
                << PartCell(part, [&](const TPartProfile &p) { return Decimal(100.0 * p.Priorities.Weights[i], 2); });
        };
        partCells(profile.PartOne);
        partCells(profile.PartTwo);
        if (profile.Comparison) {
            row << SignedDecimal(profile.Comparison->ShareDifferences[i], 2)
                << SignedDecimal(profile.Comparison->RankDifferences[i], 1);
        } else {
            row << Missing << Missing;
        }
        rows.push_back(row);
    }
    return rows;
}

QString ScoreNote()
{
    return QStringLiteral("R - сумма баллов строки фактора (11..99, в среднем 55); % - доля R от 660 "
                          "(равная доля 8,33 %); ранг 1 - наибольшая сумма, равные делят средний ранг; "
                          "вес - главный собственный вектор мультипликативной шкалы; "
                          "Δ - часть 2 минус часть 1.");
}

std::vector<QStringList> ConsistencyRows(const TProfile &profile)
{
    std::vector<QStringList> rows;
    const auto add = [&](const QString &label, const std::function<QString(const TPartProfile &)> &text) {
        rows.push_back({label, text(profile.PartOne), PartCell(profile.PartTwo, text)});
    };
    add(QStringLiteral("Циклические тройки d (строгие, из 220; максимум 70, случайно около 55)"),
        [](const TPartProfile &p) { return QString::number(p.Triads.StrictCycles); });
    add(QStringLiteral("Тройки с равенствами, не укладывающиеся в порядок"),
        [](const TPartProfile &p) { return QString::number(p.Triads.TiedUnordered); });
    add(QStringLiteral("Коэффициент согласованности ζ = 1 - d/70"),
        [](const TPartProfile &p) { return Decimal(p.Triads.Zeta, 3); });
    add(QStringLiteral("χ² для проверки на случайность (df = 20,625)"),
        [](const TPartProfile &p) { return Decimal(p.Triads.ChiSquare, 2); });
    add(QStringLiteral("p: вероятность столь малого d при случайных ответах"),
        [](const TPartProfile &p) { return Decimal(p.Triads.PValue, 4); });
    add(QStringLiteral("λmax (главное собственное число)"),
        [](const TPartProfile &p) { return Decimal(p.Priorities.LambdaMax, 3); });
    add(QStringLiteral("Индекс согласованности CI = (λmax - 12)/11"),
        [](const TPartProfile &p) { return Decimal(p.Priorities.ConsistencyIndex, 3); });
    add(QStringLiteral("Отношение согласованности CR = CI/RI"), [](const TPartProfile &p) {
        return QStringLiteral("%1 (RI = %2)").arg(Decimal(p.Priorities.ConsistencyRatio, 3),
                                                  Decimal(p.Priorities.RandomIndex, 3));
    });
    for (int k = 0; k < 3; ++k) {
        add(QStringLiteral("Расхождение с весами, %1-е по величине").arg(k + 1), [k](const TPartProfile &p) {
            return PairText(p.Priorities.WorstPairs[static_cast<std::size_t>(k)]);
        });
    }
    return rows;
}

QStringList PatternTexts(const TPartProfile &part)
{
    QStringList lines;
    const TPatternFlags &flags = part.Flags;
    if (flags.AllEqual)
        lines << QStringLiteral("все 66 ответов одинаковы (балл %1)").arg(flags.DominantScore);
    if (flags.OneSideOnly)
        lines << QStringLiteral("все ответы по одну сторону шкалы");
    if (flags.OneButtonForMost && !flags.AllEqual)
        lines << QStringLiteral("одна кнопка в большинстве пар: балл %1 в %2 из 66").arg(flags.DominantScore).arg(flags.DominantCount);
    if (flags.TooFast && flags.DurationSeconds)
        lines << QStringLiteral("часть пройдена за %1 с: меньше секунды на пару").arg(*flags.DurationSeconds);
    if (lines.isEmpty())
        lines << QStringLiteral("особых образцов ответов нет");
    if (part.Times) {
        lines << QStringLiteral("время ответа: медиана %1 с, самый быстрый %2 с, быстрее секунды %3 из %4")
                     .arg(Decimal(part.Times->MedianMs / 1000.0, 1), Decimal(part.Times->FastestMs / 1000.0, 1))
                     .arg(part.Times->UnderOneSecond)
                     .arg(part.Times->Count);
    }
    return lines;
}

QStringList ComparisonTexts(const TProfile &profile)
{
    if (!profile.Comparison)
        return {};
    const TPartComparison &c = *profile.Comparison;
    return {
        QStringLiteral("Ранговая корреляция Спирмена между частями: %1")
            .arg(c.Spearman ? Decimal(*c.Spearman, 3) : QStringLiteral("не определена (все ранги равны)")),
        QStringLiteral("Доля веса, которую нужно перенести, чтобы профили совпали: %1 п.п.")
            .arg(Decimal(c.ShareToMove, 2)),
    };
}

std::vector<QStringList> MatrixRows(const TAnswerMatrix &matrix)
{
    std::vector<QStringList> rows;
    QStringList head{QString()};
    for (int j = 1; j <= TAnswerMatrix::Size; ++j)
        head << QString::number(j);
    rows.push_back(head);
    for (int i = 1; i <= TAnswerMatrix::Size; ++i) {
        QStringList row{QString::number(i)};
        for (int j = 1; j <= TAnswerMatrix::Size; ++j)
            row << QString::number(matrix(i, j));
        rows.push_back(row);
    }
    return rows;
}

QString NoFiguresText(const TExamination &examination)
{
    return QStringLiteral("Часть 1 пройдена не до конца (ответов %1 из 66): показатели не вычисляются; данные ответы - "
                          "в матрице части 1 (\"-\" - пары без ответа).")
        .arg(examination.Rebuilt ? examination.Rebuilt->PartOneAnswers : 66);
}
