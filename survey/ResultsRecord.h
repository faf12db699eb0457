#pragma once

#include <string>
#include <vector>

class TClock;
struct TFormatSettings;
struct TAnswerMatrix;
struct TSurveyState;

// The written account of one examination: text entries, only ever appended.
class TResultsRecord
{
public:
    void Clear() { m_entries.clear(); }
    void Add(std::string entry) { m_entries.push_back(std::move(entry)); }
    int Count() const { return static_cast<int>(m_entries.size()); }
    // position 1..Count()
    const std::string &Entry(int position) const { return m_entries.at(static_cast<std::size_t>(position - 1)); }
    const std::vector<std::string> &Entries() const { return m_entries; }

private:
    std::vector<std::string> m_entries;
};

// Date, code, name, "Время начала теста" and the time, joined by CR LF.
// Reads the clock twice: the date, then the time of day.
std::string BuildRecordHeader(const std::string &subjectCode, const std::string &subjectName,
                              TClock &clock, const TFormatSettings &settings);

// Clears the record and writes the header and part 1's block (18 entries);
// sets survey.PartStartTime to the start of part 2.
void AddPartOneBlock(TResultsRecord &record, const std::string &recordHeader, TSurveyState &survey,
                     TClock &clock, const TFormatSettings &settings);

// Appends part 2's block and the end time (35 entries in all).
void AddPartTwoBlock(TResultsRecord &record, const TSurveyState &survey, TClock &clock,
                     const TFormatSettings &settings);

// "  v1  v2 ...  v12" for row i of the matrix.
std::string MatrixRowText(const TAnswerMatrix &matrix, int row);
