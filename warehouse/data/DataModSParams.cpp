/*
 * Reads the warehouse parameters, company settings, partners and price list values that the rest
 * of the warehouse module asks for, and writes the parameter row. The parameter getters all draw
 * on ReadSklParRecord, which loads the whole row and, inside a transaction, keeps a copy under the
 * transaction's serial. Field names are composed from a prefix and an item type, so the lists of
 * types decide both which columns are read and where a value stands in a returned list.
 * StoreSklParValues goes through the taSklPar dataset instead of a query. The remaining lookups
 * read single rows by key and keep nothing between calls.
 */
#include "warehouse/data/DataModSSklad.h"

#include "data/DataModUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TransactionSerial.h"

namespace pelorn::warehouse {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The item types in the order of the parameter groups.
const QStringList kGroupOrder = {u"Z"_s, u"V"_s, u"M"_s, u"P"_s, u"O"_s, u"L"_s, u"S"_s, u"N"_s};
// The item types in the order of the invoice kinds and texts.
const QStringList kInvoiceOrder = {u"Z"_s, u"V"_s, u"M"_s, u"P"_s, u"O"_s, u"L"_s, u"S"_s, u"N"_s, u"Q"_s};

// The parameter fields of a movement-type group, by item type.
QString GroupField(const QString& prefix, const QString& typ)
{
    // The column names follow two patterns: P with Z gives PTypPohybuZ, while IP with Z gives
    // IPTypPZ. The short form serves the transfer and inventory prefixes.
    if (prefix == u"P"_s || prefix == u"V"_s)
        return prefix + u"TypPohybu"_s + typ;
    return prefix + u"TypP"_s + typ;
}

QString InvoiceDruhField(bool isReceived, const QString& typ)
{
    // For a received invoice and type Z this gives PFDruhZ, for an issued one VFDruhZ. Zaokr is
    // passed as a type too and gives the rounding column.
    return (isReceived ? u"PF"_s : u"VF"_s) + u"Druh"_s + typ;
}
QString InvoiceTextField(bool isReceived, const QString& typ)
{
    return (isReceived ? u"PF"_s : u"VF"_s) + u"Text"_s + typ;
}

// The reading order of the parameter row.
QStringList SklParFields()
{
    // A parameter read by name elsewhere must be listed here or added in ReadSklParRecord, because
    // the record is defined from this list.
    QStringList f = {u"Sklad"_s,
                     u"PristiCisloCenPol"_s,
                     u"PristiPoradiPolozky"_s,
                     u"OznDealerCeny"_s,
                     u"Marze"_s,
                     u"MarzeD1"_s,
                     u"MarzeD2"_s,
                     u"MarzeD3"_s,
                     u"MarzeD4"_s,
                     u"AktualizaceNC"_s,
                     u"AktualizacePC"_s,
                     u"AktualizaceDC"_s,
                     u"AktualDodav"_s,
                     u"PocetMistPC"_s,
                     u"PocetMistMC"_s,
                     u"ZaokrPCNahoru"_s,
                     u"ZaokrMCNahoru"_s};
    // M stands before V here, unlike in kGroupOrder and kInvoiceOrder. That does no harm as long
    // as values are fetched by name and not by position.
    const QStringList readOrder = {u"Z"_s, u"M"_s, u"V"_s, u"P"_s, u"O"_s, u"L"_s, u"S"_s, u"N"_s};
    for (const QString& t : readOrder)
        f << u"PTypPohybu"_s + t;
    for (const QString& t : readOrder)
        f << u"VTypPohybu"_s + t;
    f << u"MetodaSkladu"_s << u"OceneniSkladu"_s << u"CenyBezDPH"_s << u"MinusProdej"_s;
    for (const bool received : {false, true}) {
        f << (received ? u"PFTextUD"_s : u"VFTextUD"_s);
        // X gets a kind and a text column here but is not in kInvoiceOrder, so the invoice getters
        // do not return it.
        for (const QString& t : readOrder + QStringList{u"X"_s})
            f << InvoiceDruhField(received, t) << InvoiceTextField(received, t);
        f << InvoiceDruhField(received, u"Zaokr"_s) << InvoiceTextField(received, u"Zaokr"_s);
    }
    f << u"ID"_s << u"UID"_s;
    for (const QString& prefix : {u"IP"_s, u"IV"_s, u"SP"_s, u"SV"_s})
        for (const QString& t : readOrder)
            f << GroupField(prefix, t);
    return f;
}

}  // namespace

