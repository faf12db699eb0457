#pragma once

#include "records/RecordReader.h"

#include <QByteArray>
#include <QChar>

#include <vector>

enum class TCsvExport { Scores, Pairs, Summary };

// One of the three CSV exports of a set of examinations. With ';' as the
// separator the decimal mark is a comma, so that a spreadsheet set up for a
// decimal comma (and R's read.csv2) reads the numbers as numbers.
QByteArray CsvExportBytes(TCsvExport kind, const std::vector<TExamination> &examinations, QChar separator);
