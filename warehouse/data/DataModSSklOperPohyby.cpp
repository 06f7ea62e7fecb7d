/*
 * Turns the lines of stock documents into stock movements. Header and line values are read through
 * a field reader, so the same code serves the open datasets and rows of a query.
 * SklOperLineMovements alone decides which movements a line has; one path then saves them through
 * SavePohybRow, the other inserts them directly for a rebuild. A bulk writer can be opened around
 * the direct path: it places shared state on the module, which fixes settings, time stamp and
 * statement text and counts the keys, and its Finish has to be called after the last line.
 */
#include "warehouse/data/DataModSSklad.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSklOperMovements.h"
#include "warehouse/data/QSkladRules.h"

#include <QDateTime>
#include <QHash>

#include <cmath>
#include <stdexcept>

namespace pelorn::warehouse {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

QString TextOf(const TSFieldReader& field, const QString& name) { return field(name).toString(); }
double Float(const TSFieldReader& field, const QString& name) { return field(name).toDouble(); }
bool Flag(const TSFieldReader& field, const QString& name) { return field(name).toBool(); }
// Tells a missing value from zero. Converting the variant alone would turn both into 0.
bool IsNull(const QVariant& value) { return !value.isValid() || value.isNull(); }

// The movement fields every kind of line fills alike.
TSPohybRow CommonRow(const TSklOperHeaderValues& h, const TSklOperLineValues& p)
{
    // Direction, movement type, accounts, transfer and opening flags, SmerToku and AditMnozstvi
    // are not set here, because they depend on the document type; each branch of
    // SklOperLineMovements has to fill them. Series and number come from the line, the joined
    // designation from the header.
    TSPohybRow row;
    row.DoklRada = p.DoklSRada;
    row.DoklCislo = p.DoklSCislo;
    row.Doklad = h.DokladS;
    row.Agenda = h.Agenda;
    row.Datum = h.KdyUskutUP;
    row.Stornovano = h.Stornovano;
    row.Poznamka = p.Poznamka;
    row.Firma = h.Firma;
    row.FirmaNazev = h.FirmaNazev;
    row.FirmaOddeleni = h.FirmaOddeleni;
    row.FirmaJmeno = h.FirmaJmeno;
    row.FirmaUlice = h.FirmaUlice;
    row.FirmaPSC = h.FirmaPSC;
    row.FirmaMisto = h.FirmaMisto;
    row.FirmaStat = h.FirmaStat;
    row.FirmaICO = h.FirmaICO;
    row.FirmaDIC = h.FirmaDIC;
    row.Sklad = p.Sklad;
    row.PolozkaSkladu = p.PolozkaSkladu;
    row.Nazev = p.Text;
    row.Mnozstvi = p.Mnozstvi;
    row.Jednotka = p.Jednotka;
    row.JednotkovaCena = p.JednCena;
    row.ZaklJednVJedn = p.ZaklJednVJedn;
    row.Stredisko = p.Stredisko;
    row.Vykon = p.Vykon;
    row.Zakazka = p.Zakazka;
    row.KlicPol = p.Klic;
    return row;
}

}  // namespace

// Takes a copy of the header that no longer depends on the source, so the rebuild can read all
// headers and close its query before it goes on to the lines.
TSklOperHeaderValues TSklOperHeaderValues::Read(const TSFieldReader& f)
{
    TSklOperHeaderValues h;
    h.DokladS = TextOf(f, u"DokladS"_s);
    h.Agenda = TextOf(f, u"Agenda"_s);
    h.TypDokladu = TextOf(f, u"TypDokladu"_s);
    h.Sklad = TextOf(f, u"Sklad"_s);
    h.Faktura = TextOf(f, u"Faktura"_s);
    h.KdyUskutUP = f(u"KdyUskutUP"_s).toDate();
    h.Stornovano = Flag(f, u"Stornovano"_s);
    h.Firma = TextOf(f, u"Firma"_s);
    h.FirmaNazev = TextOf(f, u"FirmaNazev"_s);
    h.FirmaOddeleni = TextOf(f, u"FirmaOddeleni"_s);
    h.FirmaJmeno = TextOf(f, u"FirmaJmeno"_s);
    h.FirmaUlice = TextOf(f, u"FirmaUlice"_s);
    h.FirmaPSC = TextOf(f, u"FirmaPSC"_s);
    h.FirmaMisto = TextOf(f, u"FirmaMisto"_s);
    h.FirmaStat = TextOf(f, u"FirmaStat"_s);
    h.FirmaICO = TextOf(f, u"FirmaICO"_s);
    h.FirmaDIC = TextOf(f, u"FirmaDIC"_s);
    return h;
}

