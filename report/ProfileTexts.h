#pragma once

#include "platform/QtText.h"
#include "profile/ProfileText.h"

#include <QString>
#include <QStringList>

#include <vector>

// The profile's text model as Qt strings, for the window and the PDF report:
// both show the model's words and figures, only laid out in their own way.

QString FactorText(int factor); // the factor's full text
QString Text(const TPhrase &phrase);
QStringList Texts(const std::vector<TPhrase> &phrases);
QStringList Heads(const TProfileTable &table);
std::vector<QStringList> Cells(const TProfileTable &table);

// Why the answer times are not shown: the journal beside the record could not be read.
QString NoAnswerTimesText(const QString &reason);
