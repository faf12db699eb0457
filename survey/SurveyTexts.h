#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Every fixed text of the questionnaire, held in UTF-8.

// A read-only table of texts addressed by a 1-based index.
template <std::size_t N>
class TTextTable
{
public:
    constexpr explicit TTextTable(const std::array<std::string_view, N> &entries)
        : m_entries(entries)
    {
    }

    // Throws std::out_of_range outside 1..N.
    constexpr std::string_view operator[](int index) const
    {
        return m_entries.at(static_cast<std::size_t>(index - 1));
    }
    static constexpr int Count() { return static_cast<int>(N); }

private:
    std::array<std::string_view, N> m_entries;
};

extern const TTextTable<12> FactorTexts;          // by factor number
extern const TTextTable<9> ScaleCaptions;         // by position from the left
extern const TTextTable<2> MissingAnswerPrompts;  // by part
extern const TTextTable<17> PartOneInstruction;   // by line
extern const TTextTable<17> PartTwoInstruction;   // by line

// The score that the scale position p (1 to 9, from the left) carries.
constexpr int ScaleScore(int position) { return 10 - position; }

// Composed texts; numbers are plain decimal.
std::string FactorBoxCaption(int factor);   // " Фактор 3 "
std::string FactorNameText(int factor);     // "Фактор 3"
std::string PairStatusText(int part, int pairOrdinal, int pairTotal); // "Часть 1. Пара 1 из 66"

// Number of characters (code points) of a UTF-8 text.
std::size_t Utf8Length(std::string_view text);

namespace SurveyText {
inline constexpr std::string_view ApplicationTitle = "TORVEL.12Viri";
inline constexpr std::string_view AboutMenuItem = "О программе";
inline constexpr std::string_view CodeBoxCaption = "Введите код обследуемого";
inline constexpr std::string_view NameBoxCaption = "Введите Фамилию И.О. обследуемого";
inline constexpr std::string_view ScalePrompt =
    "Используя мышь нажмите на кнопку шкалы, отражающую Ваше мнение.";
inline constexpr std::string_view ContinuePrompt =
    "Для продолжения используйте кнопку [Продолжение] или клавишу [Enter]";
inline constexpr std::string_view PartOneInstructionCaption = "Инструкция. Часть I.";
inline constexpr std::string_view PartTwoInstructionCaption = "Инструкция. Часть II.";
inline constexpr std::string_view PartOneQuestionCaption =
    " I. Сравните между собой следующие факторы по степени важности их для выбора Вами новой работы ";
inline constexpr std::string_view PartTwoQuestionCaption =
    " II. Сравните между собой следующие факторы по степени их выраженности для Вас на Вашей текущей работе ";
inline constexpr std::string_view AnswersFinished = "Ответы на вопросы закончены.";
inline constexpr std::string_view ThankYou = "Спасибо за работу.";
inline constexpr std::string_view EnterButtonCaption = "Enter - Ввод";
inline constexpr std::string_view ExitButtonCaption = "Esc - Выход";
inline constexpr std::string_view ContinueButtonCaption = "Enter - Продолжение";

// Record texts.
inline constexpr std::string_view HeaderLineBreak = "\r\n";
inline constexpr std::string_view HeaderStartTimeTitle = "\r\nВремя начала теста\r\n";
inline constexpr std::string_view PartOneDurationTitle = "Время выполнения парных сравнений. Часть 1.";
inline constexpr std::string_view PartOneMatrixTitle = "Часть1. Важность факторов для выбора новой работы";
inline constexpr std::string_view PartTwoDurationTitle = "Время выполнения парных сравнений. Часть 2.";
inline constexpr std::string_view PartTwoMatrixTitle = "Часть 2. Выраженность факторов на текущей работе";
inline constexpr std::string_view EndTimeTitle = "Время окончания парных сравнений";
inline constexpr std::string_view FactorCount = "12";
inline constexpr std::string_view MatrixCellLead = "  ";

// Starting texts of the window layout, replaced before anyone sees them.
inline constexpr std::string_view LoginCaption = "Введите логин";
inline constexpr std::string_view PasswordCaption = "Введите пароль";
inline constexpr std::string_view StartPairStatus = "Часть 1. Пара 12 из 66";
inline constexpr std::string_view StartStatusPrompt =
    "Для перехода к новому определению используйте кнопку [Продолжение] или клавишу клавиатуры [Enter].";
inline constexpr std::string_view StartLeftFactor = "Фактор 1";
inline constexpr std::string_view StartRightFactor = "Фактор 12";
} // namespace SurveyText

// The sample description the layout puts in both factor memos: factor 3,
// numbered "3. " and broken into short lines.
std::string SampleFactorDescription();
