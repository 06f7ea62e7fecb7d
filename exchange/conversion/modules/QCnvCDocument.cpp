/*
 * Writes one converted old record into the document tables of a company. The caller fills a
 * TConvertedDocument, and AppendConvertedDocument chooses the tables by agenda and writes under a
 * savepoint, so a refused insert takes the whole document with it. Each row is gathered in a
 * TDocumentRow, where helpers add the shared fields, the VAT block and the partner's address, and
 * then goes out through InsertRow. The account, kind and partner lookups run on the same Database
 * object as the writes, and nothing is remembered from one call to the next.
 */
#include "exchange/conversion/modules/QCnvCDocument.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

namespace pelorn::exchange::conversion {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Null when there is no current user, so a run without one stores no user id.
QVariant ConvertingUserId() { return data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant(); }

// An invalid date is stored as null, never as an invalid date value.
QVariant DateOrNull(const QDateTime& value) { return value.isValid() ? QVariant(value) : QVariant(); }

// The fields of a row, filled in turn.
struct TDocumentRow {
    // The two lists run in parallel: the value at index i belongs to the field at index i. Set is
    // the one place that appends to them.
    QStringList fields;
    QVariantList values;
    // Returns the row so that calls can be chained. It doesn't look for an earlier entry, so a
    // field set twice would appear twice in the insert.
    TDocumentRow& Set(const QString& field, const QVariant& value)
    {
        fields << field;
        values << value;
        return *this;
    }
};

// The VAT date alone decides. With DPHz 210 but no DatumDPH the row gets just ZpracovatDPH =
// false: the amount is dropped and the other VAT columns are left out of the insert.
void SetVatBlock(TDocumentRow& row, const TConvertedDocument& d)
{
    const bool vat = d.DatumDPH.isValid();
    row.Set(u"ZpracovatDPH"_s, vat);
    if (!vat)
        return;
    // Looked up for the VAT date, not the document's date, because the two can fall under
    // different rates.
    double sazbaZ = 0, sazbaS = 0;
    data::GetVatRatesAtDocDate(d.DatumDPH.date(), sazbaZ, sazbaS);
    row.Set(u"DatumDPH"_s, d.DatumDPH);
    row.Set(u"TypDPH"_s, d.TypDPH);
    row.Set(u"ZaklDPHz"_s, d.ZaklDPHz);
    row.Set(u"DPHz"_s, d.DPHz);
    row.Set(u"ZaklDPHs"_s, d.ZaklDPHs);
    row.Set(u"DPHs"_s, d.DPHs);
    row.Set(u"BezDane"_s, d.BezDane);
    row.Set(u"ESazbaDPHz"_s, sazbaZ);
    row.Set(u"ESazbaDPHs"_s, sazbaS);
}

// The fields that a cash document and an internal document share.
TDocumentRow DocumentRow(const TConvertedDocument& d)
{
    TDocumentRow row;
    row.Set(u"Doklad"_s, d.Doklad);
    row.Set(u"DoklRada"_s, d.DoklRada);
    row.Set(u"DoklCislo"_s, d.DoklCislo);
    row.Set(u"DokladS"_s, d.DokladS);
    row.Set(u"DoklSRada"_s, d.DoklSRada);
    row.Set(u"DoklSCislo"_s, d.DoklSCislo);
    row.Set(u"TypDokladuS"_s, d.TypDokladuS);
    row.Set(u"KdyVystaveno"_s, DateOrNull(d.Datum));
    row.Set(u"KdyUcPripad"_s, DateOrNull(d.Datum));
    // remove() changes the string in place, so it works on a copy and the document keeps its
    // slashes: "2007/15" is stored as "200715".
    row.Set(u"VarSym"_s, QString(d.VarSym).remove(u'/'));
    row.Set(u"ParZnak"_s, d.ParZnak);
    row.Set(u"UcetMD"_s, d.UcetMD);
    row.Set(u"UcetD"_s, d.UcetD);
    row.Set(u"Text"_s, d.Text);
    row.Set(u"Druh"_s, d.Druh);
    row.Set(u"Sloupec"_s, d.Sloupec);
    row.Set(u"Firma"_s, d.Firma);
    row.Set(u"Castka"_s, d.Castka);
    row.Set(u"CastkaVlastni"_s, d.CastkaVlastni);
    row.Set(u"SmerPlatby"_s, d.SmerPlatby);
    row.Set(u"Kurz"_s, d.Kurz);
    row.Set(u"KurzMn"_s, d.KurzMn);
    SetVatBlock(row, d);
    row.Set(u"Stredisko"_s, d.Stredisko);
    row.Set(u"Vykon"_s, d.Vykon);
    row.Set(u"Zakazka"_s, d.Zakazka);
    row.Set(u"Poznamka"_s, d.Poznamka);
    row.Set(u"ZpusobUctovani"_s, d.ZpusobUctovani);
    row.Set(u"Uctovano"_s, ConvertedPostedState(d));
    row.Set(u"UID"_s, ConvertingUserId());
    row.Set(u"Zmeneno"_s, QDateTime::currentDateTime());
    return row;
}

}  // namespace

