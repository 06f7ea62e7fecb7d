/*
 * Converts the ledger's base data from the DOS edition or the other older product into the
 * company's tables: settings, addresses, accounts, document series, code lists, posting kinds and
 * statement formulas. ImportFromPelornDos and ImportFromVorm run one TLedgerSteps method per old
 * file; a method looks up the old fields, checks them and turns the records into new rows. Order
 * matters on the DOS path: the settings step fills LFirma.DB and the company record that later
 * steps read, and the chart of accounts must come before the series, which take over some of its
 * opening balances. g_firma and m_run carry state from step to step.
 */
#include "exchange/conversion/modules/QCnvLImport.h"

#include "data/DAbs.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGOlderInst.h"
#include "exchange/conversion/QCnvHelpers.h"
#include "exchange/conversion/modules/QCnvCDocument.h"
#include "exchange/conversion/modules/QCnvSteps.h"
#include "foundation/fand/QGFandCatalog.h"
#include "foundation/fand/QGFandData.h"
#include "foundation/FErrors.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QLOldVykazFormula.h"
#include "platform/dataset/Refusal.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "warehouse/fand/QSFandRows.h"

#include <QDateTime>
#include <QSet>

#include <functional>
#include <optional>

namespace pelorn::exchange::conversion {

using data::TConversionRun;
using data::TImportProgressEvent;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

using steps::CurrentUid;
using steps::ErrorLine;
using steps::MessageOf;
using steps::Raw;
using steps::Stored;
using steps::TCounts;
using steps::TOldFields;
using steps::TRecord;
using steps::TRow;
using steps::TStepRun;

// The company record under conversion, set through SetConvertedCompanyRecord and not owned here.
// It may be null: the steps then still write their tables but leave the record's fields alone, and
// OpeningDate gives no date.
data::TBoFirma* g_firma = nullptr;

// The old fields of an address, in the order AddressRow reads them: short
// code, name, department, person's name, street, postcode, town, country,
// telephone, fax, registration number, VAT number, VAT payer, bank account,
// specific symbol, code.
const QStringList kDosAddressFields = {u"ZkrFy"_s,    u"Firma"_s, u"Oddělení"_s, u"Jméno"_s, u"Ulice"_s, u"PSČ"_s,
                                       u"Místo"_s,    u"Stát"_s,  u"Telefon"_s,  u"Fax"_s,   u"IČO10"_s, u"DIČ"_s,
                                       u"Plát_DPH"_s, u"Účet"_s,  u"Spec_Sym"_s, u"Kód"_s};
// Must match kDosAddressFields position by position, because AddressRow reads both lists by index:
// 3 is the person's name, 10 the registration number, 12 the VAT payer flag and 13 the bank
// account. A name added or moved in one list needs the same change in the other and in AddressRow.
const QStringList kVormAddressFields = {u"Cislo"_s,   u"Firma"_s, u"Oddeleni"_s, u"Jmeno"_s, u"Ulice"_s, u"PSC"_s,
                                        u"Misto"_s,   u"Stat"_s,  u"Tlf"_s,      u"Fax"_s,   u"Ico10"_s, u"Dic"_s,
                                        u"PlatDPH"_s, u"Ucet"_s,  u"SpecSym"_s,  u"Kod"_s};

// "IČO10" without its first two characters; all zeros is no number.
QString RegistrationNumber(const QString& ico10) { return ico10 == u"0000000000"_s ? QString() : ico10.mid(2); }

// The address-book row of an old address: the person's name split into
// its four fields, the bank account into number and bank code; not a
// supplier, customer or reporting partner.
TRow AddressRow(const QHash<QString, TFandField*>& o, const QStringList& old)
{
    // Takes an index into the name list, not a field name, which is what lets one function serve
    // both products. The caller must already have put all sixteen fields of the list into the
    // hash.
    const auto raw = [&](int i) { return Raw(o.value(old.at(i))); };
    const TPersonName name = SplitPersonName(raw(3));
    const QString ucet = raw(13);
    TRow row;
    row.Set(u"Firma"_s, raw(0))
        .Set(u"Nazev"_s, raw(1))
        .Set(u"Oddeleni"_s, raw(2))
        .Set(u"Titul"_s, name.TitlesBefore)
        .Set(u"KrestniJmeno"_s, name.FirstName)
        .Set(u"Prijmeni"_s, name.Surname)
        .Set(u"ZaPrijmenim"_s, name.TitlesAfter)
        .Set(u"Ulice"_s, raw(4))
        .Set(u"PSC"_s, raw(5))
        .Set(u"Misto"_s, raw(6))
        .Set(u"Stat"_s, raw(7))
        .Set(u"Telefon"_s, raw(8))
        .Set(u"Fax"_s, raw(9))
        .Set(u"ICO"_s, RegistrationNumber(raw(10)))
        .Set(u"DIC"_s, raw(11))
        .Set(u"PlatDPH"_s, o.value(old.at(12))->AsBoolean())
        .Set(u"BaUcet"_s, Stored(AccountNumberPart(ucet)))
        .Set(u"KodBanky"_s, Stored(BankCodePart(ucet)))
        .Set(u"SpecSym"_s, raw(14))
        .Set(u"Kod"_s, raw(15))
        .Set(u"Dodavatel"_s, false)
        .Set(u"Odberatel"_s, false)
        .Set(u"OznamPovin"_s, false);
    return row;
}

// The receipt and expense kinds of the old posting kinds.
const QSet<QString>& ReceiptKinds()
{
    // The codes are in upper case, so a kind has to be trimmed and upper-cased before the lookup,
    // as PaymentDirectionOfKind does. No code stands in both this set and the expense set, so the
    // order in which the two are asked doesn't change the result.
    static const QSet<QString> kinds = {u"BH1"_s, u"FAO"_s, u"PPZ"_s, u"PS"_s, u"PU"_s, u"PV"_s, u"PZ"_s};
    return kinds;
}
const QSet<QString>& ExpenseKinds()
{
    static const QSet<QString> kinds = {u"CE"_s,  u"DH"_s,  u"DHI"_s, u"DM"_s,  u"DP"_s,  u"DPH"_s, u"FAD"_s,
                                        u"HB1"_s, u"HIM"_s, u"M"_s,   u"MT"_s,  u"NA"_s,  u"NC"_s,  u"NS"_s,
                                        u"NZ"_s,  u"NZN"_s, u"OPR"_s, u"OS"_s,  u"PHM"_s, u"POP"_s, u"PZD"_s,
                                        u"SP"_s,  u"SPP"_s, u"UF"_s,  u"ZEE"_s, u"ZP"_s,  u"ZPP"_s, u"ZZ"_s};
    return kinds;
}

// The VAT types the other product's special codes stand for.
QString VatTypeOfSpecialCode(const QString& code)
{
    static const QHash<QString, QString> types = {
        {u"RDP"_s, u"PRDP"_s}, {u"VZN"_s, u"UVN"_s}, {u"DO"_s, u"UVP"_s}, {u"VD"_s, u"UVR"_s}, {u"SL"_s, u"UVS"_s}};
    // An unlisted code gives an empty string. VormPostingKinds takes that as "no special type" and
    // keeps the type it derived from the column.
    return types.value(code);
}

// The eleven rows of the VAT return a VAT type reports on, by its
// fulfilment and whether it is foreign (the twelfth, RadekV11Zaklad0, and
// the document type stay empty).
TRow VatReturnRowsOfVatType(const QString& plneni, bool zahranicni)
{
    // The names pair by position with the value lists below, so each list must have eight entries
    // in this order: base and tax at the first rate, base and tax at the second, then the same
    // four for the V11 rows. A domestic "P" type thus gets 14 in RadekZakladS, 18 in RadekDanS, 15
    // in RadekZakladZ and 19 in RadekDanZ.
    static const QStringList fields = {u"RadekZakladS"_s,    u"RadekDanS"_s,       u"RadekZakladZ"_s,
                                       u"RadekDanZ"_s,       u"RadekV11ZakladS"_s, u"RadekV11DanS"_s,
                                       u"RadekV11ZakladZ"_s, u"RadekV11DanZ"_s};
    // Starts as eight null strings. They stay so for a foreign type whose fulfilment is not "P":
    // that type reports only through RadekZaklad0, which gets "0". In the other three cases
    // RadekZaklad0 is the empty one.
    QStringList values(fields.size());
    QString zaklad0;
    if (plneni == u"P"_s)
        values = zahranicni ? QStringList{u"12"_s, u"16"_s, u"13"_s, u"17"_s, u"302"_s, u"302"_s, u"303"_s, u"303"_s}
                            : QStringList{u"14"_s, u"18"_s, u"15"_s, u"19"_s, u"304"_s, u"304"_s, u"305"_s, u"305"_s};
    else if (zahranicni)
        zaklad0 = u"0"_s;
    else
        values = {u"35"_s, u"37"_s, u"36"_s, u"38"_s, u"444"_s, u"444"_s, u"445"_s, u"445"_s};
    TRow row;
    row.Set(u"RadekZaklad0"_s, zaklad0);
    for (int i = 0; i < fields.size(); ++i)
        row.Set(fields.at(i), values.at(i));
    row.Set(u"RadekV11Zaklad0"_s, QString()).Set(u"TypDokladuDPH"_s, QString());
    return row;
}

// The ledger's steps over one company: its shared part (the company's unit
// of work during a transfer) and its ledger data module.
class TLedgerSteps {
public:
    // All reads and writes of the steps go through m_db. During a transfer that is the run's unit
    // of work, so the steps see each other's uncommitted rows; otherwise it is the ledger's shared
    // database. The ledger and the run are held by reference and must outlive this object.
    TLedgerSteps(ledger::TdmL& ledger, TConversionRun& run)
        : m_ledger(ledger), m_run(run), m_db(run.Unit ? *run.Unit : *ledger.dbS())
    {
    }

