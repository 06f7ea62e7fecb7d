/*
 * Carries the old money journal into the company's tables in a fixed order: journal records become
 * documents, their allocations become lines of Cdenik, payments of past years are added to the
 * receivables, and the opening balances of the subledger are replaced. ImportDosJournalSteps runs
 * the steps through the catalogue, and a run for unpaid items alone does just the last one. The
 * first two steps are joined by a work table: each converted record is kept there under its old
 * pair, and an allocation takes from it the number, date and partner it has to repeat. Old
 * designations are split by the company's series, which the steps that need them read anew.
 */
#include "exchange/conversion/modules/QCnvCDosJournal.h"

#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGConversionRun.h"
#include "data/QGOlderInst.h"
#include "exchange/conversion/QCnvHelpers.h"
#include "exchange/conversion/modules/QCnvCDocument.h"
#include "exchange/conversion/modules/QCnvCImport.h"
#include "exchange/conversion/modules/QCnvSteps.h"
#include "foundation/fand/QGFandCatalog.h"
#include "foundation/fand/QGFandData.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <utility>

namespace pelorn::exchange::conversion {

using data::TConversionRun;
using data::TImportProgressEvent;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The date of an old date field; none when it holds 0 or less.
QDateTime OldJournalDate(const TFandField* field)
{
    // The invalid date returned for an empty field ends up as null in the tables, since the code
    // that stores it tests isValid first.
    const double value = field->AsFloat();
    return value > 0 ? FandDateTimeOfValue(value) : QDateTime();
}

// The currency of the company's settings (LFIRMA).
QString CompanyCurrency(db::Database& database)
{
    // The query has no condition: the first value found counts, and an empty table gives an empty
    // currency.
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Mena"_s).raw(u" from "_s).ident(database.requireTable(u"LFirma.DB"_s));
    return database.scalar(q).toString();
}

// The foreign-currency amount of a money-journal record by the old
// edition's version.
QString ForeignAmountField(const TFandCatalog& catalog)
{
    return catalog.Version() < 7 ? u"ČástkaVCizí"_s : u"VCizíMěně"_s;
}

// The progress interval of the journal's steps.
int JournalInterval(const TFandData& file) { return file.RecordCount() > 100 ? 10 : 1; }

// The line of the money journal as the allocations need it: the document's
// keys and the values every journal line of the document repeats.
struct TJournalWorkRow {
    // The number as it was stored, with zeros and any suffix added, not the text of the old
    // record.
    QString DoklRada, DoklCislo, Doklad;
    // The record's position in the old file for a bank item, 0 for every other agenda.
    int Klic = 0;
    QString DoklSRada, DoklSCislo, DokladS, TypDokladuS;
    QDateTime KdyUcPripad;
    QString Agenda, VarSym, ParZnak, Text, Druh, Sloupec, SmerPlatby, Firma;
    // Invalid when the old record has no edit date; the allocation lines then store null.
    QDateTime Zmeneno;
};

using TOldPair = std::pair<double, double>;

// The lines of one money-journal file keyed by their old pair ("Kdy_Poř",
// "Pořadí"), with the designations they were stored under.
class TJournalWorkTable {
public:
    // The two doubles are compared exactly, without a tolerance. This works because both files'
    // values are read by the same AsFloat.
    bool Contains(const TOldPair& pair) const { return m_rows.contains(pair); }
    // Trimmed here and in Insert alike, so blanks around a series or number can't hide a repeated
    // designation.
    bool HasDesignation(const QString& rada, const QString& cislo) const
    {
        return m_designations.contains({rada.trimmed(), cislo.trimmed()});
    }
    void Insert(const TOldPair& pair, TJournalWorkRow row)
    {
        // The designation has to be taken before the row is moved into the hash, as the moved-from
        // strings can no longer be relied on.
        m_designations.insert({row.DoklRada.trimmed(), row.DoklCislo.trimmed()});
        m_rows.insert(pair, std::move(row));
    }
    // The pointer leads into the hash and holds until the next Insert. The allocation step gets
    // the table as const, so it can keep the pointer while it handles a record.
    const TJournalWorkRow* Find(const TOldPair& pair) const
    {
        const auto it = m_rows.constFind(pair);
        return it == m_rows.cend() ? nullptr : &it.value();
    }

private:
    // One row for each pair. Inserting a pair again would replace its row, so the journal step
    // asks Contains first.
    QHash<TOldPair, TJournalWorkRow> m_rows;
    QSet<std::pair<QString, QString>> m_designations;
};

// The steps of one company's run.
class TDosJournalSteps {
public:
    // Works in the run's own unit when there is one, else on the database of the ledger's dbS().
    // Only references are kept, so the ledger and the run must outlive this object.
    TDosJournalSteps(ledger::TdmL& ledger, TConversionRun& run)
        : m_ledger(ledger),
          m_run(run),
          m_db(run.Unit ? *run.Unit : *ledger.dbS()),
          m_prefixes(ReadConversionPrefixes(data::ProgramDataDir(), data::UtilsDir()))
    {
    }

