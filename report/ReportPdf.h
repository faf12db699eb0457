#pragma once

#include "profile/Verdict.h"

#include <QByteArray>

struct TExamination;
struct TProfile;

// The one-examination report as a PDF document: A4, fonts embedded. At the
// top of the first page each part's verdict (by `thresholds`), then the
// header, the scores table with the factor texts, the charts, the
// consistency figures, the answer patterns, the comparison of the parts and
// both matrices with their row and column numbers.
QByteArray ReportPdf(const TExamination &examination, const TProfile &profile,
                     const TVerdictThresholds &thresholds = {});