    // --- company settings and the address book ---------------------------------------

    bool CompanySettings(TFandData& file, int& errors, const TImportProgressEvent& progress)
    {
        // Reads only the first record of the old file. With an empty file nothing is changed,
        // neither the tables nor the company record nor m_run.ZkrFy, and the step still ends with
        // "OK".
        data::WriteWorkLogLine(u"Import parametrů firmy"_s);
        TOldFields f(file);
        TFandField* zkrFy = f.Optional(u"ZkrFy"_s);
        // Looked up without keeping the result, as are PrefVarSym and PrefKonSym below: the old
        // file has to have these fields, but their values are not transferred.
        f(u"TypOrg"_s);
        TFandField* s = f(u"S"_s);
        TFandField* v = f(u"V"_s);
        TFandField* z = f(u"Z"_s);
        TFandField* mena = f(u"Měna"_s);
        TFandField* malaOrg = f.Optional(u"MaláOrg"_s);
        TFandField* zaoDph = f(u"ZaoDPH"_s);
        f(u"PrefVarSym"_s);
        f(u"PrefKonSym"_s);
        TFandField* datOtev = f.Optional(u"DatOtevKni"_s);
        TFandField* ucetPoc = f.Optional(u"ÚčetPočRoz"_s);
        TFandField* ucetKon = f.Optional(u"ÚčetKonRoz"_s);
        f.Check();
        file.First();
        if (!file.Eof()) {
            // Kept for the Addresses step, which finds the company's own entry in the address book
            // by this code. When it is empty, no address is taken as the company's own.
            m_run.ZkrFy = Raw(zkrFy);
            if (g_firma) {
                // OpeningDate reads this date back for the opening documents of the accounts and
                // series, so it has to be set before those steps run. When the field is absent or
                // reads as false, the record keeps the date it had.
                if (datOtev && datOtev->AsBoolean())
                    g_firma->SetDatumOtevUcetKnih(FandDateTimeOfValue(datOtev->AsFloat()).date());
                g_firma->SetTypOrganizace(u"P"_s);
            }
            try {
                // ChartOfAccounts and DocumentSeries read these values back through FirmaValue:
                // the currency, the initial balance account and the kind "PMO" for opening
                // documents. "PMO" itself is made later, as one of the defaults in PostingKinds.
                TRow row;
                row.Set(u"Strediska"_s, s->AsBoolean())
                    .Set(u"Vykony"_s, v->AsBoolean())
                    .Set(u"Zakazky"_s, z->AsBoolean())
                    .Set(u"Mena"_s, Raw(mena))
                    .Set(u"ZaokDPHNahoru"_s, zaoDph->AsBoolean())
                    .Set(u"DruhPS"_s, u"PMO"_s);
                // The two balance accounts are optional in the old file. When one is absent its
                // column is left out of the row, so an existing LFirma.DB row keeps its own
                // account instead of getting an empty one.
                if (ucetKon)
                    row.Set(u"UcetKonecnyRozvazny"_s, Raw(ucetKon));
                if (ucetPoc)
                    row.Set(u"UcetPocatecniRozvazny"_s, Raw(ucetPoc));
                EditOrInsert(u"LFirma.DB"_s, row);
                if (malaOrg)
                    EditOrInsert(u"MPARZPR.DB"_s, TRow().Set(u"MalaOrg"_s, malaOrg->AsBoolean()));
            } catch (const std::exception& e) {
                // The settings are the company's: without them the company
                // is not converted.
                data::WriteWorkLogLine(ErrorLine(QString(), QString(), MessageOf(e)));
                ++errors;
                throw;
            }
        }
        // The file counts as one unit of progress here, not record by record. A false answer from
        // the callback means the user stopped the step, and is passed on as false.
        if (progress && !progress(0, int(file.RecordCount()), file.FileName()))
            return false;
        data::WriteWorkLogLine(u"OK"_s);
        return true;
    }

    bool Addresses(TFandData& file, int& errors, const TImportProgressEvent& progress, int step)
    {
        const QString own = m_run.ZkrFy;
        data::WriteWorkLogLine(u"Import adresáře"_s);
        Empty(u"LAdresy.DB"_s);
        TOldFields f(file);
        // The sixteen shared fields plus three that only the DOS address book supplies. AddressRow
        // reads the first part by index; the three extras are read by name in the record handler
        // below.
        const QStringList names = kDosAddressFields + QStringList{u"TypSlevy"_s, u"Splatnost"_s, u"Poznámka"_s};
        QHash<QString, TFandField*> o;
        for (const QString& name : names)
            o[name] = f(name);
        TFandField* email = f.Optional(u"Email"_s);
        f.Check();
        TStepRun r(m_db, file, errors, progress, step);
        if (!r.Each([&] {
                TRow row = AddressRow(o, kDosAddressFields);
                // The old discount type becomes the price type, and the note is cut to its first
                // 30 characters.
                row.Set(u"TypCeny"_s, Raw(o[u"TypSlevy"_s]))
                    .Set(u"Splatnost"_s, o[u"Splatnost"_s]->AsInteger())
                    .Set(u"Poznamka"_s, Raw(o[u"Poznámka"_s]).left(30));
                if (email)
                    row.Set(u"Email"_s, Raw(email));
                Insert(u"LAdresy.DB"_s, row);
                // Runs after the insert, so an own address that cannot be stored does not change
                // the company either. The comparison is exact, with no trimming or change of case.
                if (!own.isEmpty() && Raw(o[u"ZkrFy"_s]) == own)
                    ApplyOwnAddressToCompany(o);
                return TRecord::Transferred;
            }))
            return false;
        r.ResultLine(false);
        return true;
    }

    bool AddressBankAccounts(TFandData& file, int& errors, const TImportProgressEvent& progress, int step)
    {
        data::WriteWorkLogLine(u"Import firemních účtů"_s);
        Empty(u"LAdruct.DB"_s);
        TOldFields f(file);
        TFandField* zkrFy = f(u"ZkrFy"_s);
        TFandField* nazev = f(u"Název"_s);
        TFandField* specSym = f(u"Spec_Sym"_s);
        TFandField* ucet = f(u"Účet"_s);
        f.Check();
        TStepRun r(m_db, file, errors, progress, step);
        if (!r.Each([&] {
                // The account goes over whole into BaUcet, with KodBanky left empty. This differs
                // from AddressRow, which splits number and bank code: "123/0100" stays in one
                // piece here.
                Insert(u"LAdruct.DB"_s, TRow()
                                            .Set(u"Firma"_s, Raw(zkrFy))
                                            .Set(u"Nazev"_s, Raw(nazev))
                                            .Set(u"BaUcet"_s, Raw(ucet))
                                            .Set(u"KodBanky"_s, QString())
                                            .Set(u"SpecSym"_s, Raw(specSym)));
                return TRecord::Transferred;
            }))
            return false;
        r.ResultLine(true);
        return true;
    }