// Reads by field name, so the source may hold the columns in any order and have further ones. The
// fields ending in P describe the receipt side of a transfer and have a meaning only there.
TSklOperLineValues TSklOperLineValues::Read(const TSFieldReader& f)
{
    TSklOperLineValues p;
    p.DoklSRada = TextOf(f, u"DoklSRada"_s);
    p.DoklSCislo = TextOf(f, u"DoklSCislo"_s);
    p.Klic = f(u"Klic"_s).toInt();
    p.KlicSkladP = f(u"KlicSkladP"_s).toInt();
    p.Sklad = TextOf(f, u"Sklad"_s);
    p.PolozkaSkladu = TextOf(f, u"PolozkaSkladu"_s);
    p.Text = TextOf(f, u"Text"_s);
    p.TypPolozky = TextOf(f, u"TypPolozky"_s);
    p.Jednotka = TextOf(f, u"Jednotka"_s);
    p.Pohyb = TextOf(f, u"Pohyb"_s);
    p.NazevPohybu = TextOf(f, u"NazevPohybu"_s);
    p.UcetMD = TextOf(f, u"UcetMD"_s);
    p.UcetDal = TextOf(f, u"UcetDal"_s);
    p.Stredisko = TextOf(f, u"Stredisko"_s);
    p.Vykon = TextOf(f, u"Vykon"_s);
    p.Zakazka = TextOf(f, u"Zakazka"_s);
    p.Poznamka = TextOf(f, u"Poznamka"_s);
    // An inventory line not yet counted has a null quantity, which differs from a count of 0. The
    // flag keeps that difference after the conversion to a number.
    const QVariant mnozstvi = f(u"Mnozstvi"_s);
    p.MnozstviNull = IsNull(mnozstvi);
    p.Mnozstvi = mnozstvi.toDouble();
    // A null factor counts as 1, so the unit is taken as the base unit itself. A stored 0 stays 0
    // and is refused by SklOperLineMovements.
    p.ZaklJednVJedn = IsNull(f(u"ZaklJednVJedn"_s)) ? 1.0 : Float(f, u"ZaklJednVJedn"_s);
    p.JednCena = Float(f, u"JednCena"_s);
    p.AditMnozstvi = Float(f, u"AditMnozstvi"_s);
    p.PCMnozstvi = Float(f, u"PCMnozstvi"_s);
    p.Prijem = Flag(f, u"Prijem"_s);
    p.PocStav = Flag(f, u"PocStav"_s);
    p.Prevod = Flag(f, u"Prevod"_s);
    p.Inventura = Flag(f, u"Inventura"_s);
    p.Odepisovat = Flag(f, u"Odepisovat"_s);
    p.Uctovano = Flag(f, u"Uctovano"_s);
    p.DokladUctA = TextOf(f, u"DokladUctA"_s);
    p.DatumUctA = f(u"DatumUctA"_s).toDate();
    p.SkladP = TextOf(f, u"SkladP"_s);
    p.PolozkaSkladuP = TextOf(f, u"PolozkaSkladuP"_s);
    p.TextP = TextOf(f, u"TextP"_s);
    p.JednotkaP = TextOf(f, u"JednotkaP"_s);
    p.PohybP = TextOf(f, u"PohybP"_s);
    p.StrediskoP = TextOf(f, u"StrediskoP"_s);
    p.VykonP = TextOf(f, u"VykonP"_s);
    p.ZakazkaP = TextOf(f, u"ZakazkaP"_s);
    p.MnozstviP = Float(f, u"MnozstviP"_s);
    p.ZaklJednVJednP = IsNull(f(u"ZaklJednVJednP"_s)) ? 1.0 : Float(f, u"ZaklJednVJednP"_s);
    p.JednCenaP = Float(f, u"JednCenaP"_s);
    return p;
}

