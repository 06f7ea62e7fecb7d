/*
 * Turns the old receivables and payables of two sources into rows of Cpz, then starts the steps
 * that bring over the journals. InstallDocumentsConversion registers one entry function per
 * source; an entry needs the global ledger module, announces its step count, picks a catalog and
 * passes the file to an importer object. An importer builds one row per old record, starting with
 * the designation, since the duplicate check and the key depend on it. The Vorm importer empties
 * Cpz and renumbers designations it cannot use; the DOS importer appends, refuses those and throws
 * on a duplicate. Receivables precede the journals, whose DOS steps add payments to them.
 */
#include "exchange/conversion/modules/QCnvCImport.h"

#include "data/DAbs.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "exchange/conversion/QCnvHelpers.h"
#include "exchange/conversion/modules/QCnvCDocument.h"
#include "exchange/conversion/modules/QCnvCDosJournal.h"
#include "exchange/conversion/modules/QCnvCVorm.h"
#include "exchange/conversion/modules/QCnvSteps.h"
#include "foundation/fand/QGFandCatalog.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/Refusal.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDateTime>

#include <algorithm>

namespace pelorn::exchange::conversion {

using data::TConversionRun;
using data::TImportProgressEvent;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Used both as the series code and as the start of the made-up designation, so "opz" and the
// counter "0001" give "opz0001", which the split by series takes apart again.
const QString kOtherSeries = u"opz"_s;

// The date of an old date field; none when it holds 0 or less.
QDateTime DateOf(const TFandField* field)
{
    // Zero and negative values give an invalid QDateTime, so callers test isValid() instead of
    // comparing with a particular day.
    const double value = field->AsFloat();
    return value > 0 ? FandDateTimeOfValue(value) : QDateTime();
}

// A value of the company's settings (LFIRMA).
QVariant CompanySetting(db::Database& database, const QString& field)
{
    // There is no where clause: the query relies on LFirma holding a single row.
    SqlBuilder q;
    q.raw(u"select "_s).ident(field).raw(u" from "_s).ident(database.requireTable(u"LFirma.DB"_s));
    return database.scalar(q);
}

// CPZ holds a receivable or payable of the series and number.
bool IsReceivableStored(db::Database& database, const QString& rada, const QString& cislo)
{
    SqlBuilder q;
    q.raw(u"select 1 from "_s)
        .ident(database.requireTable(u"Cpz.DB"_s))
        .raw(u" where "_s)
        .append(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
    // The constant 1 is selected just to see whether a row exists; without a match the result is
    // an invalid QVariant.
    return database.scalar(q).isValid();
}

// The receivables and payables of the other product (POHLZAV): the old
// designation field cut into the designation, the symbols and the
// references to the paying documents; the series found for the
// designation, or a number of the series "opz"; repeated designations made
// unique by a suffix shared by the whole step.
class TVormReceivables {
public:
    // Works on the database of the run's unit when there is one, otherwise on the ledger's own.
    // References are kept, so the ledger, the run and that database must outlive the object.
    TVormReceivables(ledger::TdmL& ledger, TConversionRun& run)
        : m_ledger(ledger), m_run(run), m_db(run.Unit ? *run.Unit : *ledger.dbS())
    {
    }

    // Meant for one call per object, because ReadSeries appends to lists that are not cleared in
    // between. When Each returns false, so does this method, and no result line is written.
    bool Run(TFandData& file, int& errors, const TImportProgressEvent& progress, int interval)
    {
        // Has to come before the records are read: both the removal of paying references and the
        // split into series and number use the lists filled here.
        ReadSeries();
        data::WriteWorkLogLine(u"Import pohledávek a závazků"_s);
        // Rows left in the table would be taken for duplicates by IsReceivableStored, and the
        // documents imported again would get suffixes.
        m_db.exec(SqlBuilder::remove(m_db.requireTable(u"Cpz.DB"_s)));
        steps::TOldFields f(file);
        TFandField* datumVyst = f(u"DatumVyst"_s);
        TFandField* datumSpl = f(u"DatumSpl"_s);
        // The returned field is dropped: Datum is among the fields asked for before Check, but its
        // value is not read here.
        f(u"Datum"_s);
        TFandField* doklad = f(u"Doklad"_s);
        TFandField* text = f(u"Text"_s);
        TFandField* druh = f(u"Druh"_s);
        TFandField* firma = f(u"Firma"_s);
        TFandField* vykon = f(u"Vykon"_s);
        TFandField* celkem = f(u"Celkem"_s);
        TFandField* datumDph = f(u"DatumDPH"_s);
        TFandField* zakladZ = f(u"BezDaneZ"_s);
        TFandField* dphZ = f(u"DphZ"_s);
        TFandField* zakladS = f(u"BezDaneS"_s);
        TFandField* dphS = f(u"DphS"_s);
        TFandField* bezDane0 = f(u"BezDane0"_s);
        f.Check();
        // The posting mode and the currency are the same for all records, so they are read once
        // before the loop.
        const QVariant zpusob = CompanySetting(m_db, u"ImplZpusobUctovani"_s);
        const QVariant mena = CompanySetting(m_db, u"Mena"_s);
        const TConversionPrefixes prefixes = ReadConversionPrefixes(data::ProgramDataDir(), data::UtilsDir());
        // The suffix moves on with each duplicate, whatever its number: if 0012 and later 0034 are
        // already taken, they become 0012-a and 0034-b.
        m_suffix = u"a"_s;

        steps::TStepRun r(m_db, file, errors, progress, interval);
        const bool read = r.Each(
            [&] {
                // Kept unchanged for the note and the error lines, since the working copy of the
                // designation is cut up below.
                const QString oldDoklad = steps::Raw(doklad);
                steps::TRow row;
                // One old date fills both the issue date and the date of the accounting event.
                // Without a valid date the two columns are left out of the insert.
                if (const QDateTime d = DateOf(datumVyst); d.isValid())
                    row.Set(u"KdyVystaveno"_s, d).Set(u"KdyUcPripad"_s, d);
                if (const QDateTime d = DateOf(datumSpl); d.isValid())
                    row.Set(u"DatumSpl"_s, d);

                // The working copy shrinks step by step: symbols first, then references to paying
                // documents, then everything from the first comma. What remains is the
                // designation, so the order of these steps matters.
                QString d = doklad->AsRawString();
                const QString varSymbol = ExtractPrefixedValue(prefixes.PrefVS + u'/', d);
                const QString konSymbol = ExtractPrefixedValue(prefixes.PrefKS + u'/', d);
                // Agendas P and B mark the series of paying documents. The value cut out is
                // discarded; the call is made for its effect on d. m_codes and m_agendas share
                // their index.
                for (qsizetype i = 0; i < m_codes.size(); ++i)
                    if ((m_agendas.at(i) == u"P"_s || m_agendas.at(i) == u"B"_s) && d.contains(m_codes.at(i)))
                        ExtractPrefixedValue(m_codes.at(i), d);
                if (const qsizetype comma = d.indexOf(u','); comma >= 0)
                    d.truncate(comma);
                // Only a one-character series followed by a slash is accepted. "P/0012" stays, or
                // becomes "P0012" with the remove-slash option; "FV/0012" has its slash at index 2
                // and "P0012" has none, so both are cleared and numbered in the series "opz".
                if (d.indexOf(u'/') == 1) {
                    if (m_run.RemoveSlash())
                        d.remove(u'/');
                } else {
                    d.clear();
                }
                // Filled either by the split of the old designation or by the split of the new
                // one; numbered records which of the two it was, because only a new number may
                // advance the counter.
                QString rada, cislo;
                bool numbered = false;
                // The plain codes are used here, not m_codes, whose entries end in a slash when
                // the remove-slash option is set and would not match a designation that has lost
                // its slash.
                if (!d.isEmpty() &&
                    (!ledger::TdmL::SplitDocumentNumber(d, m_seriesCodes, rada, cislo) || rada.isEmpty())) {
                    // A designation of no series of the company: numbered
                    // like an unreadable one, the old text kept in the note.
                    data::WriteWorkLogLine(steps::ErrorLine(
                        oldDoklad, steps::Raw(text),
                        u"Řada dokladu %1 není mezi dokladovými řadami, doklad dostal číslo řady %2"_s.arg(
                            d.trimmed(), kOtherSeries)));
                    d.clear();
                }
                // Reached by unreadable designations and by those just cleared for lack of a
                // series. The old text is not lost, as it goes into Poznamka.
                if (d.isEmpty()) {
                    d = NextOtherDesignation();
                    numbered = !d.isEmpty();
                    // A failed split may have left partial values, so both parts are reset before
                    // the second split.
                    rada.clear();
                    cislo.clear();
                    if (numbered)
                        ledger::TdmL::SplitDocumentNumber(d, m_seriesCodes, rada, cislo);
                }
                // After the fallback this is still empty when the series "opz" could not be made;
                // the record is then refused without touching Cpz.
                if (d.trimmed().isEmpty()) {
                    data::WriteWorkLogLine(
                        steps::ErrorLine(oldDoklad, steps::Raw(text), u"Nelze určit označení dokladu"_s));
                    return steps::TRecord::Refused;
                }
                // Padding comes before the duplicate check, so that "12" and "0012" are compared
                // as the same number.
                cislo = PadDocumentNumber(cislo.trimmed());
                // NextOtherDesignation only reads the counter. Without this advance the next
                // unreadable record would be given the same number again. A refusal becomes an
                // exception, so no row is inserted for a number that was not taken.
                if (numbered) {
                    const dataset::TRefusal refusal = m_ledger.AdvanceNextDocumentNumber(rada, cislo);
                    if (refusal.IsRefused())
                        throw pelorn::Exception(refusal.Message());
                }
                // The suffix is added after the counter has moved, so the counter is advanced with
                // the plain number, not with one like "0012-a".
                if (IsReceivableStored(m_db, rada, cislo)) {
                    cislo += u'-' + m_suffix;
                    m_suffix = IncAlphaNum(m_suffix);
                }
                // The whole designation is stored beside its two parts and must stay equal to them
                // joined, suffix included.
                row.Set(u"DoklSRada"_s, rada).Set(u"DoklSCislo"_s, cislo).Set(u"DokladS"_s, rada + cislo);

                const QString kind = steps::Raw(druh);
                QString partner = steps::Raw(firma);
                // The code of five zeros is treated as no partner, so no address is looked up and
                // the partner columns are left out.
                if (partner == u"00000"_s)
                    partner.clear();
                row.Set(u"Poznamka"_s, oldDoklad).Set(u"Text"_s, steps::Raw(text)).Set(u"Druh"_s, kind);
                bool foreign = false;
                if (!partner.isEmpty()) {
                    // The address data are copied into the document's own columns. A filled
                    // country makes the partner foreign, which decides the VAT type below.
                    const TPartner p = PartnerOf(m_db, partner);
                    foreign = !p.Stat.isEmpty();
                    row.Set(u"Firma"_s, partner)
                        .Set(u"BaUcet"_s, p.BaUcet)
                        .Set(u"KodBanky"_s, p.KodBanky)
                        .Set(u"SpecSym"_s, p.SpecSym)
                        .Set(u"FirmaNazev"_s, p.Nazev)
                        .Set(u"FirmaJmeno"_s, p.Jmeno)
                        .Set(u"FirmaUlice"_s, p.Ulice)
                        .Set(u"FirmaMisto"_s, p.Misto)
                        .Set(u"FirmaPSC"_s, p.PSC)
                        .Set(u"FirmaStat"_s, p.Stat)
                        .Set(u"FirmaICO"_s, p.ICO)
                        .Set(u"FirmaDIC"_s, p.DIC);
                }
                row.Set(u"Vykon"_s, steps::Raw(vykon))
                    .Set(u"Celkem"_s, celkem->AsFloat())
                    .Set(u"CelkemVlastni"_s, celkem->AsFloat());
                // The direction of payment is not in the old record but follows from the column
                // assigned to the kind in Ldruhy. A kind that is neither receipt nor expense
                // leaves SmerPlatby and TypDPH unset.
                const QString column =
                    LookupStored(m_db, u"Ldruhy.DB"_s, u"Sloupec"_s, u"Druh"_s, kind).toString().trimmed();
                const QDateTime vatDate = DateOf(datumDph);
                // A valid VAT date is the switch for everything about VAT: rates, type, amounts
                // and the flag ZpracovatDPH. Without it the amounts of the old record are not
                // carried over.
                if (vatDate.isValid()) {
                    double sazbaZ = 0, sazbaS = 0;
                    data::GetVatRatesAtDocDate(vatDate.date(), sazbaZ, sazbaS);
                    row.Set(u"DatumDPH"_s, vatDate).Set(u"ESazbaDPHz"_s, sazbaZ).Set(u"ESazbaDPHs"_s, sazbaS);
                }
                const QString kindVat =
                    LookupStored(m_db, u"Ldruhy.DB"_s, u"TypDPH"_s, u"Druh"_s, kind).toString().trimmed();
                QString varSym = varSymbol;
                if (IsReceiptColumn(column)) {
                    row.Set(u"SmerPlatby"_s, u"P"_s);
                    // For a domestic partner the type is fixed at U, whatever the kind says. For a
                    // foreign one the kind's own type is used, or UV when it has none. The expense
                    // branch does the same with P and PD.
                    if (vatDate.isValid())
                        row.Set(u"TypDPH"_s, !foreign ? u"U"_s : kindVat.isEmpty() ? u"UV"_s : kindVat);
                    // Only receipts fall back to the document number as the variable symbol. It is
                    // the final number, so a renamed duplicate passes on its suffix too; an
                    // expense without a symbol keeps it empty.
                    if (varSym.isEmpty())
                        varSym = cislo;
                } else if (IsExpenseColumn(column)) {
                    row.Set(u"SmerPlatby"_s, u"V"_s);
                    if (vatDate.isValid())
                        row.Set(u"TypDPH"_s, !foreign ? u"P"_s : kindVat.isEmpty() ? u"PD"_s : kindVat);
                }
                row.Set(u"VarSym"_s, varSym).Set(u"KonSym"_s, konSymbol);
                if (vatDate.isValid())
                    row.Set(u"ZaklDPHz"_s, zakladZ->AsFloat())
                        .Set(u"DPHz"_s, dphZ->AsFloat())
                        .Set(u"ZaklDPHs"_s, zakladS->AsFloat())
                        .Set(u"DPHs"_s, dphS->AsFloat())
                        .Set(u"BezDane"_s, bezDane0->AsFloat());
                // The amounts are in the company's currency with rate 1, which is why Celkem and
                // CelkemVlastni above take the same value. Paid amounts and advances start at
                // zero.
                row.Set(u"ZpracovatDPH"_s, vatDate.isValid())
                    .Set(u"ZpusobUctovani"_s, zpusob)
                    .Set(u"Mena"_s, mena)
                    .Set(u"Kurz"_s, 1.0)
                    .Set(u"KurzMn"_s, 1)
                    .Set(u"Agenda"_s, u"PZ"_s)
                    .Set(u"Stornovano"_s, false)
                    .Set(u"DovozVyvoz"_s, false)
                    .Set(u"Zalohy"_s, 0.0)
                    .Set(u"ZalohyVlastni"_s, 0.0)
                    .Set(u"Uhrazeno"_s, 0.0)
                    .Set(u"UhrazVlastni"_s, 0.0)
                    .Set(u"UID"_s, steps::CurrentUid())
                    .Set(u"Zmeneno"_s, QDateTime::currentDateTime());
                m_db.exec(SqlBuilder::insert(m_db.requireTable(u"Cpz.DB"_s), row.Fields, row.Values));
                return steps::TRecord::Transferred;
            },
            [&]() -> std::optional<QStringList> {
                // Gives the same two values, designation and text, that the error lines above use
                // to identify a record.
                return QStringList{steps::Raw(doklad), steps::Raw(text)};
            });
        if (!read)
            return false;
        r.ResultLine(false);
        return true;
    }

private:
    // The series of the company in table order: their agendas, and their
    // codes ("/" appended with the remove-slash option) for the references
    // to the paying cash and bank documents; the plain codes for the split.
    void ReadSeries()
    {
        // m_codes and m_agendas stay parallel. m_seriesCodes may later gain "opz" without a
        // partner in the other two, so it must not be indexed together with m_agendas.
        SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"Rada"_s, u"Agenda"_s})
            .raw(u" from "_s)
            .ident(m_db.requireTable(u"Ldoklady.DB"_s));
        db::Statement st = m_db.prepare(q);
        while (st.next()) {
            const QString code = st.text(0);
            m_codes << (m_run.RemoveSlash() ? code + u'/' : code);
            m_agendas << st.text(1).trimmed();
            m_seriesCodes << code;
        }
    }

