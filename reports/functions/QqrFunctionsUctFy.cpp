/*
 * Registers the report functions that describe the open company, its main bank account and the tax
 * adviser. Register runs through a list of names and hands each to a small helper, which wraps a
 * getter or a member pointer in a closure and passes it to the report engine through
 * RegisterUctFy. Registration reads no company data: the closures fetch the current company, the
 * account or the adviser when the engine calls them. The helpers differ in the result kind and in
 * what they answer when no company is open, so choosing a helper also chooses that behaviour.
 */
#include "QRepFunctionState.h"
#include "QRepFunctions.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "foundation/FDateUtils.h"
#include "ledger/data/DataModL.h"
#include "reports/engine/QqrExpr.h"

#include <functional>
#include <stdexcept>

// The open company and its tax adviser: functions without arguments (any
// given are ignored). Every company value is read when the report
// evaluates it, so that a report printed after a company switch shows the
// new company. With no company open a text function answers "Firma není
// aktivní", a logical one false (a print condition must stay logical) and
// the two times of use and backup an empty text. The adviser's values are
// the stored options, whether a company is open or not.
namespace pelorn::reports::functions {

namespace qqructfy {

using namespace Qt::Literals::StringLiterals;
using qr::TQrEvalContext;
using qr::TQrKind;
using qr::TQrValue;

const QString kCategoryUctFy = u"Účtovaná firma"_s;
// Shared by the company texts and the bank account texts, so a template that compares against this
// wording finds the same one in both groups.
const QString kFirmaNeniAktivni = u"Firma není aktivní"_s;

using TArgs = std::vector<TQrValue>;

// Null when there is no current company or when the current object is not a TBoFirma. The pointer
// is used only within one evaluation and is not kept.
const data::TBoFirma* OpenFirma() { return dynamic_cast<const data::TBoFirma*>(data::CurrentFirma()); }

void RegisterUctFy(const QString& name, const QString& explanation, TQrKind kind, qr::TQrPlainFunction function)
{
    // The engine receives the name and its explanation joined by a bar, as in "UctFyNazev|Název
    // účtované firmy". The signature holds no argument letters, in keeping with functions that
    // take none.
    qr::RegisterReportFunction(name, name + u'|' + explanation, u"7"_s, std::move(function), {}, kind, kCategoryUctFy);
}

void CompanyText(const QString& name, const QString& explanation, std::function<QString(const data::TBoFirma&)> value)
{
    // The getter is moved into the closure, which outlives this call, so it must not capture
    // references to locals of the registering code. It may assume a company, because the null test
    // comes before it.
    RegisterUctFy(name, explanation, TQrKind::Text, [value = std::move(value)](const TArgs&, TQrEvalContext&) {
        const data::TBoFirma* firma = OpenFirma();
        return TQrValue::String(firma ? value(*firma) : kFirmaNeniAktivni);
    });
}

void CompanyLogical(const QString& name, const QString& explanation, std::function<bool(const data::TBoFirma&)> value)
{
    // The null test short-circuits, so the getter is not called without a company.
    RegisterUctFy(name, explanation, TQrKind::Logical, [value = std::move(value)](const TArgs&, TQrEvalContext&) {
        const data::TBoFirma* firma = OpenFirma();
        return TQrValue::Logical(firma && value(*firma));
    });
}

// A time of the company as "d.m.yyyy h:mm"; empty without a company or a time.
void CompanyTime(const QString& name, const QString& explanation, std::function<QDateTime(const data::TBoFirma&)> value)
{
    RegisterUctFy(name, explanation, TQrKind::Text, [value = std::move(value)](const TArgs&, TQrEvalContext&) {
        const data::TBoFirma* firma = OpenFirma();
        // Unlike CompanyText, this answers an empty text without a company, so a template cannot
        // tell that case from a time that was never set.
        return TQrValue::String(firma ? CzechDateTimeText(value(*firma)) : QString());
    });
}

// A value of the company's main own bank account; empty when it has none.
void MainBankAccount(const QString& name, const QString& explanation, QString ledger::TFirmaUctData::*field)
{
    RegisterUctFy(name, explanation, TQrKind::Text, [field](const TArgs&, TQrEvalContext&) {
        // The company is tested before the module. With none open the report gets the usual text,
        // and the exception is left for an open company whose ledger module does not exist.
        if (!OpenFirma())
            return TQrValue::String(kFirmaNeniAktivni);
        if (!ledger::dmL)
            throw std::runtime_error("ledger data module missing");
        // A fresh record is filled at each evaluation, so a report that prints both the IBAN and
        // the SWIFT reads the account twice. Nothing carries over from the previously opened
        // company.
        ledger::TFirmaUctData account;
        ledger::dmL->GetMainFirmaUctData(account);
        return TQrValue::String(account.*field);
    });
}

void Adviser(const QString& name, const QString& explanation, QString TTaxAdviser::*field)
{
    // The options are read through StateAdviser when the function is evaluated, so a change to
    // them shows in the next evaluation without registering again.
    RegisterUctFy(name, explanation, TQrKind::Text,
                  [field](const TArgs&, TQrEvalContext&) { return TQrValue::String(StateAdviser().*field); });
}

// A text field of the company as loaded when it was opened.
void CompanyField(const QString& name, const QString& (data::TBoFirma::*field)() const, const QString& explanation)
{
    // The getter returns a reference into the company, but the closure returns a QString by value,
    // so the report's text does not depend on the company object staying alive.
    CompanyText(name, explanation, [field](const data::TBoFirma& f) { return (f.*field)(); });
}

void Register()
{
    using data::TBoFirma;
    // The first string is the name under which the engine knows the function, so changing it
    // breaks the templates that call it. The explanation can be reworded freely.
    CompanyField(u"UctFyNazev"_s, &TBoFirma::Nazev, u"Název účtované firmy"_s);
    CompanyField(u"UctFyAdresar"_s, &TBoFirma::Adresar, u"Adresář účtované firmy"_s);
    // The logical and time getters do not return a text reference, so they go through lambdas and
    // not through CompanyField.
    CompanyLogical(u"UctFySitovaData"_s, u"Je účtovaná firma síťová?"_s,
                   [](const TBoFirma& f) { return f.SitovaData(); });
    CompanyTime(u"UctFyKdyPouziti"_s, u"Poslední použití účtované firmy"_s,
                [](const TBoFirma& f) { return f.KdyPouziti(); });
    CompanyTime(u"UctFyKdyZaloha"_s, u"Datum vytvoření zálohy účtované firmy"_s,
                [](const TBoFirma& f) { return f.KdyZaloha(); });
    CompanyField(u"UctFyTypOrganizace"_s, &TBoFirma::TypOrganizace, u"Typ organizace účtované firmy"_s);
    // The date is registered as a company text, not through CompanyTime. Without a company it
    // therefore answers "Firma není aktivní", where UctFyKdyZaloha answers an empty text.
    CompanyText(u"UctFyDatumOtevUcetKnih"_s, u"Datum otevření účetních knih účtované firmy"_s,
                [](const TBoFirma& f) { return CzechDateText(f.DatumOtevUcetKnih()); });
    CompanyField(u"UctFyObchJmeno"_s, &TBoFirma::ObchJmeno, u"Obchodní jméno účtované firmy"_s);
    CompanyField(u"UctFyDodatekObJmena"_s, &TBoFirma::DodatekObJmena, u"Dodatek obchodního jména účtované firmy"_s);
    CompanyField(u"UctFyOddeleni"_s, &TBoFirma::Oddeleni, u"Oddělení účtované firmy"_s);
    CompanyField(u"UctFyJmeno"_s, &TBoFirma::Jmeno, u"Jméno účtované firmy"_s);
    CompanyField(u"UctFyPrijmeni"_s, &TBoFirma::Prijmeni, u"Příjmení účtované firmy"_s);
    CompanyField(u"UctFyRodnePrijmeni"_s, &TBoFirma::RodnePrijmeni, u"Rodné příjmení účtované firmy"_s);
    CompanyField(u"UctFyTitul"_s, &TBoFirma::Titul, u"Titul účtované firmy"_s);
    CompanyField(u"UctFyRodneCislo"_s, &TBoFirma::RodneCislo, u"Rodné číslo účtované firmy"_s);
    CompanyField(u"UctFyCisloOP"_s, &TBoFirma::CisloOP, u"Číslo občanského průkazu účtované firmy"_s);
    CompanyField(u"UctFyStatniPrislusnost"_s, &TBoFirma::StatniPrislusnost, u"Státní příslušnost účtované firmy"_s);
    CompanyField(u"UctFyUlice"_s, &TBoFirma::Ulice, u"Ulice účtované firmy"_s);
    CompanyField(u"UctFyCisloPopisne"_s, &TBoFirma::CisloPopisne, u"Číslo popisné účtované firmy"_s);
    CompanyField(u"UctFyPOBox"_s, &TBoFirma::POBox, u"PO box účtované firmy"_s);
    CompanyField(u"UctFyPSC"_s, &TBoFirma::PSC, u"PSČ účtované firmy"_s);
    CompanyField(u"UctFyMisto"_s, &TBoFirma::Misto, u"Místo účtované firmy"_s);
    CompanyField(u"UctFyOkres"_s, &TBoFirma::Okres, u"Okres účtované firmy"_s);
    CompanyField(u"UctFyStat"_s, &TBoFirma::Stat, u"Stát účtované firmy"_s);
    CompanyField(u"UctFyICO"_s, &TBoFirma::ICO, u"IČO účtované firmy"_s);
    CompanyField(u"UctFyDIC"_s, &TBoFirma::DIC, u"DIČ účtované firmy"_s);
    CompanyField(u"UctFyTelefon"_s, &TBoFirma::Telefon, u"Telefon účtované firmy"_s);
    CompanyField(u"UctFyFax"_s, &TBoFirma::Fax, u"Fax účtované firmy"_s);
    CompanyField(u"UctFyMobil"_s, &TBoFirma::Mobil, u"Mobil účtované firmy"_s);
    CompanyField(u"UctFyEmail"_s, &TBoFirma::Email, u"Email účtované firmy"_s);
    CompanyField(u"UctFyWWW"_s, &TBoFirma::WWW, u"WWW účtované firmy"_s);
    using ledger::TFirmaUctData;
    // Each entry names the account field to return, so a further bank value needs only its member
    // pointer here.
    MainBankAccount(u"UctFyKodBanky"_s, u"Kód banky účtované firmy"_s, &TFirmaUctData::KodBanky);
    MainBankAccount(u"UctFyBaUcet"_s, u"Bankovní účet účtované firmy"_s, &TFirmaUctData::BaUcet);
    MainBankAccount(u"UctFySpecSym"_s, u"Specifický symbol účtované firmy"_s, &TFirmaUctData::SpecSym);
    MainBankAccount(u"UctFyAdresaBanky"_s, u"Adresa banky účtované firmy"_s, &TFirmaUctData::AdresaBanky);
    MainBankAccount(u"UctFyIBAN"_s, u"IBAN účtované firmy"_s, &TFirmaUctData::IBAN);
    MainBankAccount(u"UctFySWIFT"_s, u"SWIFT banky účtované firmy"_s, &TFirmaUctData::SWIFT);
    // This is the place stored with the bank account. UctFyMisto above gives the place in the
    // company's own address.
    MainBankAccount(u"UctFyMistoBaUctu"_s, u"Místo bankovního účtu účtované firmy"_s, &TFirmaUctData::Misto);
    MainBankAccount(u"UctFyNazevBaUctu"_s, u"Název bankovního účtu účtované firmy"_s, &TFirmaUctData::NazevUctu);
    // False here means either that the company does not pay VAT or that none is open. A template
    // that must tell them apart needs one of the text functions as well.
    CompanyLogical(u"UctFyPlatDPH"_s, u"Je plátcem DPH účtovaná firma"_s,
                   [](const TBoFirma& f) { return f.PlatDPH(); });
    CompanyLogical(u"UctFyCtvrtletniPlatceDPH"_s, u"Je čtvrtletní plátce DPH účtovaná firma"_s,
                   [](const TBoFirma& f) { return f.CtvrtletniPlatceDPH(); });
    CompanyLogical(u"UctFyPravnickaOsoba"_s, u"Právnická osoba účtované firmy"_s,
                   [](const TBoFirma& f) { return f.PravnickaOsoba(); });
    CompanyField(u"UctFyPoznamka"_s, &TBoFirma::Poznamka, u"Poznámka účtované firmy"_s);

    // The adviser's functions go through the same RegisterUctFy, so they appear in the category of
    // the company's functions although they do not depend on a company.
    Adviser(u"DKUsrEvCislo"_s, u"Evidenční číslo daňového poradce"_s, &TTaxAdviser::EvCislo);
    Adviser(u"DKUsrJmeno"_s, u"Jméno daňového poradce"_s, &TTaxAdviser::Jmeno);
    Adviser(u"DKUsrPrijmeni"_s, u"Příjmení daňového poradce"_s, &TTaxAdviser::Prijmeni);
    Adviser(u"DKUsrTitul"_s, u"Titul daňového poradce"_s, &TTaxAdviser::Titul);
    Adviser(u"DKUsrRC"_s, u"RČ daňového poradce"_s, &TTaxAdviser::RC);
    Adviser(u"DKUsrDIC"_s, u"DIČ daňového poradce"_s, &TTaxAdviser::DIC);
    Adviser(u"DKUsrObec"_s, u"Obec daňového poradce"_s, &TTaxAdviser::Obec);
    Adviser(u"DKUsrUlice"_s, u"Ulice daňového poradce"_s, &TTaxAdviser::Ulice);
    Adviser(u"DKUsrCisloPop"_s, u"Číslo popisné daňového poradce"_s, &TTaxAdviser::CisloPop);
    Adviser(u"DKUsrPSC"_s, u"PSČ daňového poradce"_s, &TTaxAdviser::PSC);
    Adviser(u"DKUsrTelefon"_s, u"Telefon daňového poradce"_s, &TTaxAdviser::Telefon);
    Adviser(u"DKUsrFax"_s, u"Fax daňového poradce"_s, &TTaxAdviser::Fax);
}

}  // namespace qqructfy

// The entry point for the rest of the program. The helpers above stay in their own namespace.
void RegisterQqrFunctionsUctFy() { qqructfy::Register(); }

}  // namespace pelorn::reports::functions
