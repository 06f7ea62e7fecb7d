#pragma once

#include <QDate>
#include <QString>

namespace pelorn::forms_official {

// The layout of the VAT return, chosen by the first day of the processed
// period: "10" for a period starting in 2000 or earlier, "11" from 2001 up
// to 30 April 2004, "13" from 1 May 2004 to the end of 2007, "14" from 2008.
// An invalid date counts as the earliest period.
QString GetFormVersion(const QDate& from);

// Versions "13" and "14" read the VAT types' ERadek… columns, with the
// second set of lines (the columns ending in x) per amount.
bool IsEVersion(const QString& version);

// The return model the wizard offers for a version: "Přiznání k DPH vz. 14",
// "Přiznání k DPH vz. 13", or empty where no model exists (10 and 11).
QString ReturnModelName(const QString& version);

// The form definition the return's text names: "dz_07DPH5401_14" for
// version 14, "dz_05DPH5401_13" otherwise.
QString ReturnDefinitionId(const QString& version);

}  // namespace pelorn::forms_official
