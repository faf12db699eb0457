/*
 * Holds the questionnaire's longer texts as constant tables and composes the short captions that
 * carry numbers. Both instructions are joined from two lines of their own and one shared tail, so
 * an edit to the tail changes both parts. The texts are UTF-8, where a Cyrillic letter takes two
 * bytes, so the line breaking in SampleFactorDescription measures with Utf8Length and not with
 * byte counts.
 */
#include "survey/SurveyTexts.h"

#include <string>

namespace {

// Lines 3 to 17 of both instructions are the same text.
constexpr std::array<std::string_view, 15> InstructionTail{
    "",
    "Если оба фактора одинаково важны для Вас, нажмите \"мышкой\" на кнопку с",
    "надписью [Равенство]. Если различие между ними небольшое, то нажмите на",
    "кнопку [Слабо] со стороны того фактора, важность которого Вы оцениваете",
    "несколько выше. Если различие по важности существенное, имеет сильную зна-",
    "чимость, нажмите на кнопку [Сильно] со стороны того фактора, который Вы",
    "оцениваете выше. Если различие по важности одного фактора от другого очень",
    "сильное, практически явное, то используйте кнопку [Оч.сильно]. Если важ-",
    "ность одного фактора крайне значимо отличается от важности другого, то",
    "нажмите на кнопку [Абсолютно] для данного фактора.",
    "",
    "Для продолжения ответов нажмите \"мышкой\" на кнопку [Enter-Продолжение] или",
    "на клавишу клавиатуры [Enter].",
    "",
    "              Если Вы готовы, можете приступать к работе.",
};

constexpr std::array<std::string_view, 17> WithInstructionTail(std::string_view line1, std::string_view line2)
{
    // The other 15 entries start empty and the tail fills indexes 2 to 16. The array size has to
    // stay equal to the tail's length plus two.
    std::array<std::string_view, 17> lines{line1, line2};
    for (std::size_t i = 0; i < InstructionTail.size(); ++i)
        lines[i + 2] = InstructionTail[i];
    return lines;
}

} // namespace

// Descriptions of the twelve motivation factors. Factor 5 has two blanks before
// "взаимоотношений"; factor 8 begins with the plural "Потребности".
const TTextTable<12> FactorTexts{std::array<std::string_view, 12>{
    "Потребность в высокой заработной плате и материальном вознаграждении, в желании иметь работу с хорошим набором льгот и надбавок.",
    "Потребность в хороших условиях работы и комфортной обстановке на рабочем месте.",
    "Потребность в руководстве и определенности: чёткое структурирование обязанностей, наличие обратной связи и информации, позволяющей судить о результатах работы.",
    "Потребность в широких социальных контактах во время работы: общение с широким кругом людей при решении производственных задач.",
    "Потребность в формировании и поддержании долгосрочных, стабильных, близких и доверительных  взаимоотношений с коллегами по работе.",
    "Потребность в завоевании признания и внимания со стороны других людей, в том, чтобы окружающие ценили твои заслуги, достижения и успехи.",
    "Потребность самостоятельно ставить для себя сложные цели и достигать их, преодолевая трудности.",
    "Потребности во влиятельности и власти: стремление руководить другими, настойчивое стремление к конкуренции и влиянию на других.",
    "Потребность в разнообразии, переменах: стремление избегать рутины и скуки, постоянная готовность к новым действиям.",
    "Потребность быть креативным (творческим), анализирующим, думающим работником, открытым для новых идей.",
    "Потребность в совершенствовании, росте и развитии как профессионально, так и личностно.",
    "Потребность в работе востребованной, осмысленной, общественно полезной.",
}};

// Scale buttons from the left; position p carries the score 10 - p.
const TTextTable<9> ScaleCaptions{std::array<std::string_view, 9>{
    "Абсолютно",
    "Оч. сильно",
    "Сильно",
    "Слабо",
    "Равенство",
    "Слабо",
    "Сильно",
    "Оч. сильно",
    "Абсолютно",
}};

// Status-bar prompt when Enter is pressed before any scale button, by part.
const TTextTable<2> MissingAnswerPrompts{std::array<std::string_view, 2>{
    "Отсутствует оценка важности для Вас данных факторов при выборе новой работы.",
    "Отсутствует оценка выраженности на Вашей работе представленных факторов.",
}};

// Instruction of part 1, one entry per memo line; line 17 begins with 14 blanks.
const TTextTable<17> PartOneInstruction{WithInstructionTail(
    "В 1-й части опросника Вам необходимо попарно сравнить между собой различ-",
    "ные факторы по степени их важности для выбора Вами новой работы.")};

// Instruction of part 2: only the first two lines differ from part 1.
const TTextTable<17> PartTwoInstruction{WithInstructionTail(
    "Во 2-й части опросника Вам необходимо повторить попарное сравнение факто-",
    "ров, но уже по степени их выраженности для Вас на Вашей текущей работе.")};
std::string FactorBoxCaption(int factor)
{
    // The blanks at both ends belong to the caption; FactorNameText gives the same words without
    // them.
    return " Фактор " + std::to_string(factor) + " ";
}

std::string FactorNameText(int factor)
{
    return "Фактор " + std::to_string(factor);
}

// Prints the numbers as given, with no range check. TSurveyState passes its count of answered
// pairs plus one, so the first pair reads as 1.
std::string PairStatusText(int part, int pairOrdinal, int pairTotal)
{
    return "Часть " + std::to_string(part) + ". Пара " + std::to_string(pairOrdinal) + " из "
        + std::to_string(pairTotal);
}

// Counts the bytes that start a character: "Слабо" is 10 bytes and 5 characters. The text is not
// validated, and an empty one gives 0.
std::size_t Utf8Length(std::string_view text)
{
    std::size_t count = 0;
    // For "С", bytes D0 A1, the mask turns D0 into C0, which counts, and A1 into 80, which does
    // not.
    for (const char c : text) {
        // Continuation bytes (10xxxxxx) do not start a character.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// Greedy wrapping: words are gathered in `line` while they fit, and a full line moves to `result`
// with a break after it.
std::string SampleFactorDescription()
{
    // A layout placeholder only: short lines that fit a narrow memo at design size.
    constexpr std::size_t MaxLineLength = 30;
    // The table index is the factor number, starting at 1, so this is the third text.
    const std::string text = "3. " + std::string(FactorTexts[3]);

    std::string result;
    std::string line;
    std::size_t start = 0;
    // The last word ends at text.size(), which sets start one past it and stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        // No blank is left, so the last word reaches to the end of the text.
        if (end == std::string::npos)
            end = text.size();
        // A view into `text`, which stays unchanged for the whole loop, so no word is copied here.
        const std::string_view word(text.data() + start, end - start);
        // The 1 is the joining blank. "3. Потребность в широких" has 24 characters, and
        // "социальных" would make 35, so it starts the next line. An empty line accepts a word of
        // any length, so one over the limit stands alone, uncut.
        if (!line.empty() && Utf8Length(line) + 1 + Utf8Length(word) > MaxLineLength) {
            result += line;
            result += '\n';
            line.clear();
        }
        // Only between words, so no line begins with a blank.
        if (!line.empty())
            line += ' ';
        line += word;
        start = end + 1;
    }
    // The loop moves a line out only when the next word does not fit, so the last one is still
    // waiting here; it gets no break after it.
    result += line;
    return result;
}
