/*
 * Turns a set of examinations into group statistics, separately for the two parts. ComputeGroup
 * first drops copies, then collects answer matrices per part and hands each non-empty set to
 * ComputeGroupPart, which derives mean shares, two kinds of pooled weights and three preference
 * statistics. CountPair reduces a factor pair to wins and ties for both the agreement and the
 * Bradley-Terry fit, while the concordance works from ranks. The incomplete beta code exists for
 * the Student quantile behind the confidence intervals. Results travel by value, and no mutable
 * state is shared between calls.
 */
#include "profile/Group.h"

#include "records/RecordReader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

namespace {

constexpr int N = ProfileFactors;

using TRealMatrix = TFactorMatrix;

// How many of the matrices prefer the row factor of (i, j), the column
// factor, and tie it; i, j 1-based.
struct TPairCount
{
    int Row = 0;
    int Column = 0;
    int Ties = 0;
};

// Callers pass i < j, so a pair is counted once and only that half of the matrix is read. The
// three counts add up to the number of matrices.
TPairCount CountPair(const std::vector<TAnswerMatrix> &matrices, int i, int j)
{
    TPairCount count;
    for (const TAnswerMatrix &m : matrices) {
        const int score = m(i, j);
        if (score > 5)
            ++count.Row;
        else if (score < 5)
            ++count.Column;
        else
            ++count.Ties;
    }
    return count;
}

// Gives 0 for both m = 0 and m = 1, so sides with no or one answer need no special case.
double Choose2(double m)
{
    return m * (m - 1) / 2;
}

// Continued fraction of the incomplete beta function (modified Lentz).
double BetaFraction(double a, double b, double x)
{
    constexpr int MaxTerms = 1000;
    constexpr double Epsilon = 1e-16;
    constexpr double Tiny = 1e-300;
    double c = 1;
    // c and d carry ratios of successive numerators and denominators of the fraction. Wherever one
    // comes near 0 it is replaced by Tiny, which keeps the next division finite.
    double d = 1 - (a + b) * x / (a + 1);
    if (std::fabs(d) < Tiny)
        d = Tiny;
    d = 1 / d;
    double h = d;
    // A pass applies two coefficients, the even and the odd one, and multiplies both corrections
    // into h.
    for (int m = 1; m < MaxTerms; ++m) {
        const double even = m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m));
        d = 1 + even * d;
        d = std::fabs(d) < Tiny ? Tiny : d;
        c = 1 + even / c;
        c = std::fabs(c) < Tiny ? Tiny : c;
        d = 1 / d;
        h *= d * c;
        const double odd = -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1));
        d = 1 + odd * d;
        d = std::fabs(d) < Tiny ? Tiny : d;
        c = 1 + odd / c;
        c = std::fabs(c) < Tiny ? Tiny : c;
        d = 1 / d;
        const double delta = d * c;
        h *= delta;
        // Epsilon is smaller than the spacing of doubles next to 1, so this stops once delta is
        // exactly 1; otherwise the loop ends at MaxTerms and h is returned as it stands.
        if (std::fabs(delta - 1) < Epsilon)
            break;
    }
    return h;
}

// The regularized incomplete beta function I_x(a, b).
double IncompleteBeta(double a, double b, double x)
{
    // The ends are answered directly because the logarithms below are infinite there.
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    // Built from logarithms because the gamma function itself overflows for large arguments; log1p
    // keeps precision when x is tiny.
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x)
                                  + b * std::log1p(-x));
    // The fraction converges quickly only on this side of the bound. Beyond it the symmetry I_x(a,
    // b) = 1 - I_(1-x)(b, a) moves the work to the fast side.
    if (x < (a + 1) / (a + b + 2))
        return front * BetaFraction(a, b, x) / a;
    return 1 - front * BetaFraction(b, a, 1 - x) / b;
}

// P(T > t) for Student's t with df degrees of freedom, t >= 0.
double StudentUpperTail(double t, double df)
{
    // At t = 0 the argument is 1 and the result 0.5; a growing t shrinks the argument and so the
    // tail.
    return 0.5 * IncompleteBeta(df / 2, 0.5, df / (df + t * t));
}

double Clean(double value)
{
    return std::fabs(value) < ZeroTolerance ? 0.0 : value;
}

} // namespace

