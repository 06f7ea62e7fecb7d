// The re-posting of the accounting maintenance: the journal lines that
// will not survive are removed in one unit, and every document posted
// automatically gets its lines anew, its old lines removed and its new ones
// written in one unit with the step it belongs to.
#include "documents/data/DataModC.h"

#include "admin/data/QGUdrzbaItem.h"
#include "documents/data/QCWholeTable.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

namespace pelorn::documents {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

QString RepostName(const QString& name) { return db::quoteIdentifier(name); }

// The condition on a document row (alias h) that it is posted automatically
// and its lines are not kept as changed by hand or posted in an earlier
// period: the maintenance writes its lines anew.
QString RepostedCondition()
{
    return u"h.%1 = 'A' and coalesce(h.%2, '') not in ('R', 'M')"_s.arg(RepostName(u"ZpusobUctovani"_s),
                                                                        RepostName(u"Uctovano"_s));
}

// The documents a journal line (alias d) of each agenda belongs to: the
// table, and the link of its row h to the line.
struct TLineSource {
    QString Agenda;
    bool Header;  // lines of key 0 (headers) or of the items' keys
    QString Table;
    QString Link;
};

std::vector<TLineSource> LineSources(db::Database& database, bool withPZ)
{
    const QString docKey = u"h.%1 = d.%1 and h.%2 = d.%2"_s.arg(RepostName(u"DoklRada"_s), RepostName(u"DoklCislo"_s));
    const QString itemKey = docKey + u" and h.%1 = d.%1"_s.arg(RepostName(u"Klic"_s));
    std::vector<TLineSource> sources = {
        {u"P"_s, true, database.requireTable(u"CPOKL.DB"_s), docKey},
        {u"P"_s, false, database.requireTable(u"CPOKLSD.DB"_s), itemKey},
        {u"B"_s, false, database.requireTable(u"CBANKAP.DB"_s), itemKey},
        {u"ID"_s, true, database.requireTable(u"CINTDOKL.DB"_s), docKey},
        {u"ID"_s, false, database.requireTable(u"CINTDOKLSD.DB"_s), itemKey},
    };
    sources.push_back({u"PZ"_s, true, database.requireTable(u"CPZ.DB"_s),
                       u"h.%1 = d.%2 and h.%3 = d.%4 and coalesce(h.%5, '') not in ('PF', 'VF')"_s.arg(
                           RepostName(u"DoklSRada"_s), RepostName(u"DoklRada"_s), RepostName(u"DoklSCislo"_s),
                           RepostName(u"DoklCislo"_s), RepostName(u"Agenda"_s))});
    if (!withPZ)
        sources.back().Link += u" and 1 = 0"_s;
    return sources;
}

// "exists a row of a source of the line's agenda and key that Condition holds for".
QString LineOfSource(const std::vector<TLineSource>& sources, const QString& condition)
{
    QStringList alternatives;
    for (const TLineSource& s : sources) {
        // Bank statements post only their items, whatever their key.
        const QString keyTest = s.Agenda == u"PZ"_s || s.Agenda == u"B"_s ? QString()
                                : s.Header ? u" and d.%1 = 0"_s.arg(RepostName(u"Klic"_s))
                                           : u" and d.%1 <> 0"_s.arg(RepostName(u"Klic"_s));
        alternatives << u"(d.%1 = '%2'%3 and exists (select 1 from %4 h where %5 and %6))"_s.arg(
            RepostName(u"Agenda"_s), s.Agenda, keyTest, RepostName(s.Table), s.Link, condition);
    }
    return u"("_s + alternatives.join(u" or "_s) + u")"_s;
}

std::function<void(const char*)>& TestHook()
{
    static std::function<void(const char*)> hook;
    return hook;
}

}  // namespace

void TdmC::SetMaintenanceTestHook(std::function<void(const char* point)> hook) { TestHook() = std::move(hook); }

void TdmC::MaintenanceTestPoint(const char* point)
{
    if (TestHook())
        TestHook()(point);
}

void TdmC::PrepareRepostJournal(admin::TUdrzbaItem* item, bool household)
{
    const QString caption = (ledger::dmL ? ledger::dmL->JournalCaption() : u"Účetní deník"_s) +
                            (household ? u" - příprava"_s : u" - příprava zaúčtování"_s);
    const bool withPZ = !household && ledger::dmL && ledger::dmL->IsDoubleEntry();
    RunUnitStep(item, caption, [&](db::Database& d) {
        const std::vector<TLineSource> sources = LineSources(d, withPZ);
        // The lines of documents re-posted later in the run stay until their
        // document's own unit replaces them, so that a stop in between
        // leaves no such document without lines.
        const QString replaced = LineOfSource(sources, RepostedCondition());
        QString removed;
        if (household) {
            removed = u"not "_s + replaced;
        } else {
            // Lines of the documents' agendas go unless their document keeps
            // its lines as changed by hand; other agendas' lines stay.
            const QString kept = LineOfSource(sources, u"h.%1 = 'R'"_s.arg(RepostName(u"Uctovano"_s)));
            removed =
                u"d.%1 in ('P', 'B', 'ID', 'PZ') and not %2 and not %3"_s.arg(RepostName(u"Agenda"_s), kept, replaced);
        }
        const QString denik = d.requireTable(u"CDENIK.DB"_s);
        d.exec(
            u"delete from %1 where exists (select 1 from %1 d where d.%2 = %1.%2 and d.%3 = %1.%3 and "
            "d.%4 = %1.%4 and d.%5 = %1.%5 and %6)"_s.arg(RepostName(denik), RepostName(u"DoklRada"_s),
                                                          RepostName(u"DoklCislo"_s), RepostName(u"Klic"_s),
                                                          RepostName(u"Poradi"_s), removed));
    });
}

