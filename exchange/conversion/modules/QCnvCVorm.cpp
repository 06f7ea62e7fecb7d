/*
 * Converts two FAND files of the other product: the money journal into accounting documents and
 * the closing operations into CUzavop. Both steps empty their targets, look up the old fields and
 * let steps::TStepRun call a lambda that transfers or refuses the current record. For the journal,
 * the payment code selects the agenda, the agenda guides the split of the old designation, and a
 * work table remembers the designations given so that repeats can be told apart. Closing
 * operations draw their numbers from a series of agenda "UO", which is moved on once reading has
 * ended.
 */
#include "exchange/conversion/modules/QCnvCVorm.h"

#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "documents/data/DataModC.h"
#include "exchange/conversion/modules/QCnvCDocument.h"
#include "exchange/conversion/modules/QCnvCImport.h"
#include "exchange/conversion/modules/QCnvSteps.h"
#include "foundation/fand/QGFandData.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/Refusal.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/WorkDatabase.h"

#include <QDateTime>

#include <memory>

namespace pelorn::exchange::conversion {

using data::TConversionRun;
using data::TImportProgressEvent;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The date of an old date field; none when the field holds no date (all
// zeros) or a value of 0 or less.
QDateTime VormFieldDate(const TFandField* field)
{
    // The value is tested before the field's type, so an empty date field never reaches a
    // conversion. Callers recognise the missing date by isValid() on the result.
    if (field->AsFloat() <= 0)
        return {};
    // A real date field converts itself; any other field type is taken as a number that stands for
    // a date.
    if (const auto* date = dynamic_cast<const TFandFieldD*>(field))
        return date->AsDateTime();
    return FandDateTimeOfValue(field->AsFloat());
}

// Reads the currency from LFirma without a condition, so the first row answers. The journal turns
// the value into text, while a new closing series stores it as it comes.
QVariant VormCompanyCurrency(db::Database& database)
{
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Mena"_s).raw(u" from "_s).ident(database.requireTable(u"LFirma.DB"_s));
    return database.scalar(q);
}

// The delete carries no condition: all rows of the table go, including those the company had
// before the conversion.
void EmptyVormTarget(db::Database& database, const QString& table)
{
    database.exec(SqlBuilder::remove(database.requireTable(table)));
}

// The money journal's work rows: a table of the journal's columns in the
// instance's work database (the session's temporary tables on a server),
// made for the step and gone with it. It answers which designations the
// step has given already.
class TVormJournalWorkTable {
public:
    explicit TVormJournalWorkTable(db::Database& company)
        : m_work(company.isServer() ? std::make_unique<db::WorkDatabase>(company)
                                    : std::make_unique<db::WorkDatabase>())
    {
        // The definition is copied from Cdenik so that the work rows can use the journal's own
        // column names. Its checks and all indexes but the primary one are dropped: the rows serve
        // for lookups and need not satisfy the journal's other rules.
        db::TableDef def = company.tableDef(company.requireTable(u"Cdenik.DB"_s));
        def.name = u"CnvVormDenik.DB"_s;
        def.checks.clear();
        std::erase_if(def.indexes, [](const db::IndexDef& index) { return !index.primary(); });
        m_work->database().createTable(def);
        m_table = m_work->database().requireTable(def.name);
    }

    // Series and number must both match, so number "0012" in one series does not count as a repeat
    // of "0012" in another. The query selects a constant, and a valid scalar therefore means that
    // a row was found.
    bool Holds(const QString& rada, const QString& cislo)
    {
        SqlBuilder q;
        q.raw(u"select 1 from "_s)
            .ident(m_table)
            .raw(u" where "_s)
            .append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {rada, cislo}));
        return m_work->database().scalar(q).isValid();
    }
    void Append(const steps::TRow& row)
    {
        m_work->database().exec(SqlBuilder::insert(m_table, row.Fields, row.Values));
    }

private:
    std::unique_ptr<db::WorkDatabase> m_work;
    QString m_table;
};

