/*
 * Pins the wording, sizes and layout of the survey's Russian texts, so that an accidental edit of
 * a text fails here. Helpers decode UTF-8 into code points and scan them for characters outside
 * the allowed set or for words mixing two alphabets; others gather the entries of the text tables
 * into one list to scan. The remaining tests compare tables, single texts and composed texts with
 * literal copies, so a deliberate change of wording must be made in both places. Table indices
 * start at 1 throughout, while the local arrays of expected values start at 0.
 */
#include "survey/SurveyTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Decodes UTF-8 into code points; an invalid sequence yields 0xFFFFFFFF.
std::vector<char32_t> CodePoints(std::string_view text)
{
    std::vector<char32_t> result;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte tell how many continuation bytes follow: Ё is D0 81, and
        // D0 & E0 gives C0, so one follows.
        const std::size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : 3;
        // The shift leaves just the payload bits of the lead byte: 1F, 0F or 07 for one, two or
        // three continuation bytes. For Ё, D0 & 1F is 10, and the loop below makes it (10 << 6) |
        // 01 = 0401, all in hex.
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        // Must come before the loop, which reads up to text[i + extra] without a check of its own.
        if (i + extra >= text.size() && extra > 0) { // truncated sequence
            result.push_back(0xFFFFFFFF);
            break;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            // A continuation byte has the form 10xxxxxx. On any other byte the marker replaces the
            // partial value, and the step below still skips the full length that the lead byte
            // announced.
            if ((next & 0xC0) != 0x80) {
                cp = 0xFFFFFFFF;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        result.push_back(cp);
        i += extra + 1;
    }
    return result;
}

// Every character is ASCII or a letter of the Cyrillic block that the
// Windows Cyrillic code page holds (А-я, Ё, ё): no typographic quotes, dashes
// or non-breaking blanks slipped in.
bool OnlyAsciiAndCyrillic(std::string_view text)
{
    for (const char32_t cp : CodePoints(text)) {
        // The lower bound also rejects tabs, CR and LF. An empty text passes, as the blank
        // instruction lines need.
        const bool ascii = cp >= 0x20 && cp < 0x7F;
        const bool cyrillic = (cp >= 0x0410 && cp <= 0x044F) || cp == 0x0401 || cp == 0x0451;
        if (!ascii && !cyrillic)
            return false;
    }
    return true;
}

// The first word that holds both Latin and Cyrillic letters (a Latin "o" or
// "c" typed into a Russian word looks the same and is not the same text);
// empty when there is none. A word is a run of letters.
std::string MixedScriptWord(std::string_view text)
{
    // Works on code points, not bytes, so that each index is one whole letter.
    const std::vector<char32_t> points = CodePoints(text);
    std::size_t start = 0;
    while (start < points.size()) {
        bool latin = false, cyrillic = false;
        std::size_t end = start;
        for (; end < points.size(); ++end) {
            const char32_t cp = points[end];
            const bool isLatin = (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
            const bool isCyrillic = cp >= 0x0400 && cp <= 0x04FF;
            // Digits, blanks, hyphens and brackets end a word, so "[Enter-Продолжение]" is two
            // words of one script each.
            if (!isLatin && !isCyrillic)
                break;
            latin = latin || isLatin;
            cyrillic = cyrillic || isCyrillic;
        }
        if (latin && cyrillic) {
            // Latin letters are kept and each Cyrillic one becomes "#", so the failure message
            // shows where the lookalike stands: "Cлово" with a Latin C gives "C####".
            std::string word;
            for (std::size_t i = start; i < end; ++i)
                word += points[i] < 0x80 ? std::string(1, static_cast<char>(points[i])) : "#";
            return word;
        }
        // Steps over the character that ended the word. When start is not on a letter, end equals
        // start and the scan still moves on by one.
        start = end + 1;
    }
    return {};
}

template <std::size_t N>
std::vector<std::string_view> Entries(const TTextTable<N> &table)
{
    std::vector<std::string_view> entries;
    // Tables count from 1 and index 0 throws, hence the inclusive upper bound.
    for (int i = 1; i <= table.Count(); ++i)
        entries.push_back(table[i]);
    return entries;
}

// Every entry of every text table.
std::vector<std::string_view> AllTableEntries()
{
    // Gathers 57 entries: 12 + 2 + 17 + 17 + 9. Captions and instruction lines that occur twice
    // stay in twice, which is harmless because each entry is checked by itself.
    std::vector<std::string_view> all;
    for (auto entries : {Entries(FactorTexts), Entries(MissingAnswerPrompts), Entries(PartOneInstruction),
                         Entries(PartTwoInstruction)})
        all.insert(all.end(), entries.begin(), entries.end());
    for (std::string_view text : Entries(ScaleCaptions))
        all.push_back(text);
    return all;
}

} // namespace

TEST(SurveyTexts, TablesHaveTheirSizesAndRejectIndicesOutsideThem)
{
    EXPECT_EQ(FactorTexts.Count(), 12);
    EXPECT_EQ(ScaleCaptions.Count(), 9);
    EXPECT_EQ(MissingAnswerPrompts.Count(), 2);
    EXPECT_EQ(PartOneInstruction.Count(), 17);
    EXPECT_EQ(PartTwoInstruction.Count(), 17);
    // Both edges are tried: 0, which a caller counting from zero would pass, and the first index
    // after the last entry.
    EXPECT_THROW((void)FactorTexts[0], std::out_of_range);
    EXPECT_THROW((void)FactorTexts[13], std::out_of_range);
    EXPECT_THROW((void)ScaleCaptions[10], std::out_of_range);
}

TEST(SurveyTexts, EveryTextIsAsciiOrCyrillicWithoutLineBreaks)
{
    // Covers the tables alone. The single texts could not all pass, since HeaderStartTimeTitle
    // contains CR LF.
    for (std::string_view text : AllTableEntries()) {
        EXPECT_TRUE(OnlyAsciiAndCyrillic(text)) << text;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string_view::npos) << text;
    }
}

