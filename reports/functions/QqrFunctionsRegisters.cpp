/*
 * Implements the report functions that turn codes from a template into names, signs, marks,
 * captions and partner details. Each call takes an argument list and starts by checking the kinds
 * it needs, giving the error result on a mismatch. The work then goes to a shared helper: OneText
 * for one text argument, LedgerName for a lookup of the ledger module, LedgerText for a direct
 * query, Caption for wording that depends on the company's kind. Nothing is stored here between
 * calls. The open company and the ledger module are looked up again at each evaluation, so a
 * missing company mostly gives an empty text and not a failure.
 */
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QGRegisters.h"
#include "documents/data/DataModC.h"
#include "foundation/FStrUtils.h"
#include "foundation/QGGenUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepLedgerHelpers.h"
#include "reports/functions/QqrFunctionsGeneral.h"

namespace pelorn::reports::functions::general {

using namespace Qt::Literals::StringLiterals;

namespace {

// The pointer is tested before the call, so this also answers for a module that does not exist
// yet. Code that dereferences ledger::dmL relies on this test having passed first.
bool LedgerIsOpen() { return ledger::dmL && ledger::dmL->IsFirmaOpen(); }

// The cast gives null both for no current company and for a current object of another type, so
// callers must test the result before using it.
const data::TBoFirma* OpenFirma() { return dynamic_cast<const data::TBoFirma*>(data::CurrentFirma()); }

// Field of the first row of a ledger table whose key fields equal the
// values, by a bound query of its own: the table's current row stays where
// it is. Empty when no row matches or no company is open.
QString LedgerText(const TFTable& table, const QString& field, const QStringList& keys, const QVariantList& values)
{
    // This guards the query only. A caller that names a table through ledger::dmL must make the
    // same test beforehand, since forming that reference already needs the module.
    if (!LedgerIsOpen())
        return {};
    db::Database* database = table.Database();
    if (!database || !database->isOpen())
        return {};
    // The query uses the name under which the database knows the table. A table that is not found
    // ends in an empty text instead of a failed statement.
    const QString name = database->findTable(table.TableName());
    if (name.isEmpty())
        return {};
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(field).raw(u" from "_s).ident(name);
    // Keys and values are paired by position, so both lists must have the same length and order.
    q.where(db::SqlBuilder::equals(keys, values));
    db::Statement st = database->prepare(q);
    // The select has no ordering, so the keys should identify a single row. With several matches
    // the database decides which one comes first.
    return st.next() ? st.text(0) : QString();
}

// A function of one text argument giving a text.
template <class F>
TQrValue OneText(const TArgs& a, F f)
{
    // The argument is read without a size check, so a function built on this must be registered
    // with at least one argument. A number is refused here, not converted to text.
    if (!IsText(a[0]))
        return TQrValue::Error();
    return TQrValue::String(f(a[0].Text));
}

// A name of the ledger's registers by its code; empty without a company.
template <class Lookup>
TQrValue LedgerName(const TArgs& a, Lookup lookup)
{
    // The member pointer is applied only after the ledger test. The kind of the argument is
    // checked earlier still, so a wrong argument is an error even with no company open.
    return OneText(a, [&](const QString& code) { return LedgerIsOpen() ? (ledger::dmL->*lookup)(code) : QString(); });
}

// The caption of a company's column: the household's or the others'; empty
// with no company open.
TQrValue Caption(const QString& household, const QString& other)
{
    const data::TBoFirma* firma = OpenFirma();
    if (!firma)
        return TQrValue::String(QString());
    return TQrValue::String(firma->IsDomacnost() ? household : other);
}

}  // namespace

// An empty list counts as all text, so this does not prove that an argument is present.
bool AllText(const TArgs& args)
{
    for (const TQrValue& v : args)
        if (!IsText(v))
            return false;
    return true;
}

// --- chart of accounts and bookkeeping captions -----------------------------------------------

TQrValue NazevTridy(const TArgs& a, TQrEvalContext&)
{
    // The test cannot be left to LedgerText: its first argument, ledger::dmL->taTridy, would be
    // reached through the module before that function's own check runs.
    return OneText(a, [](const QString& trida) {
        return LedgerIsOpen() ? LedgerText(ledger::dmL->taTridy, u"Nazev"_s, {u"Trida"_s}, {trida}) : QString();
    });
}

TQrValue TypUctuRVZ(const TArgs& a, TQrEvalContext&)
{
    // Only the first character decides. An empty text has none to read, so a space is passed in
    // its place.
    return OneText(a, [](const QString& typ) { return BalanceOrResultKind(typ.isEmpty() ? QChar(u' ') : typ.at(0)); });
}

TQrValue NazevTypuUctu(const TArgs& a, TQrEvalContext&)
{
    // The codes are compared exactly, so a lower-case "r" or an empty text falls through to the
    // last name.
    return OneText(a, [](const QString& typ) {
        if (typ == u"R"_s)
            return u"Rozvahové účty"_s;
        if (typ == u"V"_s)
            return u"Výsledkové účty"_s;
        if (typ == u"Z"_s)
            return u"Závěrkové účty"_s;
        return u"Ostatní účty"_s;
    });
}

TQrValue RozvrhNazevTypuUctu(const TArgs& a, TQrEvalContext&)
{
    // The letters differ in meaning from those of NazevTypuUctu: "V" is Výnosy here and Výsledkové
    // účty there, so the two tables cannot be merged.
    return OneText(a, [](const QString& typ) {
        if (typ == u"A"_s)
            return u"Aktiva"_s;
        if (typ == u"P"_s)
            return u"Pasiva"_s;
        if (typ == u"N"_s)
            return u"Náklady"_s;
        if (typ == u"V"_s)
            return u"Výnosy"_s;
        return u"Ostatní účty"_s;
    });
}

// The signs of the trial balance and of the balance by the account type:
// each function lists only its own two negative types.
TQrValue UDZnamPredv(const TArgs& a, TQrEvalContext&)
{
    if (!IsText(a[0]))
        return TQrValue::Error();
    // "P" and "N" give -1, while "V", "A" and unknown types give 1.
    return TQrValue::Floating(a[0].Text == u"P"_s || a[0].Text == u"N"_s ? -1.0 : 1.0);
}

TQrValue UDZnamOb(const TArgs& a, TQrEvalContext&)
{
    if (!IsText(a[0]))
        return TQrValue::Error();
    // Here "V" takes the place of "N": "P" and "V" give -1, and "N" gives 1.
    return TQrValue::Floating(a[0].Text == u"P"_s || a[0].Text == u"V"_s ? -1.0 : 1.0);
}

TQrValue NazevTypuUzavOp(const TArgs& a, TQrEvalContext&)
{
    return OneText(a, [](const QString& typ) { return documents::TdmC::GetUzavOpTypeName(typ); });
}

TQrValue NazevTypuSloupce(const TArgs& a, TQrEvalContext&)
{
    return OneText(a, [](const QString& typ) { return ledger::SloupecTypText(typ); });
}

TQrValue GetSloupceNazev(const TArgs& a, TQrEvalContext&) { return OneText(a, GetSloupecNazev); }

TQrValue RozvrhNazev(const TArgs& a, TQrEvalContext&) { return LedgerName(a, &ledger::TdmL::LookupUcetNazev); }
TQrValue GetStredNazev(const TArgs& a, TQrEvalContext&) { return LedgerName(a, &ledger::TdmL::LookupStrediskoNazev); }
TQrValue GetZakazkyNazev(const TArgs& a, TQrEvalContext&) { return LedgerName(a, &ledger::TdmL::LookupZakazkaNazev); }
TQrValue GetVykonyNazev(const TArgs& a, TQrEvalContext&) { return LedgerName(a, &ledger::TdmL::LookupVykonNazev); }

// --- VAT marks ------------------------------------------------------------------------------------

// The mark of the rate whose abbreviation is Z among the VAT parameters
// valid at the date D; empty for an empty D, without reading them.
TQrValue OznDPH(const TArgs& a, TQrEvalContext&)
{
    if (!AllText(a))
        return TQrValue::Error();
    // A date of blanks counts as empty. This is settled before the databases are tested, so an
    // empty date gives an empty text even when they are not set.
    const QString date = a[0].Text.trimmed();
    if (date.isEmpty())
        return TQrValue::String(QString());
    // An unreadable date raises EConvertError here and does not become an error result. A time
    // after the date is dropped.
    const QDate day = ReadDateText(date).date();
    if (!data::GeneralDatabasesSet())
        return TQrValue::Error();
    data::TVatParams vat;
    data::GetVatParamsAtDate(day, vat);
    const QString& z = a[1].Text;
    // The comparisons run in this order, so if two rates shared an abbreviation the earlier one
    // would give the mark. An unknown abbreviation gives an empty text.
    if (z == vat.ZkrDPHz)
        return TQrValue::String(vat.OznDPHz);
    if (z == vat.ZkrDPHs)
        return TQrValue::String(vat.OznDPHs);
    if (z == vat.ZkrDPH0)
        return TQrValue::String(vat.OznDPH0);
    return TQrValue::String(QString());
}

TQrValue OznDPHSaz(const TArgs& a, TQrEvalContext&)
{
    // Whole and floating numbers are both accepted, and the decimal sign is a comma: 12.5 becomes
    // "12,5%".
    if (!a[0].IsNumber())
        return TQrValue::Error();
    return TQrValue::String(FloatToStrGeneral(a[0].AsNumber(), u',') + u"%"_s);
}

TQrValue OznDPH0(const TArgs&, TQrEvalContext&) { return TQrValue::String(u"--"_s); }

// --- documents ----------------------------------------------------------------------------------

TQrValue DatSplatByDokl(const TArgs& a, TQrEvalContext&)
{
    // The third argument must be a whole number, as in VarSymByDokl, but only the two texts enter
    // this lookup.
    if (!IsText(a[0]) || !IsText(a[1]) || !IsInteger(a[2]))
        return TQrValue::Error();
    return TQrValue::String(DueDateTextOfDocument(a[0].Text, a[1].Text));
}

TQrValue VarSymByDokl(const TArgs& a, TQrEvalContext&)
{
    if (!IsText(a[0]) || !IsText(a[1]) || !IsInteger(a[2]))
        return TQrValue::Error();
    return TQrValue::String(VarSymOfDocument(a[0].Text, a[1].Text, a[2].Int));
}

// --- the company's kind and captions ------------------------------------------------------------

TQrValue IsJednoduche(const TArgs&, TQrEvalContext&)
{
    const data::TBoFirma* firma = OpenFirma();
    // With no company the test stops at the null pointer and the answer is false, so false does
    // not prove that the company is of another kind.
    return TQrValue::Logical(firma && firma->IsJU());
}

TQrValue IsDomaci(const TArgs&, TQrEvalContext&)
{
    const data::TBoFirma* firma = OpenFirma();
    return TQrValue::Logical(firma && firma->IsDomacnost());
}

TQrValue IsPodvojne(const TArgs&, TQrEvalContext&)
{
    const data::TBoFirma* firma = OpenFirma();
    return TQrValue::Logical(firma && firma->IsPU());
}

TQrValue CapSloupec(const TArgs&, TQrEvalContext&) { return Caption(u"Skupina"_s, u"Sloupec"_s); }
TQrValue CapStredisko(const TArgs&, TQrEvalContext&) { return Caption(u"Místo"_s, u"Středisko"_s); }
TQrValue CapVykon(const TArgs&, TQrEvalContext&) { return Caption(u"Činnost"_s, u"Výkon"_s); }
TQrValue CapZakazka(const TArgs&, TQrEvalContext&) { return Caption(u"Osoba"_s, u"Zakázka"_s); }

TQrValue CaptionFirmy(const TArgs&, TQrEvalContext&) { return TQrValue::String(CompanyAddressLine()); }

// --- bank accounts and the address book ------------------------------------------------------------

TQrValue CalcFullBaUcet(const TArgs& a, TQrEvalContext&)
{
    if (!AllText(a))
        return TQrValue::Error();
    return TQrValue::String(AccountWithBankCode(a[0].Text, a[1].Text));
}

// The account as prefix and number of sixteen digits, without the dash.
TQrValue NormBaUcet(const TArgs& a, TQrEvalContext&)
{
    // If the normalised account is 000019-0000000123, the result is 0000190000000123: six digits
    // of prefix, then ten of number.
    return OneText(a, [](const QString& account) { return ledger::NormalizeBankAccountNumber(account).remove(u'-'); });
}

TQrValue MistoBanky(const TArgs& a, TQrEvalContext&)
{
    if (!AllText(a))
        return TQrValue::Error();
    // Needed before taFirmaUct is reached through the module. Account and bank code together form
    // the key, in the order of the two arguments.
    if (!LedgerIsOpen())
        return TQrValue::String(QString());
    return TQrValue::String(
        LedgerText(ledger::dmL->taFirmaUct, u"Misto"_s, {u"BaUcet"_s, u"KodBanky"_s}, {a[0].Text, a[1].Text}));
}

TQrValue NazevFirmy(const TArgs& a, TQrEvalContext&) { return OneText(a, GetAdresaNazevByFirma); }

TQrValue GetAdresyNazevInformativni(const TArgs& a, TQrEvalContext&)
{
    return LedgerName(a, &ledger::TdmL::LookupAdresyNazevInformativni);
}

TQrValue GetAdresyUlice(const TArgs& a, TQrEvalContext&) { return LedgerName(a, &ledger::TdmL::LookupAdresyUlice); }
TQrValue GetAdresyPSC(const TArgs& a, TQrEvalContext&) { return LedgerName(a, &ledger::TdmL::LookupAdresyPSC); }
TQrValue GetAdresyMisto(const TArgs& a, TQrEvalContext&) { return LedgerName(a, &ledger::TdmL::LookupAdresyMisto); }
TQrValue GetAdresyTelefon(const TArgs& a, TQrEvalContext&) { return LedgerName(a, &ledger::TdmL::LookupAdresyTelefon); }
TQrValue GetAdresyMobil(const TArgs& a, TQrEvalContext&) { return LedgerName(a, &ledger::TdmL::LookupAdresyMobil); }
TQrValue GetAdresyEmail(const TArgs& a, TQrEvalContext&) { return LedgerName(a, &ledger::TdmL::LookupAdresyEmail); }
TQrValue GetAdresyFax(const TArgs& a, TQrEvalContext&) { return OneText(a, GetAdresaFaxByFirma); }
TQrValue GetAdresyBaUcet(const TArgs& a, TQrEvalContext&) { return LedgerName(a, &ledger::TdmL::LookupAdresyBaUcet); }
TQrValue GetAdresyKodBanky(const TArgs& a, TQrEvalContext&)
{
    return LedgerName(a, &ledger::TdmL::LookupAdresyKodBanky);
}

// The partner's payment term in days; 0 for an unknown partner or an empty
// term, as for a partner without one.
TQrValue GetAdresySplatnost(const TArgs& a, TQrEvalContext&)
{
    if (!IsText(a[0]))
        return TQrValue::Error();
    // A result of 0 cannot tell an unknown partner from a stored term of zero days.
    return TQrValue::Integer(GetAdresaSplatnostByFirma(a[0].Text));
}

}  // namespace pelorn::reports::functions::general
