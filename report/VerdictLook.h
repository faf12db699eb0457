#pragma once

#include "profile/Verdict.h"

#include <QColor>
#include <QString>

// How a verdict looks wherever the examiner's tool shows it (the list's
// badge, the profile's verdict line, the PDF's first page): its words and a
// colour of its own, dark ink on a light ground, so that it reads in print
// and for an examiner who tells colours apart poorly, by the words.

QString VerdictText(TVerdictLevel level);
QColor VerdictInk(TVerdictLevel level);
QColor VerdictFill(TVerdictLevel level);
// The ground of a whole row in the list, lighter than the badge's; invalid
// for a part that can be interpreted (the row keeps the list's own ground).
QColor VerdictRowFill(TVerdictLevel level);
