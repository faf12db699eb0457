/*
 * Picks the separator and the matching decimal mark, then has the writer for the requested kind
 * build the CSV bytes.
 */
#include "report/CsvExport.h"

#include "profile/ReportExports.h"

QByteArray CsvExportBytes(TCsvExport kind, const std::vector<TExamination> &examinations, QChar separator)
{
    TCsvOptions csv;
    // Any separator other than ';' becomes ',', with a point for decimals.
    csv.Separator = separator == QLatin1Char(';') ? ';' : ',';
    csv.DecimalMark = csv.Separator == ';' ? ',' : '.';
    std::string bytes;
    if (kind == TCsvExport::Scores)
        bytes = ScoresCsv(examinations, csv);
    else if (kind == TCsvExport::Pairs)
        bytes = PairsCsv(examinations, csv);
    else
        bytes = SummaryCsv(examinations, csv);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
