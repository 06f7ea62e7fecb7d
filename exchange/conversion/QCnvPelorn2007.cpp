/*
 * Reads a company's row, folder and client row out of an old installation and copies the values
 * into a new company's record. Reading goes through FindOldRow, which turns one Paradox row into a
 * map by field name; values are then looked up there without regard to case.
 * CopyPelorn2007FirmaProperties walks the list from FirmaFields and calls a setter for each
 * non-null value. The client row is read at the same time but written later, by a callback queued
 * in the run's AfterCommit, in a unit of its own on the shared program database.
 */
#include "exchange/conversion/QCnvPelorn2007.h"

#include "data/QBoFirma.h"
#include "data/QGConversionRun.h"
#include "data/QGRegisters.h"
#include "foundation/FErrors.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace pelorn::exchange::conversion {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kOldProgramTables = u"DATAPRG/GDATA/S"_s;

bool IsPlainFolderName(const QString& name)
{
    // The key becomes one path component under DATA, so separators, a drive colon and the dot
    // names are refused; a key such as "../X" would otherwise lead to a folder outside it.
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(u':');
}

QString OldProgramTable(const QString& oldRoot, const QString& name)
{
    return db::findPathIgnoringCase(QDir(oldRoot).filePath(kOldProgramTables + u'/' + name));
}

// The first row of the table whose field (trimmed) equals the value, by
// its field names; empty when none has it.
QVariantMap FindOldRow(const QString& file, const QString& field, const QString& value)
{
    // Only the cell is trimmed here, so the caller must pass a trimmed value. The comparison
    // respects case, and of several matching rows the first one wins.
    try {
        paradox::TParadoxTable table(file);
        const int key = table.FieldIndex(field);
        if (key < 0)
            throw Exception(u"Tabulka %1 nemá pole %2."_s.arg(QDir::toNativeSeparators(file), field));
        while (table.Next()) {
            if (table.Value(key).toString().trimmed() != value)
                continue;
            QVariantMap row;
            for (size_t i = 0; i < table.Fields().size(); ++i)
                row.insert(table.Fields()[i].Name, table.Value(static_cast<int>(i)));
            return row;
        }
    } catch (const paradox::EParadoxError& e) {
        throw Exception(e.message());
    }
    return {};
}

// The value of the row's field found without regard to case.
QVariant OldFieldValue(const QVariantMap& row, const QString& name)
{
    // The map's keys carry the old table's own spelling, so a direct lookup could miss; the row is
    // walked instead. A missing field answers an invalid QVariant, which callers see as null.
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

QString OldText(const QVariantMap& row, const QString& field) { return OldFieldValue(row, field).toString().trimmed(); }

// The fields of the old company row that the new company's record takes,
// each with its setter; a field the old row leaves blank keeps the new
// company's value.
struct TFirmaField {
    const char16_t* Name;
    std::function<void(data::TBoFirma&, const QVariant&)> Set;
};

// The setter is a pointer to a member of TBoFirma and is captured by value, so the returned field
// stays usable after this call.
template <typename Setter>
TFirmaField TextField(const char16_t* name, Setter setter)
{
    return {name, [setter](data::TBoFirma& f, const QVariant& v) { (f.*setter)(v.toString().trimmed()); }};
}

template <typename Setter>
TFirmaField FlagField(const char16_t* name, Setter setter)
{
    return {name, [setter](data::TBoFirma& f, const QVariant& v) { (f.*setter)(v.toBool()); }};
}

const std::vector<TFirmaField>& FirmaFields()
{
    using F = data::TBoFirma;
    static const std::vector<TFirmaField> fields = {
        TextField(u"Nazev", &F::SetNazev),
        {u"TypOrganizace",
         [](F& f, const QVariant& v) {
             // The record takes a one-letter kind: " p.o." becomes "P". A blank text gives no
             // letter, and the new company's kind then stays.
             const QString kind = v.toString().trimmed().left(1).toUpper();
             if (!kind.isEmpty())
                 f.SetTypOrganizace(kind);
         }},
        {u"DatumOtevUcetKnih",
         [](F& f, const QVariant& v) {
             // A non-null value may still not convert to a date; the opening date of the new
             // company is then left alone.
             if (v.toDate().isValid())
                 f.SetDatumOtevUcetKnih(v.toDate());
         }},
        FlagField(u"PlatDPH", &F::SetPlatDPH),
        FlagField(u"CtvrtletniPlatceDPH", &F::SetCtvrtletniPlatceDPH),
        FlagField(u"PravnickaOsoba", &F::SetPravnickaOsoba),
        TextField(u"SpecSym", &F::SetSpecSym),
        TextField(u"Oddeleni", &F::SetOddeleni),
        TextField(u"KodBanky", &F::SetKodBanky),
        TextField(u"RodneCislo", &F::SetRodneCislo),
        TextField(u"RodnePrijmeni", &F::SetRodnePrijmeni),
        TextField(u"Telefon", &F::SetTelefon),
        TextField(u"UTO", &F::SetUTO),
        TextField(u"CisloPopisne", &F::SetCisloPopisne),
        TextField(u"WWW", &F::SetWWW),
        TextField(u"DIC", &F::SetDIC),
        TextField(u"Prijmeni", &F::SetPrijmeni),
        TextField(u"POBox", &F::SetPOBox),
        TextField(u"PSC", &F::SetPSC),
        TextField(u"Poznamka", &F::SetPoznamka),
        TextField(u"CisloOP", &F::SetCisloOP),
        TextField(u"Email", &F::SetEmail),
        TextField(u"Titul", &F::SetTitul),
        TextField(u"Mobil", &F::SetMobil),
        TextField(u"Fax", &F::SetFax),
        TextField(u"Jmeno", &F::SetJmeno),
        TextField(u"DodatekObJmena", &F::SetDodatekObJmena),
        TextField(u"Misto", &F::SetMisto),
        TextField(u"Stat", &F::SetStat),
        TextField(u"BaUcet", &F::SetBaUcet),
        TextField(u"ObchJmeno", &F::SetObchJmeno),
        TextField(u"Ulice", &F::SetUlice),
        TextField(u"Okres", &F::SetOkres),
        TextField(u"ICO", &F::SetICO),
        TextField(u"StatniPrislusnost", &F::SetStatniPrislusnost),
        TextField(u"NazevBaUctu", &F::SetNazevBaUctu),
        TextField(u"MistoBaUctu", &F::SetMistoBaUctu),
        {u"KdyZaloha",
         [](F& f, const QVariant& v) {
             if (v.toDateTime().isValid())
                 f.SetKdyZaloha(v.toDateTime());
         }},
        {u"KdyPouziti",
         [](F& f, const QVariant& v) {
             if (v.toDateTime().isValid())
                 f.SetKdyPouziti(v.toDateTime());
         }},
    };
    return fields;
}

}  // namespace

