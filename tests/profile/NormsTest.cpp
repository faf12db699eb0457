// Norm files written and read back, bad files refused, and a subject read
// against norms: z, sten and percentile rank against hand computations.
#include "profile/Norms.h"

#include "records/RecordReader.h"

#include "tests/support/ReportFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace ReportFixtures;

namespace {

// Subject k (0..10) prefers factor 1 with 9 to the first k other factors and
// answers 5 elsewhere: R_1 = 55 + 4 k, all eleven different; part 2 taken by
// the first six only.
std::vector<TExamination> ElevenSubjects()
{
    std::vector<TExamination> group;
    for (int k = 0; k <= 10; ++k) {
        const TScoreOf score = [k](int i, int j) { return i == 1 && j <= k + 1 ? 9 : 5; };
        const std::optional<TScoreOf> two = k < 6 ? std::optional<TScoreOf>(RandomPresses(k)) : std::nullopt;
        std::string code = "K-"; // appended in place: g++ 12 at -O3 warns falsely of "x" + a temporary
        code += std::to_string(k);
        const TRecordReadResult read = ReadRecord(code + ".txt", DrivenRecord(code, "", score, two));
        EXPECT_TRUE(read.Ok());
        group.push_back(*read.Examination);
    }
    return group;
}

TFactorNorm StandardNorm()
{
    TFactorNorm norm;
    norm.Mean = 0;
    norm.Sd = 1;
    for (int k = 0; k < NormPercentiles; ++k)
        norm.Percentiles[static_cast<std::size_t>(k)] = (k - 50) / 10.0;
    return norm;
}

} // namespace

// Written and read back, the norms are the same numbers bit for bit (a
// subject's share equal to a percentile stays equal to it); a part with
// fewer than two subjects has no shares.
TEST(NormFile, RoundTripKeepsEveryNumber)
{
    std::vector<TExamination> group = ElevenSubjects();
    const TNorms norms = BuildNorms(group, "2026-12-26");
    ASSERT_EQ(norms.Parts[0].N, 11);
    ASSERT_EQ(norms.Parts[1].N, 6);
    const TNormsReadResult read = ReadNormFile(NormFileText(norms));
    ASSERT_TRUE(read.Ok()) << read.Refusal;
    EXPECT_EQ(read.Norms->Date, "2026-12-26");
    for (std::size_t p = 0; p < 2; ++p) {
        EXPECT_EQ(read.Norms->Parts[p].N, norms.Parts[p].N);
        ASSERT_TRUE(read.Norms->Parts[p].Factors);
        for (std::size_t f = 0; f < ProfileFactors; ++f) {
            const TFactorNorm &a = (*norms.Parts[p].Factors)[f];
            const TFactorNorm &b = (*read.Norms->Parts[p].Factors)[f];
            EXPECT_EQ(a.Mean, b.Mean);
            EXPECT_EQ(a.Sd, b.Sd);
            EXPECT_EQ(a.Percentiles, b.Percentiles);
        }
    }

    group.resize(1);
    const TNorms one = BuildNorms(group, "2026-12-26");
    EXPECT_EQ(one.Parts[0].N, 1);
    EXPECT_FALSE(one.Parts[0].Factors);
    const TNormsReadResult readOne = ReadNormFile(NormFileText(one));
    ASSERT_TRUE(readOne.Ok()) << readOne.Refusal;
    EXPECT_FALSE(readOne.Norms->Parts[0].Factors);
    EXPECT_FALSE(ScoreAgainstNorms(group[0], *readOne.Norms).PartOne);
}

// Against eleven subjects with R_1 = 55 + 4 k: the mean is 75, the sample SD
// 4 sqrt(11) (of 0..10: sqrt(11)); subject k = 3 has z = -8 / (4 sqrt 11),
// sten floor(2 z + 6) = 4, and with N - 1 = 10 dividing 100 the k-th order
// statistic is exactly P_{10 k}, so its percentile rank is 30. A part the
// subject did not take is not scored.
TEST(NormScores, SubjectAgainstElevenByHand)
{
    const std::vector<TExamination> group = ElevenSubjects();
    const TNorms norms = BuildNorms(group, "2026-12-26");
    const TFactorNorm &factor1 = (*norms.Parts[0].Factors)[0];
    EXPECT_NEAR(factor1.Mean, 75 / 6.6, 1e-12);
    EXPECT_NEAR(factor1.Sd, 4 * std::sqrt(11.0) / 6.6, 1e-12);
    EXPECT_NEAR(factor1.Percentiles[50], 75 / 6.6, 1e-12);

    const TNormScores three = ScoreAgainstNorms(group[3], norms);
    ASSERT_TRUE(three.PartOne);
    const TNormScore &s = three.PartOne->Factors[0];
    ASSERT_TRUE(s.Z && s.Sten);
    EXPECT_NEAR(*s.Z, -2 / std::sqrt(11.0), 1e-12);
    EXPECT_EQ(*s.Sten, 4);
    EXPECT_NEAR(s.PercentileRank, 30, 1e-9);
    EXPECT_EQ(three.PartOne->NormN, 11);
    EXPECT_FALSE(ScoreAgainstNorms(group[8], norms).PartTwo) << "part 2 not taken";
    EXPECT_TRUE(ScoreAgainstNorms(group[2], norms).PartTwo);
}