// --- warehouse parameters ------------------------------------------------------------

bool TdmSSklad::ReadSklParRecord(TSRecord& values)
{
    db::Database& database = SharedDb();
    // Inside one transaction the row is read once: its writers forget it.
    const std::uint64_t serial = db::currentTransactionSerial(database);
    // Serial 0 means that no transaction is open, and then the row is read anew each time. Within
    // a transaction the copy counts only if its serial matches, so one left from an earlier
    // transaction is not used.
    if (serial != 0 && m_sklParOfUnit && m_sklParSerial == serial) {
        values = *m_sklParOfUnit;
        return true;
    }
    const QString stored = database.requireTable(taSklPar.TableName());
    // The Q kinds and texts are read with the rest; the full getters give them.
    static const QStringList fields = [] {
        QStringList all = SklParFields();
        all << u"VFDruhQ"_s << u"VFTextQ"_s << u"PFDruhQ"_s << u"PFTextQ"_s;
        return all;
    }();
    // The same list defines the record and the select, which keeps the columns and the record's
    // fields in step. It is static, so the names are put together once.
    values.Define(database, stored, fields);
    SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(stored);
    ReadFirstRow(q, values);
    if (serial != 0) {
        // A separate copy is kept because values belongs to the caller, who may change it.
        m_sklParOfUnit = std::make_unique<TSRecord>(values);
        m_sklParSerial = serial;
        // A part undone may have held a change of the row.
        if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
            unit->OnRollback([this] { ForgetSklParOfUnit(); });
    }
    return true;
}

// Has to be called after the parameter row changes within a transaction, or later reads in it
// would still return the old copy. The next read then goes to the database.
void TdmSSklad::ForgetSklParOfUnit()
{
    m_sklParOfUnit.reset();
    m_sklParSerial = 0;
}

bool TdmSSklad::GetSklParCenikDefaults(TSRecord& values) { return ReadSklParRecord(values); }

// Returns one movement type per item type, in the order of kGroupOrder. The list is filled with
// empty strings first, so its eight places exist on each path and callers can index it.
bool TdmSSklad::GetSklParTypyPohybu(bool isReceipt, bool isTransfer, bool isInventory, QStringList& types)
{
    types = QStringList(kGroupOrder.size(), QString());
    // A movement that is both a transfer and an inventory has no parameter group. The answer is a
    // list of empty types with true, without reading the row.
    if (isTransfer && isInventory)
        return true;
    // Transfer is tested first, then inventory, then the plain group. A receipt by transfer gives
    // SP, an inventory issue IV and a plain issue V.
    const QString prefix = isTransfer    ? (isReceipt ? u"SP"_s : u"SV"_s)
                           : isInventory ? (isReceipt ? u"IP"_s : u"IV"_s)
                                         : (isReceipt ? u"P"_s : u"V"_s);
    TSRecord par;
    const bool ok = ReadSklParRecord(par);
    for (int i = 0; i < kGroupOrder.size(); ++i)
        types[i] = par.Text(GroupField(prefix, kGroupOrder.at(i)));
    return ok;
}