double StudentQuantile(double tail, double degreesOfFreedom)
{
    double low = 0;
    double high = 1;
    // Doubles until the quantile is bracketed: for tail 0.025 and 1 degree of freedom, high stops
    // at 16 and the answer, about 12.706, lies below it. The limit ends the search for extremely
    // small tails.
    while (StudentUpperTail(high, degreesOfFreedom) > tail && high < 1e12)
        high *= 2;
    // The width is judged relative to high, so large and small quantiles get similar precision;
    // the step count bounds the loop regardless.
    for (int step = 0; step < 200 && high - low > 1e-13 * high; ++step) {
        const double middle = (low + high) / 2;
        if (StudentUpperTail(middle, degreesOfFreedom) > tail)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2;
}

std::vector<TExamination> DistinctExaminations(const std::vector<TExamination> &examinations)
{
    // Collected in a pass of its own so that an earlier state is recognised even when it stands
    // before its complete record in the input.
    std::set<std::string> completePartOnes;
    for (const TExamination &exam : examinations) {
        if (exam.Complete())
            completePartOnes.insert(PartOneIdentity(exam));
    }
    std::set<std::string> counted;
    std::vector<TExamination> distinct;
    for (const TExamination &exam : examinations) {
        // insert reports false for an identity already present, so the first copy is the one kept.
        if (!counted.insert(ExaminationIdentity(exam)).second)
            continue;
        if (!exam.Complete() && exam.PartOneWhole() && completePartOnes.count(PartOneIdentity(exam)))
            continue;
        distinct.push_back(exam);
    }
    return distinct;
}

TAgreement ComputeAgreement(const std::vector<TAnswerMatrix> &matrices)
{
    TAgreement agreement;
    double agreeing = 0; // S over the pairs in u
    double possible = 0; // sum of C(m_p, 2) over them
    double chiSquare = 0;
    for (int i = 1; i <= N; ++i) {
        for (int j = i + 1; j <= N; ++j) {
            const TPairCount count = CountPair(matrices, i, j);
            agreement.Ties += count.Ties;
            agreement.Answers += count.Row + count.Column + count.Ties;
            // Ties are left out here, so m can differ from pair to pair.
            const double m = count.Row + count.Column;
            const double s = Choose2(count.Row) + Choose2(count.Column);
            // Any counted pair adds at least 1 to possible, which is why PairsCounted > 0 is
            // enough to guard the division below.
            if (m >= 2) {
                agreeing += s;
                possible += Choose2(m);
                ++agreement.PairsCounted;
            }
            if (m >= AgreementMinimumStrict) {
                // Worked case: 3 answers against 1 give m = 4 and s = 3, so the pair adds 4 / 2 *
                // (3 - 6 * 1 / 4) = 3 to the statistic and 4 * 3 / 4 = 3 degrees of freedom.
                chiSquare += 4 / (m - 2) * (s - Choose2(m) * (m - 3) / (2 * (m - 2)));
                agreement.DegreesOfFreedom += m * (m - 1) / ((m - 2) * (m - 2));
                ++agreement.PairsTested;
            }
        }
    }
    if (agreement.PairsCounted > 0)
        agreement.U = Clean(2 * agreeing / possible - 1);
    if (agreement.PairsTested > 0) {
        agreement.ChiSquare = chiSquare;
        agreement.PValue = ChiSquareUpperTail(chiSquare, agreement.DegreesOfFreedom);
    }
    return agreement;
}

TConcordance ComputeConcordance(const std::vector<TAnswerMatrix> &matrices)
{
    TConcordance concordance;
    const double m = static_cast<double>(matrices.size());
    constexpr double n = N;
    TPerFactor<double> rankSums{};
    double tieSum = 0;
    for (const TAnswerMatrix &matrix : matrices) {
        const TScores scores = ComputeScores(matrix);
        for (int i = 0; i < N; ++i)
            rankSums[i] += scores.Ranks[i];
        // Groups one subject's equal row sums. A sum that occurs once adds 1 - 1 = 0 to the
        // correction; twelve equal sums add 1728 - 12 = 1716.
        std::map<int, int> groups;
        for (const int sum : scores.RowSums)
            ++groups[sum];
        for (const auto &[sum, t] : groups)
            tieSum += static_cast<double>(t) * t * t - t;
        concordance.AllTiedSubjects += groups.size() == 1 ? 1 : 0;
    }
    const double denominator = m * m * (n * n * n - n) - m * tieSum;
    // AllTiedSubjects is already filled in at this point, so it is reported even when W stays
    // empty.
    if (matrices.size() < 2 || denominator <= 0)
        return concordance;
    double s = 0;
    // m (n + 1) / 2 is the average rank sum, 6.5 per subject. Two subjects with the same untied
    // ranking give s = 572 and a denominator of 6864, hence W = 1.
    for (const double r : rankSums)
        s += (r - m * (n + 1) / 2) * (r - m * (n + 1) / 2);
    const double w = Clean(12 * s / denominator);
    concordance.W = w;
    concordance.ChiSquare = m * (n - 1) * w;
    concordance.PValue = ChiSquareUpperTail(concordance.ChiSquare, concordance.DegreesOfFreedom);
    return concordance;
}

TBradleyTerry FitBradleyTerry(const std::vector<TAnswerMatrix> &matrices)
{
    TBradleyTerry fit;
    if (matrices.empty())
        return fit;
    // wins[i][j]: how often i was preferred to j, a tie half for each.
    TRealMatrix wins{};
    for (int i = 1; i <= N; ++i) {
        for (int j = i + 1; j <= N; ++j) {
            const TPairCount count = CountPair(matrices, i, j);
            wins[i - 1][j - 1] = count.Row + 0.5 * count.Ties;
            wins[j - 1][i - 1] = count.Column + 0.5 * count.Ties;
        }
    }
    // Reachability in "i beat j at least once" (Warshall).
    std::array<std::array<bool, N>, N> reach{};
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j)
            reach[i][j] = i == j || wins[i][j] > 0;
    }
    // k has to be the outermost loop: after its pass, reach covers the paths whose intermediate
    // factors are numbered up to k.
    for (int k = 0; k < N; ++k) {
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < N; ++j)
                reach[i][j] = reach[i][j] || (reach[i][k] && reach[k][j]);
        }
    }
    bool connected = true;
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j)
            connected = connected && reach[i][j];
    }
    if (!connected) {
        // Every pair was answered by every subject, so the graph is complete
        // one way or both: its strongly connected parts stand in one order,
        // and the top one is reached by none of the others.
        for (int i = 0; i < N; ++i) {
            bool top = true;
            // Factor i belongs to the top part when whatever reaches it is also reached from it.
            for (int j = 0; j < N; ++j)
                top = top && (!reach[j][i] || reach[i][j]);
            if (top)
                fit.Unbeaten.push_back(i + 1);
        }
        return fit;
    }
    // One number serves for all pairs because the half wins of a tie add up to one game.
    const double games = static_cast<double>(matrices.size()); // n_ij for every pair
    TPerFactor<double> total{};
    // Strong connection gives every factor at least half a win, so these totals, and with them the
    // worths, stay positive for the divisions and logarithms below.
    for (int i = 0; i < N; ++i)
        total[i] = std::accumulate(wins[i].begin(), wins[i].end(), 0.0);
    TPerFactor<double> pi;
    pi.fill(1.0 / N);
    constexpr int MaxIterations = 100000;
    constexpr double Tolerance = 1e-10;
    for (fit.Iterations = 1; fit.Iterations <= MaxIterations; ++fit.Iterations) {
        // The new worths are computed from the old pi alone and replace it only after the whole
        // pass.
        TPerFactor<double> next{};
        for (int i = 0; i < N; ++i) {
            double denominator = 0;
            for (int j = 0; j < N; ++j) {
                if (j != i)
                    denominator += games / (pi[i] + pi[j]);
            }
            next[i] = total[i] / denominator;
        }
        const double sum = std::accumulate(next.begin(), next.end(), 0.0);
        double change = 0;
        for (int i = 0; i < N; ++i) {
            next[i] /= sum;
            // Measured relative to the old worth, so a small worth must settle as closely as a
            // large one.
            change = std::max(change, std::fabs(next[i] - pi[i]) / pi[i]);
        }
        pi = next;
        if (change < Tolerance) {
            fit.Converged = true;
            break;
        }
    }
    // Without a break the counter ends one above the limit. The worths are still returned then,
    // with Converged left false.
    fit.Iterations = std::min(fit.Iterations, MaxIterations);
    fit.Fitted = true;
    fit.Worths = pi;
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            // Pairs without wins, the diagonal among them, would add zero and are skipped.
            if (i != j && wins[i][j] > 0)
                fit.LogLikelihood += wins[i][j] * std::log(pi[i] / (pi[i] + pi[j]));
        }
    }
    return fit;
}

