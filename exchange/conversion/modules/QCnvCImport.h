#pragma once

#include "exchange/conversion/QCnvHelpers.h"

#include <QString>

// The accounting documents' part of the conversion of older companies: the
// receivables and payables read from the FAND files of the DOS edition and
// of the other older product.
namespace pelorn::exchange::conversion {

// Installs TdmC's steps (module folder "CDATA").
void InstallDocumentsConversion();

// An old document number of three characters or fewer padded with leading
// zeros to four ("" gives "0000", "12" gives "0012"); a longer one as it is.
QString PadDocumentNumber(const QString& number);

struct TDosSymbols {
    QString VarSym, KonSym;
};
// The variable and constant symbols of the DOS edition's "Symboly" text:
// digits alone (blanks aside) are the variable symbol; otherwise the
// slashes are removed first, then the variable symbol and the constant
// symbol are cut out after their markers.
TDosSymbols SplitDosSymbols(const QString& symboly, const TConversionPrefixes& prefixes);

}  // namespace pelorn::exchange::conversion
