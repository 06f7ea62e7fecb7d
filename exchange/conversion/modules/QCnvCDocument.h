#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace pelorn::db {
class Database;
}

// One old record turned into a document of the accounting documents module:
// a cash document, an internal document or a bank statement item. The
// conversion steps of the ledger and of the journal hand their values to
// this writer, which fills the document tables the same way for all of them.
namespace pelorn::exchange::conversion {

struct TConvertedDocument {
    QString Doklad, DoklRada, DoklCislo;
    QString DokladS, DoklSRada, DoklSCislo, TypDokladuS;
    QString ZpusobUctovani;
    int Klic = 0;  // the item's key within a bank statement
    QString SmerPlatby;
    QString Text, Poznamka;
    QString Druh, Sloupec;
    QString Firma;
    QString VarSym, KonSym;
    QString ParZnak;
    QString Stredisko, Vykon, Zakazka;
    QString UcetMD, UcetD;
    QDateTime Datum;  // issued and the accounting event
    // Not zero when the document's journal lines differ from what posting
    // the document would write.
    double RozdilUctovani = 0;
    double Castka = 0, CastkaVlastni = 0;
    QDateTime DatumDPH;  // set when the document carries VAT
    QString TypDPH;
    QString Mena;
    double ZaklDPHz = 0, DPHz = 0, ZaklDPHs = 0, DPHs = 0, BezDane = 0;
    double Kurz = 0;
    int KurzMn = 0;
};

// Writes the document of the agenda into the company's shared part:
// "P" a row of CPOKL, "ID" a row of CINTDOKL, "B" a statement of CBANKA
// (kept when it exists) with its item in CBANKAP; "PZ", only in
// double-entry books, the receivable or payable of the document's series
// and number: an existing one gets the accounts, the posting mode, the kind
// and the direction and is marked posted with differences ("R"), a new one
// is made whole with the partner's address from the address book. Without
// a direction of its own the receivable takes "P" when its debit account is
// a balance-sheet account of the chart, else "V" when its credit account is
// one (the kind, when empty, becoming the same letter); only when
// ByChart is set. The row goes in whole or
// not at all: an engine error (a key used, a value refused) reaches the
// caller and nothing of the document stays. Any other agenda writes
// nothing. The posted state is "A" for posting mode "A" without a
// difference, "R" with one, and "N" for any other mode; the variable
// symbol is stored without its slashes; the VAT block is set only with a
// VAT date, with the rates valid at that date.
void AppendConvertedDocument(db::Database& database, const QString& agenda, const TConvertedDocument& document,
                             bool doubleEntry = false, bool byChart = false);

// The partner's row of the address book: name, the whole person's name
// (titles, first name, surname, titles after), department, address and bank
// account; all empty without a partner or a row.
struct TPartner {
    QString Nazev, Jmeno, Oddeleni, Ulice, Misto, PSC, Stat, ICO, DIC, BaUcet, KodBanky, SpecSym;
};
TPartner PartnerOf(db::Database& database, const QString& firma);

// One stored value of the first row of a shared table whose KeyField holds
// Key (null when none): a bound lookup in the caller's unit.
QVariant LookupStored(db::Database& database, const QString& table, const QString& field, const QString& keyField,
                      const QVariant& key);

// The account's row of the chart has a type beginning with "A" (asset), "P"
// (liability) or "R" (balance sheet); false for any other or none.
bool IsBalanceSheetAccount(db::Database& database, const QString& account);
// The payment direction of a posting kind (looked up trimmed): its own
// direction when set, else "P" when its debit account is a balance-sheet
// account, else "V" when its credit account is one; empty for a kind the
// company lacks or that none of these decides.
QString KindPaymentDirection(db::Database& database, const QString& druh);

// The posted state of a converted document (see above).
QString ConvertedPostedState(const TConvertedDocument& document);

}  // namespace pelorn::exchange::conversion