    bool VormAddresses(TFandData& file, int& errors, const TImportProgressEvent& progress, int step)
    {
        data::WriteWorkLogLine(u"Import adresáře"_s);
        Empty(u"LAdresy.DB"_s);
        TOldFields f(file);
        // "Banka" is required but not transferred.
        const QStringList names = kVormAddressFields + QStringList{u"Banka"_s};
        // Fields are collected by name and then checked together by Check, before the first record
        // is read. The handlers below may therefore use the required entries without a test, while
        // email and mobil can be null and are tested.
        QHash<QString, TFandField*> o;
        for (const QString& name : names)
            o[name] = f(name);
        TFandField* email = f.Optional(u"Email"_s);
        TFandField* mobil = f.Optional(u"Mobil"_s);
        f.Check();
        TStepRun r(m_db, file, errors, progress, step);
        if (!r.Each(
                [&] {
                    // The number "00000" marks a firm without a designation. It is refused with a
                    // line in the work log, not skipped silently, so the user can find the record
                    // in the old data.
                    if (Raw(o[u"Cislo"_s]) == u"00000"_s) {
                        data::WriteWorkLogLine(ErrorLine(Raw(o[u"Cislo"_s]), Raw(o[u"Firma"_s]),
                                                         u"Firma s nevyplněným označením (00000) se nepřevádí"_s));
                        return TRecord::Refused;
                    }
                    TRow row = AddressRow(o, kVormAddressFields);
                    // Neither value has a source field in this product, so both columns are
                    // written empty, where the DOS step fills them from its own fields.
                    row.Set(u"TypCeny"_s, QString()).Set(u"Poznamka"_s, QString());
                    if (email)
                        row.Set(u"Email"_s, Raw(email));
                    if (mobil)
                        row.Set(u"Mobil"_s, Raw(mobil));
                    Insert(u"LAdresy.DB"_s, row);
                    return TRecord::Transferred;
                },
                [&] {
                    return QStringList{Raw(o[u"Cislo"_s]), Raw(o[u"Firma"_s])};
                }))
            return false;
        r.ResultLine(false);
        return true;
    }

    // --- posting kinds and code lists -----------------------------------------------

    bool PostingKinds(TFandData& file, int& errors, const TImportProgressEvent& progress, int step)
    {
        data::WriteWorkLogLine(u"Import seznamu druhů účtování"_s);
        Empty(u"Ldruhy.DB"_s);
        TOldFields f(file);
        TFandField* druh = f(u"Druh"_s);
        TFandField* nazev = f(u"Název"_s);
        TFandField* typDph = f(u"TypDPH"_s);
        TFandField* ucetMD = f(u"ÚčetMD"_s);
        TFandField* ucetD = f(u"ÚčetD"_s);
        // These four fields must exist in the old file but are not transferred.
        for (const QString& name : {u"F"_s, u"S"_s, u"V"_s, u"Z"_s})
            f(name);
        f.Check();
        TStepRun r(m_db, file, errors, progress, step);
        if (!r.Each([&] {
                // A kind without a code is passed over with no log line, unlike in
                // VormPostingKinds, which refuses it with a message.
                if (Raw(druh).isEmpty())
                    return TRecord::Skipped;
                Insert(u"Ldruhy.DB"_s, TRow()
                                           .Set(u"Druh"_s, Raw(druh))
                                           .Set(u"Nazev"_s, Raw(nazev))
                                           .Set(u"TypDPH"_s, Raw(typDph))
                                           .Set(u"UcetMD"_s, Raw(ucetMD))
                                           .Set(u"UcetD"_s, Raw(ucetD))
                                           .Set(u"TypPrijmu"_s, u"P"_s)
                                           .Set(u"SmerPlatby"_s, PaymentDirectionOfKind(Raw(druh), Raw(ucetMD),
                                                                                        Raw(ucetD), Raw(typDph))));
                return TRecord::Transferred;
            }))
            return false;
        // The kinds every company has; one imported under the same code
        // stays, and the default is counted as an error.
        const QString pocatecni = FirmaValue(u"UcetPocatecniRozvazny"_s);
        // Only "PMO" has accounts set, and it gets the initial balance account on both sides.
        // CompanySettings writes the same code into DruhPS, so the code here and the one there
        // have to stay the same.
        const struct {
            const char16_t *druh, *nazev, *typDph;
            bool accounts;
            const char16_t* smer;
        } defaults[] = {{u"P", u"Příjem", u"U", false, u"P"},
                        {u"V", u"Výdej", u"P", false, u"V"},
                        {u"PMO", u"Počáteční zůstatek", u"", true, u"P"}};
        for (const auto& d : defaults) {
            // One savepoint per default: when a code is already taken, only that insert is undone
            // and the next default can still be stored. If the old file brought its own "P", the
            // default "P" is refused while "V" and "PMO" are still tried.
            db::Savepoint unit(m_db);
            try {
                Insert(u"Ldruhy.DB"_s, TRow()
                                           .Set(u"Druh"_s, QString::fromUtf16(d.druh))
                                           .Set(u"Nazev"_s, QString::fromUtf16(d.nazev))
                                           .Set(u"TypDPH"_s, QString::fromUtf16(d.typDph))
                                           .Set(u"UcetMD"_s, d.accounts ? pocatecni : QString())
                                           .Set(u"UcetD"_s, d.accounts ? pocatecni : QString())
                                           .Set(u"SmerPlatby"_s, QString::fromUtf16(d.smer))
                                           .Set(u"TypPrijmu"_s, u"P"_s));
                unit.release();
                ++r.Counts.Transferred;
            } catch (const db::EngineError&) {
                unit.rollback();
                r.Refused();
            }
        }
        r.ResultLine(true);
        return true;
    }

    bool VormPostingKinds(TFandData& file, int& errors, const TImportProgressEvent& progress, int step)
    {
        data::WriteWorkLogLine(u"Import seznamu druhů účtování"_s);
        Empty(u"Ldruhy.DB"_s);
        TOldFields f(file);
        TFandField* druh = f(u"Druh"_s);
        TFandField* nazev = f(u"NazevDruhu"_s);
        TFandField* sloupec = f(u"Sloupec"_s);
        TFandField* dph = f(u"DPH"_s);
        f.Check();
        // Before version 2000 the special code sits in the DPH field itself, which is then read
        // twice: as a yes or no for VAT and as text for the code. From 2000 on it has its own
        // field. That field is looked up after Check because the step can run without it.
        TFandField* spec = m_run.Version < 2000 ? dph : f.Optional(u"Spec"_s);
        if (!spec)
            data::WriteWorkLogLine(
                u"%1: údaj Spec chybí, druhy účtování se převádějí bez zvláštního kódu DPH"_s.arg(file.FileName()));
        TStepRun r(m_db, file, errors, progress, step);
        if (!r.Each(
                [&] {
                    const QString column = Raw(sloupec);
                    QString smer, typDph;
                    // The column decides the direction and, for a kind with VAT, the type. A
                    // receipt column gives direction "P" and type "U", an expense column "V" and
                    // "P". A column that is neither leaves both empty.
                    if (IsReceiptColumn(column)) {
                        smer = u"P"_s;
                        if (dph->AsBoolean())
                            typDph = u"U"_s;
                    } else if (IsExpenseColumn(column)) {
                        smer = u"V"_s;
                        if (dph->AsBoolean())
                            typDph = u"P"_s;
                    }
                    if (spec) {
                        // Comes after the column's result because it overrides it: an expense kind
                        // with VAT and the code "RDP" ends as "PRDP", not "P". The payment
                        // direction is not touched, and an unknown code changes nothing.
                        const QString special = VatTypeOfSpecialCode(Stored(spec->AsRawString()));
                        if (!special.isEmpty())
                            typDph = special;
                    }
                    if (Raw(druh).isEmpty()) {
                        data::WriteWorkLogLine(
                            ErrorLine(Raw(druh), Raw(nazev), u"Druh s nevyplněným označením se nepřevádí"_s));
                        return TRecord::Refused;
                    }
                    Insert(u"Ldruhy.DB"_s, TRow()
                                               .Set(u"Druh"_s, Raw(druh))
                                               .Set(u"Nazev"_s, Raw(nazev))
                                               .Set(u"Sloupec"_s, column)
                                               .Set(u"TypPrijmu"_s, u"P"_s)
                                               .Set(u"SmerPlatby"_s, smer)
                                               .Set(u"TypDPH"_s, typDph));
                    return TRecord::Transferred;
                },
                [&] {
                    return QStringList{Raw(druh), Raw(nazev)};
                }))
            return false;
        r.ResultLine(false);
        return true;
    }

