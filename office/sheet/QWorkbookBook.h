#pragma once

#include "platform/xlsx/XlsxBook.h"

namespace pelorn::office {

class TWorkbook;

// The workbook as the plain description that workbook files are written
// from: values, formulas (in the files' notation, with "=") with their
// results, number formats, fonts, alignment, edges, merges, hidden rows and
// columns, sheet names and defined names. Dates go as numbers with their
// date format.
xlsx::TBook WorkbookToBook(const TWorkbook& workbook);

// Writes the workbook as ".xlsx" (xlsx::WriteXlsxBook, its errors too),
// handing its cells to the writer one by one rather than copying them first.
void WriteWorkbookXlsx(const TWorkbook& workbook, const QString& path);

// Replaces the workbook's content by a description read from a file: a new
// workbook with its sheets, empty history, not modified. Formulas keep the
// results the file carried until what they read changes. A number format
// of the file's own becomes the date format it shows, or the general one;
// a right or bottom edge becomes the left or top edge of the neighbouring cell.
void WorkbookFromBook(TWorkbook& workbook, const xlsx::TBook& book);

}  // namespace pelorn::office