bool TdmSSklad::GetSklParPTypyPohybu(QStringList& types) { return GetSklParTypyPohybu(true, false, false, types); }
bool TdmSSklad::GetSklParVTypyPohybu(QStringList& types) { return GetSklParTypyPohybu(false, false, false, types); }
bool TdmSSklad::GetSklParSPTypyPohybu(QStringList& types) { return GetSklParTypyPohybu(true, true, false, types); }
bool TdmSSklad::GetSklParSVTypyPohybu(QStringList& types) { return GetSklParTypyPohybu(false, true, false, types); }
bool TdmSSklad::GetSklParIPTypyPohybu(QStringList& types) { return GetSklParTypyPohybu(true, false, true, types); }
bool TdmSSklad::GetSklParIVTypyPohybu(QStringList& types) { return GetSklParTypyPohybu(false, false, true, types); }

// Picks one entry out of the group by the first letter of the item type. The result may be empty
// when the parameter is not filled in.
bool TdmSSklad::SklParTypPohybu(bool isReceipt, const QString& typPolozky, bool isTransfer, bool isInventory,
                                QString& typ)
{
    QStringList types;
    const bool ok = GetSklParTypyPohybu(isReceipt, isTransfer, isInventory, types);
    const QString first = typPolozky.left(1);
    // A letter outside the list, or an empty type, falls back to N. V gives index 1, while Q is
    // not found (-1) and takes the place of N, index 7.
    int index = kGroupOrder.indexOf(first);
    if (index < 0 || first == u"N"_s)
        index = kGroupOrder.indexOf(u"N"_s);
    typ = types.at(index);
    return ok;
}

// Returns the kinds in the order of kInvoiceOrder, nine entries with Q last. Callers find their
// entry by the position of the type in that same list.
bool TdmSSklad::GetSklParInvoiceDruhy(bool isReceived, QStringList& druhy)
{
    TSRecord par;
    const bool ok = ReadSklParRecord(par);
    druhy.clear();
    for (const QString& t : kInvoiceOrder)
        druhy << par.Text(InvoiceDruhField(isReceived, t));
    return ok;
}

// Works like GetSklParInvoiceDruhy for the item texts, and also returns the text of the document
// as a whole from the TextUD column.
bool TdmSSklad::GetSklParInvoiceTexty(bool isReceived, QString& textUD, QStringList& texty)
{
    TSRecord par;
    const bool ok = ReadSklParRecord(par);
    textUD = par.Text(isReceived ? u"PFTextUD"_s : u"VFTextUD"_s);
    texty.clear();
    for (const QString& t : kInvoiceOrder)
        texty << par.Text(InvoiceTextField(isReceived, t));
    return ok;
}

// Order of choice: the default when parameters are not to be used, then the parameter of the item
// type, then the default again if that parameter is blank.
QString TdmSSklad::SklParInvoiceItemDruh(bool isReceived, bool useParameters, const QString& typPolozky,
                                         const QString& defaultDruh)
{
    if (!useParameters)
        return defaultDruh;
    QStringList druhy;
    GetSklParInvoiceDruhy(isReceived, druhy);
    // The whole type is compared here, not its first letter as in SklParTypPohybu. Q has its own
    // entry at index 8; an unknown type takes that of N.
    int index = kInvoiceOrder.indexOf(typPolozky);
    if (index < 0)
        index = kInvoiceOrder.indexOf(u"N"_s);
    const QString druh = druhy.at(index);
    return druh.isEmpty() ? defaultDruh : druh;
}

// Unlike the kind, the text has no default to fall back on: a blank parameter is returned as an
// empty string.
QString TdmSSklad::SklParInvoiceItemText(bool isReceived, const QString& typPolozky)
{
    QString textUD;
    QStringList texty;
    GetSklParInvoiceTexty(isReceived, textUD, texty);
    int index = kInvoiceOrder.indexOf(typPolozky);
    if (index < 0)
        index = kInvoiceOrder.indexOf(u"N"_s);
    return texty.at(index);
}

bool TdmSSklad::GetSklParMetodaSkladu(QString& metoda)
{
    // B is the answer unless the row says otherwise. It comes with false when no company or
    // warehouse database is open, and with true when IsPU is false, in which case the parameter is
    // not read.
    metoda = u"B"_s;
    if (!m_ledger.IsFirmaOpen() || !dbS())
        return false;
    if (!IsPU())
        return true;
    TSRecord par;
    const bool ok = ReadSklParRecord(par);
    metoda = par.Text(u"MetodaSkladu"_s);
    return ok;
}