// Gives the quantity a line takes out of stock, in base units and as a positive number. Receipts,
// inventories and items that are not written off give 0, as does any document type besides N, R
// and S. Three boxes of 12 on an issue give 3 * 12 = 36.
double TSklOperLineValues::IssuedBaseQuantity(const TSklOperHeaderValues& header) const
{
    if (!Odepisovat || Inventura || Prijem || header.TypDokladu == u"I"_s)
        return 0.0;
    if (header.TypDokladu != u"N"_s && header.TypDokladu != u"R"_s && header.TypDokladu != u"S"_s)
        return 0.0;
    return Mnozstvi * ZaklJednVJedn;
}

// --- the one builder --------------------------------------------------------------------------------

bool TdmSSklad::SklOperLineMovements(const TSklOperHeaderValues& h, const TSklOperLineValues& p, TSklOperMovements& out,
                                     QString& errorText)
{
    // Builds the movements in memory without saving any. True with no rows means that the line has
    // nothing to book, which is not a failure; false comes with a text in errorText. Both outputs
    // are cleared first, so they can be reused from line to line.
    out = TSklOperMovements();
    errorText.clear();
    // Written as a negation so that a value that is not a number is refused along with zero and
    // negative ones.
    if (!(p.ZaklJednVJedn > 0.0)) {
        errorText = ZaklJednVJednError();
        return false;
    }
    const QString& typ = h.TypDokladu;
    // Ordinary documents give one movement per line, with direction, type and accounts taken
    // straight from the line. Only here is the invoice number copied to the movement.
    if (typ == u"N"_s || typ == u"R"_s) {
        TSPohybRow row = CommonRow(h, p);
        row.Prijem = p.Prijem;
        row.TypPohybu = p.Pohyb;
        row.NazevPohybu = p.NazevPohybu;
        row.UcetMD = p.UcetMD;
        row.UcetDal = p.UcetDal;
        row.Prevod = false;
        row.PocatecniStav = p.PocStav;
        row.SmerToku = p.Prijem ? 1 : -1;
        row.AditMnozstvi = data::SignedQuantity(p.Prijem, p.Mnozstvi, p.ZaklJednVJedn);
        row.Faktura = h.Faktura;
        out.Rows.push_back(row);
        return true;
    }
    if (typ == u"I"_s) {
        // Not counted yet, so there is no difference to book and any earlier movement stays as it
        // is.
        if (p.MnozstviNull)
            return true;
        // The count agrees with the recorded stock, so no movement is due. An earlier count may
        // have left one, however, and the flag asks the writer to remove it.
        if (p.PCMnozstvi == p.Mnozstvi) {
            out.RemoveEarlier = true;
            return true;
        }
        // Equal quantities have left above, so this is true only for a real surplus. It picks the
        // default movement type for the item type.
        const bool surplus = p.Mnozstvi >= p.PCMnozstvi;
        QString typPohybu;
        SklParTypPohybu(surplus, p.TypPolozky, false, true, typPohybu);
        TSRecord info;
        const bool known = !typPohybu.isEmpty() && GetTypPohybuInfo(typPohybu, info);
        // When the movement type is known, its own Prijem flag decides the direction; the sign of
        // the difference is used only when the type is missing or not found.
        const bool prijem = known ? info.Bool(u"Prijem"_s) : surplus;
        const QString ucet = info.Text(u"Ucet"_s);
        TSPohybRow row = CommonRow(h, p);
        row.Prijem = prijem;
        row.TypPohybu = typPohybu;
        row.NazevPohybu = info.Text(u"Nazev"_s);
        // The movement carries the size of the difference, and the direction goes into SmerToku.
        // With a recorded 10 and a counted 7 the quantity is 3 and, for an issue type, SmerToku is
        // -1 and AditMnozstvi is -3.
        const double difference = std::abs(p.Mnozstvi - p.PCMnozstvi);
        row.Mnozstvi = difference;
        // The line's account is the stock account. A surplus debits it against the account of the
        // movement type, a shortage credits it, so the two change places. Lines without an account
        // leave both sides empty.
        if (!p.UcetMD.isEmpty()) {
            row.UcetMD = prijem ? p.UcetMD : ucet;
            row.UcetDal = prijem ? ucet : p.UcetMD;
        }
        // The opening-stock flag follows the line writer: an inventory
        // difference is never opening stock.
        row.PocatecniStav = false;
        row.Prevod = false;
        row.SmerToku = prijem ? 1 : -1;
        row.AditMnozstvi = row.SmerToku * difference;
        out.Rows.push_back(row);
        return true;
    }
    if (typ == u"S"_s) {
        // The line's own target warehouse goes before the one in the header.
        const QString target = !p.SkladP.isEmpty() ? p.SkladP : h.Sklad;
        // A line that names a target item brings its own item, unit, quantity and price for the
        // receipt. Without one the same item code is received in the target warehouse.
        const bool ownTarget = !p.PolozkaSkladuP.isEmpty();
        // The check is repeated here although CheckSklOperPErrors has it too, because the rebuild
        // calls this method without running the checks.
        if ((ownTarget ? p.SkladP : target) == p.Sklad) {
            errorText = u"Výdejový sklad musí být jiný než sklad pro příjem. Změňte sklad výdeje."_s;
            return false;
        }
        // The receipt's factor matters only when the line supplies its own receipt values;
        // otherwise the factor checked at the top is used for both.
        if (ownTarget && !(p.ZaklJednVJednP > 0.0)) {
            errorText = ZaklJednVJednError();
            return false;
        }
        // Asks the writer to copy the price list item to the target warehouse before it saves the
        // movements. Nothing is created here.
        if (!ownTarget)
            out.CreateInSklad = target;
        // Both movements carry the header's partner, as the line writer
        // gives them.
        TSPohybRow issue = CommonRow(h, p);
        issue.Prijem = false;
        issue.TypPohybu = p.Pohyb;
        issue.NazevPohybu = p.NazevPohybu;
        issue.UcetMD = p.UcetMD;
        issue.UcetDal = p.UcetDal;
        issue.Prevod = p.Prevod;
        issue.PocatecniStav = p.PocStav;
        issue.SmerToku = -1;
        // The stock change in base units, negative for the issue: 2 boxes of 12 give -24.
        issue.AditMnozstvi = -(p.Mnozstvi * p.ZaklJednVJedn);
        out.Rows.push_back(issue);

        // The receipt uses the type given on the line or else the default for a transfer receipt
        // of this item type. If neither gives a type, the name and the credit account stay empty.
        QString typPohybu = p.PohybP;
        if (typPohybu.isEmpty())
            SklParTypPohybu(true, p.TypPolozky, true, false, typPohybu);
        TSRecord info;
        if (!typPohybu.isEmpty())
            GetTypPohybuInfo(typPohybu, info);
        TSPohybRow receipt = CommonRow(h, p);
        receipt.Prijem = true;
        // The receipt is tied to the line by KlicSkladP, while the issue uses Klic. This is what
        // tells the two movements of one line apart.
        receipt.KlicPol = p.KlicSkladP;
        receipt.TypPohybu = typPohybu;
        receipt.NazevPohybu = info.Text(u"Nazev"_s);
        if (ownTarget) {
            receipt.Sklad = p.SkladP;
            receipt.PolozkaSkladu = p.PolozkaSkladuP;
            receipt.Nazev = p.TextP;
            receipt.Mnozstvi = p.MnozstviP;
            receipt.Jednotka = p.JednotkaP;
            receipt.JednotkovaCena = p.JednCenaP;
            receipt.ZaklJednVJedn = p.ZaklJednVJednP;
        } else {
            // Quantity, unit, price and factor stay those of the issue, as filled by CommonRow, so
            // the amount received equals the amount issued.
            receipt.Sklad = target;
        }
        // The account credited by the issue is debited by the receipt, so the value passes through
        // the same account on its way between the warehouses.
        receipt.UcetMD = p.UcetDal;
        receipt.UcetDal = info.Text(u"Ucet"_s);
        // The receipt side has its own centre, activity and job. They replace those copied from
        // the issue even when they are empty.
        receipt.Stredisko = p.StrediskoP;
        receipt.Vykon = p.VykonP;
        receipt.Zakazka = p.ZakazkaP;
        receipt.Prevod = p.Prevod;
        receipt.PocatecniStav = p.PocStav;
        receipt.SmerToku = 1;
        // Uses the receipt's own quantity and factor, so the units of the two sides may differ: 2
        // boxes of 12 issued and 24 single pieces received give -24 and +24.
        receipt.AditMnozstvi = receipt.Mnozstvi * receipt.ZaklJednVJedn;
        out.Rows.push_back(receipt);
        return true;
    }
    // A document type not handled above has no movements and is no error.
    return true;
}