QString Pelorn2007CompanyDir(const QString& oldRoot, const QString& key)
{
    if (!IsPlainFolderName(key))
        return {};
    const QString dir = db::findPathIgnoringCase(QDir(oldRoot).filePath(u"DATA/"_s + key));
    // A plain file of that name does not count as a company folder.
    return !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : QString();
}

QVariantMap ReadPelorn2007Company(const QString& oldRoot, const QString& key)
{
    const QString file = OldProgramTable(oldRoot, u"GFirmy.db"_s);
    if (file.isEmpty())
        throw Exception(u"Nelze otevřít %1."_s.arg(
            QDir::toNativeSeparators(QDir(oldRoot).filePath(kOldProgramTables + u"/GFirmy.db"_s))));
    return FindOldRow(file, u"Adresar"_s, key.trimmed());
}

QString Pelorn2007CompanyKind(const QVariantMap& company)
{
    // Reduced to one capital letter just as the TypOrganizace setter in FirmaFields does it. The
    // two differ on a blank: here it becomes "P", there the record is left as it is.
    const QString kind = OldText(company, u"TypOrganizace"_s).left(1).toUpper();
    return kind.isEmpty() ? u"P"_s : kind;
}

void CopyPelorn2007FirmaProperties(data::TConversionRun& run, data::TBoFirma& firma)
{
    QVariantMap company;
    try {
        company = ReadPelorn2007Company(run.Root, run.Key);
    } catch (const std::exception& e) {
        run.Fail(u"GFirmy.db"_s, ErrorText(e));
    }
    if (company.isEmpty()) {
        run.Report(u"GFirmy.db"_s, u"Firma %1 není v seznamu firem, její údaje nebyly převedeny."_s.arg(run.Key));
        return;
    }
    for (const TFirmaField& field : FirmaFields()) {
        const QVariant value = OldFieldValue(company, QString::fromUtf16(field.Name));
        // Null stands both for a column the old table lacks and for a null cell, so neither
        // overwrites what the new company already has.
        if (!value.isNull())
            field.Set(firma, value);
    }

    // The client row of the tax adviser's client management.
    const QString oznaceni = OldText(company, u"Oznaceni"_s);
    const QString clients = OldProgramTable(run.Root, u"GKLIENTI.DB"_s);
    // A company without an Oznaceni, or an installation without the client table, ends here
    // without a protocol line; the fields set above stay.
    if (oznaceni.isEmpty() || clients.isEmpty())
        return;
    QVariantMap client;
    try {
        client = FindOldRow(clients, u"Oznaceni"_s, oznaceni);
    } catch (const std::exception& e) {
        run.Fail(QDir::toNativeSeparators(clients), ErrorText(e));
    }
    if (client.isEmpty())
        return;
    // The ID is taken out now and the callback holds copies of it and of the client row, because
    // it runs after this function has returned and must not depend on its locals or on the firma
    // reference.
    const int id = firma.ID();
    run.AfterCommit.push_back([client, id] {
        db::Database& program = data::GeneralSharedDb();
        const QString table = program.requireTable(u"GKLIENTI.DB"_s);
        const db::TableDef def = program.tableDef(table);
        // The new company's ID goes in first and the old row's Id is skipped in the loop;
        // otherwise the insert would name the column twice and carry the old number.
        QStringList fields{u"Id"_s};
        QVariantList values{id};
        for (auto it = client.cbegin(); it != client.cend(); ++it) {
            if (it.value().isNull() || it.key().compare(u"Id"_s, Qt::CaseInsensitive) == 0)
                continue;
            if (it.value().typeId() == QMetaType::QString && it.value().toString().trimmed().isEmpty())
                continue;
            // A column the program's table does not have is dropped; the others are written under
            // the spelling of its definition.
            if (const db::FieldDef* target = def.field(it.key())) {
                fields << target->name;
                values << it.value();
            }
        }
        // A row already stored under this ID is removed first. Both statements share one unit, so
        // a failed insert does not leave the company without its earlier client row.
        auto unit = program.begin();
        program.exec(SqlBuilder::remove(table, SqlBuilder::equals({u"Id"_s}, {id})));
        program.exec(SqlBuilder::insert(table, fields, values));
        unit.commit();
    });
}

}  // namespace pelorn::exchange::conversion
