#pragma once

#include <string>

class TResultsRecord;

// The record's file as it is written to disk: every entry of the record
// followed by CR LF, in UTF-8 as the entries are.
std::string RecordText(const TResultsRecord &record);
