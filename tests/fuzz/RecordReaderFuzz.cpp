// Any bytes as a record file: the record reader either refuses them with a
// reason on one line, or gives an examination whose matrices are complete;
// that examination then goes through the profile, every CSV export and the
// text summary, which must hold their promises too (FuzzChecks.h).
#include "tests/fuzz/FuzzChecks.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    // The first line also as a file name: the stamp, the kind and the
    // journal's name are read from names the folder may hold.
    const std::string_view name = bytes.substr(0, bytes.find('\n'));
    if (const auto stamp = StampFromFileName(name)) {
        FuzzChecks::Check(stamp->Month >= 1 && stamp->Month <= 12 && stamp->Day >= 1 && stamp->Day <= 31
                              && stamp->Hour >= 0 && stamp->Hour <= 23 && stamp->Minute >= 0 && stamp->Minute <= 59
                              && stamp->Second >= 0 && stamp->Second <= 60,
                          "a file name's stamp is a moment");
        FuzzChecks::Check(stamp->SortableText().size() == 19, "a stamp's text is YYYY-MM-DD HH:MM:SS");
    }
    if (ClassifyFolderFile(name) == fkRecord)
        FuzzChecks::Check(ClassifyFolderFile(JournalFileNameFor(name)) == fkAnswerJournal,
                          "a record's journal name reads as a journal");

    const TRecordReadResult result = ReadRecord("2026-12-22_093015_K-17.txt", bytes);
    if (!result.Ok()) {
        FuzzChecks::CheckRefusal(result.Refusal);
        return 0;
    }
    FuzzChecks::CheckProfileAndSummary(*result.Examination, nullptr);
    FuzzChecks::CheckCsvExports(*result.Examination);
    return 0;
}