    // A register of a code and a name; an empty code is refused with its
    // line when EmptyCodeRefusal is given.
    bool CodeList(TFandData& file, int& errors, const TImportProgressEvent& progress, int step, const QString& title,
                  const QString& table, const QString& oldCode, const QString& oldName, const QString& code,
                  const QString& emptyCodeRefusal = {})
    {
        data::WriteWorkLogLine(title);
        Empty(table);
        TOldFields f(file);
        TFandField* c = f(oldCode);
        TFandField* n = f(oldName);
        f.Check();
        // The refusal text doubles as the switch between the two products. With it, a blank code
        // is refused and the code and name are supplied for each record; without it, a blank code
        // is inserted like any other and no record line is supplied.
        const bool vorm = !emptyCodeRefusal.isEmpty();
        TStepRun r(m_db, file, errors, progress, step);
        // The return type is spelled out because the two branches return different types, nullopt
        // and a list, from which the lambda could not deduce one.
        const auto line = [&]() -> std::optional<QStringList> {
            if (!vorm)
                return std::nullopt;
            return QStringList{Raw(c), Raw(n)};
        };
        if (!r.Each(
                [&] {
                    if (vorm && Raw(c).isEmpty()) {
                        data::WriteWorkLogLine(ErrorLine(Raw(c), Raw(n), emptyCodeRefusal));
                        return TRecord::Refused;
                    }
                    Insert(table, TRow().Set(code, Raw(c)).Set(u"Nazev"_s, Raw(n)));
                    return TRecord::Transferred;
                },
                line))
            return false;
        r.ResultLine(!vorm);
        return true;
    }

    bool Texts(TFandData& file, int& errors, const TImportProgressEvent& progress, int step)
    {
        data::WriteWorkLogLine(u"Import seznamu textů"_s);
        Empty(u"Ltexty.DB"_s);
        TOldFields f(file);
        TFandField* text = f(u"Text"_s);
        f.Check();
        // The old file has no key, so the position in it becomes the key. If the third text fails,
        // the fourth still gets 4, and key 3 stays unused.
        int klic = 0;
        TStepRun r(m_db, file, errors, progress, step);
        if (!r.Each([&] {
                // Every old text takes the next key, also one that fails.
                ++klic;
                Insert(u"Ltexty.DB"_s, TRow().Set(u"Klic"_s, klic).Set(u"Text"_s, Raw(text)));
                return TRecord::Transferred;
            }))
            return false;
        r.ResultLine(true);
        return true;
    }

    bool Currencies(TFandData& file, int& errors, const TImportProgressEvent& progress, int step)
    {
        data::WriteWorkLogLine(u"Import seznamu měn"_s);
        Empty(u"Lmeny.DB"_s);
        TOldFields f(file);
        TFandField* mena = f(u"Měna"_s);
        TFandField* nazev = f(u"Název"_s);
        TFandField* kurz = f(u"Kurz"_s);
        TFandField* mnoz = f(u"Množ"_s);
        f.Check();
        TStepRun r(m_db, file, errors, progress, step);
        if (!r.Each([&] {
                // A currency without a code is passed over without a log line. For the others the
                // rate and its quantity are taken as they stand, and the two country columns are
                // written empty because the step reads no old field for them.
                if (Raw(mena).isEmpty())
                    return TRecord::Skipped;
                Insert(u"Lmeny.DB"_s, TRow()
                                          .Set(u"Mena"_s, Raw(mena))
                                          .Set(u"Nazev"_s, Raw(nazev))
                                          .Set(u"Kurz"_s, kurz->AsFloat())
                                          .Set(u"Mnozstvi"_s, mnoz->AsFloat())
                                          .Set(u"Stat"_s, QString())
                                          .Set(u"NazevStatu"_s, QString()));
                return TRecord::Transferred;
            }))
            return false;
        r.ResultLine(true);
        return true;
    }

    // The VAT types replace those of the same code; the company's others stay.
    bool VatTypes(TFandData& file, int& errors, const TImportProgressEvent& progress, int step)
    {
        // There is no Empty call here, unlike in most of the steps: the types are replaced one
        // code at a time inside the record handler.
        data::WriteWorkLogLine(u"Import skupin DPH"_s);
        TOldFields f(file);
        TFandField* typDph = f(u"TypDPH"_s);
        TFandField* nazev = f(u"Název"_s);
        TFandField* ucetZ = f(u"ÚčetDPHz"_s);
        TFandField* ucetS = f(u"ÚčetDPHs"_s);
        TFandField* sk = f(u"Sk"_s);
        f.Check();
        const QString table = m_db.requireTable(u"Lsdph.DB"_s);
        TStepRun r(m_db, file, errors, progress, step);
        if (!r.Each([&] {
                const QString code = Raw(typDph);
                // The old row has to go before the insert, which would otherwise meet a row with
                // the same code. A code that occurs twice in the old file therefore ends with the
                // values of its later record.
                m_db.exec(SqlBuilder::remove(table, SqlBuilder::equals({u"TypDPH"_s}, {code})));
                if (code.isEmpty())
                    return TRecord::Skipped;
                const QString skupina = Raw(sk);
                // The group code is read by position: the first character is the fulfilment, and
                // "Z" or "D" as the second marks a foreign type. "PZ" gives fulfilment "P",
                // foreign, and base row 12; "P" alone gives "P", domestic, and base row 14.
                const QString plneni = skupina.left(1);
                const bool zahranicni = skupina.size() > 1 && (skupina.at(1) == u'Z' || skupina.at(1) == u'D');
                TRow row = VatReturnRowsOfVatType(plneni, zahranicni);
                row.Set(u"TypDPH"_s, code)
                    .Set(u"Nazev"_s, Raw(nazev))
                    .Set(u"UcetDPHz"_s, Raw(ucetZ))
                    .Set(u"UcetDPHs"_s, Raw(ucetS))
                    .Set(u"Plneni"_s, plneni)
                    .Set(u"Zahranicni"_s, zahranicni);
                Insert(u"Lsdph.DB"_s, row);
                return TRecord::Transferred;
            }))
            return false;
        r.ResultLine(true);
        return true;
    }

    // --- chart of accounts and document series -----------------------------------------

    bool ChartOfAccounts(TFandData& file, int& errors, const TImportProgressEvent& progress, int step)
    {
        data::WriteWorkLogLine(u"Import účetního rozvrhu"_s);
        Empty(u"Lrozvrh.DB"_s);
        TOldFields f(file);
        TFandField* ucet = f(u"Účet"_s);
        TFandField* nazev = f(u"Název"_s);
        TFandField* typ = f(u"TypÚčtu"_s);
        TFandField* psMD = f(u"PS_MD"_s);
        TFandField* psD = f(u"PS_D"_s);
        TFandField* sald = f(u"Sald"_s);
        TFandField* dan = f(u"Daň"_s);
        // Without it opening balances would be written for synthetic
        // accounts too.
        TFandField* countAU = f(u"CountAU"_s);
        f.Check();
        // Both values come from LFirma.DB, which the settings step has filled, so this step must
        // run after it. They are read once here because every opening document uses the same two.
        const QString pocatecni = FirmaValue(u"UcetPocatecniRozvazny"_s);
        const QString druhPS = FirmaValue(u"DruhPS"_s);
        // Counts over the whole file, not per account, so that opening documents get different
        // numbers in series "ps". The first is ps0000, the second ps0001, and a record that fails
        // later does not give its number back.
        int counter = 0;
        TStepRun r(m_db, file, errors, progress, step);
        if (!r.Each(
                [&] {
                    const QString account = Raw(ucet);
                    const QString rawTyp = typ->AsRawString();
                    // A type field filled with blanks means the type "O". The test on the raw text
                    // is what tells it apart from a field with no text at all, which goes on to
                    // Raw as it is.
                    const QString typUctu = Stored(rawTyp).isEmpty() && rawTyp.startsWith(u' ') ? u"O"_s : Raw(typ);
                    // Only an account whose CountAU rounds to zero gets opening documents. An
                    // account with both a debit and a credit balance gets two, one for each side.
                    if (RoundEx(0, countAU->AsFloat()) == 0) {
                        for (const auto& [side, amount] :
                             {std::pair{u'M', psMD->AsFloat()}, std::pair{u'D', psD->AsFloat()}}) {
                            if (amount == 0)
                                continue;
                            TConvertedDocument d;
                            d.DoklRada = u"ps"_s;
                            d.DoklCislo = PadLeftZeros(QString::number(counter++), 4);
                            d.Doklad = d.DoklRada + d.DoklCislo;
                            d.ZpusobUctovani = u"A"_s;
                            d.Text = u"Počáteční stav účtu %1"_s.arg(account);
                            d.Druh = druhPS;
                            // The account stands on the side its balance is on, and the initial
                            // balance account on the other. A debit balance of 500 on 211 gives
                            // debit 211, credit the initial balance account, with 500 as the
                            // amount.
                            d.UcetMD = side == u'M' ? account : pocatecni;
                            d.UcetD = side == u'M' ? pocatecni : account;
                            d.Datum = OpeningDate();
                            d.CastkaVlastni = amount;
                            // Stored as an internal document. DocumentSeries later deletes it
                            // again when a cash or bank series with its own opening state uses the
                            // same account.
                            AppendConvertedDocument(m_db, u"ID"_s, d);
                        }
                    }
                    Insert(u"Lrozvrh.DB"_s, TRow()
                                                .Set(u"Ucet"_s, account)
                                                .Set(u"Nazev"_s, Raw(nazev))
                                                .Set(u"TypUctu"_s, typUctu)
                                                .Set(u"Saldokontni"_s, sald->AsBoolean())
                                                .Set(u"Danovy"_s, dan->AsBoolean()));
                    return TRecord::Transferred;
                },
                [&] {
                    return QStringList{Raw(ucet), Raw(nazev)};
                }))
            return false;
        r.ResultLine(true);
        return true;
    }

