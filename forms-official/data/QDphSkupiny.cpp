/*
 * Turns the definition rows of the VAT record groups into linked parents and children and works
 * out their conditions, titles, counts and what can be printed. LoadGroups reads the rows into a
 * list that owns them and links each to its parent; the chain of parents then feeds both
 * GetFullCondition and GetReportTitle. CountGroupRecords runs the full conditions against the work
 * table and stores the outcome in the groups. IsPrintable depends on that outcome, so counting
 * comes before PrintableGroups. ToggleGroupPrintMark changes a mark in the table and then in
 * memory.
 */
#include "forms-official/data/QDphSkupiny.h"

#include "forms-official/data/QDphPodminka.h"
#include "foundation/FDBTable.h"
#include "foundation/FStrUtils.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"

#include <QScopeGuard>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace pelorn::forms_official {

QString SestavaOfVerze(int verzeSestavy)
{
    switch (verzeSestavy) {
        case 0:
            return u"ZazPvDPHv0.QR2"_s;
        case 1:
            return u"ZazPvDPHv1.QR2"_s;
        case 2:
            return u"ZazPvDPHv0PoDnech.QR2"_s;
        case 3:
            return u"ZazPvDPHv1PoDnech.QR2"_s;
        default:
            return {};
    }
}

TSkZazPv& TSkZazPvList::AddGroup(TSkZazPv group)
{
    // Each group is held by its own pointer, so its address survives growth of the vector; the
    // returned reference and the parent links rely on that.
    m_groups.push_back(std::make_unique<TSkZazPv>(std::move(group)));
    return *m_groups.back();
}

const TSkZazPv* TSkZazPvList::FindBySkupina(const QString& skupina) const
{
    for (const auto& g : m_groups)
        if (g->Skupina == skupina)
            return g.get();
    return nullptr;
}

void TSkZazPvList::LinkParents()
{
    for (auto& g : m_groups) {
        // An empty Nadskupina is tested first, or it would match a group whose Skupina is empty
        // too. A group that names itself becomes a top group; longer cycles stay linked and are
        // cut in chainOf.
        const TSkZazPv* parent = g->Nadskupina.isEmpty() ? nullptr : FindBySkupina(g->Nadskupina);
        g->NadrizenaSkupina = parent == g.get() ? nullptr : parent;
    }
}

int TSkZazPvList::MarkedCount() const
{
    int n = 0;
    for (const auto& g : m_groups)
        n += g->Tisknout ? 1 : 0;
    return n;
}

std::vector<TSkZazPv*> TSkZazPvList::PrintableGroups() const
{
    std::vector<TSkZazPv*> result;
    // A marked group with records but without a template is left out here, although MarkedCount
    // counts it.
    for (const auto& g : m_groups)
        if (IsPrintable(*g) && !g->Sestava.isEmpty())
            result.push_back(g.get());
    return result;
}

std::unique_ptr<TSkZazPvList> LoadGroups(dataset::TDataSet& definitions)
{
    auto list = std::make_unique<TSkZazPvList>();
    const auto s = [&](const char* name) { return definitions.FieldByName(QString::fromLatin1(name))->AsString(); };
    for (definitions.First(); !definitions.Eof(); definitions.Next()) {
        TSkZazPv g;
        g.Poradi = definitions.FieldByName(u"Poradi"_s)->AsInteger();
        g.Skupina = s("Skupina");
        g.Nadskupina = s("Nadskupina");
        g.Radky = s("Radky");
        g.Nazev = s("Nazev");
        g.Podminka = s("Podminka");
        g.Tisknout = definitions.FieldByName(u"Tisknout"_s)->AsBoolean();
        const dataset::TField* verze = definitions.FieldByName(u"VerzeSestavy"_s);
        // Zero is a valid version with a template of its own, so null must be told apart before
        // the number is read.
        g.Sestava = verze->IsNull() ? QString() : SestavaOfVerze(verze->AsInteger());
        list->AddGroup(std::move(g));
    }
    // Linked after the walk, since a parent's row may come after its child's.
    list->LinkParents();
    return list;
}