    // The money journal: each record a document of its series' agenda and a
    // line of the work table; the main file first empties the journal.
    bool ImportDoubleEntryJournal(TFandData& file, const TFandCatalog& catalog, bool mainFile, TJournalWorkTable& work,
                                  int& errors, const TImportProgressEvent& progress)
    {
        // Has to come before the loop: splitting a designation and finding its agenda and account
        // all work from these lists.
        ReadSeries();
        data::WriteWorkLogLine(u"Import peněžního deníku"_s);
        // Done for the main file only. When the second file is read, Cdenik already holds the
        // allocations of the main one, and they must stay.
        if (mainFile)
            m_db.exec(SqlBuilder::remove(m_db.requireTable(u"Cdenik.DB"_s)));
        steps::TOldFields f(file);
        QHash<QString, TFandField*> o;
        // The lambdas raw and number look the fields up by these names, and value() gives a null
        // pointer for an unknown one, so a name used below must stand in this list.
        for (const QString& name :
             {u"Datum"_s,    u"Doklad1"_s,  u"Doklad2"_s,   u"PárZn"_s,    u"Symboly"_s,  u"Text"_s,
              u"Druh"_s,     u"Firma"_s,    u"Středisko"_s, u"Výkon"_s,    u"Zakázka"_s,  u"Pozn"_s,
              u"ÚčetMD"_s,   u"ÚčetD"_s,    u"Celkem"_s,    u"DatumDPH"_s, u"DPHz"_s,     u"DPHs"_s,
              u"Kdo_Edit"_s, u"Kdy_Edit"_s, u"Částka"_s,    u"TypDPH"_s,   u"ZáklDPHz"_s, u"ZáklDPHs"_s,
              u"BezDaně"_s,  u"Kurz"_s,     u"Měna"_s,      u"Kdy_Poř"_s,  u"Pořadí"_s,   u"RozúčVět"_s})
            o[name] = f(name);
        TFandField* foreign = f(ForeignAmountField(catalog));
        f.Check();
        const QString ownCurrency = CompanyCurrency(m_db);
        const bool doubleEntry = IsDoubleEntry();
        const auto raw = [&](const char16_t* name) { return steps::Raw(o.value(QString::fromUtf16(name))); };
        const auto number = [&](const char16_t* name) { return o.value(QString::fromUtf16(name))->AsFloat(); };
        // IncAlphaNum moves the suffix on before it is used, so "a" itself is never given out. One
        // counter serves the whole file and doesn't restart for each document.
        m_suffix = u"a"_s;
        int recordNo = 0;

        steps::TStepRun r(m_db, file, errors, progress, JournalInterval(file));
        const bool read = r.Each(
            [&] {
                // Counts refused and skipped records too. A bank item takes this number as its
                // Klic, so the keys have gaps but don't repeat within the file.
                ++recordNo;
                const QString oldDoklad = raw(u"Doklad1");
                const TOldPair pair{number(u"Kdy_Poř"), number(u"Pořadí")};
                TConvertedDocument d;
                TJournalWorkRow w;
                d.Datum = OldJournalDate(o.value(u"Datum"_s));
                // One old field holds both symbols. The prefixes that go into the split were read
                // once, in the constructor.
                const TDosSymbols symbols = SplitDosSymbols(o.value(u"Symboly"_s)->AsRawString(), m_prefixes);
                d.VarSym = symbols.VarSym;
                d.KonSym = symbols.KonSym;

                const TDosDesignation designation =
                    SplitDosDesignation(o.value(u"Doklad1"_s)->AsRawString(), m_run.RemoveSlash(), m_codes);
                // Read this early because the error lines below quote it.
                d.Text = raw(u"Text");
                // Tested before Found, because an empty designation has no series either. It is
                // refused as an error, while a designation whose series the company lacks is
                // skipped with a message of its own.
                if (designation.Text.isEmpty()) {
                    data::WriteWorkLogLine(steps::ErrorLine(oldDoklad, d.Text, u"Nelze určit označení dokladu"_s));
                    return steps::TRecord::Refused;
                }
                if (!designation.Found) {
                    data::WriteWorkLogLine(u"Doklad %1 nemá v dokladových řadách odpovídající řadu."_s.arg(oldDoklad));
                    return steps::TRecord::Skipped;
                }
                if (work.Contains(pair)) {
                    // The old pair ties the allocations to their line: a
                    // second line of the same pair could not be told apart.
                    data::WriteWorkLogLine(steps::ErrorLine(
                        oldDoklad, d.Text,
                        u"Řádek peněžního deníku se stejným klíčem (%1, %2) už byl převeden"_s.arg(pair.first, 0, 'f')
                            .arg(pair.second, 0, 'f')));
                    return steps::TRecord::Refused;
                }
                d.DoklRada = designation.Rada;
                d.DoklCislo = designation.Cislo;
                const QString agenda = AgendaOf(d.DoklRada);
                // Items of a bank statement share its number and differ by Klic. In any other
                // agenda the number stands for one document, so a repeat within this file needs a
                // suffix: a second "PV0012" becomes "PV0012-" followed by the advanced suffix.
                if (agenda != u"B"_s) {
                    if (work.HasDesignation(d.DoklRada, d.DoklCislo)) {
                        m_suffix = IncAlphaNum(m_suffix);
                        d.DoklCislo += u'-' + m_suffix;
                    }
                    d.Klic = 0;
                } else {
                    d.Klic = recordNo;
                }
                // Put together only now, so that it includes the suffix.
                d.Doklad = (d.DoklRada + d.DoklCislo).trimmed();

                const QString doklad2 = o.value(u"Doklad2"_s)->AsRawString();
                if (!doklad2.trimmed().isEmpty()) {
                    // With a series "PV", "PV12" gives DoklSRada "PV", DoklSCislo "0012" and
                    // DokladS "PV0012", the padded form that converted documents are stored under.
                    const TDosDesignation paid = SplitDosDesignation(doklad2, m_run.RemoveSlash(), m_codes);
                    if (paid.Found) {
                        d.DoklSRada = paid.Rada;
                        d.DoklSCislo = paid.Cislo;
                        d.DokladS = paid.Rada + paid.Cislo;
                    } else {
                        // No series of the company begins it: the
                        // designation alone, without a series and number.
                        d.DokladS = paid.Text;
                    }
                    // The type comes from the settled receivable, so it must be in Cpz by now;
                    // without it the type stays empty.
                    d.TypDokladuS =
                        LookupStored(m_db, u"Cpz.DB"_s, u"TypDokladu"_s, u"DokladS"_s, d.DokladS).toString();
                }
                d.ParZnak = raw(u"PárZn");
                d.Poznamka = raw(u"Pozn");
                d.UcetMD = raw(u"ÚčetMD");
                d.UcetD = raw(u"ÚčetD");
                d.Druh = raw(u"Druh").trimmed();
                // Reads both designations, the accounts and the kind, so these must be set before.
                // It sets the direction and the column, and may fill an empty kind.
                DeriveJournalLineDirection(d);
                d.Firma = raw(u"Firma").trimmed();
                d.Stredisko = raw(u"Středisko");
                d.Vykon = raw(u"Výkon");
                d.Zakazka = raw(u"Zakázka");
                const QDateTime edited = OldJournalDate(o.value(u"Kdy_Edit"_s));
                // Keeps the day of the old edit and drops its time.
                w.Zmeneno = edited.isValid() ? edited.date().startOfDay() : QDateTime();
                d.Kurz = number(u"Kurz");
                d.Mena = raw(u"Měna").trimmed();
                // Replaced only when Lmeny has a quantity for the foreign currency, such as 100
                // for one quoted per hundred units. A missing row or a null quantity keeps the 1.
                d.KurzMn = 1;
                d.CastkaVlastni = number(u"Celkem");
                // CastkaVlastni is Celkem in either case. With own currency CZK and a record in
                // EUR, Celkem 2500 and a foreign amount of 100 give CastkaVlastni 2500 and Castka
                // 100; a record in CZK gives 2500 for both.
                if (d.Mena != ownCurrency) {
                    d.Castka = foreign->AsFloat();
                    if (!d.Mena.isEmpty()) {
                        const QVariant units = LookupStored(m_db, u"Lmeny.DB"_s, u"Mnozstvi"_s, u"Mena"_s, d.Mena);
                        if (!units.isNull())
                            d.KurzMn = int(units.toDouble());
                    } else {
                        d.Mena = ownCurrency;
                    }
                } else {
                    d.Castka = number(u"Celkem");
                }
                // With the mode fixed to "A", the posted state of a cash, internal or bank
                // document depends on "RozúčVět" alone: 0 gives "A", anything else "R".
                d.ZpusobUctovani = u"A"_s;
                d.RozdilUctovani = number(u"RozúčVět");
                // Without a VAT date DatumDPH stays invalid, and the writer then leaves out the
                // VAT amounts read below.
                if (const QDateTime vat = OldJournalDate(o.value(u"DatumDPH"_s)); vat.isValid())
                    d.DatumDPH = vat;
                d.TypDPH = raw(u"TypDPH");
                d.ZaklDPHz = number(u"ZáklDPHz");
                d.DPHz = number(u"DPHz");
                d.ZaklDPHs = number(u"ZáklDPHs");
                d.DPHs = number(u"DPHs");
                d.BezDane = number(u"BezDaně");

                // Comes before the work table on purpose: if the engine refuses the document, the
                // exception skips Insert, and the allocations of this record find no line to
                // attach to. The document is passed as const, so a direction that the writer takes
                // from the chart doesn't come back into d.
                AppendConvertedDocument(m_db, agenda, d, doubleEntry, true);

                w.DoklRada = d.DoklRada;
                w.DoklCislo = d.DoklCislo;
                w.Doklad = d.Doklad;
                w.Klic = d.Klic;
                w.DoklSRada = d.DoklSRada;
                w.DoklSCislo = d.DoklSCislo;
                w.DokladS = d.DokladS;
                w.TypDokladuS = d.TypDokladuS;
                w.KdyUcPripad = d.Datum;
                w.Agenda = agenda;
                w.VarSym = d.VarSym;
                w.ParZnak = d.ParZnak;
                w.Text = d.Text;
                w.Druh = d.Druh;
                w.Sloupec = d.Sloupec;
                w.SmerPlatby = d.SmerPlatby;
                w.Firma = d.Firma;
                work.Insert(pair, std::move(w));
                return steps::TRecord::Transferred;
            },
            [&]() -> std::optional<QStringList> {
                return QStringList{raw(u"Doklad1"), raw(u"Text")};
            });
        // A read that was broken off ends the step without a result line, and the caller hands 0
        // to the catalogue import.
        if (!read)
            return false;
        r.ResultLine(true);
        return true;
    }