    bool DocumentSeries(TFandData& file, int& errors, const TImportProgressEvent& progress, int step)
    {
        // Adds to and replaces the company's series one by one; series that the old file does not
        // name stay. It must run after ChartOfAccounts, because it numbers "ps" above that step's
        // documents and removes some of them.
        const QString table = m_db.requireTable(u"Ldoklady.DB"_s);
        // The series the company has before the step, read once.
        QSet<QString> snapshot;
        {
            SqlBuilder q;
            q.raw(u"select "_s).ident(u"Rada"_s).raw(u" from "_s).ident(table);
            db::Statement st = m_db.prepare(q);
            while (st.next())
                snapshot.insert(st.text(0));
        }
        // Empties the cash and bank documents, to which this step adds opening balances of its
        // own. The internal documents are left out on purpose: they already hold the opening
        // balances of the accounts, which are needed here.
        for (const QString& t : {u"CPokl.DB"_s, u"CBankap.DB"_s, u"CBanka.DB"_s})
            Empty(t);
        data::WriteWorkLogLine(u"Import seznamu dokladových řad"_s);
        TOldFields f(file);
        TFandField* dokl = f(u"Dokl"_s);
        TFandField* nazev = f(u"Název"_s);
        TFandField* cislo = f(u"Číslo"_s);
        TFandField* ucet = f(u"Účet"_s);
        TFandField* pz = f(u"PZ"_s);
        TFandField* mena = f(u"Měna"_s);
        TFandField* ps = f(u"PS"_s);
        for (const QString& name : {u"Plus1"_s, u"D2"_s, u"Sy"_s, u"Pár"_s})
            f(name);
        f.Check();
        const QString ownMena = FirmaValue(u"Mena"_s);
        const QString pocatecni = FirmaValue(u"UcetPocatecniRozvazny"_s);
        const QString druhPS = FirmaValue(u"DruhPS"_s);
        if (!snapshot.contains(u"ps"_s)) {
            // Its next number lies above the opening balances the chart of
            // accounts numbered in it.
            Insert(u"Ldoklady.DB"_s, TRow()
                                         .Set(u"Rada"_s, u"ps"_s)
                                         .Set(u"Nazev"_s, u"Počáteční zůstatky účtů"_s)
                                         .Set(u"Agenda"_s, u"ID"_s)
                                         .Set(u"PristiCislo"_s, u"0001"_s)
                                         .Set(u"PS"_s, 0.0)
                                         .Set(u"Prijem"_s, 0.0)
                                         .Set(u"Vydej"_s, 0.0));
        }
        // Runs whether "ps" was just made or existed before, since in both cases the chart of
        // accounts may have used numbers at or above its next one.
        AdvancePastNumbers(u"ps"_s, u"CIntdokl.DB"_s);
        bool foreign = false;
        TStepRun r(m_db, file, errors, progress, step);
        if (!r.Each([&] {
                const QString old = Raw(dokl);
                if (snapshot.contains(old))
                    m_db.exec(SqlBuilder::remove(table, SqlBuilder::equals({u"Rada"_s}, {old})));
                // The series is stored without slashes when the run asks for it, so "FV/" becomes
                // "FV". The delete above still looks for the code as the old file writes it.
                const QString rada = m_run.RemoveSlash() ? QString(old).remove(u'/') : old;
                const QString account = Raw(ucet);
                const QString pzCode = Raw(pz).trimmed();
                // A code "P" or "Z" in this field marks a receivables or payables series and wins
                // over what the account or the series name would say. Any other value leaves the
                // choice to AgendaOfSeries.
                const QString agenda = pzCode == u"P"_s || pzCode == u"Z"_s ? u"PZ"_s : AgendaOfSeries(rada, account);
                QString seriesMena = ownMena;
                bool foreignHere = false;
                // A blank currency means the company's own. Only a series that names another one
                // counts as foreign and later turns on the use of foreign currencies.
                if (!Raw(mena).trimmed().isEmpty()) {
                    seriesMena = Raw(mena);
                    foreignHere = seriesMena != ownMena;
                }
                const double stav = ps->AsFloat();
                if (rada.isEmpty())
                    return TRecord::Skipped;
                // Only bank and cash series turn their opening state into a document. For other
                // agendas the amount is just kept in the PS column of the series.
                if (stav != 0 && (agenda == u"B"_s || agenda == u"P"_s)) {
                    TConvertedDocument d;
                    d.DoklRada = rada;
                    // Number 0000 puts the opening document at the start of the series: for series
                    // "BU" it is BU0000.
                    d.DoklCislo = u"0000"_s;
                    d.Doklad = rada.trimmed() + d.DoklCislo;
                    d.ZpusobUctovani = u"A"_s;
                    d.SmerPlatby = u"P"_s;
                    d.Text = u"Počáteční stav dokladové řady %1"_s.arg(rada);
                    d.Druh = druhPS;
                    d.Sloupec = u"21"_s;
                    d.UcetMD = account;
                    d.UcetD = pocatecni;
                    d.Datum = OpeningDate();
                    d.Castka = stav;
                    // For a series in the company's own currency both amounts are the same. For a
                    // foreign one the old file gives no converted amount, so only the amount in
                    // the series' currency is filled and the own one is 0.
                    d.CastkaVlastni = seriesMena.trimmed() == ownMena.trimmed() ? stav : 0.0;
                    d.Mena = seriesMena;
                    AppendConvertedDocument(m_db, agenda, d);
                    // Without this the balance would count twice, once from the chart of accounts
                    // and once from the series. It follows the append, so the account's document
                    // is removed only after its replacement has been written.
                    DeleteOpeningBalanceDocument(account);
                }
                Insert(u"Ldoklady.DB"_s,
                       TRow()
                           .Set(u"Rada"_s, rada)
                           .Set(u"Nazev"_s, Raw(nazev))
                           .Set(u"PristiCislo"_s, PadLeftZeros(QString::number(cislo->AsInteger()), 4))
                           .Set(u"Ucet"_s, account)
                           .Set(u"Agenda"_s, agenda)
                           .Set(u"TypDokladu"_s, QString())
                           .Set(u"Mena"_s, seriesMena)
                           .Set(u"PS"_s, stav)
                           .Set(u"Prijem"_s, 0.0)
                           .Set(u"Vydej"_s, 0.0));
                // Set after the insert, so that a series that could not be stored does not by
                // itself turn on foreign currencies for the company.
                foreign = foreign || foreignHere;
                return TRecord::Transferred;
            }))
            return false;
        if (foreign)
            m_db.exec(SqlBuilder::update(m_db.requireTable(u"LFirma.DB"_s), {u"PouzitCiziMeny"_s}, {true}));
        r.ResultLine(true);
        return true;
    }

