#pragma once

#include <string>
#include <string_view>

// The form of a Russian noun that agrees with a count standing before it:
// "1 ответ", "3 ответа", "11 ответов", "21 ответ". Every text where a count
// meets a noun takes its noun from here, in every layer (the questionnaire's
// window, the record reader, the examiner's tool).
struct TNounForms
{
    std::string_view One;  // 1, 21, 31, ..., not 11, 111
    std::string_view Few;  // 2-4, 22-24, ..., not 12-14
    std::string_view Many; // 0, 5-20, 25-30, ..., 11-14 of every hundred
};

// The form for |count|.
std::string_view NounFor(long long count, const TNounForms &forms);
// The count in plain digits, a space and the noun: "34 ответа".
std::string CountedNoun(long long count, const TNounForms &forms);