// An empty code returns before any query, so an address row with a blank Firma is never taken for
// the partner.
TPartner PartnerOf(db::Database& database, const QString& firma)
{
    TPartner p;
    if (firma.isEmpty())
        return p;
    // The columns are read back by position, so this order is tied to the indexes below: 0 is
    // Nazev, 1 to 4 are the parts of the person's name, 5 is Oddeleni and 14 is SpecSym.
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Nazev"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"ZaPrijmenim"_s, u"Oddeleni"_s,
                    u"Ulice"_s, u"Misto"_s, u"PSC"_s, u"Stat"_s, u"ICO"_s, u"DIC"_s, u"BaUcet"_s, u"KodBanky"_s,
                    u"SpecSym"_s})
        .raw(u" from "_s)
        .ident(database.requireTable(u"LAdresy.DB"_s))
        .raw(u" where "_s)
        .append(SqlBuilder::equals({u"Firma"_s}, {firma}));
    db::Statement st = database.prepare(q);
    if (!st.next())
        return p;
    // Blank parts are left out before joining, so no double spaces arise: "Ing.", "", "B", ""
    // gives "Ing. B".
    QStringList name;
    for (int i = 1; i <= 4; ++i)
        if (!st.text(i).trimmed().isEmpty())
            name << st.text(i).trimmed();
    // The values must stand in the member order of TPartner. All of them are strings, so a swapped
    // pair would still compile.
    return {st.text(0), name.join(u' '), st.text(5),  st.text(6),  st.text(7),  st.text(8),
            st.text(9), st.text(10),     st.text(11), st.text(12), st.text(13), st.text(14)};
}