TGroupPart ComputeGroupPart(const std::vector<TAnswerMatrix> &matrices, double randomIndex)
{
    TGroupPart part;
    part.N = static_cast<int>(matrices.size());
    part.RandomIndex = randomIndex;
    if (matrices.empty())
        return part;
    const double n = part.N;

    std::vector<TPerFactor<double>> shares;
    TPerFactor<double> logWeights{};
    TRealMatrix logRatios{};
    for (const TAnswerMatrix &matrix : matrices) {
        shares.push_back(ComputeScores(matrix).Shares);
        const TPriorities priorities = ComputePriorities(matrix, randomIndex);
        // Logarithms are summed here and turned into geometric means once all subjects are in.
        for (int i = 0; i < N; ++i)
            logWeights[i] += std::log(priorities.Weights[i]);
        for (int i = 1; i <= N; ++i) {
            for (int j = 1; j <= N; ++j)
                logRatios[i - 1][j - 1] += i == j ? 0.0 : std::log(RatioOfScore(matrix(i, j)));
        }
    }

    // 0.025 in the upper tail leaves 95 % between the two limits. The 0 for a single examination
    // is never used, since the loop below skips the interval then.
    const double t = part.N > 1 ? StudentQuantile(0.025, n - 1) : 0;
    TPerFactor<double> means{};
    for (int f = 0; f < N; ++f) {
        TGroupShare &share = part.Shares[f];
        double sum = 0;
        for (const TPerFactor<double> &s : shares)
            sum += s[f];
        share.Mean = sum / n;
        means[f] = share.Mean;
        if (part.N < 2)
            continue;
        double squares = 0;
        for (const TPerFactor<double> &s : shares)
            squares += (s[f] - share.Mean) * (s[f] - share.Mean);
        share.Sd = std::sqrt(squares / (n - 1));
        const double half = t * *share.Sd / std::sqrt(n);
        share.Low = share.Mean - half;
        share.High = share.Mean + half;
    }
    // Ranks compare factors with each other, so they wait until all twelve means are known.
    const TPerFactor<double> ranks = MeanRanks(means);
    for (int f = 0; f < N; ++f)
        part.Shares[f].Rank = ranks[f];

    double weightSum = 0;
    for (int f = 0; f < N; ++f) {
        // Weights of 0.1 and 0.4 from two subjects give 0.2. Such means need not sum to 1, hence
        // the rescaling that follows.
        part.AipWeights[f] = std::exp(logWeights[f] / n);
        weightSum += part.AipWeights[f];
    }
    for (double &w : part.AipWeights)
        w /= weightSum;

    TRealMatrix mean{};
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j)
            mean[i][j] = std::exp(logRatios[i][j] / n);
    }
    part.AijWeights = PrincipalEigenvector(mean, part.AijLambdaMax);
    // Uses the eigenvalue handled by the call above, so the order matters: 12.55 would give 0.55 /
    // 11 = 0.05.
    part.AijConsistencyIndex = Clean((part.AijLambdaMax - N) / (N - 1));
    part.AijConsistencyRatio = Clean(part.AijConsistencyIndex / randomIndex);

    part.Agreement = ComputeAgreement(matrices);
    part.Concordance = ComputeConcordance(matrices);
    part.BradleyTerry = FitBradleyTerry(matrices);
    return part;
}

