#pragma once

#include "reports/engine/QqrModel.h"

#include <QString>
#include <QStringList>

#include <vector>

// The properties of a template's bands and components as the template
// editor shows and edits them: one text per property, checked when it is
// set. Numbers are in mm and points with a decimal comma (a dot is read
// too), yes/no as "Ano"/"Ne", alignment as "vlevo", "na střed", "vpravo".
namespace pelorn::reports::qr {

struct TQrProperty {
    QString Key;      // the model's name of the property ("Height" ...)
    QString Caption;  // what the editor shows ("Výška (mm)" ...)
    QString Value;
    bool ReadOnly = false;
};

// The Czech name of a band's or component's kind.
QString BandTypeCaption(TQrBandType type);
QString ComponentTypeCaption(TQrComponentType type);

// The properties of the band, or of its component when one is given: only
// those its kind uses.
std::vector<TQrProperty> TemplateProperties(const TQrBand& band, const TQrComponent* component = nullptr);

// Sets one property from its text. A value that does not convert, is out of
// its range, or a name taken in the template (or empty) changes nothing and
// gives false with Error: "Hodnota '%1' není pro vlastnost %2 platná." or
// "Název %1 již v předloze je.".
bool SetTemplateProperty(TQrReport& report, TQrBand& band, TQrComponent* component, const QString& key,
                         const QString& text, QString& error);

// The columns of a report whose detail bands stand side by side (a sheet
// of labels): the width of one column between the page's margins, and the
// number of columns set from 1 to kMaxTemplateColumns ("Počet sloupců"); any
// other number changes nothing and gives false with the invalid-value Error.
double TemplateColumnWidth(const TQrReport& report);
bool SetTemplateColumns(TQrReport& report, int columns, QString& error);
// The enabled components of the detail bands that reach past the right edge
// of their column, so that they would print over the next one, as
// "band.component"; none for a report in one column.
QStringList ComponentsBeyondColumn(const TQrReport& report);

// A new component of the kind at the band's top left, named by its kind and
// the first free number ("Popisek1", "Pole2", "Vyraz1" ...), with the
// report's font; a data field gets DataSet and Field.
TQrComponent& AddTemplateComponent(TQrReport& report, TQrBand& band, TQrComponentType type, const QString& dataSet = {},
                                   const QString& field = {});
// Removes the component of that name; false when there is none.
bool RemoveTemplateComponent(TQrReport& report, const QString& name);

}  // namespace pelorn::reports::qr