void ToggleGroupPrintMark(TFTable& definitions, TSkZazPv& group)
{
    const bool wasActive = definitions.Active();
    const bool confirm = definitions.ConfirmUsrPost();
    // The guard is set before the table is opened, so every way out, a throw included, puts back
    // the confirmation setting and closes a table that was closed on entry.
    const auto restore = qScopeGuard([&] {
        definitions.SetConfirmUsrPost(confirm);
        if (!wasActive)
            definitions.Close();
    });
    if (!wasActive)
        definitions.Open();
    if (!definitions.Locate(u"Poradi"_s, group.Poradi))
        throw dataset::EDatabaseError(u"Skupina záznamní povinnosti %1 nebyla nalezena."_s.arg(group.Poradi));
    definitions.SetConfirmUsrPost(false);
    try {
        definitions.Edit();
    } catch (const db::EngineError& e) {
        // Another station holds the row: refused with its holder.
        QString user;
        if (e.isLockConflict(&user) && !user.isEmpty())
            dataset::TRefusal::RecordLocked(user, e.holderStation()).Raise();
        throw;
    }
    try {
        const bool mark = !definitions.FieldByName(u"Tisknout"_s)->AsBoolean();
        definitions.FieldByName(u"Tisknout"_s)->SetValue(mark);
        definitions.Post();
        // Reached only after Post has succeeded, so a failed save leaves the mark in memory as it
        // was.
        group.Tisknout = mark;
    } catch (...) {
        definitions.Cancel();
        throw;
    }
}

namespace {

// The chain from the top group down; a cycle of parents ends at the first
// group met again.
std::vector<const TSkZazPv*> chainOf(const TSkZazPv& group)
{
    std::vector<const TSkZazPv*> chain;
    for (const TSkZazPv* g = &group; g; g = g->NadrizenaSkupina) {
        // With A under B and B under A, starting from A gives the chain B, A and stops when A
        // comes round again.
        if (std::find(chain.begin(), chain.end(), g) != chain.end())
            break;
        chain.insert(chain.begin(), g);
    }
    return chain;
}

QString withLines(const TSkZazPv& g) { return g.Radky.isEmpty() ? g.Nazev : g.Nazev + u", ř. "_s + g.Radky; }

}  // namespace

QString GetFullCondition(const TSkZazPv& group)
{
    QString condition;
    for (const TSkZazPv* g : chainOf(group))
        condition = CombineGroupConditions(condition, g->Podminka);
    return condition;
}

QString GetNodeCaption(const TSkZazPv& group) { return withLines(group) + u" ("_s + group.PocetZaznamu + u")"_s; }

QString GetReportTitle(const TSkZazPv& group)
{
    const std::vector<const TSkZazPv*> chain = chainOf(group);
    // The chain holds at least the group itself, so front() is valid.
    QString title = UpperFirstChar(chain.front()->Nazev);
    for (size_t i = 1; i < chain.size(); ++i)
        title += (i == 1 ? u" - "_s : u", "_s) + withLines(*chain[i]);
    return title;
}

bool IsPrintable(const TSkZazPv& group) { return group.Tisknout && group.MaZaznamy; }

TGroupCount CountGroupRecords(TSkZazPvList& groups, db::Database& work, const QString& table,
                              const std::function<bool(int, int)>& progress)
{
    TGroupCount result;
    for (int i = 0; i < groups.Count(); ++i) {
        if (progress && !progress(i, groups.Count())) {
            result.Stopped = true;
            return result;
        }
        TSkZazPv& g = groups[i];
        const QString condition = GetFullCondition(g);
        QString reason;
        // Minus one stands for no result: a refused condition and a failed statement both leave
        // it, while a real count of 0 is not an error.
        std::int64_t count = -1;
        if (auto parsed = TDphPodminka::Parse(condition, reason)) {
            try {
                count = work.scalar(ZazPvCountStatement(*parsed, table)).toLongLong();
            } catch (const db::EngineError& e) {
                reason = e.message();
            }
        }
        if (count < 0) {
            g.MaZaznamy = false;
            g.PocetZaznamu = u"chyba"_s;
            result.ErrorGroup = i;
            result.Reason = reason;
            result.ErrorText = u"Chyba v podmínce '%1' pro výběr záznamů do\nskupiny záznamní povinnosti '%2'."_s.arg(
                condition, GetReportTitle(g));
            return result;
        }
        g.PocetZaznamu = QString::number(count);
        g.MaZaznamy = count > 0;
        result.AnyRecords = result.AnyRecords || g.MaZaznamy;
    }
    result.Completed = true;
    return result;
}

}  // namespace pelorn::forms_official
