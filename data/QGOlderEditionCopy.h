#pragma once

#include "foundation/FErrors.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace pelorn {
class TFTable;
}
namespace pelorn::db {
class Database;
}

// The copy of a company of the older edition of this program: its tables
// are of this program's own kind, kept in the company's folder as they are
// in every company's, and each module's copy routine takes them over into
// the same-named tables of the current company table by table.
namespace pelorn::data {

// Raised by the wizard's progress callbacks when the user stops the whole
// conversion (All) or only the conversion of the current company (Current);
// they pass through the copy routines to the wizard.
class EAbortPrevodAll : public Exception {
public:
    EAbortPrevodAll() : Exception(QStringLiteral("Uživatel přerušil převod dat.")) {}
};
class EAbortPrevodCurrent : public Exception {
public:
    EAbortPrevodCurrent() : Exception(QStringLiteral("Uživatel přerušil převod dat.")) {}
};

// The wizard's step callback: announces a step with its caption (the table
// bar shown or not) and advances the wizard's step counter by one.
using TOlderStepProgress = std::function<void(int& counter, int total, const QString& caption, bool showTableBar)>;
// The wizard's record callback: the position within the table being copied
// (0 before the first row sets the bar's maximum, the total after the last).
using TOlderRecordProgress = std::function<void(int position, int total)>;

// The values of one row on its way into the target table, by the target's
// field names (each value typed as the target field is; null for none).
class TOlderRow {
public:
    explicit TOlderRow(QStringList targetFields);
    const QStringList& Fields() const { return m_fields; }
    // Whether the field is written into the new row (taken from the old
    // row or set).
    bool IsSet(int index) const { return m_set.at(static_cast<size_t>(index)); }
    QVariant Value(const QString& field) const;
    const QVariant& ValueAt(int index) const { return m_values.at(index); }
    // Sets a field of the target (found without case); a field the target
    // lacks is left out.
    void Set(const QString& field, const QVariant& value);
    void SetAt(int index, const QVariant& value);
    void Clear();

private:
    QStringList m_fields;
    QVariantList m_values;
    std::vector<bool> m_set;
};
// Changes a copied row before it is stored (the values an older edition
// kept otherwise or not at all).
using TOlderRowAdjustment = std::function<void(TOlderRow& row)>;

// What one table's copy did: rows stored, tables that failed, old rows
// that were not stored; the warnings of values taken over with a loss (a
// text cut to its field, a memo whose file is missing), which a conversion
// run also gets in its protocol.
struct TOlderCopyCounts {
    int Transferred = 0;
    int Errors = 0;
    int NotTransferred = 0;
    QString ErrorText;
    QStringList Warnings;
};

// The database of the older company's module part: SubFolder names the
// module folder and its part ("SDATA/S", "LDATA\S"); the part's database
// file lies under OldCompanyDir as in every company. Opened read-only;
// raises the engine's error when it is missing or unreadable.
std::unique_ptr<db::Database> OpenOlderEditionDatabase(const QString& oldCompanyDir, const QString& subFolder);

// Copies one table of the older company into the same-named table of the
// current company (Dest; the old table's name is SourceName, or Dest's
// table name when empty): the target is emptied and every field that both
// tables have by name is taken over, row by row through Adjustment when one
// is given. The rows come from the old company's Paradox table
// "<OldCompanyDir>/<SubFolder>/<name>.DB" (with its ".MB") when it exists,
// its names found without regard to case and SubFolder's backslashes taken
// as folder separators (a SubFolder leading out of OldCompanyDir names no
// file); otherwise from the table of the part's database (above). A text
// longer than its target field is cut and listed among the warnings with
// the table, the row's key, the field and the whole old value. The target is held for batch work and written in one
// unit of work, so a table either arrives whole or keeps what it held; it is taken into exclusive use only when no unit
// is open on it, so inside a company's conversion (whose run holds the company's database) the copy joins the company's
// unit. The stamps Uzivatel and UID of the rows are the converting user's. Any failure shows the error box "Chyba při
// převodu dat z tabulky '<old table's path>'\n <message>" and answers false; while a conversion run is active a table
// or part the old company does not have gets the run's protocol line
// instead (false), and any other failure fails the company
// (EConversionFailed). The stops raised by the record
// callback pass to the caller (the table then keeps what it held).
// Dest's open state is restored in every case.
bool CopyOlderEditionTable(const QString& oldCompanyDir, const QString& subFolder, TFTable& dest,
                           const QString& sourceName, const TOlderRecordProgress& recordProgress,
                           TOlderCopyCounts* counts = nullptr);
bool CopyOlderEditionTableByRows(const QString& oldCompanyDir, const QString& subFolder, TFTable& dest,
                                 const QString& oldName, const TOlderRecordProgress& recordProgress,
                                 const TOlderRowAdjustment& adjustment, TOlderCopyCounts* counts = nullptr);

}  // namespace pelorn::data
