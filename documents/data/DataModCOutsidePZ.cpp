// Receivables and payables made by other modules: one record of the
// agenda with its payments row, checked as an internal document is, stored
// unposted or posted at once, in the caller's unit of work.
#include "documents/data/DataModC.h"
#include "documents/data/QCTurnovers.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

#include <optional>

namespace pelorn::documents {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// An invalid date is bound as a null that still carries the QDate type, so an optional date the
// caller left out reaches the insert as null and not as some made-up day.
QVariant DateOrNull(const QDate& date)
{
    return date.isValid() ? QVariant(date) : QVariant(QMetaType::fromType<QDate>());
}

// The lookups of the checks, with every account answered as an analytic
// one of the chart: a record stored unposted that names no account gets
// its accounts when it is completed in the agenda.
class TAnyAccountLookup final : public TdmC::TInternalDocumentLookup {
public:
    using TInternalDocumentLookup::TInternalDocumentLookup;
    // The account asked for is ignored. Zero says that it has no analytic accounts below it, the
    // answer under which an account can be posted to directly, so the dash that CheckOutsidePZ
    // puts in place of an empty account gets the same answer.
    int PocetAU(const QString&) override { return 0; }
};

// The checks of an internal document for a receivable or payable: the
// accounts only when it is posted now or names them.
bool CheckOutsidePZ(TdmC& module, const TdmC::TOutsidePZData& d, QString& message)
{
    // The check gets the series, date, kind, the codes of centre, output and order, and the
    // accounts. Amounts, payment symbols and VAT data are not handed to it.
    TdmC::TInternalDocumentData check;
    check.Rada = d.Rada;
    check.Date = d.KdyUcPripad;
    check.Druh = d.Druh;
    check.Stredisko = d.Stredisko;
    check.Vykon = d.Vykon;
    check.Zakazka = d.Zakazka;
    check.UcetMD = d.UcetMD;
    check.UcetD = d.UcetD;
    // One named account is enough for the real look-ups: with UcetMD filled and UcetD empty an
    // unposted record is checked on both as they stand. The lenient branch below is left for an
    // unposted record that names neither.
    if (d.PostAutomatically || !d.UcetMD.isEmpty() || !d.UcetD.isEmpty()) {
        TdmC::TInternalDocumentLookup lookup(module);
        return module.CheckInternalDocument(check, lookup, message);
    }
    TAnyAccountLookup lookup(module);
    // The dash goes into the checked copy alone. The record is stored from d, whose two accounts
    // stay empty.
    check.UcetMD = check.UcetD = u"-"_s;
    return module.CheckInternalDocument(check, lookup, message);
}

}  // namespace