    // The allocations: one journal line each, with the document's keys of
    // its money-journal line.
    bool ImportJournalAllocations(TFandData& file, const TJournalWorkTable& work, int& errors,
                                  const TImportProgressEvent& progress)
    {
        data::WriteWorkLogLine(u"Import rozúčtování"_s);
        steps::TOldFields f(file);
        TFandField* stredisko = f(u"Středisko"_s);
        TFandField* vykon = f(u"Výkon"_s);
        TFandField* zakazka = f(u"Zakázka"_s);
        TFandField* pozn = f(u"Pozn"_s);
        TFandField* ucetMD = f(u"ÚčetMD"_s);
        TFandField* ucetD = f(u"ÚčetD"_s);
        TFandField* castka = f(u"Částka"_s);
        // Together with "Pořadí" this is the key into the work table. The allocations spell the
        // field "Kdy_poř", the journal "Kdy_Poř".
        TFandField* kdyPor = f(u"Kdy_poř"_s);
        TFandField* poradi = f(u"Pořadí"_s);
        f.Check();
        const bool doubleEntry = IsDoubleEntry();
        const bool singleEntry = IsSingleEntry();
        // One statement for every line, its values bound in this order.
        const QStringList fields = {u"DoklRada"_s,    u"DoklCislo"_s,  u"Doklad"_s,    u"Klic"_s,        u"Poradi"_s,
                                    u"DoklSRada"_s,   u"DoklSCislo"_s, u"DokladS"_s,   u"KdyUcPripad"_s, u"Agenda"_s,
                                    u"TypDokladuS"_s, u"VarSym"_s,     u"ParZnak"_s,   u"Text"_s,        u"Druh"_s,
                                    u"Sloupec"_s,     u"SmerPlatby"_s, u"Firma"_s,     u"UcetMD"_s,      u"UcetD"_s,
                                    u"Celkem"_s,      u"DPH"_s,        u"Stredisko"_s, u"Vykon"_s,       u"Zakazka"_s,
                                    u"Poznamka"_s,    u"Uhrada"_s,     u"Mesic"_s,     u"Rok"_s,         u"Zmeneno"_s,
                                    u"Vyber"_s,       u"UID"_s};
        SqlBuilder insert;
        // The placeholders are counted from fields, 32 of them, but bindAll lists its values by
        // hand. A new column needs its value at the same position there.
        insert.raw(u"insert into "_s)
            .ident(m_db.requireTable(u"Cdenik.DB"_s))
            .raw(u" ("_s)
            .identList(fields)
            .raw(u") values ("_s + QStringList(fields.size(), u"?"_s).join(u", "_s) + u')');
        const QVariant uid = steps::CurrentUid();
        int lineNo = 0;
        // Declared outside the lambda so that the second one can name the document of the record
        // just handled. It is null when no line was found.
        const TJournalWorkRow* current = nullptr;

        steps::TStepRun r(m_db, file, errors, progress, JournalInterval(file));
        const bool read = r.Each(
            [&] {
                current = work.Find({kdyPor->AsFloat(), poradi->AsFloat()});
                // The journal record was refused, skipped or missing, so there is no document
                // whose keys this allocation could take.
                if (!current)
                    return steps::TRecord::Refused;
                const TJournalWorkRow& w = *current;
                // Double-entry books store every allocation. Single-entry books leave out agenda
                // "PZ", for which the journal step wrote no document either.
                if (doubleEntry || (singleEntry && w.Agenda != u"PZ"_s)) {
                    const QDate date = w.KdyUcPripad.date();
                    db::Statement st = m_db.prepare(insert);
                    st.bindAll({w.DoklRada, w.DoklCislo, w.Doklad, w.Klic, lineNo, w.DoklSRada, w.DoklSCislo,
                                w.DokladS.trimmed(), w.KdyUcPripad.isValid() ? QVariant(w.KdyUcPripad) : QVariant(),
                                w.Agenda, w.TypDokladuS, QString(w.VarSym).remove(u'/'), w.ParZnak, w.Text, w.Druh,
                                w.Sloupec, w.SmerPlatby, w.Firma, steps::Raw(ucetMD), steps::Raw(ucetD),
                                castka->AsFloat(), 0.0, steps::Raw(stredisko), steps::Raw(vykon), steps::Raw(zakazka),
                                steps::Raw(pozn), false,
                                // Month and year follow the date, as on
                                // every line of the journal.
                                date.isValid() ? QVariant(date.month()) : QVariant(),
                                date.isValid() ? QVariant(date.year()) : QVariant(),
                                w.Zmeneno.isValid() ? QVariant(w.Zmeneno) : QVariant(), QString(), uid});
                    st.exec();
                }
                // Goes into Poradi, starting at 0 and running through the whole file. A line left
                // out by the condition above also takes a number, a refused one doesn't.
                ++lineNo;
                return steps::TRecord::Transferred;
            },
            [&]() -> std::optional<QStringList> {
                return QStringList{current ? current->Doklad : QString(), steps::Raw(pozn)};
            });
        if (!read)
            return false;
        r.ResultLine(true);
        return true;
    }