    // The next designation of the series "opz", which is made when the
    // company lacks it (a failure to make it leaves the series missing and
    // the designation empty).
    QString NextOtherDesignation()
    {
        // Reads the stored counter afresh on each call, so it sees the advance made for the
        // previous record. Returns an empty text when the series is missing and cannot be made.
        const QString table = m_db.requireTable(u"Ldoklady.DB"_s);
        QVariant next = LookupStored(m_db, u"Ldoklady.DB"_s, u"PristiCislo"_s, u"Rada"_s, kOtherSeries);
        if (next.isNull()) {
            // The savepoint confines a failed insert: it is rolled back alone, and the rows
            // imported before it stay.
            db::Savepoint unit(m_db);
            try {
                m_db.exec(SqlBuilder::insert(
                    table, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"Mena"_s, u"UID"_s, u"Zmeneno"_s},
                    {kOtherSeries, u"Ostatní pohledávky a závazky"_s, u"0001"_s, u"PZ"_s,
                     CompanySetting(m_db, u"Mena"_s), steps::CurrentUid(), QDateTime::currentDateTime()}));
                unit.release();
                // The list was read before this series existed. Without the new code the split of
                // "opz0001" in Run would not find its series.
                m_seriesCodes << kOtherSeries;
            } catch (const std::exception&) {
                if (unit.isActive())
                    unit.rollback();
                return {};
            }
            next = u"0001"_s;
        }
        return kOtherSeries + next.toString();
    }

    ledger::TdmL& m_ledger;
    TConversionRun& m_run;
    db::Database& m_db;
    QStringList m_codes, m_agendas, m_seriesCodes;
    // The suffix the next duplicate will get; it advances only when used.
    QString m_suffix;
};

