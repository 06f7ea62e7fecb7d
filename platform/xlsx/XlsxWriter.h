#pragma once

#include <QString>
#include <QVariant>

#include <vector>

// Office Open XML workbooks (".xlsx") written through libxlsxwriter: the
// only code that includes its headers.
namespace pelorn::xlsx {

// One cell: a number (int, double), a date (QDate, with the built-in
// number format 14), a text (anything else but null) or nothing (null).
struct TXlsxCell {
    QVariant value;
    bool bold = false;
};

// Writes a workbook of one sheet with the rows from A1. False, with the
// writer's message in Error, when the file cannot be written.
bool WriteXlsxSheet(const QString& fileName, const QString& sheetName, const std::vector<std::vector<TXlsxCell>>& rows,
                    QString* error = nullptr);

}  // namespace pelorn::xlsx
