#pragma once

#include <QString>
#include <QVariantMap>

namespace pelorn::data {
class TBoFirma;
class TConversionRun;
}  // namespace pelorn::data

// The companies of the 2007 edition: its program tables ("DATAPRG/GDATA/S")
// name each company with its folder under the installation's "DATA", where
// the company's module folders keep their Paradox tables. Names are found
// without regard to case; the old data are only read.
namespace pelorn::exchange::conversion {

// The old company's folder (Root + "DATA/" + Key, as stored on disk), or
// empty when there is none or the key is not one plain folder name.
QString Pelorn2007CompanyDir(const QString& oldRoot, const QString& key);

// The row of the old company table "GFirmy.db" whose Adresar (trimmed)
// is the key, by its field names; empty when no row has it. A table that
// is missing, damaged or protected raises pelorn::Exception with the
// reader's Czech message.
QVariantMap ReadPelorn2007Company(const QString& oldRoot, const QString& key);
// The kind of bookkeeping of a new company made for that row: the first
// letter of its TypOrganizace ("P" when it has none).
QString Pelorn2007CompanyKind(const QVariantMap& company);

// Takes the old company's description into the new company's record
// (stored by the wizard once the company's data are committed): its name,
// kind, opening date, VAT and legal status, address, contacts, bank account
// and note. Where the data lie stays as the new company was made (the old
// row's SitovaData named the old computer's folders). Then the old
// company's client row ("GKLIENTI.DB" beside the company table, found by
// the old company's Oznaceni) is taken for the new company: written after
// the commit (the run's AfterCommit) into the program's client table under
// the new company's ID, every field the old row fills. A company the table
// does not name gets a protocol line; a table that does not open fails the
// company.
void CopyPelorn2007FirmaProperties(data::TConversionRun& run, data::TBoFirma& firma);

}  // namespace pelorn::exchange::conversion
