#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn::reports {
struct TrppInfo;
}

// The employer's monthly overviews of health-insurance premiums, one form
// per insurer chosen by its code (KodZP).
namespace pelorn::reports::payroll_forms {

// The overview work table: one row per wage (Rok, Mesic, Pojistovna,
// Nazev, KodZP, the base in whole crowns and its premium).
void CreateInsurerOverviewTable(db::Database& work, const QString& table);
// Fills it from the selected wages under the progress window; false when
// stopped (the rows written so far stay).
bool FillInsurerOverviewTable(TrppInfo& info, db::Database& company, db::Database& work, const QString& table);

// The company as the overviews write it.
struct TInsurerOverviewCompany {
    QString ICO, Nazev, Titul, Jmeno, Prijmeni, Ulice, CisloPopisne, PSC, Misto, Telefon;
};
TInsurerOverviewCompany OpenInsurerOverviewCompany();

struct TSTskpZPPP {
    QString ICO, OrgJednotka, ZamteleNazev, ZamteleSidlo, Ulice, CisPop, PSC, Obec, Tel, KodZP;
    int Mesic = 0, Rok = 0, PocetZamcu = 0, UhrnVymZakl = 0, Pojistne = 0;
    QString Dne;  // today, "d.m.yyyy"
};
// The record of a grouped row (one insurer in one month).
TSTskpZPPP ReadInsurerOverview(dataset::TDataSet& row, db::Database& company, const TInsurerOverviewCompany& firma,
                               const QString& today);
// The form of the record's insurer code and its values.
QString InsurerOverviewDefId(const QString& kodZP);
void WriteInsurerOverviewValues(const TSTskpZPPP& record, QStringList& values);

// Entry 4264: the selected wages summed per month and insurer offered in
// the creation window; the form of the row chosen. Always false.
bool PrepareInsurerOverviewForm(TrppInfo& info);

}  // namespace pelorn::reports::payroll_forms
