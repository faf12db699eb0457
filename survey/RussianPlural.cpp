/*
 * Chooses the noun form from the last two digits of the count's magnitude, then from the last one.
 */
#include "survey/RussianPlural.h"

std::string_view NounFor(long long count, const TNounForms &forms)
{
    // In unsigned arithmetic, so that the lowest value has a magnitude too.
    const auto bits = static_cast<unsigned long long>(count);
    const unsigned long long magnitude = count < 0 ? 0ULL - bits : bits;
    const unsigned long long tens = magnitude % 100;
    const unsigned long long ones = magnitude % 10;
    // Tested before the last digit: 111 takes Many although it ends in 1, while 121 takes One.
    if (tens >= 11 && tens <= 14)
        return forms.Many;
    if (ones == 1)
        return forms.One;
    if (ones >= 2 && ones <= 4)
        return forms.Few;
    return forms.Many;
}

std::string CountedNoun(long long count, const TNounForms &forms)
{
    return std::to_string(count) + " " + std::string(NounFor(count, forms));
}