namespace {

// The partner's name and address on a cash document.
void SetPartner(db::Database& database, TDocumentRow& row, const QString& firma)
{
    // A missing partner still sets all eight columns, with the empty texts of a default TPartner.
    const TPartner p = PartnerOf(database, firma);
    row.Set(u"FirmaNazev"_s, p.Nazev)
        .Set(u"FirmaJmeno"_s, p.Jmeno)
        .Set(u"FirmaUlice"_s, p.Ulice)
        .Set(u"FirmaMisto"_s, p.Misto)
        .Set(u"FirmaPSC"_s, p.PSC)
        .Set(u"FirmaStat"_s, p.Stat)
        .Set(u"FirmaICO"_s, p.ICO)
        .Set(u"FirmaDIC"_s, p.DIC);
}

// Declared ahead because AppendConvertedReceivable uses it before its definition.
void InsertRow(db::Database& database, const QString& table, const TDocumentRow& row);

// The receivable or payable of a converted document.
void AppendConvertedReceivable(db::Database& database, const TConvertedDocument& d, const QString& druh,
                               const QString& smer)
{
    const QString table = database.requireTable(u"Cpz.DB"_s);
    // Cpz keeps a receivable's own number in DoklSRada and DoklSCislo, while the document carries
    // the same number in DoklRada and DoklCislo.
    const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {d.DoklRada, d.DoklCislo});
    if (database.rowCount(table, key) > 0) {
        // Only these six columns change. The amounts, dates, VAT and address of the stored
        // receivable stay as they are.
        database.exec(SqlBuilder::update(
            table, {u"UcetMD"_s, u"UcetD"_s, u"Uctovano"_s, u"ZpusobUctovani"_s, u"Druh"_s, u"SmerPlatby"_s},
            {d.UcetMD, d.UcetD, u"R"_s, d.ZpusobUctovani, druh, smer}, key));
        return;
    }
    const TPartner p = PartnerOf(database, d.Firma);
    TDocumentRow row;
    row.Set(u"DokladS"_s, d.Doklad)
        .Set(u"DoklSRada"_s, d.DoklRada)
        .Set(u"DoklSCislo"_s, d.DoklCislo)
        .Set(u"KdyVystaveno"_s, DateOrNull(d.Datum))
        .Set(u"KdyUcPripad"_s, DateOrNull(d.Datum));
    SetVatBlock(row, d);
    // DovozVyvoz is true as soon as the partner's country holds more than blanks. Castka goes into
    // Celkem and CastkaVlastni into CelkemVlastni.
    row.Set(u"Agenda"_s, u"PZ"_s)
        .Set(u"Firma"_s, d.Firma)
        .Set(u"FirmaDIC"_s, p.DIC)
        .Set(u"FirmaICO"_s, p.ICO)
        .Set(u"FirmaJmeno"_s, p.Jmeno)
        .Set(u"FirmaMisto"_s, p.Misto)
        .Set(u"FirmaNazev"_s, p.Nazev)
        .Set(u"FirmaOddeleni"_s, p.Oddeleni)
        .Set(u"FirmaPSC"_s, p.PSC)
        .Set(u"FirmaStat"_s, p.Stat)
        .Set(u"FirmaUlice"_s, p.Ulice)
        .Set(u"BaUcet"_s, p.BaUcet)
        .Set(u"KodBanky"_s, p.KodBanky)
        .Set(u"SpecSym"_s, p.SpecSym)
        .Set(u"DovozVyvoz"_s, !p.Stat.trimmed().isEmpty())
        .Set(u"Stredisko"_s, d.Stredisko)
        .Set(u"Vykon"_s, d.Vykon)
        .Set(u"Zakazka"_s, d.Zakazka)
        .Set(u"ParZnak"_s, d.ParZnak)
        .Set(u"VarSym"_s, QString(d.VarSym).remove(u'/'))
        .Set(u"Text"_s, d.Text)
        .Set(u"Poznamka"_s, d.Poznamka)
        .Set(u"Kurz"_s, d.Kurz)
        .Set(u"Mena"_s, d.Mena)
        .Set(u"Celkem"_s, d.Castka)
        .Set(u"CelkemVlastni"_s, d.CastkaVlastni);
    // The sums start at 0.0. The later step for payments of past years adds to UhrazenoDrive and
    // UhrazenoDriveVlastni.
    for (const QString& zero : {u"UhrazenoDrive"_s, u"UhrazenoDriveVlastni"_s, u"Zaokrouhleni"_s, u"UhrazVlastni"_s,
                                u"Uhrazeno"_s, u"Zalohy"_s, u"ZalohyVlastni"_s})
        row.Set(zero, 0.0);
    for (const QString& empty : {u"DokladSkladu"_s, u"SouvisejiciDoklad"_s, u"StavUhrad"_s, u"TypDokladu"_s})
        row.Set(empty, QString());
    // Uctovano is "R" here just as in the update above: a receivable doesn't go through
    // ConvertedPostedState.
    row.Set(u"KonSym"_s, d.KonSym)
        .Set(u"Druh"_s, druh)
        .Set(u"SmerPlatby"_s, smer)
        .Set(u"UcetMD"_s, d.UcetMD)
        .Set(u"UcetD"_s, d.UcetD)
        .Set(u"ZpusobUctovani"_s, d.ZpusobUctovani)
        .Set(u"Uctovano"_s, u"R"_s)
        .Set(u"UhrazenoVse"_s, false)
        .Set(u"Stornovano"_s, false)
        .Set(u"UID"_s, ConvertingUserId())
        .Set(u"Zmeneno"_s, QDateTime::currentDateTime());
    // InsertRow resolves the table name itself, so it is given the plain name and not the resolved
    // one in table.
    InsertRow(database, u"Cpz.DB"_s, row);
}

