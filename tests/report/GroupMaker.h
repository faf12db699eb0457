#pragma once

#include <QString>
#include <QStringList>

// A seeded cohort of record files for the group views, as the questionnaire
// writes them (TRecordMaker): each subject's answers come from worths of the
// twelve factors, the department's own profile plus the subject's noise, read
// through the nine buttons (a small difference is the middle button, a tie).
struct TGroupMaker
{
    QString Folder;
    QString CodePrefix = QStringLiteral("ОТД1-"); // codes are the prefix and a number from 1
    int Department = 0;     // 0 or 1: which of two made-up profiles the subjects lean to
    int Count = 50;
    unsigned Seed = 1;
    int PartOneOnly = 0;    // the last this many stop after part 1
    int FirstDay = 1;       // of December 2026; the subjects spread over the days after it

    // The files written, in the subjects' order.
    QStringList Write() const;
};