TEST(SurveyTexts, NoWordMixesLatinAndCyrillicLetters)
{
    // The helper is tried on known words first; if it found nothing in any text, the loop below
    // would pass without checking anything.
    EXPECT_EQ(MixedScriptWord("Слово"), "");
    EXPECT_EQ(MixedScriptWord("[Enter-Продолжение]"), "");
    EXPECT_EQ(MixedScriptWord("Cлово"), "C####") << "a Latin C in front";

    std::vector<std::string_view> all = AllTableEntries();
    using namespace SurveyText;
    // This list is kept by hand: a text added to SurveyText is checked only once it is named here.
    for (std::string_view text :
         {ApplicationTitle, AboutMenuItem, CodeBoxCaption, NameBoxCaption, ScalePrompt, ContinuePrompt,
          PartOneInstructionCaption, PartTwoInstructionCaption, PartOneQuestionCaption, PartTwoQuestionCaption,
          AnswersFinished, ThankYou, EnterButtonCaption, ExitButtonCaption, ContinueButtonCaption,
          HeaderStartTimeTitle, PartOneDurationTitle, PartOneMatrixTitle, PartTwoDurationTitle,
          PartTwoMatrixTitle, EndTimeTitle, LoginCaption, PasswordCaption, StartPairStatus, StartStatusPrompt,
          StartLeftFactor, StartRightFactor})
        all.push_back(text);
    for (std::string_view text : all)
        EXPECT_EQ(MixedScriptWord(text), "") << text;
}

