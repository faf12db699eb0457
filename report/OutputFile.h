#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes the bytes to `out`: "-" is standard output; any other name is
// replaced atomically, so a failed write leaves the previous file as it was.
// Returns false with a reason naming the file.
bool WriteOutput(const QString &out, const QByteArray &bytes, QString &error);

// Whether `out` names one of the files in `inputs` (after resolving links),
// so that an export never overwrites a record it reads.
bool NamesAnInput(const QString &out, const QStringList &inputs);
