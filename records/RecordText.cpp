/*
 * Joins the record's entries, in their order, ending each with CR LF.
 */
#include "records/RecordText.h"

#include "survey/ResultsRecord.h"

std::string RecordText(const TResultsRecord &record)
{
    std::string text;
    for (const std::string &entry : record.Entries()) {
        text += entry;
        text += "\r\n";
    }
    return text;
}
