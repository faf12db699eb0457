/*
 * Looks up a factor's short Russian label in a constant twelve-entry table; entry order is the
 * factor numbering, so reordering entries would mislabel factors.
 */
#include "profile/FactorLabels.h"

#include "survey/SurveyTexts.h"

namespace {

const TTextTable<12> Labels{std::array<std::string_view, 12>{
    "Заработок",
    "Условия работы",
    "Определённость",
    "Социальные контакты",
    "Близкие отношения",
    "Признание",
    "Достижения",
    "Власть, влияние",
    "Разнообразие",
    "Креативность",
    "Развитие",
    "Смысл работы",
}};

} // namespace

std::string_view FactorLabel(int factor)
{
    return Labels[factor];
}
