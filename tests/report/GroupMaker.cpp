/*
 * Generates one record file per subject from a single seeded random stream. A subject's worths are
 * the department's profile shifted by noise; each pair of factors is then answered from the
 * difference of the two worths plus fresh noise, and TRecordMaker writes the result. Since all
 * subjects share the stream, adding, removing or reordering a draw changes the figures of
 * everything generated after it.
 */
#include "tests/report/GroupMaker.h"

#include "tests/report/RecordMaker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace {

// Two departments' log-worths of the twelve factors, per part.
constexpr std::array<std::array<std::array<double, 12>, 2>, 2> Profiles{{
    {{{1.2, 0.9, -0.3, 0.5, 0.1, -0.8, 0.7, -0.2, 0.3, -1.0, 0.4, -0.6},
      {0.2, 0.6, -0.5, 0.9, -0.2, -0.4, 0.1, 0.5, -0.9, -0.3, 0.8, -0.1}}},
    {{{-0.4, 0.3, 1.1, -0.2, 0.8, 0.2, -0.9, 0.6, -0.1, 0.4, -0.7, 0.0},
      {-0.6, 0.1, 0.7, 0.3, 0.5, -0.2, -0.4, 0.9, 0.0, 0.2, -0.8, 0.1}}},
}};

} // namespace

QStringList TGroupMaker::Write() const
{
    std::mt19937 random(Seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    QStringList files;
    for (int s = 0; s < Count; ++s) {
        // The subject's own worths, and the noise of each answer.
        std::array<std::array<double, 12>, 2> worths{};
        for (int part = 0; part < 2; ++part) {
            for (int f = 0; f < 12; ++f)
                worths[part][f] = Profiles[Department][part][f] + 0.6 * noise(random);
        }
        // Some answer with care, some carelessly: the answers' own noise differs between subjects.
        const double care = 0.1 + 0.6 * std::uniform_real_distribution<double>(0.0, 1.0)(random);
        // Only cells with row below column are filled; the rest stay 0, which is no button.
        std::array<std::array<int, 144>, 2> answers{};
        for (int part = 0; part < 2; ++part) {
            for (int i = 0; i < 12; ++i) {
                for (int j = i + 1; j < 12; ++j) {
                    const double d = worths[part][i] - worths[part][j] + care * noise(random);
                    // |d| under 0.25 a tie; then a button further out for each 0.5.
                    const int step = std::min(4, static_cast<int>(std::floor((std::abs(d) + 0.25) / 0.5)));
                    // The cap of 4 keeps answers within 1 to 9: d = 0.3 gives floor(0.55 / 0.5) =
                    // 1, so button 6, while d = -2 gives 4 steps and button 1.
                    answers[part][i * 12 + j] = d >= 0 ? 5 + step : 5 - step;
                }
            }
        }
        TRecordMaker maker{Folder};
        // Four subjects a day, at 9, 11, 13 and 15 hours; past day 28 they pile up on that day.
        maker.Day = std::clamp(FirstDay + s / 4, 1, 28);
        maker.StartTime = (9.0 + 2.0 * (s % 4)) / 24.0;
        maker.SecondsPerAnswer = 3 + static_cast<int>(random() % 5);
        const QString code = CodePrefix + QString::number(s + 1);
        const QString name = QStringLiteral("Испытуемый %1 %2").arg(CodePrefix.chopped(1)).arg(s + 1);
        files << maker.Write(code, name,
                             [&answers](int part, int row, int column) {
                                 // The maker counts parts, rows and columns from 1, the arrays
                                 // from 0.
                                 return answers[static_cast<std::size_t>(part - 1)][static_cast<std::size_t>((row - 1) * 12 + column - 1)];
                             },
                             s < Count - PartOneOnly);
    }
    return files;
}
