#pragma once

#include "platform/dataset/TMemTable.h"

#include <QDate>
#include <QString>

#include <functional>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn::data {
class TBoFirma;
}

// The EC sales list ("Souhrnné hlášení vz. 2") of a computed VAT period: the
// VAT records on the base lines 410 (goods, kind "0") and 815 (services,
// kind "2") summed per partner VAT number and kind, written as the form
// data text of the list with 40 rows on its two main pages and 40 rows in
// each annex; the annexes travel in the value PRData as nested sections of
// one container, their titles in PR.
namespace pelorn::forms_official {

// The message when the period has no EC sales list.
inline constexpr const char16_t* kNoEcSalesList = u"Za zpracovávané období není žádné souhrnné hlášení";
inline constexpr const char16_t* kEcSalesListCaption = u"Souhrnné hlášení vz. 2";

// What the list's heading takes from the company (TBoFirma and LFIRMA)
// and from the program settings (the tax adviser's surname).
struct TEcSalesListCompany {
    QString DIC, TskpFU, Prijmeni, Jmeno, ObchJmeno, DodatekObJmena, Misto, PSC, Ulice, CisloPopisne, CisloOrientacni,
        Stat, Telefon;
    bool PravnickaOsoba = false;
    QString ZastupceJmeno, ZastupcePrijmeni, ZastupcePostaveni;
    QString DKPrijmeni;
};
// The company's part from its business object and its LFIRMA row
// (TskpFU, ZastupceJmeno, ZastupcePrijmeni, ZastupcePostaveni).
TEcSalesListCompany EcSalesListCompany(const data::TBoFirma& firma, dataset::TDataSet& lfirma,
                                       const QString& dkPrijmeni);

class TEcSalesList {
public:
    TEcSalesList();

    // Rebuilds both tables from the VAT records of Table in Work. Every
    // record on base line 410 or 815 adds its base, rounded to whole units
    // with halves to the even neighbour, to the row of its partner VAT
    // number (Kod: its first two characters, DIC: characters 3 to 14) and
    // kind. Without such a record mtSH stays empty. NewKey makes the key of
    // each annex (a new GUID).
    void Build(db::Database& work, const QString& table, const TEcSalesListCompany& company, const QDate& periodStart,
               const QDate& today, const std::function<QString()>& newKey = {});

    bool IsEmpty() const { return mtSH.StoredRecordCount() == 0; }
    // The form data text of the list; empty when there is none.
    QString Data();

    // The partner rows: Kod, DIC, KodPln, Pocet, Castka; ordered by Kod, DIC.
    dataset::TMemTable mtSHdet;
    // At most one row: Text "Souhrnné hlášení vz. 2", Data the form data text.
    dataset::TMemTable mtSH;
};

// The command that opens the list: without a list an information box
// titled Caption says kNoEcSalesList and false is answered; otherwise the
// text goes to Open (the forms manager's new form from a form data text).
bool OpenEcSalesList(TEcSalesList& list, const QString& caption, const std::function<void(const QString&)>& open);

}  // namespace pelorn::forms_official
