#pragma once

#include "records/RecordReader.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a run that ended in the middle of its work (a kill, a crash, a power
// cut) left in the results folder, and what becomes of it: a store temporary
// that holds a whole record, and an answer journal without its record. Plain
// text: opens no file.

// What becomes of a store temporary whose writer is no longer running.
enum TLeftoverAction {
    laLeave,        // it does not read as a record (torn): left where it is
    laTakeName,     // nothing has the name it was to take: it takes that name
    laTakeNextName, // another file has that name: it takes the next free one
    laRemove        // the very same bytes are under that name already
};

// `temporaryBytes`: the temporary's bytes (its true size `temporarySize`, 0
// for the bytes' size); `targetBytes`: what the file under the name it was to
// take holds, empty when there is no such file.
TLeftoverAction LeftoverAction(std::string_view temporaryBytes, std::size_t temporarySize,
                               const std::optional<std::string_view> &targetBytes);

// Whether the record name `name` is taken among the names of the folder's
// entries, by the rule of the store's first save: a file of that name, its
// answer journal, or a temporary of it other than `ownTemporary` (the
// temporary prefix compared without case).
bool RecordNameTaken(const std::vector<std::string> &entries, std::string_view name,
                     std::string_view ownTemporary);

// An examination rebuilt from its answer journal alone, when its record was
// never written. Each part's matrix holds the answers of that part (the last
// one of a pair answered twice; both cells of a pair not answered stay 0);
// part 2 only when the journal answers all 66 pairs of both parts. The date, the
// start and the subject code come from the journal's file name, the subject's
// name is unknown (empty), the durations and the end are unknown (empty).
TExamination ExaminationFromJournal(std::string_view journalFileName, const TJournalFile &journal);