TEST(SurveyTexts, FactorTextsAreExact)
{
    struct Row { int factor; std::string_view text; };
    // The rows hold the texts to the last blank, including the two blanks in a row in factor 5.
    const Row rows[] = {
        {1, "Потребность в высокой заработной плате и материальном вознаграждении, в желании иметь работу с хорошим набором льгот и надбавок."},
        {2, "Потребность в хороших условиях работы и комфортной обстановке на рабочем месте."},
        {3, "Потребность в руководстве и определенности: чёткое структурирование обязанностей, наличие обратной связи и информации, позволяющей судить о результатах работы."},
        {4, "Потребность в широких социальных контактах во время работы: общение с широким кругом людей при решении производственных задач."},
        {5, "Потребность в формировании и поддержании долгосрочных, стабильных, близких и доверительных  взаимоотношений с коллегами по работе."},
        {6, "Потребность в завоевании признания и внимания со стороны других людей, в том, чтобы окружающие ценили твои заслуги, достижения и успехи."},
        {7, "Потребность самостоятельно ставить для себя сложные цели и достигать их, преодолевая трудности."},
        {8, "Потребности во влиятельности и власти: стремление руководить другими, настойчивое стремление к конкуренции и влиянию на других."},
        {9, "Потребность в разнообразии, переменах: стремление избегать рутины и скуки, постоянная готовность к новым действиям."},
        {10, "Потребность быть креативным (творческим), анализирующим, думающим работником, открытым для новых идей."},
        {11, "Потребность в совершенствовании, росте и развитии как профессионально, так и личностно."},
        {12, "Потребность в работе востребованной, осмысленной, общественно полезной."},
    };
    // Without this, a factor added to the table but not to the rows would go uncompared.
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(FactorTexts.Count()));
    for (const Row &row : rows)
        EXPECT_EQ(FactorTexts[row.factor], row.text) << "factor " << row.factor;

    // Starts above the expected lengths, so that the first text replaces it.
    std::size_t shortest = 1000;
    std::size_t longest = 0;
    for (std::string_view text : Entries(FactorTexts)) {
        shortest = std::min(shortest, Utf8Length(text));
        longest = std::max(longest, Utf8Length(text));
        // With position 0, rfind tests for a prefix. The stem stops before the ending because
        // factor 8 begins with the plural "Потребности".
        EXPECT_EQ(text.rfind("Потребност", 0), 0u) << text;
    }
    // Lengths are in characters: factor 12 is the shortest with 71 and factor 3 the longest with
    // 159.
    EXPECT_EQ(shortest, 71u);
    EXPECT_EQ(longest, 159u);
}

TEST(SurveyTexts, ScalePositionsCarryMirroredCaptionsAndScores)
{
    const std::string_view captions[] = {"Абсолютно", "Оч. сильно", "Сильно", "Слабо", "Равенство",
                                         "Слабо", "Сильно", "Оч. сильно", "Абсолютно"};
    for (int position = 1; position <= 9; ++position) {
        EXPECT_EQ(ScaleCaptions[position], captions[position - 1]) << "position " << position;
        // Scores fall from 9 at position 1 to 1 at position 9. Position 2 scores 8 and its mirror,
        // position 8, scores 2, which add up to 10. The captions are the same on both sides, so
        // only the position tells which factor was preferred.
        EXPECT_EQ(ScaleScore(position), 10 - position);
        EXPECT_EQ(ScaleCaptions[position], ScaleCaptions[10 - position]);
        EXPECT_EQ(ScaleScore(position) + ScaleScore(10 - position), 10);
    }
    EXPECT_EQ(ScaleScore(5), 5);
}

TEST(SurveyTexts, MissingAnswerPromptsByPart)
{
    // The index is the part number: part 1 asks about importance, part 2 about how far a factor is
    // present at work.
    EXPECT_EQ(MissingAnswerPrompts[1],
              "Отсутствует оценка важности для Вас данных факторов при выборе новой работы.");
    EXPECT_EQ(MissingAnswerPrompts[2],
              "Отсутствует оценка выраженности на Вашей работе представленных факторов.");
}

