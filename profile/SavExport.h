#pragma once

#include "profile/ReportExports.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The SPSS data files (.sav) of the examiner's exports, for SPSS and R
// (haven::read_sav, foreign::read.spss), written through the ReadStat
// library: built only where it is found (not in the Windows build).
//
// Every text is UTF-8 and the file says so (its character encoding record),
// so SPSS and R read the Cyrillic without repair. Variable names are the
// CSV columns' (ASCII, a letter first, at most 64 bytes); labels are in
// Russian and cut to the format's limits in bytes (variable labels 256,
// value labels 120) on a character's boundary, never in a letter. A string
// variable is as wide in bytes as its longest value; an empty cell is
// missing (system-missing for numbers, empty for texts).

inline constexpr std::size_t SavVariableLabelBytes = 256;
inline constexpr std::size_t SavValueLabelBytes = 120;

// `text` cut to at most `maxBytes` bytes, ending before a UTF-8 character
// that would not fit whole (its continuation bytes stay with it).
std::string CutUtf8(std::string_view text, std::size_t maxBytes);

// The wide layout: one row per examination and part (an examination of part
// 1 only has one), holding what the scores CSV holds for that part under its
// names without the part's prefix (p1_R1 becomes R1; a variable `part` says
// which), the examination's columns beside them on each of its rows, and
// `duration`/`duration_s` for that part's duration. Value labels: the parts,
// the nine buttons (dominant_score), yes/no for the flags.
// False with the reason in Russian when the library refuses.
bool WideSav(const std::vector<TExamination> &examinations, const TScoresInputs &inputs, std::string &bytes,
             std::string &error);

// The long layout (LongCsv's columns and rows), with value labels for the
// parts, the factors (left_factor, right_factor: label and text) and the
// nine buttons (answer: the button's caption and the factor it favours).
bool LongSav(const std::vector<TExamination> &examinations, const std::vector<const TJournalFile *> &journals,
             std::string &bytes, std::string &error);
