// The payable of the employer's statutory accident insurance made in the
// receivables and payables, and the line check of a receivable or payable
// row the payroll hands over.
#include "payroll/data/DataModM.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "documents/data/DataModC.h"
#include "documents/data/QCPaymentRules.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/QMLookups.h"
#include "platform/db/Database.h"
#include "platform/dataset/TField.h"
#include "platform/db/SqlBuilder.h"

#include <QLocale>

namespace pelorn::payroll {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

// An empty symbol passes, as the loop has nothing to test. The first character outside 0 to 9 ends
// the check, so "12a4b" adds one error and not two.
void CheckSymbolDigits(const QString& symbol, data::TCheckList& errors)
{
    for (QChar c : symbol)
        if (c < u'0' || c > u'9') {
            errors.Add(u"Chybný nenumerický znak. Zadejte pouze číslice (0..9)."_s);
            return;
        }
}

// An empty kind passes here; whether a kind must be given is decided by CheckBatchPZRow. A given
// kind must have at least one row in the list of kinds.
void CheckKindExists(db::Database& company, const QString& druh, data::TCheckList& errors)
{
    if (druh.isEmpty())
        return;
    if (company.rowCount(u"LDRUHY.DB"_s, SqlBuilder::equals({u"Druh"_s}, {druh})) == 0)
        errors.Add(u"Chybný druh účtování %1. Opravte druh nebo jej doplňte do seznamu druhů."_s.arg(druh));
}

// Only fills the two lists and leaves the decision to the caller: a missing or unknown kind and a
// bad symbol are errors, the bank details bring warnings only. The lookups may be null, and each
// of their functions may be unset; the database answers then.
void CheckBatchPZRow(db::Database& company, bool doubleEntry, const QString& druhLabel, const TBatchPZRow& row,
                     data::TCheckList& errors, data::TCheckList& warnings, const TBatchPZLookups* lookups)
{
    if (!doubleEntry && row.Druh.isEmpty())
        errors.Add(u"Nezadaná hodnota údaje %1. Údaj musí obsahovat nějakou hodnotu, zadejte ji."_s.arg(druhLabel));
    for (const QString& symbol : {row.VarSym, row.SpecSym, row.KonSym})
        CheckSymbolDigits(symbol, errors);
    // With KindKnown given no query is made for the kind. The empty kind is skipped here by hand,
    // because CheckKindExists, which skips it on the other path, is not called.
    if (lookups && lookups->KindKnown) {
        if (!row.Druh.isEmpty() && !lookups->KindKnown(row.Druh))
            errors.Add(u"Chybný druh účtování %1. Opravte druh nebo jej doplňte do seznamu druhů."_s.arg(row.Druh));
    } else {
        CheckKindExists(company, row.Druh, errors);
    }
    if (!row.BaUcet.isEmpty()) {
        if (row.BaUcet.contains(u'/'))
            warnings.Add(
                u"Nepovolený znak (/) v čísle účtu. Odtraňte lomítko z čísla účtu, kód banky zadejte do "
                "samostatného údaje."_s);
        // Runs whether or not a slash was found, so one account number can bring two warnings.
        if (!ledger::IsValidBankAccount(row.BaUcet))
            warnings.Add(u"Chybný bankovní účet, není splněna kontrola na modulo 11. Zkontrolujte bankovní účet."_s);
    }
    // An empty bank code counts as known. The inner choice takes the caller's lookup when it is
    // set and the general bank list otherwise.
    const bool bankKnown =
        row.KodBanky.isEmpty() || (lookups && lookups->BankKnown ? lookups->BankKnown(row.KodBanky)
                                                                 : documents::payments::BankKnown(row.KodBanky));
    if (!bankKnown)
        warnings.Add(u"Neznámý kód banky %1. Opravte kód banky, nebo jej doplňte do seznamu bank."_s.arg(row.KodBanky));
}

// Gathers the payable from the payroll parameters, checks it as a handed-over row and posts it.
// True comes back only once the document is made; each earlier way out has shown its reason or
// left it to the discrepancy window.
bool TdmM::TransferZakPojToPZ(documents::TdmC& documents, double premium, const QDate& today)
{
    // Tested first, so that a date outside the ledger's period stops the transfer before anything
    // is read.
    if (!m_ledger.IsDateInZpracovavaneObdobi(today)) {
        MsgBoxInfo(u"Zákonné pojištění"_s,
                   u"Okamžik vystavení nebo Okamžik uskutečnění není ve zpracovávaném období účetnictví.\n"
                   "Pokud chcete vytvořit záznam v pohledávkách a závazcích, změňte v nastavení firmy zpracovávané "
                   "období"_s);
        return false;
    }
    db::Database& company = SharedDb();
    documents::TdmC::TOutsidePZData d;
    d.Rada = company
                 .scalar(SqlBuilder(u"select "_s)
                             .ident(u"DoklRadaZ"_s)
                             .raw(u" from "_s)
                             .ident(company.requireTable(taMParZpr.TableName())))
                 .toString();
    d.VarSym = GetZakPojVarSym(company);
    d.KonSym = GetZakPojKonSym(company);
    d.SpecSym = GetZakPojSpecSym(company);
    d.BaUcet = GetZakPojBaUcet(company);
    d.KodBanky = GetZakPojKodBanky(company);
    d.Druh = GetZakPojDruh(company);
    d.Text = GetZakPojText(company);
    d.Stredisko = GetZakPojStredisko(company);
    d.Vykon = GetZakPojVykon(company);
    d.Zakazka = GetZakPojZakazka(company);
    d.Firma = GetZakPojFirma(company);
    d.SmerPlatby = u"V"_s;
    d.KdyVystaveno = d.KdyUcPripad = today;
    // Due on the last day of the current month: on 10 February 2024 this gives 29 February 2024.
    d.DatumSpl = QDate(today.year(), today.month(), today.daysInMonth());
    d.Celkem = premium;

    // A row with errors is not written; warnings the user may pass.
    data::TCheckList errors, warnings;
    const dataset::TField* druh = documents.taPZ.FindField(u"Druh"_s);
    CheckBatchPZRow(company, m_ledger.IsDoubleEntry(), druh ? druh->DisplayLabel() : u"Druh"_s,
                    {d.Druh, d.VarSym, d.SpecSym, d.KonSym, d.BaUcet, d.KodBanky}, errors, warnings);
    // A true result stops the transfer. The errors are tested once more on their own, so a row
    // with errors is held back even when the window returns false.
    if (data::ShowDiscrepancies(u"Pohledávky a závazky"_s, errors, warnings) || !errors.IsEmpty())
        return false;

    QString message, doklad;
    if (!documents.PostOutsidePZ(d, message, doklad)) {
        MsgBoxError(u"Zákonné pojištění"_s, message);
        return false;
    }
    MsgBoxInfo(u"Zákonné pojištění"_s, u"V pohledávkách a závazcích byl vytvořen doklad %1 s částkou %2"_s.arg(
                                           doklad, QLocale(QLocale::Czech).toString(premium, 'f', 2)));
    return true;
}

}  // namespace pelorn::payroll