void InsertRow(db::Database& database, const QString& table, const TDocumentRow& row)
{
    database.exec(SqlBuilder::insert(database.requireTable(table), row.fields, row.values));
}

}  // namespace

QString ConvertedPostedState(const TConvertedDocument& document)
{
    // The difference counts for mode "A" alone: "A" with 0 gives "A", "A" with 2 gives "R", and an
    // empty mode gives "N" even with a difference of 2.
    if (document.ZpusobUctovani != u"A"_s)
        return u"N"_s;
    return document.RozdilUctovani != 0 ? u"R"_s : u"A"_s;
}

QVariant LookupStored(db::Database& database, const QString& table, const QString& field, const QString& keyField,
                      const QVariant& key)
{
    SqlBuilder q;
    q.raw(u"select "_s)
        .ident(field)
        .raw(u" from "_s)
        .ident(database.requireTable(table))
        .raw(u" where "_s)
        .append(SqlBuilder::equals({keyField}, {key}));
    // The query has no order, so with several rows of one key it is up to the engine which value
    // is returned.
    return database.scalar(q);
}

bool IsBalanceSheetAccount(db::Database& database, const QString& account)
{
    // A missing row or a null type turns into an empty string, which begins with none of the three
    // letters, so an unknown account answers false.
    const QString typ = LookupStored(database, u"Lrozvrh.DB"_s, u"TypUctu"_s, u"Ucet"_s, account).toString();
    return typ.startsWith(u'A') || typ.startsWith(u'P') || typ.startsWith(u'R');
}

QString KindPaymentDirection(db::Database& database, const QString& druh)
{
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"SmerPlatby"_s, u"UcetMD"_s, u"UcetD"_s})
        .raw(u" from "_s)
        .ident(database.requireTable(u"Ldruhy.DB"_s))
        .raw(u" where "_s)
        .append(SqlBuilder::equals({u"Druh"_s}, {druh.trimmed()}));
    QString smer, ucetMD, ucetD;
    {
        // The block closes this statement before the account lookups below start queries of their
        // own, which is why the three values are copied out first.
        db::Statement st = database.prepare(q);
        if (!st.next())
            return {};
        smer = st.text(0);
        ucetMD = st.text(1);
        ucetD = st.text(2);
    }
    if (!smer.isEmpty())
        return smer;
    // The debit account is asked first, so a kind with balance-sheet accounts on both sides gets
    // "P".
    if (IsBalanceSheetAccount(database, ucetMD))
        return u"P"_s;
    if (IsBalanceSheetAccount(database, ucetD))
        return u"V"_s;
    return {};
}