    // The payments of earlier years added to the paid amounts of the
    // receivables and payables they settle.
    bool ImportPastYearPayments(TFandData& file, const TFandCatalog& catalog, int& errors,
                                const TImportProgressEvent& progress)
    {
        ReadSeries();
        data::WriteWorkLogLine(u"Inicializace plateb z archivu minulych let"_s);
        steps::TOldFields f(file);
        TFandField* doklad2 = f(u"Doklad2"_s);
        f(u"ÚčetMD"_s);
        f(u"ÚčetD"_s);
        TFandField* celkem = f(u"Celkem"_s);
        TFandField* mena = f(u"Měna"_s);
        TFandField* foreign = f(ForeignAmountField(catalog));
        f.Check();
        const QString ownCurrency = CompanyCurrency(m_db);
        const QString table = m_db.requireTable(u"Cpz.DB"_s);

        steps::TStepRun r(m_db, file, errors, progress, JournalInterval(file));
        const bool read = r.Each([&] {
            const QString old = doklad2->AsRawString();
            // A record that names no settled document is no payment of a receivable. It is merely
            // counted, without a line in the log.
            if (old.trimmed().isEmpty())
                return steps::TRecord::Counted;
            const TDosDesignation paid = SplitDosDesignation(old, m_run.RemoveSlash(), m_codes);
            if (!paid.Found) {
                data::WriteWorkLogLine(
                    u"Doklad %1 nemá v dokladových řadách odpovídající řadu."_s.arg(steps::Raw(doklad2)));
                return steps::TRecord::Skipped;
            }
            // Cpz holds a receivable's own number in these two columns, and paid.Cislo is padded
            // in the same way as when the journal step stored it.
            const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {paid.Rada, paid.Cislo});
            const double own = celkem->AsFloat();
            // For a record in a foreign currency the two sums differ: Celkem 2500 with a foreign
            // amount of 100 adds 2500 to UhrazenoDriveVlastni and 100 to UhrazenoDrive.
            const double inCurrency = steps::Raw(mena).trimmed() != ownCurrency ? foreign->AsFloat() : own;
            // Adds instead of setting, so several payments of one receivable pile up: 200 and then
            // 300 give 500. The coalesce is needed because in SQL null plus a number stays null.
            SqlBuilder q;
            q.raw(u"update "_s).ident(table).raw(u" set "_s);
            q.ident(u"UhrazenoDriveVlastni"_s).raw(u" = coalesce("_s).ident(u"UhrazenoDriveVlastni"_s);
            q.raw(u", 0) + "_s).value(own).raw(u", "_s);
            q.ident(u"UhrazenoDrive"_s).raw(u" = coalesce("_s).ident(u"UhrazenoDrive"_s);
            q.raw(u", 0) + "_s).value(inCurrency).raw(u" where "_s).append(key);
            if (m_db.exec(q) == 0) {
                // A receivable the conversion did not create: its payment
                // is not lost silently.
                data::WriteWorkLogLine(
                    u"Doklad %1 není mezi pohledávkami a závazky, jeho platba z minulých let se nepřevádí."_s.arg(
                        steps::Raw(doklad2)));
                return steps::TRecord::Skipped;
            }
            return steps::TRecord::Transferred;
        });
        if (!read)
            return false;
        r.ResultLine(true);
        return true;
    }