// The receivables and payables of the DOS edition (UPOHZAV and its archive
// part UPOHZAVA.000), appended to CPZ: the designation split by the series
// of the company, the symbols, the currency and, with the only-unpaid
// option, the paid amounts; the posting mode stays "?" until the journal
// is converted.
class TDosReceivables {
public:
    // The markers of the symbols are read once here, as the same object serves both parts of the
    // old file. The database is chosen as in the Vorm importer and kept by reference.
    TDosReceivables(ledger::TdmL& ledger, TConversionRun& run)
        : m_ledger(ledger),
          m_run(run),
          m_db(run.Unit ? *run.Unit : *ledger.dbS()),
          m_prefixes(ReadConversionPrefixes(data::ProgramDataDir(), data::UtilsDir()))
    {
    }

    // Runs once per part and keeps nothing between calls. Cpz is not emptied, so the second part
    // adds to the first, and a designation found in both is caught by the duplicate check.
    bool Run(TFandData& file, int& errors, const TImportProgressEvent& progress)
    {
        // Above 100 records the interval handed to the step is 10, otherwise 1; the interval
        // offered by the caller is not used.
        const int interval = file.RecordCount() > 100 ? 10 : 1;
        data::WriteWorkLogLine(u"Import pohledávek a závazků"_s);
        steps::TOldFields f(file);
        QHash<QString, TFandField*> o;
        // The helpers raw and number look fields up in this map by name and use the pointer
        // without a test. A name used below must therefore be listed here, spelled the same,
        // diacritics included.
        for (const QString& name :
             {u"Doklad1"_s,  u"PárZn"_s,  u"Symboly"_s,   u"DatumVyst"_s, u"DatumDPH"_s, u"DatumSpl"_s,
              u"Firma"_s,    u"Druh"_s,   u"Středisko"_s, u"Výkon"_s,     u"Zakázka"_s,  u"Pozn"_s,
              u"Text"_s,     u"Pohl"_s,   u"BÚčet"_s,     u"SpecSym"_s,   u"Kurz"_s,     u"Měna"_s,
              u"BezDaně"_s,  u"DPHs"_s,   u"DPHz"_s,      u"ZáklDPHs"_s,  u"ZáklDPHz"_s, u"VCizíMěně"_s,
              u"UhrVCizí"_s, u"TypDPH"_s, u"Celkem"_s,    u"Uhrazeno"_s})
            o[name] = f(name);
        f.Check();
        const QString ownCurrency = CompanySetting(m_db, u"Mena"_s).toString();
        // Read once before the loop, so a series added while the records are being read would not
        // be noticed.
        const QStringList codes = m_ledger.SeriesCodes();
        const auto raw = [&](const char16_t* name) { return steps::Raw(o.value(QString::fromUtf16(name))); };
        const auto number = [&](const char16_t* name) { return o.value(QString::fromUtf16(name))->AsFloat(); };

        steps::TStepRun r(m_db, file, errors, progress, interval);
        const bool read = r.Each(
            [&] {
                const QString oldDoklad = raw(u"Doklad1");
                QString d = o.value(u"Doklad1"_s)->AsRawString();
                if (m_run.RemoveSlash())
                    d.remove(u'/');
                QString rada, cislo;
                const bool usable = ledger::TdmL::SplitDocumentNumber(d, codes, rada, cislo);
                QString dokladS;
                if (usable) {
                    // The padded text is split a second time so that series and number come from
                    // exactly what is stored in DokladS. With a series "FV", "FV12" gives "FV" and
                    // "12", then "FV0012", then "FV" and "0012".
                    dokladS = rada + PadLeftZeros(cislo.trimmed(), 4);
                    if (!ledger::TdmL::SplitDocumentNumber(dokladS, codes, rada, cislo) || rada.isEmpty()) {
                        data::WriteWorkLogLine(steps::ErrorLine(
                            oldDoklad, raw(u"Text"),
                            u"Řada dokladu není v seznamu dokladových řad, opravte označení dokladu, případně "
                            u"zkontrolujte seznam dokladových řad."_s));
                        return steps::TRecord::Refused;
                    }
                }
                // Unlike in the Vorm importer, no substitute series is used: a record without a
                // series is logged and refused.
                if (!usable) {
                    data::WriteWorkLogLine(u"Doklad %1 nemá v dokladových řadách odpovídající řadu."_s.arg(oldDoklad));
                    return steps::TRecord::Refused;
                }
                const QString mena = raw(u"Měna");
                const bool own = mena == ownCurrency;
                const double celkem = number(u"Celkem"), uhrazeno = number(u"Uhrazeno");
                const double cizi = number(u"VCizíMěně"), uhrCizi = number(u"UhrVCizí");
                if (m_run.OnlyUnpaid()) {
                    // A remainder that rounds to zero counts as paid. In a foreign currency both
                    // remainders must vanish: with 1000 of 1000 paid in own currency but 30 of 40
                    // in the foreign one, 10 is left and the record is kept.
                    const bool paid = RoundEx(0, celkem - uhrazeno) == 0 && (own || RoundEx(0, cizi - uhrCizi) == 0);
                    if (paid)
                        return steps::TRecord::Skipped;
                }
                // A duplicate gets no suffix here but raises an exception. The check comes after
                // the skip, so paid records left out by the only-unpaid option do not trigger it.
                if (IsReceivableStored(m_db, rada, cislo))
                    throw pelorn::Exception(u"Doklad %1 už v pohledávkách a závazcích je."_s.arg(rada + cislo));

                steps::TRow row;
                const QDateTime vatDate = DateOf(o.value(u"DatumDPH"_s));
                const QDateTime issued = DateOf(o.value(u"DatumVyst"_s));
                row.Set(u"DokladS"_s, dokladS)
                    .Set(u"DoklSRada"_s, rada)
                    .Set(u"DoklSCislo"_s, cislo)
                    .Set(u"KdyVystaveno"_s, issued)
                    .Set(u"KdyUcPripad"_s, issued)
                    .Set(u"ZpracovatDPH"_s, vatDate.isValid())
                    .Set(u"DatumSpl"_s, DateOf(o.value(u"DatumSpl"_s)))
                    .Set(u"Agenda"_s, u"PZ"_s)
                    .Set(u"Firma"_s, raw(u"Firma"))
                    .Set(u"Stredisko"_s, raw(u"Středisko"))
                    .Set(u"Vykon"_s, raw(u"Výkon"))
                    .Set(u"Zakazka"_s, raw(u"Zakázka"))
                    .Set(u"ParZnak"_s, raw(u"PárZn"));
                // The unprocessed text is passed on, since SplitDosSymbols has to find the markers
                // itself before the values are prepared for storing.
                const TDosSymbols symbols = SplitDosSymbols(o.value(u"Symboly"_s)->AsRawString(), m_prefixes);
                row.Set(u"VarSym"_s, symbols.VarSym)
                    .Set(u"KonSym"_s, symbols.KonSym)
                    .Set(u"Text"_s, raw(u"Text"))
                    .Set(u"Poznamka"_s, raw(u"Pozn"))
                    .Set(u"Vyber"_s, QString())
                    .Set(u"Kurz"_s, number(u"Kurz"))
                    .Set(u"Mena"_s, mena)
                    .Set(u"TypDPH"_s, raw(u"TypDPH"))
                    .Set(u"Celkem"_s, own ? celkem : cizi)
                    .Set(u"CelkemVlastni"_s, celkem);
                if (vatDate.isValid()) {
                    double sazbaZ = 0, sazbaS = 0;
                    data::GetVatRatesAtDocDate(vatDate.date(), sazbaZ, sazbaS);
                    row.Set(u"DatumDPH"_s, vatDate)
                        .Set(u"BezDane"_s, number(u"BezDaně"))
                        .Set(u"DPHs"_s, number(u"DPHs"))
                        .Set(u"DPHz"_s, number(u"DPHz"))
                        .Set(u"ZaklDPHs"_s, number(u"ZáklDPHs"))
                        .Set(u"ZaklDPHz"_s, number(u"ZáklDPHz"))
                        .Set(u"ESazbaDPHz"_s, sazbaZ)
                        .Set(u"ESazbaDPHs"_s, sazbaS);
                }
                // With only-unpaid the journal is not converted, so what was already paid has to
                // be carried over here as paid earlier. Otherwise these columns start at zero, as
                // the journal steps follow.
                const bool unpaid = m_run.OnlyUnpaid();
                row.Set(u"UhrazenoDrive"_s, unpaid ? uhrCizi : 0.0)
                    .Set(u"UhrazenoDriveVlastni"_s, unpaid ? uhrazeno : 0.0)
                    .Set(u"Zaokrouhleni"_s, 0.0)
                    .Set(u"UhrazVlastni"_s, 0.0)
                    .Set(u"Uhrazeno"_s, 0.0)
                    .Set(u"Zalohy"_s, 0.0)
                    .Set(u"ZalohyVlastni"_s, 0.0);
                const QString pohl = raw(u"Pohl");
                // P stays P and Z becomes V; another value leaves the direction empty. An empty
                // kind then takes the direction as its value, so a receivable without a kind gets
                // the kind P.
                const QString smer = pohl == u"P"_s ? u"P"_s : pohl == u"Z"_s ? u"V"_s : QString();
                const QString druh = raw(u"Druh");
                row.Set(u"SmerPlatby"_s, smer).Set(u"Druh"_s, druh.trimmed().isEmpty() ? smer : druh);
                const TPartner p = PartnerOf(m_db, raw(u"Firma"));
                // Tests the address book directly, because the partner data in p do not show
                // whether a row was found.
                const bool known = !raw(u"Firma").isEmpty() &&
                                   !LookupStored(m_db, u"LAdresy.DB"_s, u"Firma"_s, u"Firma"_s, raw(u"Firma")).isNull();
                const QString ucet = o.value(u"BÚčet"_s)->AsRawString();
                const bool ownAccount = !steps::Stored(ucet).trimmed().isEmpty();
                // Account, bank code and specific symbol are taken as a set from one source: the
                // document if it has an account, otherwise the address. This avoids joining the
                // account of one with the bank code of the other. A partner not in the address
                // book leaves all three empty.
                row.Set(u"BaUcet"_s, !known       ? QString()
                                     : ownAccount ? steps::Stored(AccountNumberPart(ucet))
                                                  : p.BaUcet)
                    .Set(u"KodBanky"_s, !known       ? QString()
                                        : ownAccount ? steps::Stored(BankCodePart(ucet))
                                                     : p.KodBanky)
                    .Set(u"SpecSym"_s, !known       ? QString()
                                       : ownAccount ? raw(u"SpecSym")
                                                    : p.SpecSym)
                    .Set(u"FirmaDIC"_s, p.DIC)
                    .Set(u"FirmaICO"_s, p.ICO)
                    .Set(u"FirmaJmeno"_s, p.Jmeno)
                    .Set(u"FirmaMisto"_s, p.Misto)
                    .Set(u"FirmaNazev"_s, p.Nazev)
                    .Set(u"FirmaOddeleni"_s, p.Oddeleni)
                    .Set(u"FirmaPSC"_s, p.PSC)
                    .Set(u"FirmaStat"_s, p.Stat)
                    .Set(u"FirmaUlice"_s, p.Ulice)
                    .Set(u"DovozVyvoz"_s, !p.Stat.trimmed().isEmpty());
                const QVariant mnozstvi =
                    mena.isEmpty() ? QVariant() : LookupStored(m_db, u"Lmeny.DB"_s, u"Mnozstvi"_s, u"Mena"_s, mena);
                // Falls back to 1 when the document has no currency or Lmeny has no quantity for
                // it.
                row.Set(u"KurzMn"_s, mnozstvi.isNull() ? 1 : int(mnozstvi.toDouble()))
                    .Set(u"ZpusobUctovani"_s, u"?"_s)
                    .Set(u"Uctovano"_s, u"N"_s)
                    .Set(u"UhrazenoVse"_s, false)
                    .Set(u"Stornovano"_s, false)
                    .Set(u"UID"_s, steps::CurrentUid())
                    .Set(u"Zmeneno"_s, QDateTime::currentDateTime());
                m_db.exec(SqlBuilder::insert(m_db.requireTable(u"Cpz.DB"_s), row.Fields, row.Values));
                return steps::TRecord::Transferred;
            },
            [&]() -> std::optional<QStringList> {
                return QStringList{raw(u"Doklad1"), raw(u"Text")};
            });
        if (!read)
            return false;
        r.ResultLine(true);
        return true;
    }

private:
    ledger::TdmL& m_ledger;
    TConversionRun& m_run;
    db::Database& m_db;
    TConversionPrefixes m_prefixes;
};