    bool VormDocumentSeries(TFandData& file, int& errors, const TImportProgressEvent& progress, int step)
    {
        data::WriteWorkLogLine(u"Import seznamu dokladových řad"_s);
        // All the company's series go first, so no snapshot and no delete per code are needed
        // here, unlike in DocumentSeries.
        Empty(u"Ldoklady.DB"_s);
        TOldFields f(file);
        TFandField* doklad = f(u"Doklad"_s);
        TFandField* nazev = f(u"NazevDokladu"_s);
        TFandField* cislo = f(u"Cislo"_s);
        TFandField* plat = f(u"Plat"_s);
        f.Check();
        const QString ownMena = FirmaValue(u"Mena"_s);
        TStepRun r(m_db, file, errors, progress, step);
        if (!r.Each(
                [&] {
                    const QString old = Raw(doklad);
                    if (old.isEmpty()) {
                        data::WriteWorkLogLine(
                            ErrorLine(old, Raw(nazev), u"Dokladová řada s nevyplněným označením se nepřevádí"_s));
                        return TRecord::Refused;
                    }
                    // Turns the means of payment into the agenda. Both "H" and "C" lead to cash,
                    // "O" to issued and "P" to received invoices. A value not in the table falls
                    // to "PZ" through the default given in the lookup.
                    static const QHash<QString, QString> agendas = {{u"B"_s, u"B"_s},  {u"H"_s, u"P"_s},
                                                                    {u"C"_s, u"P"_s},  {u"I"_s, u"ID"_s},
                                                                    {u"O"_s, u"VF"_s}, {u"P"_s, u"PF"_s}};
                    // The old code has no slash of its own, so one is added unless the run drops
                    // slashes: "FV" becomes "FV/" or stays "FV". The next number is padded to four
                    // digits, 7 becoming "0007".
                    Insert(u"Ldoklady.DB"_s,
                           TRow()
                               .Set(u"Rada"_s, m_run.RemoveSlash() ? old : old + u'/')
                               .Set(u"Nazev"_s, Raw(nazev))
                               .Set(u"PristiCislo"_s, PadLeftZeros(QString::number(cislo->AsInteger()), 4))
                               .Set(u"Agenda"_s, agendas.value(Raw(plat), u"PZ"_s))
                               .Set(u"Mena"_s, ownMena)
                               .Set(u"PS"_s, 0.0)
                               .Set(u"Prijem"_s, 0.0)
                               .Set(u"Vydej"_s, 0.0));
                    return TRecord::Transferred;
                },
                [&] {
                    return QStringList{Raw(doklad), Raw(nazev)};
                }))
            return false;
        r.ResultLine(false);
        return true;
    }

    // --- statement formulas -------------------------------------------------------------

    // The kinds of old statement files by their fields.
    enum class TStatement { BalanceSheet, ProfitLoss, Other };

    // One statement's rows from one old file: the statement's rows deleted
    // first, then per old line one row, or two (gross "B" and adjustment
    // "K") for a balance-sheet line up to the limit. A formula that cannot
    // be translated is kept behind its error text and counted as an error;
    // a row that cannot be stored is counted as not transferred.
    bool Formulas(TFandData& file, int& errors, const TImportProgressEvent& progress, int step, const QString& title,
                  const QString& vykazId, TStatement kind, int limit)
    {
        // A balance sheet has different field names and two formulas per line, so kind decides
        // which fields are looked up. Only the first two kinds have a previous-period value.
        data::WriteWorkLogLine(title);
        TOldFields f(file);
        TFandField* radek = f(u"Řádek"_s);
        TFandField* oznaceni = f(u"Označení"_s);
        TFandField* text = f(u"Text"_s);
        const bool balance = kind == TStatement::BalanceSheet;
        TFandField* alg = f(balance ? u"AlgBruttoR"_s : u"AlgR"_s);
        TFandField* algKor = balance ? f(u"AlgKorR"_s) : nullptr;
        TFandField* hodnota = f(balance ? u"Brutto"_s : u"Celkem"_s);
        TFandField* korekce = balance ? f(u"Korekce"_s) : nullptr;
        TFandField* minule = kind == TStatement::Other ? nullptr : f(u"Minule"_s);
        f.Check();
        // Comes after Check and before the first record, so the old rows are given up only once
        // the file is known to have the needed fields. Two files with the same vykazId do not add
        // up: the later one replaces the earlier one's rows.
        ledger::DeleteAlgoritmyOfVykaz(m_db, vykazId);
        TStepRun r(m_db, file, errors, progress, step);
        const auto row = [&](int line, const QString& spec, const QString& oldFormula, int lineLimit, bool negate,
                             bool paired, double value, std::optional<double> previous) {
            // The savepoint covers a single row, not the old record, so a gross row that fails
            // does not take its adjustment row with it, nor the other way round.
            db::Savepoint unit(m_db);
            QString formula, fault;
            const bool translated =
                ledger::ConvertOldVykazFormula(oldFormula, lineLimit, negate, paired, true, formula, fault);
            const auto logLine = [&](const QString& error) {
                data::WriteWorkLogLine(u"řádek %1.%2 %3 \r\n  chyba: %4\r\n  vzorec: %5"_s.arg(
                    vykazId, QString::number(line), spec, error, oldFormula));
            };
            try {
                TRow values;
                values.Set(u"VykazId"_s, vykazId)
                    .Set(u"Radek"_s, line)
                    .Set(u"Spec"_s, spec.isEmpty() ? u""_s : spec)  // part of the key: never null
                    .Set(u"Oznaceni"_s, Raw(oznaceni))
                    .Set(u"Text"_s, Raw(text).trimmed())
                    .Set(u"Vzorec"_s, translated ? formula : fault + u' ' + formula)
                    .Set(u"Hodnota"_s, value);
                if (previous)
                    values.Set(u"MinulaHodnota"_s, *previous);
                values.Set(u"UID"_s, CurrentUid());
                m_db.exec(SqlBuilder::insert(m_db.requireTable(u"LAlgorit.DB"_s), values.Fields, values.Values));
                unit.release();
            } catch (const db::EngineError& e) {
                unit.rollback();
                // A line without a formula that cannot be stored is dropped without a log line or
                // a count, since no formula is lost with it. With a formula, the log shows the old
                // text so that it can be entered by hand.
                if (!oldFormula.isEmpty()) {
                    logLine(e.code() == db::EngineErrorCode::KeyViolation ? u"Duplicitní číslo řádku"_s : e.message());
                    ++errors;
                    ++r.Counts.NotTransferred;
                }
                return;
            }
            // A formula with a translation fault has been stored at this point, its fault text in
            // front. It counts as an error in the result line and not among the transferred rows.
            if (translated) {
                ++r.Counts.Transferred;
            } else {
                logLine(fault);
                ++r.Counts.Errors;
            }
        };
        if (!r.Each([&] {
                const int line = LineNumber(radek);
                const bool paired = balance && line <= limit;
                row(line, paired ? u"B"_s : QString(), Raw(alg).trimmed(), balance ? limit : -1, false, paired,
                    hodnota->AsFloat(), minule ? std::optional<double>(minule->AsFloat()) : std::nullopt);
                // The adjustment formula is converted with negate on and no line limit, unlike the
                // gross one. Its previous value is a fixed 0, because the old file's single
                // previous amount already went to the gross row.
                if (paired)
                    row(line, u"K"_s, Raw(algKor).trimmed(), -1, true, paired, korekce->AsFloat(), 0.0);
                // The row handler has done its own counting, since one old record can make two
                // rows with different outcomes.
                return TRecord::Counted;
            }))
            return false;
        data::WriteWorkLogLine(
            warehouse::FormatTransferCounts(r.Counts.Transferred, r.Counts.Errors, r.Counts.NotTransferred));
        return true;
    }

private:
    // --- helpers ----------------------------------------------------------------------

    // A line number, stored as a number or as digits.
    static int LineNumber(const TFandField* field)
    {
        // Text that reads as a number wins, so " 12" gives 12 and a fraction is cut off. Anything
        // else, an empty text included, falls back to the field's integer value.
        bool ok = false;
        const double value = Stored(field->AsRawString()).trimmed().toDouble(&ok);
        return ok ? int(value) : int(field->AsInteger());
    }

    // Deletes all rows of the table with no condition. The steps call it before they read the old
    // file's fields, so its effect stays in the current unit of work even if the step then ends
    // early.
    void Empty(const QString& table) { m_db.exec(SqlBuilder::remove(m_db.requireTable(table))); }

    // Takes the row by value because it adds the user and the time of change to it, and the
    // caller's row must stay as it was. Ltexty.DB is the one table here written without the time
    // of change.
    void Insert(const QString& table, TRow row)
    {
        row.Set(u"UID"_s, CurrentUid());
        if (table != u"Ltexty.DB"_s)
            row.Set(u"Zmeneno"_s, QDateTime::currentDateTime());
        m_db.exec(SqlBuilder::insert(m_db.requireTable(table), row.Fields, row.Values));
    }

    // The one row of a settings table changed, or made when it has none.
    void EditOrInsert(const QString& table, const TRow& row)
    {
        // The update has no condition and would change every row, so this is only for tables that
        // hold one. Columns not in the given row keep their values on an update. No user or time
        // of change is added.
        const QString stored = m_db.requireTable(table);
        if (m_db.rowCount(stored) > 0)
            m_db.exec(SqlBuilder::update(stored, row.Fields, row.Values));
        else
            m_db.exec(SqlBuilder::insert(stored, row.Fields, row.Values));
    }

    QString FirmaValue(const QString& field)
    {
        // Reads without a condition and so relies on LFirma.DB holding a single row. The field
        // name is quoted as an identifier, and the value comes back as text whatever its type.
        SqlBuilder q;
        q.raw(u"select "_s).ident(field).raw(u" from "_s).ident(m_db.requireTable(u"LFirma.DB"_s));
        return m_db.scalar(q).toString();
    }