TEST(SurveyTexts, InstructionsHaveSeventeenLinesWithTheirBlankLinesAndIndent)
{
    // The braced list needs both pointers to have one type, so the two tables must keep the same
    // size.
    for (const auto *instruction : {&PartOneInstruction, &PartTwoInstruction}) {
        for (int line = 1; line <= 17; ++line) {
            const std::string_view text = (*instruction)[line];
            const bool empty = line == 3 || line == 13 || line == 16;
            EXPECT_EQ(text.empty(), empty) << "line " << line;
            EXPECT_LE(Utf8Length(text), 74u) << "line " << line;
        }
        const std::string_view last = (*instruction)[17];
        // Positions are byte offsets, but a blank is one byte, so 14 is also the indent in
        // characters and the cut below cannot split a letter.
        EXPECT_EQ(last.find_first_not_of(' '), 14u);
        EXPECT_EQ(last.substr(14), "Если Вы готовы, можете приступать к работе.");
    }
}

TEST(SurveyTexts, PartTwoInstructionDiffersOnlyInItsFirstTwoLines)
{
    for (int line = 3; line <= 17; ++line)
        EXPECT_EQ(PartTwoInstruction[line], PartOneInstruction[line]) << "line " << line;
    // Words are hyphenated by hand across lines ("различ-" / "ные"), so rewording one line may
    // mean breaking the next one anew.
    EXPECT_EQ(PartOneInstruction[1], "В 1-й части опросника Вам необходимо попарно сравнить между собой различ-");
    EXPECT_EQ(PartOneInstruction[2], "ные факторы по степени их важности для выбора Вами новой работы.");
    EXPECT_EQ(PartTwoInstruction[1], "Во 2-й части опросника Вам необходимо повторить попарное сравнение факто-");
    EXPECT_EQ(PartTwoInstruction[2], "ров, но уже по степени их выраженности для Вас на Вашей текущей работе.");
}

TEST(SurveyTexts, InstructionLinesAreExact)
{
    struct Row { int line; std::string_view text; };
    const Row rows[] = {
        {1, "В 1-й части опросника Вам необходимо попарно сравнить между собой различ-"},
        {2, "ные факторы по степени их важности для выбора Вами новой работы."},
        {3, ""},
        {4, "Если оба фактора одинаково важны для Вас, нажмите \"мышкой\" на кнопку с"},
        {5, "надписью [Равенство]. Если различие между ними небольшое, то нажмите на"},
        {6, "кнопку [Слабо] со стороны того фактора, важность которого Вы оцениваете"},
        {7, "несколько выше. Если различие по важности существенное, имеет сильную зна-"},
        {8, "чимость, нажмите на кнопку [Сильно] со стороны того фактора, который Вы"},
        {9, "оцениваете выше. Если различие по важности одного фактора от другого очень"},
        {10, "сильное, практически явное, то используйте кнопку [Оч.сильно]. Если важ-"},
        {11, "ность одного фактора крайне значимо отличается от важности другого, то"},
        {12, "нажмите на кнопку [Абсолютно] для данного фактора."},
        {13, ""},
        {14, "Для продолжения ответов нажмите \"мышкой\" на кнопку [Enter-Продолжение] или"},
        {15, "на клавишу клавиатуры [Enter]."},
        {16, ""},
        {17, "              Если Вы готовы, можете приступать к работе."},
    };
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(PartOneInstruction.Count()));
    for (const Row &row : rows) {
        EXPECT_EQ(PartOneInstruction[row.line], row.text) << "line " << row.line;
        if (row.line >= 3) {
            EXPECT_EQ(PartTwoInstruction[row.line], row.text) << "part 2, line " << row.line;
        }
    }
    // The quotes are one plain double-quote character each.
    for (const int line : {4, 14}) {
        const std::string_view text = PartOneInstruction[line];
        EXPECT_EQ(std::count(text.begin(), text.end(), '"'), 2) << "line " << line;
        EXPECT_NE(text.find("\"мышкой\""), std::string_view::npos) << "line " << line;
        // A quote escaped twice in the source would leave a backslash in the text shown.
        EXPECT_EQ(text.find('\\'), std::string_view::npos) << "line " << line;
    }
}