// The money journal of the other product (DENIK).
class TVormMoneyJournal {
public:
    TVormMoneyJournal(TConversionRun& run, db::Database& database) : m_run(run), m_db(database) {}

    // Needs the series read first, because the designation of a record can be built only from
    // codes the company has. Answers false when reading ended early; refused records do not change
    // the answer.
    bool Run(TFandData& file, int& errors, const TImportProgressEvent& progress, int interval)
    {
        ReadSeries();
        data::WriteWorkLogLine(u"Import peněžního deníku"_s);
        // The import replaces the contents of these five tables and does not add to them.
        for (const QString& table : {u"Cdenik.DB"_s, u"CPokl.DB"_s, u"CIntdokl.DB"_s, u"CBanka.DB"_s, u"CBankap.DB"_s})
            EmptyVormTarget(m_db, table);
        // The fields are looked up once, before reading starts; the lambdas below read the current
        // record through the same pointers each time they are called.
        steps::TOldFields f(file);
        TFandField* datum = f(u"Datum"_s);
        TFandField* doklad = f(u"Doklad"_s);
        TFandField* text = f(u"Text"_s);
        TFandField* druh = f(u"Druh"_s);
        TFandField* firma = f(u"Firma"_s);
        TFandField* vykon = f(u"Vykon"_s);
        TFandField* plat = f(u"Plat"_s);
        TFandField* celkem = f(u"Celkem"_s);
        TFandField* datumDph = f(u"DatumDPH"_s);
        TFandField* zakladZ = f(u"BezDaneZ"_s);
        TFandField* dphZ = f(u"DphZ"_s);
        TFandField* zakladS = f(u"BezDaneS"_s);
        TFandField* dphS = f(u"DphS"_s);
        TFandField* bezDane0 = f(u"BezDane0"_s);
        f.Check();
        const TConversionPrefixes prefixes = ReadConversionPrefixes(data::ProgramDataDir(), data::UtilsDir());
        const QString currency = VormCompanyCurrency(m_db).toString();
        TVormJournalWorkTable work(m_db);
        // One suffix serves the whole step and moves on with each repeat, whatever the
        // designation. The first repeat gets "-a"; a later repeat of a quite different document
        // gets the following suffix, not "-a" again.
        QString suffix = u"a"_s;
        int klic = 0;

        steps::TStepRun r(m_db, file, errors, progress, interval);
        const bool read = r.Each(
            [&] {
                // The key is taken before the record can be refused, so refusals leave gaps: of
                // three records with the second refused, keys 0 and 2 are written.
                const int key = klic++;
                const QDateTime date = VormFieldDate(datum);
                const QString agenda = VormJournalAgenda(plat->AsRawString());
                TVormJournalDesignation n =
                    SplitVormJournalDesignation(steps::Stored(doklad->AsRawString()), agenda, m_codes, m_agendas,
                                                m_seriesCodes, prefixes, m_run.RemoveSlash());
                // Cash and internal documents of a designation given already
                // are made unique; the lines of one bank statement share it.
                if (!n.Doklad.isEmpty() && agenda != u"B"_s && work.Holds(n.DoklRada, n.DoklCislo)) {
                    // The suffix goes on the number, and the full designation is then rebuilt from
                    // series and number so that the three fields agree. With series "PA" and
                    // number "0012" the first repeat becomes "0012-a" and "PA0012-a".
                    n.DoklCislo += u'-' + suffix;
                    n.Doklad = n.DoklRada + n.DoklCislo;
                    suffix = IncAlphaNum(suffix);
                }
                const QString kind = steps::Raw(druh);
                QString partner = steps::Raw(firma);
                // Five zeros stand for no partner and are stored as an empty code.
                if (partner == u"00000"_s)
                    partner.clear();
                QString smer, sloupec;
                {
                    // The old record holds only the kind; payment direction and journal column
                    // come from the company's own list of kinds. An unknown kind leaves both empty
                    // and does not refuse the record.
                    SqlBuilder q;
                    q.raw(u"select "_s)
                        .identList({u"SmerPlatby"_s, u"Sloupec"_s})
                        .raw(u" from "_s)
                        .ident(m_db.requireTable(u"Ldruhy.DB"_s))
                        .raw(u" where "_s)
                        .append(SqlBuilder::equals({u"Druh"_s}, {kind}));
                    db::Statement st = m_db.prepare(q);
                    if (st.next()) {
                        smer = st.text(0);
                        sloupec = st.text(1).trimmed();
                    }
                }
                // A VAT date makes the record a VAT document, and the side of its column then
                // overrides the direction found for the kind. The letter "P" has two uses here: it
                // is the direction of a receipt but the VAT type of an expense. A column on
                // neither side keeps the kind's direction and an empty VAT type.
                const QDateTime vatDate = VormFieldDate(datumDph);
                QString vatType;
                if (vatDate.isValid()) {
                    if (IsReceiptColumn(sloupec)) {
                        smer = u"P"_s;
                        vatType = u"U"_s;
                    } else if (IsExpenseColumn(sloupec)) {
                        smer = u"V"_s;
                        vatType = u"P"_s;
                    }
                }
                // A record without a designation leaves nothing behind: no
                // document is written for it.
                if (n.Doklad.isEmpty()) {
                    data::WriteWorkLogLine(
                        steps::ErrorLine(steps::Raw(doklad), steps::Raw(text), u"Nelze určit označení dokladu"_s));
                    return steps::TRecord::Refused;
                }

                TConvertedDocument d;
                d.Doklad = n.Doklad;
                d.DoklRada = n.DoklRada;
                d.DoklCislo = n.DoklCislo;
                d.DokladS = n.DokladS;
                d.DoklSRada = n.DoklSRada;
                d.DoklSCislo = n.DoklSCislo;
                d.ZpusobUctovani = u"A"_s;
                d.Klic = key;
                d.SmerPlatby = smer;
                d.Text = steps::Raw(text);
                d.Druh = kind;
                d.Sloupec = sloupec;
                d.Firma = partner;
                d.VarSym = n.VarSym;
                d.Vykon = steps::Raw(vykon);
                d.Datum = date;
                // The document is in the company's currency at a rate of 1 to 1, so both amounts
                // are equal by definition and must be set together.
                d.Castka = d.CastkaVlastni = celkem->AsFloat();
                d.Mena = currency;
                d.Kurz = 1;
                d.KurzMn = 1;
                // Without a VAT date the VAT fields of the document are left untouched, even if
                // the old record holds VAT amounts.
                if (vatDate.isValid()) {
                    d.DatumDPH = vatDate;
                    d.TypDPH = vatType;
                    d.ZaklDPHz = zakladZ->AsFloat();
                    d.DPHz = dphZ->AsFloat();
                    d.ZaklDPHs = zakladS->AsFloat();
                    d.DPHs = dphS->AsFloat();
                    d.BezDane = bezDane0->AsFloat();
                }
                AppendConvertedDocument(m_db, agenda, d);

                // The work row last: a record whose document failed leaves
                // no designation behind either.
                steps::TRow row;
                // A missing date does not refuse a journal record; it is stored here as null.
                // Holds reads DoklRada and DoklCislo from this row, so both must carry the final
                // values, suffix included.
                row.Set(u"Klic"_s, key)
                    .Set(u"Poradi"_s, 0)
                    .Set(u"KdyUcPripad"_s, date.isValid() ? QVariant(date) : QVariant())
                    .Set(u"VarSym"_s, n.VarSym)
                    .Set(u"Doklad"_s, n.Doklad)
                    .Set(u"DoklRada"_s, n.DoklRada)
                    .Set(u"DoklCislo"_s, n.DoklCislo)
                    .Set(u"Agenda"_s, agenda)
                    .Set(u"DokladS"_s, n.DokladS)
                    .Set(u"DoklSRada"_s, n.DoklSRada)
                    .Set(u"DoklSCislo"_s, n.DoklSCislo)
                    .Set(u"Text"_s, d.Text)
                    .Set(u"Druh"_s, kind)
                    .Set(u"Firma"_s, partner)
                    .Set(u"Vykon"_s, d.Vykon)
                    .Set(u"Celkem"_s, d.Castka)
                    .Set(u"DPH"_s, dphZ->AsFloat() + dphS->AsFloat())
                    .Set(u"SmerPlatby"_s, smer)
                    .Set(u"Sloupec"_s, sloupec)
                    .Set(u"UID"_s, steps::CurrentUid())
                    .Set(u"Zmeneno"_s, QDateTime::currentDateTime());
                work.Append(row);
                return steps::TRecord::Transferred;
            },
            [&]() -> std::optional<QStringList> {
                return QStringList{steps::Raw(doklad), steps::Raw(text)};
            });
        // A run that ended early gets no result line.
        if (!read)
            return false;
        r.ResultLine(false);
        return true;
    }

private:
    // The series of the company in table order: their agendas and codes.
    void ReadSeries()
    {
        // Codes and agendas are parallel lists matched by index, so they must be filled together.
        // The order matters too, since the first fitting code wins when a designation is split.
        // The lists are appended to and not cleared, which suits one Run per object.
        SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"Rada"_s, u"Agenda"_s})
            .raw(u" from "_s)
            .ident(m_db.requireTable(u"Ldoklady.DB"_s))
            .raw(u" order by "_s)
            .ident(u"Rada"_s);
        db::Statement st = m_db.prepare(q);
        while (st.next()) {
            m_codes << st.text(0);
            m_agendas << st.text(1).trimmed();
        }
        m_seriesCodes = m_codes;
    }

    TConversionRun& m_run;
    db::Database& m_db;
    QStringList m_codes, m_agendas, m_seriesCodes;
};

