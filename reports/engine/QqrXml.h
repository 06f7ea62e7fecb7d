#pragma once

#include "reports/engine/QqrModel.h"

#include <QByteArray>
#include <QString>

// The program's template file format (".qr2"): one XML document.
//
//   <report version="1" title=".." dataset=".." font="Arial" fontsize="8" ...>
//     <page width="210" height="297" orientation="portrait" left="10" .../>
//     <band type="detail" name="Detail" height="5" enabled="1" ...>
//       <component type="label" name="Txt" left="0" top="0" ... />
//     </band>
//   </report>
//
// Every property of the model is an attribute; the writer writes all of
// them in one fixed order (numbers in mm and points with at most three
// decimals, booleans as 0/1, pictures in base64), so a template written
// twice is byte for byte the same. The one exception is the report's
// "columns" (a sheet of labels, 1 to 10): written only when above one, so
// the templates in one column read as they always have. The reader
// refuses, with a Czech message naming the file and the line, anything
// that is not well formed, has a DTD, an unknown element or property, a
// value out of its range, an expression beyond the parser's limits
// (QqrExpr.h), or is larger than the size limit; it never returns half a
// template.
namespace pelorn::reports::qr {

inline constexpr int kTemplateFormatVersion = 1;
inline constexpr qint64 kTemplateMaxBytes = 16 * 1024 * 1024;

QByteArray WriteTemplateXml(const TQrReport& report);
// Raises Exception "Předlohu sestavy %1 nelze načíst (řádek %2): %3."
TQrReport ReadTemplateXml(const QByteArray& xml, const QString& fileName);

// The file forms; reading a file that cannot be opened or is too large
// raises the same message.
TQrReport LoadTemplateFile(const QString& fileName);
void SaveTemplateFile(const TQrReport& report, const QString& fileName);

}  // namespace pelorn::reports::qr
