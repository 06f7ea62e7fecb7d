#pragma once

#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "reports/engine/QqrLayout.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <vector>

// What the report engine's tests share: the measurer on the installed
// fonts (with the application object it needs) and small in-memory
// datasets.
namespace pelorn::reports::qr::test {

// The measurer of the render library; makes the application object first.
const TQrTextMeasurer& Measurer();

struct Column {
    QString Name;
    dataset::TFieldType Type;
    int Size = 0;
};
// An open in-memory table of the name with the columns and rows (one value
// per column, in order).
std::unique_ptr<dataset::TMemTable> MakeTable(const QString& name, const std::vector<Column>& columns,
                                              const std::vector<std::vector<QVariant>>& rows);

// The share of pixels (0..1) of two images of one size whose colour
// differs by more than 48 in a channel; 1 for images of different sizes.
double ImageDifference(const QImage& a, const QImage& b);

// The lines of text of a page (PlainText split).
QStringList LinesOf(const TQrPage& page);
// The text items of a page whose component has the name.
std::vector<const TQrPageItem*> ItemsOf(const TQrPage& page, const QString& source);

}  // namespace pelorn::reports::qr::test