// The closing operations of the other product (UZAV).
class TVormClosingOperations {
public:
    TVormClosingOperations(ledger::TdmL& ledger, db::Database& database) : m_ledger(ledger), m_db(database) {}

    // Finds or creates the series, numbers the records from it, and finally moves the series on.
    // An undated record is refused here, unlike in the money journal.
    bool Run(TFandData& file, int& errors, const TImportProgressEvent& progress, int interval)
    {
        data::WriteWorkLogLine(u"Import uzávěrkových operací"_s);
        EmptyVormTarget(m_db, u"CUzavop.DB"_s);
        steps::TOldFields f(file);
        TFandField* datum = f(u"Datum"_s);
        TFandField* text = f(u"Text"_s);
        TFandField* typ = f(u"Typ"_s);
        TFandField* castka = f(u"Castka"_s);
        f.Check();

        // A series that cannot be created does not end the step: the reason is kept, and each
        // record is refused with it and logged.
        QString rada, next, seriesFailure;
        if (!FindSeries(rada, next))
            seriesFailure = AppendClosingOperationsSeries(rada, next);
        // Stays empty until a record takes a number. With an empty file or no usable series it
        // remains so, and the series is not advanced afterwards.
        QString lastUsed;
        const QString table = m_db.requireTable(u"CUzavop.DB"_s);

        steps::TStepRun r(m_db, file, errors, progress, interval);
        const auto refuse = [&](const QString& reason) {
            data::WriteWorkLogLine(steps::ErrorLine(steps::Raw(datum), steps::Raw(text), reason));
            return steps::TRecord::Refused;
        };
        const bool read = r.Each(
            [&] {
                // Without the series no record gets a number.
                if (!seriesFailure.isEmpty())
                    return refuse(seriesFailure);
                // The number is used up whatever becomes of the record.
                const QString cislo = next;
                next = IncAlphaNum(next);
                lastUsed = cislo;
                const QDateTime date = VormFieldDate(datum);
                const QString type = steps::Raw(typ);
                // The emptiness test has to come first, because at(0) needs a character. Only the
                // first letter is compared with the known types, while the whole text is stored
                // and decides the column.
                if (type.isEmpty() || !u"HNPVZ"_s.contains(type.at(0)))
                    return refuse(u"Neznámý typ uzávěrkové operace"_s);
                if (!date.isValid())
                    return refuse(u"Nevyplněné datum"_s);
                m_db.exec(SqlBuilder::insert(
                    table,
                    {u"KdyUcPripad"_s, u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"Text"_s, u"TypUzavOp"_s,
                     u"Castka"_s, u"Sloupec"_s, u"UID"_s, u"Zmeneno"_s},
                    {date, rada + cislo, rada, cislo, steps::Raw(text), type, castka->AsFloat(),
                     documents::TdmC::UzavOpColumn(type), steps::CurrentUid(), QDateTime::currentDateTime()}));
                return steps::TRecord::Transferred;
            },
            [&]() -> std::optional<QStringList> {
                return QStringList{steps::Raw(datum), steps::Raw(text)};
            });
        // The series goes on above every number the step used, also when the
        // user stopped it: a closing operation typed later never repeats one.
        if (!lastUsed.isEmpty()) {
            const dataset::TRefusal refusal = m_ledger.AdvanceNextDocumentNumber(rada, lastUsed);
            // A refusal is raised as an exception, so it cannot be mistaken for the false answer
            // of a run that ended early.
            if (refusal.IsRefused())
                throw pelorn::Exception(refusal.Message());
        }
        if (!read)
            return false;
        r.ResultLine(false);
        return true;
    }

private:
    // The first series of agenda "UO" in table order, with its next number.
    bool FindSeries(QString& rada, QString& next)
    {
        SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"Rada"_s, u"PristiCislo"_s})
            .raw(u" from "_s)
            .ident(m_db.requireTable(u"Ldoklady.DB"_s))
            .raw(u" where "_s)
            .append(SqlBuilder::equals({u"Agenda"_s}, {u"UO"_s}))
            .raw(u" order by "_s)
            .ident(u"Rada"_s);
        db::Statement st = m_db.prepare(q);
        // When no such series exists both outputs stay as they were, and the caller goes on to
        // create one.
        if (!st.next())
            return false;
        rada = st.text(0);
        next = st.text(1).trimmed();
        return true;
    }

    // Makes the series "ux" of the closing operations. An empty answer when
    // it was made, else why it could not be (nothing of it stays).
    QString AppendClosingOperationsSeries(QString& rada, QString& next)
    {
        // Both outputs are set before the insert and keep their values even if it fails, so the
        // caller must go by the returned message.
        rada = u"ux"_s;
        next = u"00001"_s;
        // The savepoint confines a failed insert to itself, leaving the work already done around
        // it in place.
        db::Savepoint unit(m_db);
        try {
            m_db.exec(SqlBuilder::insert(
                m_db.requireTable(u"Ldoklady.DB"_s),
                {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"Mena"_s, u"UID"_s, u"Zmeneno"_s},
                {rada, u"Uzávěrkové operace"_s, next, u"UO"_s, VormCompanyCurrency(m_db), steps::CurrentUid(),
                 QDateTime::currentDateTime()}));
            unit.release();
        } catch (const std::exception& e) {
            // The error may have ended the savepoint already, so it is rolled back only while
            // still active.
            if (unit.isActive())
                unit.rollback();
            return u"Dokladovou řadu %1 nelze vytvořit: %2"_s.arg(rada, steps::MessageOf(e));
        }
        return {};
    }

    ledger::TdmL& m_ledger;
    db::Database& m_db;
};

}  // namespace

