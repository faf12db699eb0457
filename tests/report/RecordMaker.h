#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writes record files as the questionnaire does: the real survey state, the
// real record and the real store, on a clock the maker moves.
struct TRecordMaker
{
    // The score (1..9) given to the pair (row, column) of a part.
    using TAnswers = std::function<int(int part, int row, int column)>;

    QString Folder;
    int Day = 22;                 // of December 2026
    double StartTime = 10.0 / 24; // 10:00
    int SecondsPerAnswer = 4;

    // Returns the file's path; part 1 only when `complete` is false.
    QString Write(const QString &code, const QString &name, const TAnswers &answers, bool complete = true) const;
};

// The text in Windows-1251 as an older Windows program wrote it, by the
// system's own converter (Qt's codec; on Windows, where Qt may lack it, the
// Win32 one), not the reader's table; empty when a character has no byte.
QByteArray ToWindows1251(const QString &text);

// Answers that favour the lower-numbered factor the more, the further apart
// the two are, shifted by `seed` so that examinations differ.
int GradedAnswer(int seed, int part, int row, int column);