TEST(SurveyTexts, ComposedTexts)
{
    EXPECT_EQ(FactorBoxCaption(1), " Фактор 1 ");
    EXPECT_EQ(FactorBoxCaption(12), " Фактор 12 ");
    // One blank on each side, six letters, a blank and two digits: 1 + 6 + 1 + 2 + 1 = 11.
    EXPECT_EQ(Utf8Length(FactorBoxCaption(12)), 11u);
    EXPECT_EQ(FactorNameText(1), "Фактор 1");
    EXPECT_EQ(FactorNameText(12), "Фактор 12");
    // The arguments are the part, the pair and the number of pairs; 12 factors make 12 * 11 / 2 =
    // 66.
    EXPECT_EQ(PairStatusText(1, 1, 66), "Часть 1. Пара 1 из 66");
    EXPECT_EQ(PairStatusText(2, 66, 66), "Часть 2. Пара 66 из 66");
}

TEST(SurveyTexts, Utf8LengthCountsCharactersNotBytes)
{
    EXPECT_EQ(Utf8Length(""), 0u);
    EXPECT_EQ(Utf8Length("abc"), 3u);
    // Twelve bytes but six characters; the length limits in the other tests rest on this count.
    EXPECT_EQ(Utf8Length("Фактор"), 6u);
    EXPECT_EQ(Utf8Length("ё 1"), 3u);
}

TEST(SurveyTexts, SingleTextsAreExact)
{
    EXPECT_EQ(SurveyText::ApplicationTitle, "TORVEL.12Viri");
    // The line breaks at both ends belong to the text and set the title on a line of its own.
    EXPECT_EQ(SurveyText::HeaderStartTimeTitle, "\r\nВремя начала теста\r\n");
    EXPECT_EQ(SurveyText::PartOneMatrixTitle, "Часть1. Важность факторов для выбора новой работы");
    EXPECT_EQ(SurveyText::PartTwoMatrixTitle, "Часть 2. Выраженность факторов на текущей работе");
    // RowText in ProgramTest.cpp expects these same two blanks before each value of a matrix row.
    EXPECT_EQ(SurveyText::MatrixCellLead, "  ");
    // front and back look at single bytes, which is enough for a blank; they need a text that is
    // not empty.
    EXPECT_EQ(SurveyText::PartOneQuestionCaption.front(), ' ');
    EXPECT_EQ(SurveyText::PartOneQuestionCaption.back(), ' ');
    EXPECT_EQ(SurveyText::PartTwoQuestionCaption.front(), ' ');
    EXPECT_EQ(SurveyText::PartTwoQuestionCaption.back(), ' ');
}

TEST(SurveyTexts, SampleDescriptionIsFactorThreeNumberedInShortLines)
{
    const std::string sample = SampleFactorDescription();
    EXPECT_EQ(sample.find('\r'), std::string::npos);

    std::vector<std::string> lines;
    std::size_t start = 0;
    // The condition both finds the next LF and stores it in end. The piece after the last LF is
    // added below the loop, so a trailing LF would yield an empty line and fail the check for
    // empty lines.
    for (std::size_t end; (end = sample.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(sample.substr(start, end - start));
    lines.push_back(sample.substr(start));

    ASSERT_GT(lines.size(), 3u);
    std::string joined;
    for (const std::string &line : lines) {
        EXPECT_FALSE(line.empty());
        EXPECT_LE(Utf8Length(line), 30u) << line;
        // One blank stands in for each line break. The comparison below therefore holds only if
        // every break replaced exactly one blank and no word was split or lost.
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, "3. " + std::string(FactorTexts[3]));
}