void TdmC::RepostDocuments(db::Database& database, TRepostTables tables)
{
    const QString denik = database.requireTable(u"CDENIK.DB"_s);
    const auto candidate = [](TFTable& t) {
        const QString uctovano = t.FieldByName(u"Uctovano"_s)->AsString();
        return t.FieldByName(u"ZpusobUctovani"_s)->AsString() == u"A"_s && uctovano != u"R"_s && uctovano != u"M"_s;
    };
    const auto hasLines = [&](const QString& rada, const QString& cislo, int klic) {
        return database
                   .scalar(
                       SqlBuilder()
                           .raw(u"select count(*) from "_s)
                           .ident(denik)
                           .raw(u" where "_s)
                           .append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {rada, cislo, klic})))
                   .toInt() > 0;
    };
    // One document: its old lines removed and the routine's lines written
    // under a savepoint, so that a routine that refuses leaves the old ones.
    const auto repost = [&](const QString& rada, const QString& cislo, int klic, const std::function<bool()>& post) {
        db::Savepoint document(database);
        database.exec(SqlBuilder::remove(
            denik, SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {rada, cislo, klic})));
        if (!post()) {
            document.rollback();
            return false;
        }
        document.release();
        MaintenanceTestPoint("re-posted document");
        return true;
    };
    const auto markHeader = [&](const QString& table, const QStringList& keyFields, const QString& rada,
                                const QString& cislo, int klic) {
        database.exec(SqlBuilder::update(database.requireTable(table), {u"Uctovano"_s},
                                         {hasLines(rada, cislo, klic) ? u"A"_s : u"N"_s},
                                         SqlBuilder::equals(keyFields, {rada, cislo})));
    };
    if (tables == TRepostTables::PZ) {
        const TWholeTable whole(taPZ);
        taPZ.Refresh();
        for (taPZ.First(); !taPZ.Eof(); taPZ.Next()) {
            const QString agenda = taPZ.FieldByName(u"Agenda"_s)->AsString();
            if (agenda == u"PF"_s || agenda == u"VF"_s || !candidate(taPZ))
                continue;
            const QString rada = taPZ.FieldByName(u"DoklSRada"_s)->AsString();
            const QString cislo = taPZ.FieldByName(u"DoklSCislo"_s)->AsString();
            if (repost(rada, cislo, 0, [this] { return PostPZToJournal(true); }))
                markHeader(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, rada, cislo, 0);
        }
        return;
    }
    struct TPair {
        TFTable& Header;
        QString HeaderTable;
        std::function<bool()> PostHeader;  // none for statements
        TFTable& Items;
        dataset::TDataSource& Source;
        std::function<bool()> PostItem;
    };
    const TPair pair =
        tables == TRepostTables::Cash
            ? TPair{taPokladna,   u"CPOKL.DB"_s, [this] { return PostPokladnaToJournal(true); },
                    taPokladnaSD, dsPokladna,    [this] { return PostPokladnaSDToJournal(true); }}
        : tables == TRepostTables::Bank
            ? TPair{taBanka, u"CBANKA.DB"_s, {}, taBankaP, dsBanka, [this] { return PostBankaPToJournal(true); }}
            : TPair{taIntDokl,   u"CINTDOKL.DB"_s, [this] { return PostIntDoklToJournal(true); },
                    taIntDoklSD, dsIntDokl,        [this] { return PostIntDoklSDToJournal(true); }};
    // The items show those of the current header (an item without its
    // header is passed over); the link goes again when this made it.
    struct TLinkGuard {
        TdmC& Module;
        TFTable& Items;
        dataset::TDataSource& Source;
        bool Linked;
        ~TLinkGuard()
        {
            if (Linked)
                Module.LinkItemsToHeader(Items, Source, false);
        }
    } link{*this, pair.Items, pair.Source, false};
    const TWholeTable whole(pair.Header);
    pair.Header.Refresh();
    link.Linked = LinkItemsToHeader(pair.Items, pair.Source, true);
    // Batch work computes no calculated fields, so the items follow the
    // header's stored designation while the run walks them, not the
    // window's calculated one, which would stay empty.
    struct TFieldsGuard {
        TFTable& Items;
        QString Fields;
        ~TFieldsGuard()
        {
            try {
                if (Items.MasterSource())
                    Items.SetMasterFields(Fields);
            } catch (...) {
                // The link stays on the stored designation.
            }
        }
    } fields{pair.Items, pair.Items.MasterFields()};
    pair.Items.SetMasterFields(u"DoklRada;DoklCislo"_s);
    for (pair.Header.First(); !pair.Header.Eof(); pair.Header.Next()) {
        const QString rada = pair.Header.FieldByName(u"DoklRada"_s)->AsString();
        const QString cislo = pair.Header.FieldByName(u"DoklCislo"_s)->AsString();
        if (pair.PostHeader && candidate(pair.Header) && repost(rada, cislo, 0, pair.PostHeader))
            markHeader(pair.HeaderTable, {u"DoklRada"_s, u"DoklCislo"_s}, rada, cislo, 0);
        // The header's items, also where the link does not follow the
        // header by itself in batch work.
        pair.Items.MasterChanged(false);
        // An item's routine writes its lines and leaves its posted state.
        for (pair.Items.First(); !pair.Items.Eof(); pair.Items.Next())
            if (candidate(pair.Items))
                repost(rada, cislo, pair.Items.FieldByName(u"Klic"_s)->AsInteger(), pair.PostItem);
    }
}

}  // namespace pelorn::documents