    // The opening balances of the subledger, replacing those stored.
    bool ImportOpeningSubledgerBalances(TFandData& file, int& errors, const TImportProgressEvent& progress)
    {
        ReadSeries();
        const QString table = m_db.requireTable(u"CPSSaldo.DB"_s);
        data::WriteWorkLogLine(u"Import počátečních stavů saldokonta"_s);
        // Emptied before the first record is read, so the test for a repeated number below meets
        // only rows of this import.
        m_db.exec(SqlBuilder::remove(table));
        steps::TOldFields f(file);
        TFandField* datum = f(u"Datum"_s);
        TFandField* doklad1 = f(u"Doklad1"_s);
        f(u"Doklad2"_s);
        TFandField* parZn = f(u"PárZn"_s);
        TFandField* text = f(u"Text"_s);
        TFandField* ucet = f(u"Účet"_s);
        TFandField* str = f(u"Str"_s);
        TFandField* castka = f(u"Částka"_s);
        TFandField* firma = f(u"Firma"_s);
        f.Check();
        // The suffix is shared with the journal step and may have moved on there, so it starts
        // again.
        m_suffix = u"a"_s;
        const QVariant uid = steps::CurrentUid();

        steps::TStepRun r(m_db, file, errors, progress, JournalInterval(file));
        const bool read = r.Each(
            [&] {
                const QString oldDoklad = steps::Raw(doklad1);
                QString doklad = oldDoklad;
                // With the option set, "PV/12" is split as "PV12".
                if (m_run.RemoveSlash())
                    doklad.remove(u'/');
                if (doklad.trimmed().isEmpty()) {
                    data::WriteWorkLogLine(
                        steps::ErrorLine(oldDoklad, steps::Raw(text), u"Nelze určit označení dokladu"_s));
                    return steps::TRecord::Skipped;
                }
                QString rada, cislo;
                // Split directly and not through SplitDosDesignation, so a number that occurs once
                // is stored as the split returns it, without added zeros.
                if (!ledger::TdmL::SplitDocumentNumber(doklad, m_codes, rada, cislo) || rada.isEmpty()) {
                    data::WriteWorkLogLine(u"Doklad %1 nemá v dokladových řadách odpovídající řadu."_s.arg(oldDoklad));
                    return steps::TRecord::Skipped;
                }
                // Asks the table itself, so it relies on the rows inserted earlier in this loop
                // being visible here. A repeated "12" becomes "0012-" with the advanced suffix,
                // and the designation is put together again to match.
                if (m_db.rowCount(table, SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s},
                                                            {rada.trimmed(), cislo.trimmed()})) > 0) {
                    m_suffix = IncAlphaNum(m_suffix);
                    cislo = PadLeftZeros(cislo, 4) + u'-' + m_suffix;
                    doklad = rada + cislo;
                }
                const QDateTime date = OldJournalDate(datum);
                steps::TRow row;
                row.Set(u"Doklad"_s, doklad)
                    .Set(u"DoklRada"_s, rada)
                    .Set(u"DoklCislo"_s, cislo)
                    .Set(u"Klic"_s, 0)
                    .Set(u"KdyUcPripad"_s, date.isValid() ? QVariant(date) : QVariant())
                    .Set(u"ParZnak"_s, steps::Raw(parZn))
                    .Set(u"Text"_s, steps::Raw(text))
                    .Set(u"Ucet"_s, steps::Raw(ucet))
                    .Set(u"Strana"_s, steps::Raw(str))
                    .Set(u"Castka"_s, castka->AsFloat())
                    .Set(u"Firma"_s, steps::Raw(firma))
                    .Set(u"UID"_s, uid);
                m_db.exec(SqlBuilder::insert(table, row.Fields, row.Values));
                return steps::TRecord::Transferred;
            },
            [&]() -> std::optional<QStringList> {
                return QStringList{steps::Raw(doklad1), steps::Raw(text)};
            });
        if (!read)
            return false;
        r.ResultLine(true);
        return true;
    }

