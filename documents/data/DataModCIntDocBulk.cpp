// Internal documents made in bulk by a run of another module (the stock
// posting): each document as CreateInternalDocument makes it, the reads,
// the turnovers and the series' numbers taken once for the run.
#include "documents/data/DataModC.h"

#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

#include <algorithm>

namespace pelorn::documents {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

TdmC::TInternalDocumentBulk::TInternalDocumentBulk(TdmC& module) : m_module(module)
{
    if (module.IsFirmaOpen() && ledger::dmL)
        m_mena = ledger::dmL->FirmaString(u"Mena"_s);
    m_previousUserEdit = module.m_denikUserEdit;
    module.m_denikUserEdit = false;
    m_unit = std::make_unique<TJournalUnit>(module);
}

TdmC::TInternalDocumentBulk::~TInternalDocumentBulk()
{
    m_unit.reset();
    m_module.m_denikUserEdit = m_previousUserEdit;
}

bool TdmC::TInternalDocumentBulk::TKeptLookup::Exists(const QString& table, const QString& field, const QString& value)
{
    const QString key = table + u'\t' + field + u'\t' + value;
    auto found = m_known.constFind(key);
    if (found == m_known.constEnd())
        found = m_known.insert(key, TInternalDocumentLookup::Exists(table, field, value));
    return *found;
}

int TdmC::TInternalDocumentBulk::TKeptLookup::PocetAU(const QString& ucet)
{
    auto found = m_pocetAU.constFind(ucet);
    if (found == m_pocetAU.constEnd())
        found = m_pocetAU.insert(ucet, TInternalDocumentLookup::PocetAU(ucet));
    return *found;
}

TdmC::TInternalDocumentBulk::TMark TdmC::TInternalDocumentBulk::Mark()
{
    TMark mark;
    if (m_unit) {
        m_kept.Merge(m_unit->m_turnovers);
        m_unit->m_turnovers.Clear();
    }
    mark.Generation = ++m_generation;
    for (const auto& [rada, s] : m_series)
        mark.Series.emplace(rada, TSeriesMark{s.Pristi, s.Dirty, s.Added.size()});
    return mark;
}

void TdmC::TInternalDocumentBulk::Restore(const TMark& mark)
{
    Q_ASSERT_X(mark.Generation == m_generation, "TInternalDocumentBulk::Restore", "not the last mark");
    if (m_unit)
        m_unit->m_turnovers.Clear();
    for (auto it = m_series.begin(); it != m_series.end();) {
        const auto kept = mark.Series.find(it->first);
        if (kept == mark.Series.end()) {
            // First used after the mark: read again when next asked for.
            it = m_series.erase(it);
            continue;
        }
        TSeries& s = it->second;
        // The numbers the run took after the mark, and those it found free,
        // are looked up again when next wanted: the part may have been
        // undone because a row of another writer holds one of them.
        while (s.Added.size() > kept->second.Added) {
            s.Used.remove(s.Added.back());
            s.Added.pop_back();
        }
        s.Free.clear();
        s.Pristi = kept->second.Pristi;
        s.Dirty = kept->second.Dirty;
        ++it;
    }
}

bool TdmC::TInternalDocumentBulk::Create(const TInternalDocumentData& d, QString& message, QString& doklad)
{
    message.clear();
    doklad.clear();
    if (!m_unit) {
        message = u"Hromadné vytváření interních dokladů je již ukončeno."_s;
        return false;
    }
    if (!m_module.IsFirmaOpen()) {
        message = u"Data účetních dokladů nejsou otevřena (není otevřena žádná firma)."_s;
        return false;
    }
    ledger::TdmL& l = *ledger::dmL;
    db::Database& database = m_module.SharedDb();
    // Every check before the first write, as one document's.
    if (!m_module.CheckInternalDocument(d, m_lookup, message))
        return false;
    const bool doubleEntry = l.IsDoubleEntry();

    // The first free number of the series, from its next number on.
    if (m_table.isEmpty())
        m_table = database.requireTable(u"CINTDOKL.DB"_s);
    const QString& table = m_table;
    auto series = m_series.find(d.Rada);
    if (series == m_series.end()) {
        TSeries s;
        // Held for the run from here: another station numbering in the
        // series waits for the run's commit and then sees its documents.
        s.Pristi = l.LockNextDocumentNumber(d.Rada);
        series = m_series.emplace(d.Rada, std::move(s)).first;
    }
    TSeries& s = series->second;
    QString cislo = s.Pristi.isEmpty() ? u"1"_s : s.Pristi;
    for (;;) {
        if (s.Used.contains(cislo))
            cislo = IncAlphaNum(cislo);
        else if (s.Free.contains(cislo))
            break;
        else
            LookUpNumbers(s, d.Rada, cislo);
    }
    doklad = d.Rada + cislo;

    QStringList fields;
    QVariantList values;
    // The run's rows share the stamp of its journal rows (the time now costs
    // a look at the time zone file).
    InternalDocumentRow(d, cislo, m_mena, fields, values, m_module.JournalRowStamp());
    // One text per shape of the row (with VAT fields or without); its
    // values bound and queued.
    QString& insert = m_insertTexts[fields.size()];
    if (insert.isEmpty())
        insert = SqlBuilder::insert(table, fields, QVariantList(fields.size())).sql();
    database.queue(insert, values);
    if (d.PostAutomatically) {
        TJournalPosting p = InternalDocumentPosting(d, cislo);
        QString updated;
        // A new document has no journal lines to take back.
        const std::vector<TStoredLine> none;
        if (doubleEntry) {
            // Rounded to hundredths, as the core rounds a document's posting.
            p.Celkem = RoundEx(-2, d.Amount);
            p.UcetMD = d.UcetMD;
            p.UcetD = d.UcetD;
            p.WithVatLines = d.ZpracovatDPH;
            p.TypDPH = d.TypDPH;
            p.DPHz = RoundEx(-2, d.DPHz);
            p.DPHs = RoundEx(-2, d.DPHs);
            m_module.WriteDocumentLines(m_unit->m_turnovers, updated, p, &none);
        } else {
            p.Sloupec = l.LookupDruhSloupec(d.Druh);
            p.DPH = d.ZpracovatDPH ? l.VatTypeAmountOrZero(d.TypDPH, d.DPHz + d.DPHs) : 0.0;
            const TJournalSettings settings = m_module.JournalSettings();
            std::optional<double> dph;
            if (settings.PlatDPH && p.DPH != 0.0)
                dph = p.DPH;
            m_module.InsertJournalRow(m_unit->m_turnovers, p, 0, {}, {}, false, p.Celkem, p.Sloupec, dph);
        }
    }
    // The series' next number past the one used.
    if (ledger::TdmL::CompareDocumentNumbers(s.Pristi, cislo) <= 0) {
        s.Pristi = IncAlphaNum(cislo);
        s.Dirty = true;
    }
    s.Free.remove(cislo);
    s.Used.insert(cislo);
    s.Added.push_back(cislo);
    message = doklad;
    return true;
}

void TdmC::TInternalDocumentBulk::LookUpNumbers(TSeries& series, const QString& rada, const QString& from)
{
    // A run takes the numbers one after another: the next ones are asked
    // for with this one.
    constexpr qsizetype kAhead = 64;
    QVariantList wanted;
    for (QString cislo = from; wanted.size() < kAhead; cislo = IncAlphaNum(cislo))
        if (!series.Used.contains(cislo) && !series.Free.contains(cislo))
            wanted << cislo;
    db::Database& database = m_module.SharedDb();
    if (m_table.isEmpty())
        m_table = database.requireTable(u"CINTDOKL.DB"_s);
    SqlBuilder used;
    used.raw(u"select "_s).ident(u"DoklCislo"_s).raw(u" from "_s).ident(m_table);
    used.raw(u" where "_s).append(SqlBuilder::equals({u"DoklRada"_s}, {rada}));
    // Numbers of digits alone, all of one length, follow each other in the
    // texts' order too: one step of the index over their range finds every
    // stored one (and perhaps other texts between them, passed over below).
    // Other numbers are asked for one by one.
    const QString first = wanted.constFirst().toString();
    const bool digits = std::all_of(wanted.cbegin(), wanted.cend(), [&first](const QVariant& v) {
        const QString cislo = v.toString();
        return cislo.size() == first.size() &&
               std::all_of(cislo.cbegin(), cislo.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    });
    if (digits) {
        used.raw(u" and "_s).ident(u"DoklCislo"_s).raw(u" >= "_s).value(first);
        used.raw(u" and "_s).ident(u"DoklCislo"_s).raw(u" <= "_s).value(wanted.constLast());
    } else {
        used.raw(u" and "_s).ident(u"DoklCislo"_s).raw(u" in ("_s).valueList(wanted).raw(u")"_s);
    }
    db::Statement st = database.prepare(used);
    QSet<QString> stored;
    while (st.next())
        stored.insert(st.text(0));
    for (const QVariant& v : wanted) {
        const QString cislo = v.toString();
        if (stored.contains(cislo))
            series.Used.insert(cislo);
        else
            series.Free.insert(cislo);
    }
}

void TdmC::TInternalDocumentBulk::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // Each series moves past the last number the run used, in the run's
    // transaction, as every save moves it.
    for (const auto& [rada, s] : m_series) {
        if (!s.Dirty || s.Added.empty())
            continue;
        QString last = s.Added.front();
        for (const QString& cislo : s.Added)
            if (ledger::TdmL::CompareDocumentNumbers(cislo, last) > 0)
                last = cislo;
        ledger::dmL->AdvanceNextDocumentNumber(rada, last).RaiseIfRefused();
    }
    bool made = false;
    for (const auto& [rada, s] : m_series)
        made = made || !s.Added.empty();
    if (!made) {
        // Nothing was made: the journal and its stamp stay as they were.
        m_unit->m_tx->commit();
        m_unit.reset();
        return;
    }
    m_unit->m_turnovers.Merge(m_kept);
    m_kept.Clear();
    m_unit->Commit();
    if (m_module.m_refreshDeferrals > 0)
        m_module.m_intDoklRefreshDue = true;
    else
        m_module.RefreshInternalDocumentTables();
}

}  // namespace pelorn::documents