// Does nothing without the ledger module, or when the first Table call returns false. The steps
// use the global ledger, not the data module passed in.
void ImportDocumentsFromVorm(data::TdmAbs&, TConversionRun& run)
{
    if (!ledger::dmL)
        return;
    // Must agree with the step numbers 1 to 3 passed below; with only-unpaid the function returns
    // after the first.
    const int stepCount = run.OnlyUnpaid() ? 1 : 3;
    if (!run.Table(0, stepCount, QString()))
        return;
    // The local catalog is activated only when the run brings none. It is declared at function
    // level because the pointer may refer to it until the last step ends.
    TVormCatalog own(run.CatalogFolder(), run.Version);
    TVormCatalog* catalog = run.VormCatalog();
    if (!catalog) {
        own.SetActive(true);
        catalog = &own;
    }
    TVormReceivables receivables(*ledger::dmL, run);
    data::RunVormCatalogImport(
        run, *catalog, u"POHLZAV"_s, 1, stepCount,
        [&receivables](TFandData& file, TFandCatalog&, quint8, int, const TImportProgressEvent& onProgress, int& errors,
                       int interval) { return receivables.Run(file, errors, onProgress, interval) ? 1 : 0; });
    if (run.OnlyUnpaid())
        return;
    data::RunVormCatalogImport(
        run, *catalog, u"DENIK"_s, 2, stepCount,
        [&run](TFandData& file, TFandCatalog&, quint8, int, const TImportProgressEvent& onProgress, int& errors,
               int interval) {
            return ImportVormMoneyJournal(*ledger::dmL, run, file, errors, onProgress, interval) ? 1 : 0;
        });
    data::RunVormCatalogImport(
        run, *catalog, u"UZAV"_s, 3, stepCount,
        [&run](TFandData& file, TFandCatalog&, quint8, int, const TImportProgressEvent& onProgress, int& errors,
               int interval) {
            return ImportVormClosingOperations(*ledger::dmL, run, file, errors, onProgress, interval) ? 1 : 0;
        });
}

