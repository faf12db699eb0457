#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <vector>

struct TLoadedRecord;

// Writes the bytes to `out`: "-" is standard output; any other name is
// replaced atomically, so a failed write leaves the previous file as it was.
// Refuses, as OutputRefusal does, a name that must not be written.
// Returns false with a reason naming the file.
bool WriteOutput(const QString &out, const QByteArray &bytes, QString &error);

// The same with the bytes handed over piece by piece, so that they need not
// be held whole: `produce` gives each piece, in order, to the writer it gets,
// which returns false once a write has failed (later pieces are then dropped).
using TPieceWriter = std::function<bool(const char *data, std::size_t size)>;
bool WriteOutputPieces(const QString &out, const std::function<void(const TPieceWriter &write)> &produce,
                       QString &error);

// Whether `out` names one of the files in `inputs` (after resolving links),
// so that an export never overwrites a record it reads.
bool NamesAnInput(const QString &out, const QStringList &inputs);

// The same over the records a command read, with `out` resolved once: a
// record is resolved only when it could be `out`: its file name is that of
// `out` or of the file `out` leads to, or it may be a link (PlainFile not set).
bool NamesARecordRead(const QString &out, const std::vector<TLoadedRecord> &records);

// Why an export must not be written to `out`, or empty when it may. Only a
// regular file is written or replaced: a device, a FIFO, a socket, a folder
// or a link that leads nowhere is refused. An existing file that reads as a
// record is refused too: its name is one the results folder keeps (a record,
// an answer journal, a store's temporary file) or its content is a record the
// reader accepts. A name where nothing is yet may be created. "-" is never
// refused.
QString OutputRefusal(const QString &out);
