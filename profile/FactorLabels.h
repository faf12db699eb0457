#pragma once

#include <string_view>

// The examiner's tool's own short names of the twelve factors, for table
// rows, chart axes and chart points: one or two words each, made by this
// program from the factors' texts. They are labels, not the questionnaire's
// wording: wherever a label is shown, the factor's full text
// (FactorTexts, survey/SurveyTexts.h) is shown beside it, in a tooltip or a key.

// The label of factor 1..12; throws std::out_of_range outside.
std::string_view FactorLabel(int factor);