// The DOS edition announces and numbers one step per file it reads: the
// two parts of the receivables and payables (and, without only-unpaid, the
// journal files) and the opening subledger balances.
void ImportDocumentsFromPelornDos(data::TdmAbs&, TConversionRun& run)
{
    if (!ledger::dmL)
        return;
    // Two parts of the receivables and one step of opening balances make 3; the four journal files
    // and the payments of earlier years raise it to 8.
    const int stepCount = run.OnlyUnpaid() ? 3 : 8;
    if (!run.Table(0, stepCount, QString()))
        return;
    TPelorn5xCatalog own(run.CatalogFolder(), 13);
    TPelorn5xCatalog* catalog = run.PelornCatalog();
    if (!catalog) {
        own.SetActive(true);
        catalog = &own;
    }
    TDosReceivables receivables(*ledger::dmL, run);
    // One routine and one importer serve both parts. The importer is captured by reference, so it
    // must live until the second call returns.
    const data::TImportRoutine step = [&receivables](TFandData& file, TFandCatalog&, quint8, int,
                                                     const TImportProgressEvent& onProgress, int& errors,
                                                     int) { return receivables.Run(file, errors, onProgress) ? 1 : 0; };
    data::RunPelorn5xCatalogImport(run, *catalog, u"UPOHZAV"_s, 1, stepCount, step);
    // The archive part goes under the same name UPOHZAV but has its own file name, so folder, file
    // and callbacks are given one by one instead of through the run.
    data::RunPelorn5xCatalogImport(
        *catalog, {run.Root, run.CompanyDir, run.DataDir, u"UPOHZAV"_s, u"UPOHZAVA.000"_s}, run.Option, 2, stepCount,
        [&run](int current, int total, const QString& file) { return run.Table(current, total, file); },
        [&run](int current, int total, const QString& file) { return run.Record(current, total, file); }, run.Flag,
        step);
    // Continues the numbering at 3 and must stay last, since the payments of earlier years are
    // added to rows the two steps above have stored.
    ImportDosJournalSteps(*ledger::dmL, run, *catalog, 3, stepCount);
}

}  // namespace