// Stens are 2 z + 5.5 rounded half up, within 1..10: a boundary belongs to
// the sten above it. An SD of 0 gives no z and no sten.
TEST(NormScores, StenBoundaries)
{
    const struct {
        double Z;
        int Sten;
    } cases[] = {{-9, 1}, {-2.01, 1}, {-2, 2}, {-1.5, 3}, {-0.5, 5}, {-0.01, 5}, {0, 6},
                 {0.49, 6}, {0.5, 7}, {1.99, 9}, {2, 10}, {9, 10}};
    for (const auto &c : cases) {
        const TNormScore s = ScoreAgainst(c.Z, StandardNorm());
        ASSERT_TRUE(s.Sten);
        EXPECT_EQ(*s.Sten, c.Sten) << "z " << c.Z;
    }
    // z = (0.95 - 0.8) / 0.1 is 1.4999999999999991 in doubles: a share on the
    // boundary of sten 9 by its decimals still gets sten 9.
    TFactorNorm norm = StandardNorm();
    norm.Mean = 0.8;
    norm.Sd = 0.1;
    EXPECT_EQ(ScoreAgainst(0.95, norm).Sten, 9);

    norm.Sd = 0;
    const TNormScore flat = ScoreAgainst(1, norm);
    EXPECT_FALSE(flat.Z);
    EXPECT_FALSE(flat.Sten);
}

// The percentile rank on the curve: linear between percentiles, the middle
// of a run of equal ones (a value many subjects share), 0 and 100 outside.
TEST(NormScores, PercentileRankOnTheCurve)
{
    std::array<double, NormPercentiles> p{};
    for (int k = 0; k < NormPercentiles; ++k)
        p[static_cast<std::size_t>(k)] = k < 20 ? k : k < 41 ? 20 : k - 20; // P20..P40 all 20
    EXPECT_DOUBLE_EQ(PercentileRankOf(12.25, p), 12.25);
    EXPECT_DOUBLE_EQ(PercentileRankOf(20, p), 30);
    EXPECT_DOUBLE_EQ(PercentileRankOf(50, p), 70);
    EXPECT_DOUBLE_EQ(PercentileRankOf(-1, p), 0);
    EXPECT_DOUBLE_EQ(PercentileRankOf(81, p), 100);
    EXPECT_DOUBLE_EQ(PercentileRankOf(80, p), 100);
    EXPECT_DOUBLE_EQ(PercentileRankOf(0, p), 0);
}

// Bad files are refused with the reason and the line, never read halfway.
TEST(NormFile, BadFilesAreRefusedWithTheReason)
{
    const std::string good = NormFileText(BuildNorms(ElevenSubjects(), "2026-12-26"));
    const auto replaced = [&](const std::string &from, const std::string &to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::size_t share = good.find("share\t1\t1\t");
    const std::string firstShare = good.substr(share, good.find('\n', share) - share + 1);
    const struct {
        std::string Bytes;
        std::string Reason;
    } cases[] = {
        {"", "пуст"},
        {"name,mean\n1,2\n", "строка 1: это не файл норм"},
        {replaced("torvel12-norms\t1", "torvel12-norms\t2"), "версия формата норм «2» не поддерживается"},
        {replaced("date\t2026-12-26", "date\t26.12.2026"), "ГГГГ-ММ-ДД"},
        {replaced("date\t2026-12-26\n", ""), "нет даты"},
        {replaced("n\t2\t6\n", ""), "нет n части 2"},
        {replaced("n\t1\t11", "n\t1\t-3"), "целым числом не меньше 0"},
        {replaced("n\t1\t11", "n\t1\t1"), "при n меньше 2"},
        {replaced(firstShare, ""), "не все 12 факторов"},
        {good + firstShare, "указан второй раз"},
        {replaced("share\t1\t1\t", "share\t1\t13\t"), "фактор (1..12)"},
        {replaced("share\t1\t1\t", "share\t1\t1\tnan\t"), "ожидается «share»"},
        {replaced(firstShare, "share\t1\t1\tnan" + firstShare.substr(firstShare.find('\t', 10))), "«nan» - не число"},
        {replaced(firstShare, "share\t1\t1\t1e999" + firstShare.substr(firstShare.find('\t', 10))), "не число"},
        {replaced(firstShare, "share\t1\t1\t99" + firstShare.substr(firstShare.find('\t', 10))), "среднее вне диапазона"},
        {replaced("date\t", "dat\xC3\t"), "не в кодировке UTF-8"},
        {replaced("date\t", "размер\t"), "неизвестная строка «размер»"},
        {std::string(NormFileSizeLimit + 1, '#'), "слишком велик"},
    };
    for (const auto &c : cases) {
        const TNormsReadResult read = ReadNormFile(c.Bytes);
        EXPECT_FALSE(read.Ok()) << c.Reason;
        EXPECT_NE(read.Refusal.find(c.Reason), std::string::npos) << read.Refusal << " / " << c.Reason;
    }
    // Line ends CR LF are read, and a file without its byte order mark.
    EXPECT_TRUE(good.starts_with("\xEF\xBB\xBF"));
    EXPECT_TRUE(ReadNormFile(good.substr(3)).Ok());
    std::string crlf;
    for (const char ch : good)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_TRUE(ReadNormFile(crlf).Ok()) << ReadNormFile(crlf).Refusal;

    // Every file cut short at a line end, and random bytes changed: read or refused, never more.
    for (std::size_t at = good.find('\n'); at != std::string::npos; at = good.find('\n', at + 1))
        ReadNormFile(std::string_view(good).substr(0, at));
    std::mt19937 random(5);
    for (int trial = 0; trial < 300; ++trial) {
        std::string bent = good;
        bent[random() % bent.size()] = static_cast<char>(random() % 256);
        const TNormsReadResult read = ReadNormFile(bent);
        EXPECT_TRUE(read.Ok() || !read.Refusal.empty());
    }
}