void AppendConvertedDocument(db::Database& database, const QString& agenda, const TConvertedDocument& d,
                             bool doubleEntry, bool byChart)
{
    if (agenda == u"PZ"_s) {
        // Single-entry books get no receivable from here. The call returns normally, so the caller
        // can't tell this from a written document.
        if (!doubleEntry)
            return;
        QString druh = d.Druh;
        QString smer = d.SmerPlatby;
        // A document with a direction of its own skips this block and keeps an empty kind empty.
        // Without one, a debit account of chart type "A" gives direction "P", and an empty kind
        // becomes "P" too. If neither account decides, both stay as they were.
        if (byChart && smer.isEmpty()) {
            if (IsBalanceSheetAccount(database, d.UcetMD))
                smer = u"P"_s;
            else if (IsBalanceSheetAccount(database, d.UcetD))
                smer = u"V"_s;
            if (druh.isEmpty())
                druh = smer;
        }
        // An exception before release() leaves the savepoint unreleased, so this document alone is
        // undone and not the caller's earlier work.
        db::Savepoint unit(database);
        AppendConvertedReceivable(database, d, druh, smer);
        unit.release();
        return;
    }
    if (agenda == u"P"_s) {
        // The row is complete, partner lookup included, before the savepoint opens, so the
        // savepoint spans the insert alone.
        TDocumentRow row = DocumentRow(d);
        row.Set(u"SlozenyDokl"_s, false);
        SetPartner(database, row, d.Firma);
        db::Savepoint unit(database);
        InsertRow(database, u"CPokl.DB"_s, row);
        unit.release();
    } else if (agenda == u"ID"_s) {
        TDocumentRow row = DocumentRow(d);
        // The currency code is added for this agenda only. The cash document above stores its
        // amounts and rate without it.
        row.Set(u"Mena"_s, d.Mena);
        db::Savepoint unit(database);
        InsertRow(database, u"CIntdokl.DB"_s, row);
        unit.release();
    } else if (agenda == u"B"_s) {
        // Opened before the head is checked, because head and item are two inserts: a refused item
        // must take a head created for it along.
        db::Savepoint unit(database);
        const QString statements = database.requireTable(u"CBanka.DB"_s);
        // The first item of a statement creates the head and later ones find it. Three records of
        // one series and number give one row in CBanka and three in CBankap, and the head's date
        // and rate are those of the first.
        if (database.rowCount(statements,
                              SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {d.DoklRada, d.DoklCislo})) == 0) {
            TDocumentRow head;
            head.Set(u"Doklad"_s, d.Doklad);
            head.Set(u"DoklRada"_s, d.DoklRada);
            head.Set(u"DoklCislo"_s, d.DoklCislo);
            head.Set(u"KdyVystaveno"_s, DateOrNull(d.Datum));
            head.Set(u"ZaznamPS"_s, false);
            head.Set(u"Kurz"_s, d.Kurz);
            head.Set(u"KurzMn"_s, d.KurzMn);
            head.Set(u"UID"_s, ConvertingUserId());
            head.Set(u"Zmeneno"_s, QDateTime::currentDateTime());
            InsertRow(database, u"CBanka.DB"_s, head);
        }
        TDocumentRow item;
        item.Set(u"DoklRada"_s, d.DoklRada);
        item.Set(u"DoklCislo"_s, d.DoklCislo);
        // The items of one statement share series and number, so Klic has to tell them apart. The
        // caller supplies it.
        item.Set(u"Klic"_s, d.Klic);
        item.Set(u"DokladS"_s, d.DokladS);
        item.Set(u"DoklSRada"_s, d.DoklSRada);
        item.Set(u"DoklSCislo"_s, d.DoklSCislo);
        item.Set(u"TypDokladuS"_s, d.TypDokladuS);
        item.Set(u"VarSym"_s, QString(d.VarSym).remove(u'/'));
        item.Set(u"KdyUcPripad"_s, DateOrNull(d.Datum));
        item.Set(u"ParZnak"_s, d.ParZnak);
        item.Set(u"UcetMD"_s, d.UcetMD);
        item.Set(u"UcetD"_s, d.UcetD);
        item.Set(u"Text"_s, d.Text);
        item.Set(u"Poznamka"_s, d.Poznamka);
        item.Set(u"Druh"_s, d.Druh);
        item.Set(u"Sloupec"_s, d.Sloupec);
        item.Set(u"Firma"_s, d.Firma);
        item.Set(u"Castka"_s, d.Castka);
        item.Set(u"MenaCizi"_s, QString());
        item.Set(u"CastkaVlastni"_s, d.CastkaVlastni);
        item.Set(u"SmerPlatby"_s, d.SmerPlatby);
        SetVatBlock(item, d);
        item.Set(u"Stredisko"_s, d.Stredisko);
        item.Set(u"Vykon"_s, d.Vykon);
        item.Set(u"Zakazka"_s, d.Zakazka);
        item.Set(u"ZpusobUctovani"_s, d.ZpusobUctovani);
        item.Set(u"Uctovano"_s, ConvertedPostedState(d));
        item.Set(u"UID"_s, ConvertingUserId());
        item.Set(u"Zmeneno"_s, QDateTime::currentDateTime());
        InsertRow(database, u"CBankap.DB"_s, item);
        unit.release();
    }
}

}  // namespace pelorn::exchange::conversion