private:
    // IsFirmaOpen is asked first, so without an open company the answer is false and the ledger
    // isn't asked about its books.
    bool IsDoubleEntry() const { return m_ledger.IsFirmaOpen() && m_ledger.IsDoubleEntry(); }
    // Not the opposite of IsDoubleEntry: without an open company both are false.
    bool IsSingleEntry() const
    {
        return m_ledger.IsFirmaOpen() && (m_ledger.FirmaKind() == u"J"_s || m_ledger.FirmaKind() == u"C"_s);
    }

    // The company's series in table order: codes, agendas and accounts.
    void ReadSeries()
    {
        // The three lists run in parallel, index i being the same series in each, so they are
        // cleared and filled together.
        m_codes.clear();
        m_agendas.clear();
        m_accounts.clear();
        SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"Rada"_s, u"Agenda"_s, u"Ucet"_s})
            .raw(u" from "_s)
            .ident(m_db.requireTable(u"Ldoklady.DB"_s));
        db::Statement st = m_db.prepare(q);
        while (st.next()) {
            m_codes << st.text(0);
            // Trimmed because it is compared with exact codes such as "B" and "PZ". The series
            // code and the account are kept as stored.
            m_agendas << st.text(1).trimmed();
            m_accounts << st.text(2);
        }
    }
    QString AgendaOf(const QString& rada) const
    {
        // Compares exactly, and the first of equal codes wins. An unknown series gives an empty
        // agenda, for which AppendConvertedDocument writes nothing.
        const qsizetype i = m_codes.indexOf(rada);
        return i < 0 ? QString() : m_agendas.at(i);
    }
    QString AccountOf(const QString& rada) const
    {
        const qsizetype i = m_codes.indexOf(rada);
        return i < 0 ? QString() : m_accounts.at(i);
    }

    // The payment direction, the kind and the column of a money-journal
    // line: by the series' account against the line's accounts, else by the
    // receivable the line is or pays, else by the kind.
    void DeriveJournalLineDirection(TConvertedDocument& d)
    {
        d.SmerPlatby.clear();
        // Three characters are enough to match: a series account 211100 meets a line account
        // 211000 as "211".
        const QString account = AccountOf(d.DoklRada).left(3);
        // A series without an account decides nothing (an empty account
        // would match every line without one).
        if (!account.trimmed().isEmpty() && (account == d.UcetMD.left(3) || account == d.UcetD.left(3))) {
            // With the series account 211100, a line debiting 211000 gets "P" and one crediting it
            // gets "V". If both sides match, the debit wins. An empty kind takes the same letter.
            d.SmerPlatby = account == d.UcetMD.left(3) ? u"P"_s : u"V"_s;
            if (d.Druh.isEmpty())
                d.Druh = d.SmerPlatby;
        } else {
            // The receivable under the line's own number goes first. The one it pays is asked only
            // when that gives no direction and the line names a series for it.
            QString smer = ReceivableDirection(d.DoklRada, d.DoklCislo);
            if (smer.isEmpty() && !d.DoklSRada.isEmpty())
                smer = ReceivableDirection(d.DoklSRada, d.DoklSCislo);
            // Any other stored value is passed over, which leaves the decision to the kind below.
            if (smer == u"P"_s || smer == u"V"_s)
                d.SmerPlatby = smer;
        }
        // Has to follow the branches above, because the lookup goes by the kind and they may just
        // have filled it. Only single-entry books use the column.
        d.Sloupec = IsSingleEntry()
                        ? LookupStored(m_db, u"Ldruhy.DB"_s, u"Sloupec"_s, u"Druh"_s, d.Druh).toString().trimmed()
                        : QString();
        // The last resort: the kind's own direction, or the one its accounts suggest. It can still
        // come back empty.
        if (d.SmerPlatby.isEmpty())
            d.SmerPlatby = KindPaymentDirection(m_db, d.Druh);
    }
    QString ReceivableDirection(const QString& rada, const QString& cislo)
    {
        SqlBuilder q;
        q.raw(u"select "_s)
            .ident(u"SmerPlatby"_s)
            .raw(u" from "_s)
            .ident(m_db.requireTable(u"Cpz.DB"_s))
            .raw(u" where "_s)
            .append(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
        // A missing receivable and one without a direction both come back empty, and the caller
        // treats them alike.
        return m_db.scalar(q).toString().trimmed();
    }

    ledger::TdmL& m_ledger;
    TConversionRun& m_run;
    db::Database& m_db;
    TConversionPrefixes m_prefixes;
    QStringList m_codes, m_agendas, m_accounts;
    QString m_suffix;
};

}  // namespace