    QDateTime OpeningDate() const
    {
        // Midnight of the day the books were opened. Without a company record or a valid date the
        // result is a null time, and the opening documents are then built with that.
        return g_firma && g_firma->DatumOtevUcetKnih().isValid() ? g_firma->DatumOtevUcetKnih().startOfDay()
                                                                 : QDateTime();
    }

    void ApplyOwnAddressToCompany(const QHash<QString, TFandField*>& o)
    {
        // Copies the address into the company record, when there is one. The bank account row
        // further down is written in either case.
        if (g_firma) {
            g_firma->SetNazev(Raw(o[u"Firma"_s]));
            g_firma->SetOddeleni(Raw(o[u"Oddělení"_s]));
            g_firma->SetUlice(Raw(o[u"Ulice"_s]));
            g_firma->SetPSC(Raw(o[u"PSČ"_s]));
            g_firma->SetMisto(Raw(o[u"Místo"_s]));
            g_firma->SetTelefon(Raw(o[u"Telefon"_s]));
            g_firma->SetFax(Raw(o[u"Fax"_s]));
            g_firma->SetDIC(Raw(o[u"DIČ"_s]));
            g_firma->SetPlatDPH(o[u"Plát_DPH"_s]->AsBoolean());
            const QString ico10 = Raw(o[u"IČO10"_s]);
            // All zeros mean no number, and the record then keeps the one it had. Otherwise the
            // two leading characters are dropped and eight kept: "0012345678" gives "12345678".
            if (ico10 != u"0000000000"_s)
                g_firma->SetICO(ico10.mid(2, 8));
        }
        const QString ucet = Raw(o[u"Účet"_s]);
        // Splits at the first slash: "123456/0100" gives number 123456 and bank 0100. Without a
        // slash the whole text is the number and the bank code is empty.
        const qsizetype slash = ucet.indexOf(u'/');
        const QString number = (slash < 0 ? ucet : ucet.left(slash)).trimmed();
        const QString bank = slash < 0 ? QString() : ucet.mid(slash + 1).trimmed();
        const QString specSym = Raw(o[u"Spec_Sym"_s]);
        if (g_firma) {
            g_firma->SetBaUcet(number);
            g_firma->SetKodBanky(bank);
            g_firma->SetSpecSym(specSym);
        }
        // The row is marked as the main account, and the bank code also serves as its name, since
        // the old address has no name for the account.
        Insert(u"LFirmaUc.DB"_s, TRow()
                                     .Set(u"NazevUctu"_s, bank)
                                     .Set(u"BaUcet"_s, number)
                                     .Set(u"KodBanky"_s, bank)
                                     .Set(u"SpecSym"_s, specSym)
                                     .Set(u"Hlavni"_s, true));
    }

    QString PaymentDirectionOfKind(const QString& druh, const QString& ucetMD, const QString& ucetD,
                                   const QString& typDph)
    {
        // The rules run from the surest to the weakest and the first match decides: accounts of
        // class 2, then the known codes, then the fulfilment of the VAT type. The debit side is
        // asked first, so a kind with 211 on debit and 221 on credit counts as a receipt.
        if (ucetMD.startsWith(u'2'))
            return u"P"_s;
        if (ucetD.startsWith(u'2'))
            return u"V"_s;
        const QString code = druh.trimmed().toUpper();
        if (ReceiptKinds().contains(code))
            return u"P"_s;
        if (ExpenseKinds().contains(code))
            return u"V"_s;
        // The last resort: fulfilment "U" means money coming in, "P" money going out. With any
        // other value the direction stays empty.
        const QString plneni = LookupStored(m_db, u"Lsdph.DB"_s, u"Plneni"_s, u"TypDPH"_s, typDph).toString();
        if (plneni == u"U"_s)
            return u"P"_s;
        if (plneni == u"P"_s)
            return u"V"_s;
        return {};
    }

    QString AgendaOfSeries(const QString& rada, const QString& ucet) const
    {
        // With no company open the kind of bookkeeping cannot be asked for, so the series falls to
        // internal documents.
        if (!m_ledger.IsFirmaOpen())
            return u"ID"_s;
        // In double entry the account comes before the name: series "X" on account 221100 is a
        // bank series. An account outside the four prefixes, or single entry, leaves it to the
        // name, where only exactly "D", "P", "V" or "B" count, after trimming and in any case.
        // "B1" would become "ID".
        if (m_ledger.IsDoubleEntry()) {
            if (ucet.startsWith(u"211"_s))
                return u"P"_s;
            if (ucet.startsWith(u"221"_s))
                return u"B"_s;
            if (ucet.startsWith(u"321"_s) || ucet.startsWith(u"311"_s))
                return u"PZ"_s;
        }
        const QString code = rada.trimmed().toUpper();
        if (code == u"D"_s || code == u"P"_s || code == u"V"_s)
            return u"P"_s;
        if (code == u"B"_s)
            return u"B"_s;
        return u"ID"_s;
    }

    // Removes the account's internal opening balance, which the series'
    // opening state replaces: the first on the debit side, else the first on
    // the credit side.
    void DeleteOpeningBalanceDocument(const QString& account)
    {
        const QString table = m_db.requireTable(u"CIntdokl.DB"_s);
        // The loop returns after the first document it removes, so a call deletes at most one. The
        // order by series and number makes that choice repeatable when several match.
        for (const QString& side : {u"UcetMD"_s, u"UcetD"_s}) {
            SqlBuilder q;
            q.raw(u"select "_s)
                .identList({u"DoklRada"_s, u"DoklCislo"_s})
                .raw(u" from "_s)
                .ident(table)
                .raw(u" where "_s)
                .append(SqlBuilder::equals({side}, {account}))
                .append(SqlBuilder::orderBy({u"DoklRada"_s, u"DoklCislo"_s}, {false, false}));
            // The key is copied out and the statement closed by its block before the delete runs,
            // so that no open read on the table stands in its way.
            QString rada, cislo;
            bool found = false;
            {
                db::Statement st = m_db.prepare(q);
                if (st.next()) {
                    found = true;
                    rada = st.text(0);
                    cislo = st.text(1);
                }
            }
            if (found) {
                m_db.exec(
                    SqlBuilder::remove(table, SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {rada, cislo})));
                return;
            }
        }
    }

    // Moves the series' next number above the numbers its documents in the
    // table use.
    void AdvancePastNumbers(const QString& rada, const QString& table)
    {
        SqlBuilder q;
        // The maximum is taken over text, which follows the numeric order as long as the numbers
        // are padded to the same length, as the opening documents are.
        q.raw(u"select max("_s)
            .ident(u"DoklCislo"_s)
            .raw(u") from "_s)
            .ident(m_db.requireTable(table))
            .raw(u" where "_s)
            .append(SqlBuilder::equals({u"DoklRada"_s}, {rada}));
        const QString last = m_db.scalar(q).toString();
        // No documents in the series means there is nothing to move past, and the next number
        // stays as it is.
        if (last.isEmpty())
            return;
        const dataset::TRefusal refusal = m_ledger.AdvanceNextDocumentNumber(rada, last);
        // A refusal is only logged. It does not raise the error count and does not stop the step
        // that called.
        if (refusal.IsRefused())
            data::WriteWorkLogLine(refusal.Message());
    }

    ledger::TdmL& m_ledger;
    TConversionRun& m_run;
    db::Database& m_db;
};

using TStepFn = bool (TLedgerSteps::*)(TFandData&, int&, const TImportProgressEvent&, int);

// Wraps a step method as the import routine that the catalog functions call, turning "finished"
// into 1 and "stopped by the user" into 0. The steps object is captured by reference, so it must
// live as long as the routine is used.
data::TImportRoutine Routine(TLedgerSteps& steps, TStepFn fn)
{
    return
        [&steps, fn](TFandData& file, TFandCatalog&, quint8, int, const TImportProgressEvent& onProgress, int& errors,
                     int progressStep) { return (steps.*fn)(file, errors, onProgress, progressStep) ? 1 : 0; };
}