// Returns true with the new designation in both doklad and message. On false message holds the
// reason and doklad is empty, also when the number had been chosen before the failure. The number
// is locked before it is tested, the row is inserted before its journal lines, and the series
// moves on last, all in one unit of work.
bool TdmC::PostOutsidePZ(const TOutsidePZData& d, QString& message, QString& doklad)
{
    message.clear();
    doklad.clear();
    if (!IsFirmaOpen()) {
        message = u"Data účetních dokladů nejsou otevřena (není otevřena žádná firma)."_s;
        return false;
    }
    // With no current user the right to add a record is not asked about, and the user's ID is
    // stored as null further down.
    if (data::CurrentUser)
        if (const dataset::TRefusal refused = data::CurrentUser->AppendRefusal(data::EntityPohledavkyZavazky)) {
            message = refused.Message();
            return false;
        }
    ledger::TdmL& l = *ledger::dmL;
    // Declared outside the try block because the refresh after it still needs to know whose unit
    // it was, when the transaction object is already gone.
    bool ownUnit = false;
    try {
        if (!CheckOutsidePZ(*this, d, message))
            return false;
        db::Database& database = SharedDb();
        std::optional<db::Transaction> own;
        // A transaction is opened here just when the caller has none. It is declared before the
        // savepoint, so an early return ends the savepoint first and the transaction after it.
        if (database.transactionDepth() == 0)
            own.emplace(database);
        ownUnit = own.has_value();
        // A failure takes back this record alone; the caller's unit goes on.
        db::Savepoint part(database);
        const QString table = database.requireTable(u"CPZ.DB"_s);
        // Asks the table inside the unit, so the records that the same run inserted a moment ago
        // count as used too.
        const auto used = [&](const QString& cislo) {
            return !database
                        .scalar(SqlBuilder()
                                    .raw(u"select 1 from "_s)
                                    .ident(table)
                                    .raw(u" where "_s)
                                    .append(SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {d.Rada, cislo})))
                        .isNull();
        };
        // Read with the series held for the unit: another station numbering
        // in it waits and then sees this record. Within a run's series the
        // row is read once and the next number kept by the run.
        TOutsidePZSeries* run = ownUnit ? nullptr : m_outsidePZSeries;
        // Points into the run's own map, so what is written through it at the end of this call is
        // what the next call of the run starts from. It stays null for a single record, which
        // reads and advances the stored series itself.
        TOutsidePZSeries::TSeries* series = nullptr;
        if (run) {
            // The first record of a series in a run locks and reads its next number, the later
            // ones take it from Pristi. If 7 was read, the first record gets 7 and leaves 8 here,
            // and the second starts at 8 without a read.
            auto found = run->m_series.find(d.Rada);
            if (found == run->m_series.end())
                found = run->m_series.emplace(d.Rada, TOutsidePZSeries::TSeries{l.LockNextDocumentNumber(d.Rada), {}})
                            .first;
            series = &found->second;
        }
        // The series is locked also when the caller brings its own number, so the test for a used
        // number below runs with the lock held in either case.
        QString cislo = series ? series->Pristi : l.LockNextDocumentNumber(d.Rada);
        // A number given by the caller is taken as it is or refused. It is not moved to the next
        // free one, since the caller may already have used it elsewhere.
        if (!d.Cislo.isEmpty()) {
            if (used(d.Cislo)) {
                message = u"Doklad %1 již existuje."_s.arg(d.Rada + d.Cislo);
                return false;
            }
            cislo = d.Cislo;
        } else {
            // A series without a next number starts at 1. Numbers already taken are stepped over:
            // with 7 proposed and 7 and 8 stored, the record gets 9.
            if (cislo.isEmpty())
                cislo = u"1"_s;
            while (used(cislo))
                cislo = IncAlphaNum(cislo);
        }
        doklad = d.Rada + cislo;
        const QString agenda = l.LookupDoklRadyAgenda(d.Rada);
        const QString typDokladu =
            l.taDoklRady.Active() ? l.taDoklRady.Lookup(u"Rada"_s, d.Rada, u"TypDokladu"_s).toString() : QString();
        // The record is kept in the home currency, which is why Celkem and CelkemVlastni below get
        // the same amount, with a rate of 1 for 1 unit.
        const QString mena = l.FirmaString(u"Mena"_s);
        // The same letter goes into ZpusobUctovani and Uctovano. The row thus says "posted" before
        // its lines exist, which holds because a failed posting takes the row back as well.
        const QString mode = d.PostAutomatically ? u"A"_s : u"N"_s;
        const double celkem = RoundEx(-2, d.Celkem);
        // Names and values are matched by position alone. A column added here needs its value at
        // the same place in the list below, and the optional groups further on must extend both
        // lists under the same condition.
        QStringList fields{u"DoklSRada"_s,
                           u"DoklSCislo"_s,
                           u"DokladS"_s,
                           u"Agenda"_s,
                           u"ParZnak"_s,
                           u"VarSym"_s,
                           u"KonSym"_s,
                           u"SpecSym"_s,
                           u"BaUcet"_s,
                           u"KodBanky"_s,
                           u"TypDokladu"_s,
                           u"KdyVystaveno"_s,
                           u"KdyUcPripad"_s,
                           u"DatumSpl"_s,
                           u"Text"_s,
                           u"Druh"_s,
                           u"SmerPlatby"_s,
                           u"UcetMD"_s,
                           u"UcetD"_s,
                           u"Celkem"_s,
                           u"Zalohy"_s,
                           u"Uhrazeno"_s,
                           u"CelkemVlastni"_s,
                           u"ZalohyVlastni"_s,
                           u"UhrazVlastni"_s,
                           u"UhrazenoDrive"_s,
                           u"UhrazenoDriveVlastni"_s,
                           u"UhrazenoVse"_s,
                           u"Mena"_s,
                           u"Kurz"_s,
                           u"KurzMn"_s,
                           u"ZpracovatDPH"_s,
                           u"DovozVyvoz"_s,
                           u"Stornovano"_s,
                           u"Stredisko"_s,
                           u"Vykon"_s,
                           u"Zakazka"_s,
                           u"Firma"_s,
                           u"Poznamka"_s,
                           u"ZpusobUctovani"_s,
                           u"Uctovano"_s,
                           u"StavUhrad"_s,
                           u"Zmeneno"_s,
                           u"UID"_s};
        // An empty agenda of the series becomes PZ, and an empty ParZnak becomes the designation.
        // The settled amounts start at zero, so the payment state is computed with the whole
        // amount still to be paid and nothing settled.
        QVariantList values{d.Rada,
                            cislo,
                            doklad,
                            agenda.isEmpty() ? u"PZ"_s : agenda,
                            d.ParZnak.isEmpty() ? doklad : d.ParZnak,
                            d.VarSym,
                            d.KonSym,
                            d.SpecSym,
                            d.BaUcet,
                            d.KodBanky,
                            typDokladu,
                            DateOrNull(d.KdyVystaveno),
                            DateOrNull(d.KdyUcPripad),
                            DateOrNull(d.DatumSpl),
                            d.Text,
                            d.Druh,
                            d.SmerPlatby,
                            d.UcetMD,
                            d.UcetD,
                            celkem,
                            0.0,
                            0.0,
                            celkem,
                            0.0,
                            0.0,
                            0.0,
                            0.0,
                            false,
                            mena,
                            1.0,
                            1,
                            d.ZpracovatDPH,
                            false,
                            false,
                            d.Stredisko,
                            d.Vykon,
                            d.Zakazka,
                            d.Firma,
                            d.Poznamka,
                            mode,
                            mode,
                            PaymentStateCode(typDokladu, false, celkem, 0.0),
                            QDateTime::currentDateTime(),
                            data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant()};
        // Without VAT processing these columns are left out of the insert altogether, so such a
        // record carries no VAT date and no VAT amounts.
        if (d.ZpracovatDPH) {
            fields << u"ZaklDPHz"_s << u"DPHz"_s << u"ZaklDPHs"_s << u"DPHs"_s << u"BezDane"_s << u"DatumDPH"_s
                   << u"TypDPH"_s << u"ESazbaDPHz"_s << u"ESazbaDPHs"_s;
            values << RoundEx(-2, d.ZaklDPHz) << RoundEx(-2, d.DPHz) << RoundEx(-2, d.ZaklDPHs) << RoundEx(-2, d.DPHs)
                   << RoundEx(-2, d.BezDane) << DateOrNull(d.DatumDPH) << d.TypDPH << d.ESazbaDPHz << d.ESazbaDPHs;
        }
        // The partner's name and address are a copy stored with the record. Without them the row
        // still has the partner's code in Firma.
        if (d.Partner) {
            fields << u"FirmaNazev"_s << u"FirmaOddeleni"_s << u"FirmaJmeno"_s << u"FirmaUlice"_s << u"FirmaPSC"_s
                   << u"FirmaMisto"_s << u"FirmaStat"_s << u"FirmaICO"_s << u"FirmaDIC"_s;
            values << d.Partner->Nazev << d.Partner->Oddeleni << d.Partner->Jmeno << d.Partner->Ulice << d.Partner->PSC
                   << d.Partner->Misto << d.Partner->Stat << d.Partner->ICO << d.Partner->DIC;
        }
        database.exec(SqlBuilder::insert(table, fields, values));
        // The row in CPZZ holds the direction and currency under the same key and must exist in
        // the same unit, because reading a paid document joins the two tables.
        UpdatePZZRecord(d.Rada, cislo, d.SmerPlatby, mena);
        if (d.PostAutomatically) {
            TJournalUnit unit(*this);
            TJournalPosting p;
            // The old and the new designation are the same, as a record just made has no earlier
            // lines under another one.
            p.OldDoklRada = p.DoklRada = p.DoklSRada = d.Rada;
            p.OldDoklCislo = p.DoklCislo = p.DoklSCislo = cislo;
            p.KdyUcPripad = d.KdyUcPripad;
            // The journal lines carry PZ even when the row was stored with another agenda of its
            // series.
            p.Agenda = u"PZ"_s;
            p.Doklad = doklad;
            p.VarSym = d.VarSym;
            p.ParZnak = d.ParZnak.isEmpty() ? doklad : d.ParZnak;
            p.Text = d.Text;
            p.Druh = d.Druh;
            p.SmerPlatby = d.SmerPlatby;
            p.Firma = d.Firma;
            p.Stredisko = d.Stredisko;
            p.Vykon = d.Vykon;
            p.Zakazka = d.Zakazka;
            p.Poznamka = d.Poznamka;
            p.Celkem = celkem;
            TPostResult result;
            // Double entry writes by the two accounts and keeps the VAT of each rate apart. Single
            // entry writes one line into the column of the kind, with the VAT of both rates as one
            // amount, or zero when VAT is not processed.
            if (l.IsDoubleEntry()) {
                p.UcetMD = d.UcetMD;
                p.UcetD = d.UcetD;
                p.WithVatLines = d.ZpracovatDPH;
                p.TypDPH = d.TypDPH;
                p.DPHz = RoundEx(-2, d.DPHz);
                p.DPHs = RoundEx(-2, d.DPHs);
                result = PostDocumentToJournal(p);
            } else {
                p.Sloupec = l.LookupDruhSloupec(d.Druh);
                p.DPH = d.ZpracovatDPH ? l.VatTypeAmountOrZero(d.TypDPH, d.DPHz + d.DPHs) : 0.0;
                result = PostSingleLineToJournal(p);
            }
            // An Unposted result fails here too, unlike in PostPZToJournal, since the caller asked
            // for a posted record. The return leaves the journal unit uncommitted and the
            // savepoint unreleased.
            if (result != TPostResult::Written) {
                message = LastPostRefusal().isEmpty() ? u"Záznam nelze zaúčtovat do deníku."_s : LastPostRefusal();
                doklad.clear();
                return false;
            }
            unit.Commit();
        }
        // The series' next number past the one used, in this unit (a run's
        // series at its end).
        if (series) {
            // Pristi moves just when the number used has reached it. With 7 kept, using 7 or 20
            // leaves 8 or 21, while a caller's own number 3 leaves 7. Last keeps the highest
            // number used, whatever the order of the records.
            if (ledger::TdmL::CompareDocumentNumbers(series->Pristi, cislo) <= 0)
                series->Pristi = IncAlphaNum(cislo);
            if (series->Last.isEmpty() || ledger::TdmL::CompareDocumentNumbers(cislo, series->Last) > 0)
                series->Last = cislo;
        } else {
            // A single record advances the stored series at once. A refusal is thrown, so the
            // catch below returns it as the message and the record does not stay.
            l.AdvanceNextDocumentNumber(d.Rada, cislo).RaiseIfRefused();
        }
        part.release();
        if (own)
            own->commit();
    } catch (const std::exception& e) {
        // By the time this runs the savepoint and an own transaction have left their scope, so
        // just the message and the result remain to be set.
        message = QString::fromUtf8(e.what());
        doklad.clear();
        return false;
    }
    message = doklad;
    // A caller's unit refreshes the agenda once, after its commit.
    if (ownUnit && taPZ.Active() && taPZ.State() == dataset::TDataSetState::dsBrowse)
        taPZ.Refresh();
    return true;
}

// The run registers itself with the module, and PostOutsidePZ finds it there when it works in a
// caller's unit. One run is known at a time; a later one takes the place of the earlier.
TdmC::TOutsidePZSeries::TOutsidePZSeries(TdmC& module) : m_module(module) { m_module.m_outsidePZSeries = this; }

// The test keeps an earlier run that ends late from unregistering the one that replaced it. Ending
// a run without Finish does not advance the stored series.
TdmC::TOutsidePZSeries::~TOutsidePZSeries()
{
    if (m_module.m_outsidePZSeries == this)
        m_module.m_outsidePZSeries = nullptr;
}

// To be called after the last record of the run and before the caller commits, so that the records
// and the numbers of their series are stored together. Each series with a used number is advanced
// past the highest one. A refusal is thrown, with the series after it in the map not yet advanced.
void TdmC::TOutsidePZSeries::Finish()
{
    if (m_module.m_outsidePZSeries == this)
        m_module.m_outsidePZSeries = nullptr;
    for (const auto& [rada, s] : m_series)
        if (!s.Last.isEmpty())
            ledger::dmL->AdvanceNextDocumentNumber(rada, s.Last).RaiseIfRefused();
}

}  // namespace pelorn::documents