// Also tells GetCenikCeny how to work out a retail price that is not stored.
bool TdmSSklad::GetSklParCenyBezDPH()
{
    TSRecord par;
    ReadSklParRecord(par);
    return par.Bool(u"CenyBezDPH"_s);
}

bool TdmSSklad::GetSklParOceneniSkladu()
{
    TSRecord par;
    ReadSklParRecord(par);
    return par.Bool(u"OceneniSkladu"_s);
}

QString TdmSSklad::GetSklParOznDealerCeny()
{
    TSRecord par;
    ReadSklParRecord(par);
    return par.Text(u"OznDealerCeny"_s);
}

// --- company settings and partners ------------------------------------------------------------

QString TdmSSklad::GetFirmaMena() const { return m_ledger.FirmaString(u"Mena"_s); }
// The company getters ask the ledger on each call and keep no copy here, so a changed setting
// needs no refresh in this class.
bool TdmSSklad::GetFirmaDPHSlovensko() const { return m_ledger.FirmaBool(u"DPHSlovensko"_s); }
QString TdmSSklad::GetFirmaImplZpusobUctovani() const { return m_ledger.FirmaString(u"ImplZpusobUctovani"_s); }
QString TdmSSklad::GetFirmaImplKonSym() const { return m_ledger.FirmaString(u"ImplKonSym"_s); }
bool TdmSSklad::GetFirmaZaokDPHNahoru() const { return m_ledger.FirmaBool(u"ZaokDPHNahoru"_s); }
bool TdmSSklad::GetFirmaPrepMenyPomerem() const { return m_ledger.FirmaBool(u"PrepMenyPomerem"_s); }
int TdmSSklad::GetFirmaSplatnostPohl() const { return m_ledger.FirmaInt(u"SplatnostPohl"_s); }
bool TdmSSklad::GetFirmaPocitatDPHZPol() const { return m_ledger.FirmaBool(u"PocitatDPHZPol"_s); }
int TdmSSklad::GetFirmaZaokCelkem() const { return m_ledger.FirmaInt(u"ZaokCelkem"_s); }
bool TdmSSklad::GetFirmaStrediska() const { return m_ledger.FirmaBool(u"Strediska"_s); }
bool TdmSSklad::GetFirmaVykony() const { return m_ledger.FirmaBool(u"Vykony"_s); }
bool TdmSSklad::GetFirmaZakazky() const { return m_ledger.FirmaBool(u"Zakazky"_s); }
bool TdmSSklad::GetFirmaPouzitCiziMeny() const { return m_ledger.FirmaBool(u"PouzitCiziMeny"_s); }
QDate TdmSSklad::GetFirmaObdobiDPHOd() const { return m_ledger.FirmaDate(u"ObdobiDPHOd"_s); }
QDate TdmSSklad::GetFirmaObdobiDPHDo() const { return m_ledger.FirmaDate(u"ObdobiDPHDo"_s); }
// Decides in GetSklParMetodaSkladu whether the stored method counts at all.
bool TdmSSklad::IsPU() const { return m_ledger.IsDoubleEntry(); }

QString TdmSSklad::ZpusobUhradyText(const QString& zpusob)
{
    static const QList<QPair<QString, QString>> texts = {
        {u"B"_s, u"Bankovním převodem"_s},
        {u"H"_s, u"Hotově"_s},
        {u"D"_s, u"Dobírkou"_s},
        {u"Z"_s, u"Vzájemným zápočtem"_s},
        {u"P"_s, u"Poštovní poukázkou"_s},
        {u"O"_s, u"Zálohou"_s},
        {u"K"_s, u"Kartou"_s},
        {u"J"_s, u"Jinak"_s},
    };
    // The comparison is exact, so a lower-case or padded code ends at the text for an undetermined
    // method, as an empty one does.
    for (const auto& [code, text] : texts)
        if (code == zpusob)
            return text;
    return u"Neurčeno"_s;
}