// The order of the steps is part of the logic. Settings come first because the chart of accounts
// and the series read the currency, the opening kind and the initial balance account from them;
// the chart comes before the series, and addresses after the settings that hold the company's own
// code.
void ImportFromPelornDos(data::TdmAbs& module, TConversionRun& run)
{
    // A cast to a reference throws std::bad_cast when the module is not the ledger's, so the
    // conversion cannot go on with a wrong module.
    auto& ledger = dynamic_cast<ledger::TdmL&>(module);
    constexpr int stepCount = 20;
    if (!run.Table(0, stepCount, QString()))
        return;
    // The DOS edition's catalog is read as its last version.
    TPelorn5xCatalog own(run.CatalogFolder(), 13);
    TPelorn5xCatalog* catalog = run.PelornCatalog();
    // A catalog the run already holds is used as it is; only otherwise is the local one activated.
    // The local object is declared at function level because the pointer may refer to it until the
    // last step.
    if (!catalog) {
        own.SetActive(true);
        catalog = &own;
    }
    TLedgerSteps steps(ledger, run);
    const auto step = [&](int number, const QString& table, const data::TImportRoutine& routine) {
        data::RunPelorn5xCatalogImport(run, *catalog, table, number, stepCount, routine);
    };
    // Not made through Routine, because CompanySettings reports its progress once and takes no
    // progress step, so its signature does not fit TStepFn.
    step(2, u"GSHRPAR"_s,
         [&steps](TFandData& file, TFandCatalog&, quint8, int, const TImportProgressEvent& onProgress, int& errors,
                  int) { return steps.CompanySettings(file, errors, onProgress) ? 1 : 0; });
    step(3, u"GROZVRH"_s, Routine(steps, &TLedgerSteps::ChartOfAccounts));
    // The limit is the last line that gets both a gross and an adjustment row: 53 for "RZ", 60 for
    // "RP". The others pass -1 and have no pairs. "CF" and "DP" each stand here twice, and since
    // Formulas clears the statement first, the later file's rows replace the earlier one's.
    const struct {
        int number;
        const char16_t *table, *file, *vykazId;
        TLedgerSteps::TStatement kind;
        int limit;
    } statements[] = {
        {4, u"UVYKR", u"UVYKR.000", u"RZ", TLedgerSteps::TStatement::BalanceSheet, 53},
        {5, u"UVYKR", u"UVYKRAUD.000", u"RP", TLedgerSteps::TStatement::BalanceSheet, 60},
        {6, u"UVYKV", u"UVYKV.000", u"VZ", TLedgerSteps::TStatement::ProfitLoss, -1},
        {7, u"UVYKV", u"UVYKVAUD.000", u"VP", TLedgerSteps::TStatement::ProfitLoss, -1},
        {8, u"UVYKC", u"UVYKC.000", u"CF", TLedgerSteps::TStatement::Other, -1},
        {9, u"UVYKC", u"UVYKCAUD.000", u"CF", TLedgerSteps::TStatement::Other, -1},
        {10, u"UVYKD", u"UVYKD.000", u"DP", TLedgerSteps::TStatement::Other, -1},
        {11, u"UVYKD", u"UVYKDAUD.000", u"DP", TLedgerSteps::TStatement::Other, -1},
    };
    for (const auto& v : statements) {
        const QString title =
            v.kind == TLedgerSteps::TStatement::BalanceSheet ? u"Import algoritmu pro výkaz Rozvaha (RP,RZ)"_s
            : v.kind == TLedgerSteps::TStatement::ProfitLoss ? u"Import algoritmu pro Výkaz zisku a ztrát (VP,VZ)"_s
            : QStringView(v.vykazId) == u"CF" ? u"Import algoritmu pro Výkaz o peněžních tocích (CF)"_s
                                              : u"Import algoritmu Daň z příjmu právnické osoby (DP)"_s;
        // The forms of one statement share their layout and differ by file.
        data::RunPelorn5xCatalogImport(
            *catalog, {run.Root, run.CompanyDir, run.DataDir, QString::fromUtf16(v.table), QString::fromUtf16(v.file)},
            run.Option, v.number, stepCount,
            [&run](int current, int total, const QString& file) { return run.Table(current, total, file); },
            [&run](int current, int total, const QString& file) { return run.Record(current, total, file); }, run.Flag,
            [&steps, v, title](TFandData& file, TFandCatalog&, quint8, int, const TImportProgressEvent& onProgress,
                               int& errors, int progressStep) {
                // The entry and its title are captured by value, so the routine does not depend on
                // the loop variable.
                return steps.Formulas(file, errors, onProgress, progressStep, title, QString::fromUtf16(v.vykazId),
                                      v.kind, v.limit)
                           ? 1
                           : 0;
            });
    }
    step(12, u"GADRESY"_s, Routine(steps, &TLedgerSteps::Addresses));
    step(13, u"GADRUCT"_s, Routine(steps, &TLedgerSteps::AddressBankAccounts));
    step(14, u"GDOKLADY"_s, Routine(steps, &TLedgerSteps::DocumentSeries));
    const struct {
        int number;
        const char16_t *table, *title, *target, *oldCode, *code;
    } lists[] = {
        {15, u"GSTRED", u"Import seznamu středisek", u"Lstred.DB", u"Středisko", u"Stredisko"},
        {16, u"GVYKONY", u"Import seznamu výkonů", u"Lvykony.DB", u"Výkon", u"Vykon"},
        {17, u"GZAKAZKY", u"Import seznamu zakázek", u"Lzakazky.DB", u"Zakázka", u"Zakazka"},
    };
    for (const auto& l : lists)
        step(l.number, QString::fromUtf16(l.table),
             [&steps, l](TFandData& file, TFandCatalog&, quint8, int, const TImportProgressEvent& onProgress,
                         int& errors, int progressStep) {
                 // No refusal text is passed, which selects the DOS behaviour of CodeList: blank
                 // codes are not refused by the step itself.
                 return steps.CodeList(file, errors, onProgress, progressStep, QString::fromUtf16(l.title),
                                       QString::fromUtf16(l.target), QString::fromUtf16(l.oldCode), u"Název"_s,
                                       QString::fromUtf16(l.code))
                            ? 1
                            : 0;
             });
    step(18, u"GTEXTY"_s, Routine(steps, &TLedgerSteps::Texts));
    step(19, u"GDRUHY"_s, Routine(steps, &TLedgerSteps::PostingKinds));
    step(20, u"GSDPH"_s, Routine(steps, &TLedgerSteps::VatTypes));
    step(21, u"GMENY"_s, Routine(steps, &TLedgerSteps::Currencies));
}

// Has no settings step: VormDocumentSeries takes the currency from the LFirma.DB the company
// already has, and the company record is not changed.
void ImportFromVorm(data::TdmAbs& module, TConversionRun& run)
{
    auto& ledger = dynamic_cast<ledger::TdmL&>(module);
    constexpr int stepCount = 4;
    if (!run.Table(0, stepCount, QString()))
        return;
    TVormCatalog own(run.CatalogFolder(), run.Version);
    TVormCatalog* catalog = run.VormCatalog();
    if (!catalog) {
        own.SetActive(true);
        catalog = &own;
    }
    TLedgerSteps steps(ledger, run);
    data::RunVormCatalogImport(run, *catalog, u"ADRESY"_s, 1, stepCount, Routine(steps, &TLedgerSteps::VormAddresses));
    data::RunVormCatalogImport(run, *catalog, u"CISDRUH"_s, 2, stepCount,
                               Routine(steps, &TLedgerSteps::VormPostingKinds));
    data::RunVormCatalogImport(run, *catalog, u"CISDOKL"_s, 3, stepCount,
                               Routine(steps, &TLedgerSteps::VormDocumentSeries));
    data::RunVormCatalogImport(run, *catalog, u"CISVYKON"_s, 4, stepCount,
                               [&steps](TFandData& file, TFandCatalog&, quint8, int,
                                        const TImportProgressEvent& onProgress, int& errors, int progressStep) {
                                   // The last argument, the refusal text, makes CodeList refuse
                                   // blank codes with a log line, as the other steps for this
                                   // product do.
                                   return steps.CodeList(file, errors, onProgress, progressStep,
                                                         u"Import seznamu výkonů"_s, u"Lvykony.DB"_s, u"Vykon"_s,
                                                         u"NazevVykonu"_s, u"Vykon"_s,
                                                         u"Výkon s nevyplněným označením se nepřevádí"_s)
                                              ? 1
                                              : 0;
                               });
}

}  // namespace

// Registers both sources under the same entry "LDATA"; the source decides which function runs.
// This has to be called before a conversion looks the entry up.
void InstallLedgerConversion()
{
    data::InstallConversionEntry(u"LDATA"_s, data::TConversionSource::PelornDos, &ImportFromPelornDos);
    data::InstallConversionEntry(u"LDATA"_s, data::TConversionSource::Vorm, &ImportFromVorm);
}

// Keeps the bare pointer and takes no ownership. The caller has to keep the record alive while the
// steps run and can pass null to detach it. There is one pointer for the whole process, so two
// conversions cannot use different records at the same time.
void SetConvertedCompanyRecord(data::TBoFirma* firma) { g_firma = firma; }
data::TBoFirma* ConvertedCompanyRecord() { return g_firma; }

}  // namespace pelorn::exchange::conversion
