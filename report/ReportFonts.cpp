#include "report/ReportFonts.h"

#include <QFont>
#include <QStringList>

void InstallReportFonts()
{
    // Consulted only where no face of that name exists: a fontconfig system
    // keeps its own choice.
    QFont::insertSubstitutions(QStringLiteral("Sans Serif"),
                               {QStringLiteral("Segoe UI"), QStringLiteral("Tahoma"), QStringLiteral("Arial"),
                                QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
}