// Splits an old designation by the company's series codes. With a series "PV" and removeSlash set,
// "PV/12" gives Text "PV12", Rada "PV" and Cislo "0012". When no series fits, Found is false and
// Cislo empty, but Text still holds the trimmed designation for messages and for DokladS.
TDosDesignation SplitDosDesignation(const QString& oldText, bool removeSlash, const QStringList& seriesCodes)
{
    TDosDesignation d;
    d.Text = oldText.trimmed();
    // Trimmed a second time because taking out the slash can lay blanks bare: "/ 12" first becomes
    // " 12".
    if (removeSlash)
        d.Text = d.Text.remove(u'/').trimmed();
    if (d.Text.isEmpty())
        return d;
    QString cislo;
    // A split that succeeds with an empty series doesn't count as found, since such a number
    // belongs to no agenda.
    d.Found = ledger::TdmL::SplitDocumentNumber(d.Text, seriesCodes, d.Rada, cislo) && !d.Rada.isEmpty();
    d.Cislo = d.Found ? PadLeftZeros(cislo, 4) : QString();
    return d;
}

// Uses six step numbers from firstStep on, or a single one when only unpaid items are taken, and
// stepCount has to allow for that. With firstStep 10 the opening balances are step 15, or step 10
// in the short run.
void ImportDosJournalSteps(ledger::TdmL& ledger, TConversionRun& run, TPelorn5xCatalog& catalog, int firstStep,
                           int stepCount)
{
    TDosJournalSteps steps(ledger, run);
    int step = firstStep;
    // Each part of the money journal fills its own work table, which only
    // the allocations of the same part read; both end with the run.
    const auto runStep = [&](const QString& layout, const QString& fileName, const data::TImportRoutine& routine) {
        // Without a file name the key ends at the layout; a named file adds a fifth part.
        const QVariantList key = fileName.isEmpty()
                                     ? QVariantList{run.Root, run.CompanyDir, run.DataDir, layout}
                                     : QVariantList{run.Root, run.CompanyDir, run.DataDir, layout, fileName};
        data::RunPelorn5xCatalogImport(
            catalog, key, run.Option, step++, stepCount,
            [&run](int current, int total, const QString& file) { return run.Table(current, total, file); },
            [&run](int current, int total, const QString& file) { return run.Record(current, total, file); }, run.Flag,
            routine);
    };
    if (!run.OnlyUnpaid()) {
        for (const bool mainPart : {true, false}) {
            // The journal step must fill this table before the allocation step of the same pass
            // reads it, else every allocation would be refused. The routines hold it by reference,
            // so it has to live through both calls.
            TJournalWorkTable work;
            runStep(u"UDENIK"_s, mainPart ? QString() : u"UDENIKa.000"_s,
                    [&](TFandData& file, TFandCatalog& c, quint8, int, const TImportProgressEvent& onProgress,
                        int& errors, int) {
                        return steps.ImportDoubleEntryJournal(file, c, mainPart, work, errors, onProgress) ? 1 : 0;
                    });
            runStep(
                u"UDENIK1"_s, mainPart ? QString() : u"UDENIK1a.000"_s,
                [&](TFandData& file, TFandCatalog&, quint8, int, const TImportProgressEvent& onProgress, int& errors,
                    int) { return steps.ImportJournalAllocations(file, work, errors, onProgress) ? 1 : 0; });
        }
        // Follows both passes because in double-entry books the journal itself may create
        // receivables in Cpz, and a payment can be added only to a row that exists.
        runStep(u"UDENIK"_s, u"UDENIKm.000"_s,
                [&](TFandData& file, TFandCatalog& c, quint8, int, const TImportProgressEvent& onProgress, int& errors,
                    int) { return steps.ImportPastYearPayments(file, c, errors, onProgress) ? 1 : 0; });
    }
    // Stands outside the condition, so the opening balances are also replaced when only unpaid
    // items are taken.
    runStep(u"USALDOp"_s, QString(),
            [&](TFandData& file, TFandCatalog&, quint8, int, const TImportProgressEvent& onProgress, int& errors, int) {
                return steps.ImportOpeningSubledgerBalances(file, errors, onProgress) ? 1 : 0;
            });
}

}  // namespace pelorn::exchange::conversion