// Reads the address row of one partner. If there is none, the result is a default TSPartner, and
// the caller has to judge by its contents.
TSPartner TdmSSklad::ReadPartnerFromAdresy(const QString& firma)
{
    TSPartner p;
    db::Database& database = SharedDb();
    const QString stored = database.requireTable(m_ledger.taAdresy.TableName());
    TSRecord row;
    // The order matters twice: the loop below assigns columns by position, and the null test for
    // Splatnost uses the fixed index 14, its place in this list counted from 0. A name inserted
    // before it means changing that index.
    const QStringList fields = {u"Nazev"_s,       u"Oddeleni"_s, u"Titul"_s,   u"KrestniJmeno"_s,  u"Prijmeni"_s,
                                u"ZaPrijmenim"_s, u"Ulice"_s,    u"PSC"_s,     u"Misto"_s,         u"Stat"_s,
                                u"ICO"_s,         u"DIC"_s,      u"TypCeny"_s, u"UrokZProdleni"_s, u"Splatnost"_s,
                                u"BaUcet"_s,      u"KodBanky"_s, u"SpecSym"_s, u"PlatDPH"_s};
    row.Define(database, stored, fields);
    SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(stored);
    q.where(SqlBuilder::equals({u"Firma"_s}, {firma}));
    db::Statement st = database.prepare(q);
    if (!st.next())
        return p;
    for (int i = 0; i < fields.size(); ++i)
        row.Assign(i, st.value(i));
    p.Nazev = row.Text(u"Nazev"_s);
    p.Oddeleni = row.Text(u"Oddeleni"_s);
    p.Titul = row.Text(u"Titul"_s);
    p.KrestniJmeno = row.Text(u"KrestniJmeno"_s);
    p.Prijmeni = row.Text(u"Prijmeni"_s);
    p.ZaPrijmenim = row.Text(u"ZaPrijmenim"_s);
    // The full name is not stored; it is joined from the title, first name, surname and the part
    // after the surname.
    p.CeleJmeno = data::JoinWithSpaces(p.Titul, p.KrestniJmeno, p.Prijmeni, p.ZaPrijmenim);
    p.Ulice = row.Text(u"Ulice"_s);
    p.PSC = row.Text(u"PSC"_s);
    p.Misto = row.Text(u"Misto"_s);
    p.Stat = row.Text(u"Stat"_s);
    p.ICO = row.Text(u"ICO"_s);
    p.DIC = row.Text(u"DIC"_s);
    p.TypCeny = row.Text(u"TypCeny"_s);
    p.UrokZProdleni = row.Float(u"UrokZProdleni"_s);
    // An empty due period reads as none.
    p.Splatnost = st.isNull(14) ? -1 : row.Int(u"Splatnost"_s);
    p.BaUcet = row.Text(u"BaUcet"_s);
    p.KodBanky = row.Text(u"KodBanky"_s);
    p.SpecSym = row.Text(u"SpecSym"_s);
    p.PlatDPH = row.Bool(u"PlatDPH"_s);
    return p;
}

// --- lookups ------------------------------------------------------------------------------------

