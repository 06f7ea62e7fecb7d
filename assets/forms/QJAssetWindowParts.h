#pragma once

#include "framework/QFColors.h"

#include <QString>

#include <functional>

class QGridLayout;
class QHBoxLayout;
class QWidget;

namespace pelorn {
class TFDBEdit;
}
namespace pelorn::dataset {
class TDataSource;
class TField;
}  // namespace pelorn::dataset

namespace pelorn::assets {

// The parts the windows of the small and the leased assets build alike.

// An edit of Field of Source in Layout's cell (Row, Column + 1) over Span
// columns, with its caption Label in (Row, Column) unless Label is empty.
// A read-only edit shows the button face and takes the focus only on a click.
TFDBEdit* AddAssetGridEdit(QGridLayout* layout, dataset::TDataSource* source, int row, int column, const QString& field,
                           const QString& label, int span = 1, bool readOnly = false);

// Adds an edit as AddAssetGridEdit does, through the window's own adder.
using TAssetEditAdder = std::function<TFDBEdit*(QGridLayout* layout, int row, int column, const QString& field,
                                                const QString& label, int span, bool readOnly)>;
// The columns of the detail panel Detail and, in the first, the
// " Pořízení " box with its first five rows: the inventory number, the
// name, the classification and the type with their names, the serial
// number and the warranty.
struct TAssetDetailColumns {
    QHBoxLayout* Columns;
    QGridLayout* Acquisition;
};
TAssetDetailColumns AddDetailColumns(QWidget* detail, const TAssetEditAdder& add);

// The button face on a display of 256 colours or fewer, else Designed.
shell::TColor AssetWindowColor(shell::TColor designed);

// The register a field of an asset, a small asset or a leased asset is
// picked in, where its description names none: the classification in the
// module's register, the workplace in the payroll's register of
// workplaces, the depreciation group in the depreciation rates. False for
// any other field.
bool AssetFieldLookup(const dataset::TField& field, QString& formClass, QString& fields);

}  // namespace pelorn::assets
