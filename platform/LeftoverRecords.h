#pragma once

#include <QString>
#include <QStringList>

// What a run that died in the middle of a save (a kill, a crash, a power cut)
// left in the results folder, taken care of at start, before this run writes
// anything there: each store temporary whose writer is no longer running
// (the process number in its name is not a running process of this user's;
// this run's own number is an earlier run's) and whose bytes read as a record
// becomes that record under the name it was to take, exclusively, never over
// another file. When a different file has that name, it takes the next free
// one by the store's counter rule; when the same bytes are there, the
// temporary is removed. A temporary that does not read as a record, and one
// of a running process, is left where it is. Costs one listing of the
// folder, and nothing when the folder is not there.
//
// Returns one line for each temporary recovered, removed, left unread or
// that could not be recovered, in the examiner's words, for standard error.
QStringList RecoverLeftoverRecords(const QString &folder);