// Pads to four characters: "7" gives "0007" and an empty number "0000", while "12345" is returned
// unchanged. The size test also keeps the count of zeros from going negative.
QString PadDocumentNumber(const QString& number)
{
    return number.size() > 3 ? number : QString(4 - number.size(), u'0') + number;
}

// The symbols of the DOS edition's "Symboly": digits alone are the variable
// symbol; otherwise every "/" is removed and the variable symbol, then the
// constant symbol, are cut out by their markers.
TDosSymbols SplitDosSymbols(const QString& symboly, const TConversionPrefixes& prefixes)
{
    QString text = symboly;
    const QString trimmed = text.trimmed();
    // Only the digits 0 to 9 count, and spaces around them are ignored. The empty text is excluded
    // explicitly, because all_of is true for an empty range.
    if (!trimmed.isEmpty() &&
        std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return {steps::Stored(QString(text).remove(u'/')).trimmed(), {}};
    text.remove(u'/');
    TDosSymbols symbols;
    // The markers are used without a slash here, unlike in the Vorm importer, because the slashes
    // have just been removed from the text. The first call cuts its value out of text, so the
    // constant symbol is sought in what remains.
    symbols.VarSym = ExtractPrefixedValue(prefixes.PrefVS, text).remove(u'/').trimmed();
    symbols.KonSym = ExtractPrefixedValue(prefixes.PrefKS, text).trimmed();
    return symbols;
}

// The two import functions are local to this file, so they can be reached only through the
// pointers registered here. This must have run before a conversion of CDATA looks for its entry.
void InstallDocumentsConversion()
{
    data::InstallConversionEntry(u"CDATA"_s, data::TConversionSource::PelornDos, &ImportDocumentsFromPelornDos);
    data::InstallConversionEntry(u"CDATA"_s, data::TConversionSource::Vorm, &ImportDocumentsFromVorm);
}

}  // namespace pelorn::exchange::conversion