bool TdmSSklad::GetCenikCeny(const QString& sklad, const QString& polozkaSkladu, TSCenikCeny& ceny, double& cenaMC)
{
    // Both outputs are cleared first, so an unknown item gives false with zero prices.
    ceny = TSCenikCeny();
    cenaMC = 0.0;
    TSRecord item;
    if (!ReadCenikRecord(sklad, polozkaSkladu, item))
        return false;
    ceny.NakupniCena = item.Float(u"NakupniCena"_s);
    ceny.ProdejniCena = item.Float(u"ProdejniCena"_s);
    ceny.CenaD1 = item.Float(u"CenaD1"_s);
    ceny.CenaD2 = item.Float(u"CenaD2"_s);
    ceny.CenaD3 = item.Float(u"CenaD3"_s);
    ceny.CenaD4 = item.Float(u"CenaD4"_s);
    ceny.SkladovaCena = item.Float(u"SkladovaCena"_s);
    ceny.MC = item.Float(u"MC"_s);
    // A stored MC wins. A zero counts as not given, and the price is then worked out from
    // ProdejniCena with the item's VAT rate; in that case ceny.MC stays 0 and only cenaMC carries
    // the result.
    if (ceny.MC != 0.0) {
        cenaMC = ceny.MC;
    } else {
        // The number of places is passed negated, so a PocetMistMC of 2 goes in as -2.
        cenaMC = data::RoundPriceWithVat(-item.Int(u"PocetMistMC"_s), GetSklParCenyBezDPH(),
                                         item.Bool(u"ZaokrNahoruMC"_s), ceny.ProdejniCena, item.Float(u"ESazbaDPHp"_s));
    }
    return true;
}

bool TdmSSklad::GetCenikStavy(const QString& sklad, const QString& polozkaSkladu, double& mnozstvi, double& minMnozstvi,
                              double& objednano, double& rezervace, double& blokace)
{
    TSRecord item;
    const bool found = ReadByKey(taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozkaSkladu},
                                 {u"Mnozstvi"_s, u"MinMnozstvi"_s, u"Objednano"_s, u"Rezervace"_s, u"Blokace"_s}, item);
    // The outputs are set whether or not the item was found; the return value tells the two cases
    // apart.
    mnozstvi = item.Float(u"Mnozstvi"_s);
    minMnozstvi = item.Float(u"MinMnozstvi"_s);
    objednano = item.Float(u"Objednano"_s);
    rezervace = item.Float(u"Rezervace"_s);
    blokace = item.Float(u"Blokace"_s);
    return found;
}

bool TdmSSklad::GetCenikZakazRozpoctu(const QString& sklad, const QString& polozkaSkladu)
{
    // An empty item number is answered without a query, as in the two price getters that follow.
    if (polozkaSkladu.isEmpty())
        return false;
    TSRecord item;
    // The result of ReadByKey is dropped, so the caller gets no sign that the item is missing from
    // the price list.
    ReadByKey(taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozkaSkladu}, {u"ZakazRozpoctu"_s}, item);
    return item.Bool(u"ZakazRozpoctu"_s);
}

double TdmSSklad::GetCenikCenaRecykl(const QString& sklad, const QString& polozkaSkladu)
{
    if (polozkaSkladu.isEmpty())
        return 0.0;
    TSRecord item;
    ReadByKey(taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozkaSkladu}, {u"CenaRecykl"_s}, item);
    return item.Float(u"CenaRecykl"_s);
}

double TdmSSklad::GetCenikAOdmeny(const QString& sklad, const QString& polozkaSkladu)
{
    if (polozkaSkladu.isEmpty())
        return 0.0;
    TSRecord item;
    ReadByKey(taCenik, {u"Sklad"_s, u"PolozkaSkladu"_s}, {sklad, polozkaSkladu}, {u"AOdmeny"_s}, item);
    return item.Float(u"AOdmeny"_s);
}

// All three flags must agree. A type with Prevod and Prijem set matches (true, true, false) only
// if its PocStav is not set.
bool TdmSSklad::TypPohybuMatches(const QString& typPohybu, bool prevod, bool prijem, bool pocStav)
{
    TSRecord typ;
    GetTypPohybuInfo(typPohybu, typ);
    return typ.Bool(u"Prevod"_s) == prevod && typ.Bool(u"Prijem"_s) == prijem && typ.Bool(u"PocStav"_s) == pocStav;
}

namespace {

// Reads the document type of a series for the two tests below. They compare it with a single
// letter exactly, so an empty type fails both.
QString RadaTypDokladu(db::Database& database, const QString& stored, const QString& rada)
{
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"TypDokladu"_s).raw(u" from "_s).ident(stored);
    q.where(SqlBuilder::equals({u"Rada"_s}, {rada}));
    return database.scalar(q).toString();
}

}  // namespace