// Only the first character counts, in upper case: "B" gives the bank agenda "B", "C" or "H" gives
// "P". Everything else, an empty text included, falls to "ID", so a record always has an agenda.
QString VormJournalAgenda(const QString& plat)
{
    const QChar first = plat.isEmpty() ? QChar() : plat.at(0);
    if (first == u'B')
        return u"B"_s;
    if (first == u'C' || first == u'H')
        return u"P"_s;
    return u"ID"_s;
}

// Works by taking parts out of a copy of the designation: first the symbols, then the document's
// own number after a series code, and what is left is examined as the paid document. An empty
// Doklad in the result means that no series of the agenda fitted.
TVormJournalDesignation SplitVormJournalDesignation(const QString& doklad, const QString& agenda,
                                                    const QStringList& codes, const QStringList& agendas,
                                                    const QStringList& seriesCodes, const TConversionPrefixes& prefixes,
                                                    bool removeSlash)
{
    TVormJournalDesignation n;
    QString d = doklad;
    // The symbols are cut out before slashes are removed, because two of the markers end in a
    // slash and would no longer be found. The last two calls matter only for what they take out of
    // the text; their values are dropped.
    n.VarSym = ExtractPrefixedValue(prefixes.PrefVS + u'/', d);
    ExtractPrefixedValue(prefixes.PrefKS + u'/', d);
    ExtractPrefixedValue(prefixes.PrefJD, d);
    if (removeSlash)
        d.remove(u'/');
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString& code = codes.at(i);
        // An empty code has to be skipped explicitly, since every string contains the empty one.
        // The value(i) call gives an empty agenda past the end of the list, so a shorter agendas
        // list is harmless.
        if (agendas.value(i) != agenda || code.isEmpty() || !d.contains(code))
            continue;
        // With code "PA" and the value "12" the designation becomes "PA0012". A code with no
        // number after it still gives one, "PA0000", and the record is not refused for it.
        n.Doklad = code + PadDocumentNumber(ExtractPrefixedValue(code, d));
        if (d.indexOf(u'/') == 1) {
            n.DokladS = d;
            while (n.DokladS.endsWith(u','))
                n.DokladS.chop(1);
        }
        break;
    }
    if (!n.Doklad.isEmpty()) {
        // Series and number come from the ledger's split of the finished designation, against
        // seriesCodes, and not from the code matched above.
        ledger::TdmL::SplitDocumentNumber(n.Doklad, seriesCodes, n.DoklRada, n.DoklCislo);
        n.DoklCislo = n.DoklCislo.trimmed();
    }
    // Of several paid documents separated by commas only the first is kept: "F/123,F/124" becomes
    // "F/123".
    if (const qsizetype comma = d.indexOf(u','); comma >= 0)
        d.truncate(comma);
    // A paid document is recognised by a slash right after a single leading character, as in
    // "F/123". When removeSlash has taken the slashes out, this does not match and the paid
    // document's fields stay empty.
    if (d.indexOf(u'/') == 1) {
        // A paid document of no series keeps its designation alone.
        n.DokladS = d;
        QString rada, cislo;
        if (ledger::TdmL::SplitDocumentNumber(d, seriesCodes, rada, cislo) && !rada.isEmpty()) {
            n.DoklSRada = rada;
            n.DoklSCislo = cislo.trimmed();
        }
    }
    return n;
}

bool ImportVormMoneyJournal(ledger::TdmL& ledger, TConversionRun& run, TFandData& file, int& errors,
                            const TImportProgressEvent& progress, int interval)
{
    // Inside a unit the step works on the unit's database, so its changes belong to that unit;
    // otherwise it uses the ledger's own.
    TVormMoneyJournal step(run, run.Unit ? *run.Unit : *ledger.dbS());
    return step.Run(file, errors, progress, interval);
}

bool ImportVormClosingOperations(ledger::TdmL& ledger, TConversionRun& run, TFandData& file, int& errors,
                                 const TImportProgressEvent& progress, int interval)
{
    // The database is chosen as for the journal, but the step also keeps the ledger itself, which
    // it needs to advance the series at the end.
    TVormClosingOperations step(ledger, run.Unit ? *run.Unit : *ledger.dbS());
    return step.Run(file, errors, progress, interval);
}

}  // namespace pelorn::exchange::conversion