// --- the line writer --------------------------------------------------------------------------------

bool TdmSSklad::WriteSklOperPohyby(const QString& agenda, QString& errorText, QString& warningText)
{
    // Reads the records the two datasets stand on now, including edits not yet stored there. The
    // agenda comes from the caller and replaces the one in the header.
    const auto header = [this](const QString& name) { return taSklOperH.FieldByName(name)->Value(); };
    const auto line = [this](const QString& name) { return taSklOperP.FieldByName(name)->Value(); };
    TSklOperHeaderValues h = TSklOperHeaderValues::Read(header);
    h.Agenda = agenda;
    return WriteSklOperLinePohyby(h, TSklOperLineValues::Read(line), errorText, warningText);
}

// Saves the movements of one line. False means nothing was kept and errorText gives the reason;
// warningText can be filled while the result is true. Documents of another agenda than SO are
// passed over as done.
bool TdmSSklad::WriteSklOperLinePohyby(const TSklOperHeaderValues& h, const TSklOperLineValues& p, QString& errorText,
                                       QString& warningText)
{
    errorText.clear();
    warningText.clear();
    if (h.Agenda != u"SO"_s)
        return true;
    TSklOperMovements movements;
    if (!SklOperLineMovements(h, p, movements, errorText))
        return false;
    // The inventory line now agrees with the stock, so a movement from an earlier count has to go.
    // If there is none, nothing is left to do. The stock change of the stored movement is handed
    // over with the deletion.
    if (movements.RemoveEarlier) {
        TSRecord found;
        if (ReadPohybRecordByDoklad(p.DoklSRada, p.DoklSCislo, h.Agenda, p.Klic, found)) {
            bool notFound = false;
            QString message;
            // A failed removal is reported as a warning and does not stop the line from being
            // saved.
            if (!DeletePohybyOfDokladItem(p.Sklad, p.PolozkaSkladu, p.DoklSRada, p.DoklSCislo, h.Agenda, h.KdyUskutUP,
                                          p.Klic, found.Float(u"AditMnozstvi"_s), false, 0, QString(), notFound,
                                          message))
                warningText = message;
        }
        return true;
    }
    if (movements.Rows.empty())
        return true;
    db::Database& database = SharedDb();
    // The issue and the receipt of a transfer (with the target item when it
    // is made here) go together or not at all.
    return RunInSavepointUnit(
        database,
        [&] {
            // The target item must exist before the receipt is saved, so the copy comes ahead of
            // the movements. It is in the same unit and is undone with them if one of them fails.
            if (!movements.CreateInSklad.isEmpty()) {
                QStringList messages;
                CopyCenikItemToSklad(p.Sklad, movements.CreateInSklad, p.PolozkaSkladu, messages);
            }
            for (const TSPohybRow& row : movements.Rows) {
                QString pohybError, cenikError;
                // The first failing movement ends the unit. Its own error text goes before the one
                // from the price list.
                if (!SavePohybRow(row, pohybError, cenikError)) {
                    errorText = pohybError.isEmpty() ? cenikError : pohybError;
                    return false;
                }
            }
            return true;
        },
        [&](const db::EngineError& e) { errorText = e.message(); });
}

