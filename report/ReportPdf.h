#pragma once

#include "profile/Verdict.h"

#include <QByteArray>

#include <vector>

class QPagedPaintDevice;
struct TExamination;
struct TNormScoresText;
struct TProfile;

// One examination's pages: the record and its profile, and the subject
// against the loaded norms (after the scores) when there are norms.
struct TReportPages
{
    const TExamination *Examination;
    const TProfile *Profile;
    const TNormScoresText *Norms = nullptr;
};

// The report as pages: A4, for each examination at the top of its first page
// each part's verdict (by `thresholds`), then the header, the scores table
// with the factors' labels and then their full texts, the charts, the
// consistency figures, the answer patterns, the comparison of the parts and
// both matrices with their row and column numbers. Each examination begins on
// a page of its own; every page's foot carries the subject's code, the date and
// "стр. N из M" within the examination's pages.
void PaintReports(QPagedPaintDevice &device, const std::vector<TReportPages> &reports,
                  const TVerdictThresholds &thresholds = {});
// Sets a device (a printer) to the PDF's page: A4 portrait with its margins.
void PrepareReportPages(QPagedPaintDevice &device);

// The report as a PDF document, fonts embedded: one examination, or several in one file.
QByteArray ReportPdf(const std::vector<TReportPages> &reports, const TVerdictThresholds &thresholds = {});
QByteArray ReportPdf(const TExamination &examination, const TProfile &profile,
                     const TVerdictThresholds &thresholds = {});
