#pragma once

#include <QString>

#include <vector>

// The record layouts of the data files of older editions (GZIETBLS,
// GZIEFLDS in the local program database): which old program edition, which
// data file, and for each field its offset, kind, name and sizes. The file
// reader of the data conversion builds its field objects from them.
namespace pelorn::data {

// The kinds of field a layout row gives, by the first letter of Typ.
enum class TFandFieldKind {
    Date,     // "@", "D", "T": Mask
    Text,     // "A": Size, Coded
    Boolean,  // "B"
    Fixed,    // "F": L1, L2
    Memo,     // "M": Coded
    Numeric,  // "N": L1
    Real,     // "R"
    Unknown,  // any other letter, or an empty Typ
};

struct TFandFieldLayout {
    QString Field;
    int Offset = 0;
    TFandFieldKind Kind = TFandFieldKind::Unknown;
    int Size = 0, L1 = 0, L2 = 0;
    QString Mask;
    bool Coded = false;
};

// The kind of a Typ value (its first character; a blank for an empty Typ).
TFandFieldKind FandFieldKindOf(const QString& typ);

// The Program value of an older edition of this program (5 to 13:
// "Pelorn5" ... "Pelorn13"); empty outside the range.
QString FandProgramOfEdition(int edition);
// The Program value of the other product by year (1998 to 2007); 2006 and
// 2007 use the layouts of 2005. Empty outside the range.
QString VormProgramOfYear(int year);

// Indexed of the table's GZIETBLS row; false when there is none.
bool IsFandTableIndexed(const QString& program, const QString& lTable);
// The table's fields in the order of their offsets; false (and no fields)
// when the table has no row in GZIETBLS.
bool ReadFandLayout(const QString& program, const QString& lTable, std::vector<TFandFieldLayout>& fields);

}  // namespace pelorn::data