TGroupFigures ComputeGroup(const std::vector<TExamination> &examinations, double randomIndex)
{
    TGroupFigures group;
    group.Members = DistinctExaminations(examinations);
    group.CopiesFolded = static_cast<int>(examinations.size() - group.Members.size());
    std::vector<TAnswerMatrix> partOne;
    std::vector<TAnswerMatrix> partTwo;
    std::vector<std::string> codes; // in order of first appearance
    std::map<std::string, std::vector<std::string>> files;
    for (const TExamination &exam : group.Members) {
        if (!exam.SubjectCode.empty()) {
            // The map sorts by code, so the separate codes list preserves the order of first
            // appearance.
            std::vector<std::string> &list = files[exam.SubjectCode];
            if (list.empty())
                codes.push_back(exam.SubjectCode);
            list.push_back(exam.FileName);
        }
        // Checked after the code is noted, so an examination without figures still counts towards
        // shared codes. Skipping here also keeps its part 2 out.
        if (!exam.PartOneWhole()) {
            ++group.WithoutFigures;
            continue;
        }
        partOne.push_back(exam.PartOne.Matrix);
        if (exam.PartTwo)
            partTwo.push_back(exam.PartTwo->Matrix);
    }
    if (!partOne.empty())
        group.PartOne = ComputeGroupPart(partOne, randomIndex);
    if (!partTwo.empty())
        group.PartTwo = ComputeGroupPart(partTwo, randomIndex);
    for (const std::string &code : codes) {
        if (files[code].size() > 1)
            group.SharedCodes.push_back({code, files[code]});
    }
    return group;
}