// --- the rebuild ------------------------------------------------------------------------------------

bool TdmSSklad::GenerateOperationItemPohyby(const QString& agenda)
{
    // Adds the movements of the current line through the direct path. It does not look for earlier
    // ones, so a second call for the same line adds them again; the caller has to remove the old
    // movements first.
    const auto header = [this](const QString& name) { return taSklOperH.FieldByName(name)->Value(); };
    const auto line = [this](const QString& name) { return taSklOperP.FieldByName(name)->Value(); };
    TSklOperHeaderValues h = TSklOperHeaderValues::Read(header);
    h.Agenda = agenda;
    // Reading and writing are both covered, so missing key generators, which
    // AppendSklOperLinePohyby reports by an exception, come out as false here.
    try {
        return AppendSklOperLinePohyby(h, TSklOperLineValues::Read(line));
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// The fields of a movement row that the rebuild writes; the stock price
// follows them when the valuation is off.
const QStringList& AppendedPohybFields()
{
    // The order is binding: AppendSklOperLinePohyby lists its values in the same sequence and the
    // two are matched by position only. Built once and shared by all calls.
    static const QStringList fields = {
        u"Klic"_s,       u"PorusCasPosl"_s,   u"DoklRada"_s,      u"DoklCislo"_s,     u"KlicPol"_s,
        u"Doklad"_s,     u"Agenda"_s,         u"Datum"_s,         u"TypPohybu"_s,     u"NazevPohybu"_s,
        u"Sklad"_s,      u"PolozkaSkladu"_s,  u"Nazev"_s,         u"Stornovano"_s,    u"Mnozstvi"_s,
        u"Jednotka"_s,   u"JednotkovaCena"_s, u"ZaklJednVJedn"_s, u"Stredisko"_s,     u"Vykon"_s,
        u"Zakazka"_s,    u"Poznamka"_s,       u"Prevod"_s,        u"PocatecniStav"_s, u"Firma"_s,
        u"FirmaNazev"_s, u"FirmaOddeleni"_s,  u"FirmaJmeno"_s,    u"FirmaUlice"_s,    u"FirmaPSC"_s,
        u"FirmaMisto"_s, u"FirmaStat"_s,      u"FirmaICO"_s,      u"FirmaDIC"_s,      u"Faktura"_s,
        u"Celkem"_s,     u"UcetMD"_s,         u"UcetDal"_s,       u"SmerToku"_s,      u"AditMnozstvi"_s,
        u"Zauctovano"_s, u"DatumUctA"_s,      u"DokladUct"_s,     u"UID"_s,           u"Zmeneno"_s};
    return fields;
}

}  // namespace

// Opens the bulk mode by placing its state on the module; from then on NextPohybKey and
// AppendSklOperLinePohyby use it by themselves. Valuation, method and time stamp are read once, so
// all rows of the run agree. One writer at a time: a second one would replace the state of the
// first. The owner must outlive this object.
TdmSSklad::TPohybBulk::TPohybBulk(TdmSSklad& owner) : m_owner(owner)
{
    auto state = std::make_unique<TPohybBulkState>();
    state->Oceneni = owner.GetSklParOceneniSkladu();
    state->MethodA = owner.SklOperMethodA();
    state->Zmeneno = QDateTime::currentDateTime();
    owner.m_pohybBulk = std::move(state);
}

// Ends the bulk mode even when an exception skips Finish, so later single lines do not go on
// counting from old keys. The generator is not synchronised here.
TdmSSklad::TPohybBulk::~TPohybBulk() { m_owner.m_pohybBulk.reset(); }

void TdmSSklad::TPohybBulk::Finish()
{
    // Does nothing when the state is already gone, so a second call does no harm. If no key was
    // handed out there is nothing to synchronise.
    TPohybBulkState* state = m_owner.m_pohybBulk.get();
    // The generator then stands after the last key handed out.
    if (state && state->NextKey > 0 && data::dmLsys)
        data::dmLsys->SyncKeyGenerator(&m_owner.taPohyby);
    // Later appends outside the bulk run take their keys one by one from the generator again.
    m_owner.m_pohybBulk.reset();
}

int TdmSSklad::NextPohybKey()
{
    // In a bulk writer the first key comes from the generator, whose row
    // this write locks until the caller's unit of work ends: no one else
    // takes a movement key meanwhile, so the following keys are counted
    // here and the generator is brought after them by Finish.
    if (!m_pohybBulk)
        return data::dmLsys->KeyGenNext(taPohyby.TableName());
    // Zero means that no key was taken yet, so a run without movements never touches the
    // generator.
    if (m_pohybBulk->NextKey == 0)
        m_pohybBulk->NextKey = data::dmLsys->KeyGenNext(taPohyby.TableName());
    // Hands out the current value and moves on: a first key of 501 is followed by 502 and 503, and
    // NextKey then holds 504.
    return m_pohybBulk->NextKey++;
}

// Inserts the movements of one line without SavePohybRow. Unlike WriteSklOperLinePohyby it opens
// no unit of its own, so the caller has to provide one if the two rows of a transfer are to stand
// or fall together. It does not act on RemoveEarlier or CreateInSklad either.
bool TdmSSklad::AppendSklOperLinePohyby(const TSklOperHeaderValues& h, const TSklOperLineValues& p)
{
    TSklOperMovements movements;
    QString errorText;
    if (!SklOperLineMovements(h, p, movements, errorText))
        return false;
    if (movements.Rows.empty())
        return true;
    // Checked only after the empty case, so lines without movements pass even without key
    // generators.
    if (!data::dmLsys)
        throw std::logic_error("TdmS: no key generators");
    const bool oceneni = m_pohybBulk ? m_pohybBulk->Oceneni : GetSklParOceneniSkladu();
    // Under method A a line already posted passes its posting date and document on to the
    // movement. A rebuild therefore does not turn posted movements into unposted ones.
    const bool posted = (m_pohybBulk ? m_pohybBulk->MethodA : SklOperMethodA()) && p.Uctovano;
    db::Database& database = SharedDb();
    const QString stored = database.requireTable(taPohyby.TableName());
    // The extra column stands last, which lets the stock price simply be appended to the values
    // below.
    static const QStringList unvalued = QStringList(AppendedPohybFields()) << u"SkladovaCena"_s;
    const QStringList& fields = oceneni ? AppendedPohybFields() : unvalued;
    for (const TSPohybRow& row : movements.Rows) {
        // One value for each name in AppendedPohybFields, in the same order. A change in one list
        // has to be made in the other as well.
        QVariantList values = {NextPohybKey(),
                               false,
                               row.DoklRada,
                               row.DoklCislo,
                               row.KlicPol,
                               row.Doklad,
                               row.Agenda,
                               row.Datum,
                               row.TypPohybu,
                               row.NazevPohybu,
                               row.Sklad,
                               row.PolozkaSkladu,
                               row.Nazev,
                               row.Stornovano,
                               row.Mnozstvi,
                               row.Jednotka,
                               row.JednotkovaCena,
                               row.ZaklJednVJedn,
                               row.Stredisko,
                               row.Vykon,
                               row.Zakazka,
                               row.Poznamka,
                               row.Prevod,
                               row.PocatecniStav,
                               row.Firma,
                               row.FirmaNazev,
                               row.FirmaOddeleni,
                               row.FirmaJmeno,
                               row.FirmaUlice,
                               row.FirmaPSC,
                               row.FirmaMisto,
                               row.FirmaStat,
                               row.FirmaICO,
                               row.FirmaDIC,
                               row.Faktura,
                               data::PohybLineTotal(row.JednotkovaCena, row.Mnozstvi),
                               row.UcetMD,
                               row.UcetDal,
                               row.SmerToku,
                               row.AditMnozstvi,
                               posted,
                               posted ? QVariant(p.DatumUctA) : QVariant(),
                               posted ? QVariant(p.DokladUctA) : QVariant(),
                               data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant(),
                               m_pohybBulk ? m_pohybBulk->Zmeneno : QDateTime::currentDateTime()};
        // With valuation off, the movement takes the present stock price from the price list,
        // looked up by the row's own warehouse, so the receipt of a transfer gets the price of the
        // target item.
        if (!oceneni) {
            TSRecord item;
            ReadByKey(taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {row.Sklad, row.PolozkaSkladu}, {u"SkladovaCena"_s},
                      item);
            values << item.Float(u"SkladovaCena"_s);
        }
        // A single row is written at once; only a bulk run uses the shared statement and the
        // queue.
        if (!m_pohybBulk) {
            database.exec(SqlBuilder::insert(stored, fields, values));
            continue;
        }
        // One text for every row; its values are bound and queued.
        if (m_pohybBulk->InsertSql.isEmpty())
            m_pohybBulk->InsertSql = SqlBuilder::insert(stored, fields, values).sql();
        database.queue(m_pohybBulk->InsertSql, values);
    }
    return true;
}

// Reads the lines of one document from the table in the order of their keys, which is also the
// order in which their movements are created. A document without lines gives an empty vector.
std::vector<TSklOperLineValues> TdmSSklad::ReadSklOperLines(const QString& rada, const QString& cislo)
{
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select * from "_s).ident(database.requireTable(taSklOperP.TableName()));
    q.where(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
    q.append(SqlBuilder::orderBy({u"Klic"_s}, {false}));
    std::vector<TSklOperLineValues> lines;
    db::Statement st = database.prepare(q);
    // Each field's column found once, not again on every line.
    QHash<QString, int> columns;
    // Fits the field reader, so TSklOperLineValues::Read works on a query row as it does on a
    // dataset. It refers to the statement and the column cache, and must not be used after this
    // method returns.
    const auto value = [&](const QString& n) {
        auto it = columns.constFind(n);
        if (it == columns.cend())
            it = columns.insert(n, st.columnIndex(n));
        return st.value(*it);
    };
    while (st.next())
        lines.push_back(TSklOperLineValues::Read(value));
    return lines;
}

bool TdmSSklad::RebuildSklOperPohyby(QString& errorText)
{
    // Throws away all movements of the SO agenda and makes them again from the stored documents,
    // all in one unit, so a failure brings the old movements back. A bulk writer opened by the
    // caller is used throughout; opening and finishing it is left to the caller.
    errorText.clear();
    db::Database& database = SharedDb();
    const QString headers = database.requireTable(taSklOperH.TableName());
    const QString pohyby = database.requireTable(taPohyby.TableName());
    return RunInSavepointUnit(
        database,
        [&] {
            // The deletion comes first, as the lines are only appended and would otherwise be
            // doubled. Movements of other agendas stay.
            database.exec(SqlBuilder::remove(pohyby, SqlBuilder::equals({u"Agenda"_s}, {u"SO"_s})));
            SqlBuilder hq;
            hq.raw(u"select * from "_s)
                .ident(headers)
                .raw(u" order by "_s)
                .identList({u"DoklSRada"_s, u"DoklSCislo"_s});
            std::vector<TSklOperHeaderValues> heads;
            // Runs parallel to heads, with the same index for the same document. It is needed
            // because TSklOperHeaderValues holds only the joined designation, while the lines are
            // found by series and number.
            std::vector<std::pair<QString, QString>> keys;
            {
                db::Statement st = database.prepare(hq);
                while (st.next()) {
                    heads.push_back(
                        TSklOperHeaderValues::Read([&](const QString& n) { return st.value(st.columnIndex(n)); }));
                    keys.emplace_back(st.value(st.columnIndex(u"DoklSRada"_s)).toString(),
                                      st.value(st.columnIndex(u"DoklSCislo"_s)).toString());
                }
            }
            for (std::size_t i = 0; i < heads.size(); ++i) {
                for (const TSklOperLineValues& p : ReadSklOperLines(keys[i].first, keys[i].second)) {
                    // Items that are not written off have no stock movements, so their lines are
                    // passed over and not counted as failures.
                    if (!p.Odepisovat)
                        continue;
                    if (!AppendSklOperLinePohyby(heads[i], p)) {
                        // Names the document that could not be rebuilt. The detailed reason from
                        // SklOperLineMovements stays inside AppendSklOperLinePohyby, so the
                        // designation is what the user gets to find the faulty line.
                        errorText = heads[i].DokladS;
                        return false;
                    }
                }
            }
            return true;
        },
        [&](const db::EngineError& e) { errorText = e.message(); });
}

}  // namespace pelorn::warehouse