bool TdmSSklad::IsRadaTypDokladuI(const QString& rada)
{
    return RadaTypDokladu(SharedDb(), SharedDb().requireTable(m_ledger.taDoklRady.TableName()), rada) == u"I"_s;
}

bool TdmSSklad::IsRadaTypDokladuS(const QString& rada)
{
    return RadaTypDokladu(SharedDb(), SharedDb().requireTable(m_ledger.taDoklRady.TableName()), rada) == u"S"_s;
}

namespace {

// Reads one column of a VAT type. The column name is a parameter, so each question about a type
// costs its own query and the caller converts the value.
QVariant SDphValue(db::Database& database, const QString& stored, const QString& typDPH, const QString& field)
{
    SqlBuilder q;
    q.raw(u"select "_s).ident(field).raw(u" from "_s).ident(stored).where(SqlBuilder::equals({u"TypDPH"_s}, {typDPH}));
    return database.scalar(q);
}

}  // namespace

bool TdmSSklad::IsTypDPHZahranicni(const QString& typDPH)
{
    return SDphValue(SharedDb(), SharedDb().requireTable(m_ledger.taSDph.TableName()), typDPH, u"Zahranicni"_s)
        .toBool();
}

bool TdmSSklad::IsTypDPHEU(const QString& typDPH)
{
    return SDphValue(SharedDb(), SharedDb().requireTable(m_ledger.taSDph.TableName()), typDPH, u"EU"_s).toBool();
}

bool TdmSSklad::IsTypDPHTaxed(const QString& typDPH)
{
    const QString stored = SharedDb().requireTable(m_ledger.taSDph.TableName());
    // One of the two columns filled in is enough. Trimming makes a value of spaces count as empty,
    // and the second query runs only when the first column is blank.
    return !SDphValue(SharedDb(), stored, typDPH, u"ERadekDanZx"_s).toString().trimmed().isEmpty() ||
           !SDphValue(SharedDb(), stored, typDPH, u"ERadekDanSx"_s).toString().trimmed().isEmpty();
}

QString TdmSSklad::ZdrojObjednavkyText(const QString& zdroj)
{
    if (zdroj == u"I"_s)
        return u"Importováno"_s;
    if (zdroj == u"E"_s)
        return u"E-obchod"_s;
    return u"Ručně"_s;
}

bool TdmSSklad::IsStockDocumentType(const QString& typDokladu)
{
    return typDokladu == u"F"_s || typDokladu == u"D"_s || typDokladu == u"J"_s;
}

// Writes the named values into the parameter row, creating it if the table is empty. Names and
// values are applied in the given order, so a name that occurs twice keeps its last value.
void TdmSSklad::StoreSklParValues(const std::vector<std::pair<QString, QVariant>>& values)
{
    // The table must be open before the two calls below. The refresh comes before the test for an
    // empty table, so that a row added from elsewhere is edited and a second one is not appended.
    if (!taSklPar.Active())
        taSklPar.Open();
    taSklPar.CheckBrowseMode();
    taSklPar.Refresh();
    try {
        if (taSklPar.IsEmpty()) {
            taSklPar.Append();
        } else {
            taSklPar.First();
            taSklPar.Edit();
        }
        for (const auto& [name, value] : values) {
            dataset::TField* field = taSklPar.FieldByName(name);
            // Text for a string field goes in through SetText; other pairs, such as a number or a
            // string meant for a field of another type, go through SetValue.
            if (value.typeId() == QMetaType::QString && field->DataType() == dataset::TFieldType::ftString)
                field->SetText(value.toString());
            else
                field->SetValue(value);
        }
        taSklPar.Post();
    } catch (...) {
        // A failure in a field or in Post can leave the row in edit or insert state. Cancelling
        // returns the shared table to browsing, and the exception still reaches the caller.
        if (taSklPar.State() != dataset::TDataSetState::dsBrowse)
            taSklPar.Cancel();
        throw;
    }
}

}  // namespace pelorn::warehouse
