#pragma once

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMemTable.h"

#include <functional>

#include <QByteArray>
#include <QString>

namespace pelorn::dataset {
class TDataSet;
}

namespace pelorn::data {

// The text form in which the memory tables of the online update are saved
// and loaded (the catalogues "defs.fdl", "lists.fal", "prgs.pdl", the stored
// form-group selection and the tax-calendar file "dane.txt").
//
// One line per row, ended by CR LF; values separated by ","; after the last
// value the line carries one more "," (the record delimiter). A non-null
// value is written between double quotes, a double quote inside doubled; a
// null value is nothing between the delimiters. Text (and memo and blob)
// values are escaped before quoting: "%" as "%%", CR as "%c", LF as "%n", a
// zero character as "%0". Booleans are "True" and "False" (on reading,
// exactly "True" is true, any other non-empty text false), integers plain
// decimal, reals with "." and no grouping, dates "dd/mm/yyyy" and, only when
// the time of day is not zero, a blank and "hh:mm:ss" — whatever the user's
// locale. Files are written in UTF-8; on reading a file that is not valid
// UTF-8 is taken as windows-1250, the code page of the catalogues the update
// source delivers.
//
// On reading, unquoted values are accepted too (an unquoted empty value is
// null), a text longer than its field is cut to the field's width, a line
// with fewer values leaves the remaining fields empty and surplus values are
// ignored. Without a header the values go to the data fields by position;
// with one they go to the fields named in it (without regard to case),
// columns of other names being ignored.
class TMemTableCSVFormat {
public:
    // HeaderLine: the first line names the columns (written on save, read
    // on load). FilteredRowsOnly: a save writes the rows the table's filter
    // lets through; otherwise every row, the filter being switched off for
    // the save and restored afterwards.
    TMemTableCSVFormat(bool headerLine, bool filteredRowsOnly);

    bool HeaderLine() const { return m_headerLine; }
    bool FilteredRowsOnly() const { return m_filteredRowsOnly; }

    // The rows of the table (its data fields, visible or not) from the
    // first; the current record is kept.
    QByteArray SaveToBytes(dataset::TDataSet& table) const;
    // Writes SaveToBytes to the file, replacing it only once the whole text
    // is written; EInOutError "Soubor %s nelze zapsat." when it cannot.
    void SaveToFile(dataset::TDataSet& table, const QString& fileName) const;

    // Appends the rows of the text to the table (opened when closed; rows
    // already there stay). With a header and a table that has no field
    // definitions yet, the table gets a text field (255) for every column
    // and is opened. A value that does not fit its field raises the field's
    // conversion error; the rows appended before it stay.
    void LoadFromBytes(dataset::TMemTable& table, const QByteArray& bytes) const;
    // EInOutError "Soubor %s nelze otevřít." when the file cannot be read.
    void LoadFromFile(dataset::TMemTable& table, const QString& fileName) const;

    // The escapes of text values and their inverse (an unknown "%x" stays
    // as it is).
    static QString EscapeText(const QString& text);
    static QString UnescapeText(const QString& text);

private:
    bool m_headerLine;
    bool m_filteredRowsOnly;
};

// The memory tables of the online update, created with their fields, empty
// and open; their meaning is the update's (catalogues of the update source,
// the installed catalogues, the offers the wizard shows, the form-group
// selection and the tax-calendar rows of an update). An ID of the list
// tables is an automatic key: a row posted without one gets the next number
// above the highest ID of the table.
class TGUpdateTables {
public:
    TGUpdateTables();
    ~TGUpdateTables();
    TGUpdateTables(const TGUpdateTables&) = delete;
    TGUpdateTables& operator=(const TGUpdateTables&) = delete;

    // Forms catalogue: the one of the update source and the installed one.
    dataset::TMemTable mtUpdDefs, mtLocalDefs;
    // Forms offer; VelikostAll is calculated (Velikost + VelikostReport +
    // VelikostReportVariants).
    dataset::TMemTable mtSelectDefs;
    // Program-parts catalogue of the source, its offer, and the installed one.
    dataset::TMemTable mtUpdPrgs, mtSelectPrgs, mtLocalPrgs;
    // Code-list catalogues (source, installed), the offer, and the register
    // of the lists installed by an update run.
    dataset::TMemTable mtUpdLists, mtLocalLists, mtSelectLists, mtLists;
    // Form-group selection: Group "Skupina", Select "Používat". Typing into
    // Group stores the text unchanged; an empty text is an empty value.
    dataset::TMemTable mtSelDefGr;
    // Rows of a tax-calendar update: Datum, Popis, System, Comment.
    dataset::TMemTable mtUpdateDane;

    dataset::TDataSource dsSelectDefs, dsSelectLists, dsSelectPrgs, dsSelDefGr;

    // The catalogue format (no header, only the filtered rows saved) and the
    // format with a header line (column names read from the file).
    const TMemTableCSVFormat mtDefsCSVFormat{false, true};
    const TMemTableCSVFormat mtCSVStream{true, false};

    // Called after a row of an offer (mtSelectDefs, mtSelectLists) is
    // stored: the update window shows the sizes of what is chosen from it.
    std::function<void()> OnSelectionChanged;
    // Sets the flag field of every row of Table to Value and leaves the
    // table on the row it was on; the offers' OnSelectionChanged is called
    // once, at the end. A row that cannot be stored stops the marking (its
    // edit is cancelled) and the error goes to the caller.
    void MarkAll(dataset::TMemTable& table, const QString& flagField, bool value);

private:
    void SetUpTables();
    void SelectionChanged(const dataset::TMemTable& table);

    bool m_marking = false;
};

}  // namespace pelorn::data
