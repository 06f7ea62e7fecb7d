/*
 * Keeps a fixed catalogue of statement layouts, reads a company's stored statement rows from
 * LALGORIT and copies shipped rows into it. The catalogue is scanned linearly by the id lookups,
 * and its titles feed the message about a missing statement. TVykaz runs its one query in the
 * constructor and answers from a hash afterwards, so later changes to the table do not show in an
 * existing object. LoadShippedVykaz filters the starting data by statement id and inserts the
 * matches in one transaction. A company without LALGORIT counts as having no rows when reading or
 * checking, whereas loading requires the table.
 */
#include "ledger/data/QLVykazy.h"

#include "platform/db/Database.h"
#include "ledger/data/QLStartingData.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

namespace pelorn::ledger {

const std::vector<TVykazDesc>& TVykazyDesc::All()
{
    // Built once, on the first call, so the reference returned stays valid and the entries never
    // move.
    static const std::vector<TVykazDesc> all = [] {
        std::vector<TVykazDesc> v;
        auto add = [&v](const char* id, int rok, const char* title) {
            v.push_back({QString::fromUtf8(id), rok, QString::fromUtf8(title)});
        };
        add("RP", 2001, "Rozvaha v plném rozsahu");
        add("RZ", 2001, "Rozvaha ve zkráceném rozsahu");
        add("VP", 2001, "Výkaz zisku a ztráty v plném rozsahu");
        add("VZ", 2001, "Výkaz zisku a ztráty ve zkráceném rozsahu");
        add("CF", 2001, "Přehled o peněžních tocích (cash flow)");
        add("FAP", 2001, "Finanční analýza na základě výkazů v plném rozsahu");
        add("FAZ", 2001, "Finanční analýza na základě výkazů ve zjednodušeném rozsahu");
        add("RP2", 2002, "Rozvaha v plném rozsahu");
        add("RZ2", 2002, "Rozvaha ve zjednodušeném rozsahu");
        add("VP2", 2002, "Výkaz zisku a ztráty v plném rozsahu");
        add("VZ2", 2002, "Výkaz zisku a ztráty ve zjednodušeném rozsahu");
        add("CF2", 2002, "Přehled o peněžních tocích (cash flow)");
        add("FP2", 2002, "Finanční analýza na základě výkazů v plném rozsahu");
        add("FZ2", 2002, "Finanční analýza na základě výkazů ve zjednodušeném rozsahu");
        add("KR2", 2002, "Kontrolní výpočty pro Rozvahu a Výkaz zisku a ztráty");
        add("ZK2", 2002, "Změna kapitálu");
        add("RP8", 2008, "Rozvaha");
        const struct {
            const char* prefix;
            const char* title;
        } yearly[] = {
            {"RP", "Rozvaha"},
            {"VP", "Výkaz zisku a ztráty - druhové členění"},
            {"VU", "Výkaz zisku a ztráty - účelové členění"},
            {"CF", "Přehled o peněžních tocích"},
            {"DP", "Podklady pro daň z příjmů právnických osob"},
            {"FP", "Ukazatele finanční analýzy"},
            {"ZK", "Přehled o změnách vlastního kapitálu"},
            {"NR", "Rozvaha pro nevýdělečné organizace"},
            {"NV", "Výkaz zisku a ztráty pro nevýdělečné organizace"},
        };
        // Each prefix yields three entries whose digit also gives the year: "RP" becomes RP3 for
        // 2003, RP4 for 2004 and RP5 for 2005. They follow RP8 in the list, so the catalogue is
        // not ordered by year.
        for (const auto& y : yearly)
            for (int n = 3; n <= 5; ++n)
                v.push_back({QString::fromUtf8(y.prefix) + QString::number(n), 2000 + n, QString::fromUtf8(y.title)});
        return v;
    }();
    return all;
}

int TVykazyDesc::GetRok(const QString& vykazId)
{
    // Case is ignored, so "rp5" also gives 2005. The catalogue ids are distinct, so the first
    // match is the only one.
    for (const TVykazDesc& d : All())
        if (d.Id.compare(vykazId, Qt::CaseInsensitive) == 0)
            return d.Rok;
    return -1;
}

QString TVykazyDesc::GetTitle(const QString& vykazId)
{
    for (const TVykazDesc& d : All())
        if (d.Id.compare(vykazId, Qt::CaseInsensitive) == 0)
            return d.Title;
    return {};
}

QString MissingVykazAlgorithmText(const QString& vykazId)
{
    const QString title = TVykazyDesc::GetTitle(vykazId);
    // Both texts go into one arg call, so a "%2" inside the id is not taken for a marker.
    return QStringLiteral("Algoritmus %1 - %2 chybí v seznamu algoritmů výkazů firmy.")
        .arg(vykazId, title.isEmpty() ? QStringLiteral("neznámý výkaz") : title);
}

bool CheckVykazAlgorithmExists(db::Database& company, const QString& vykazId, QString& errorText)
{
    errorText.clear();
    const QString table = company.findTable(QStringLiteral("LALGORIT"));
    if (!table.isEmpty()) {
        db::SqlBuilder condition;
        // The id enters the condition as given, without the case folding that the catalogue
        // lookups apply.
        condition.ident(QStringLiteral("VykazId")).raw(QStringLiteral(" = ")).value(vykazId);
        if (company.rowCount(table, condition) > 0)
            return true;
    }
    errorText = MissingVykazAlgorithmText(vykazId);
    return false;
}

TVykaz::TVykaz(db::Database& company, int year, const QString& vykazId) : m_year(year), m_vykazId(vykazId)
{
    const QString table = company.findTable(QStringLiteral("LALGORIT"));
    // The object then stays without rows and both getters answer false.
    if (table.isEmpty())
        return;
    db::SqlBuilder q;
    q.raw(QStringLiteral("select "))
        .identList({QStringLiteral("Radek"), QStringLiteral("Spec"), QStringLiteral("Hodnota"),
                    QStringLiteral("MinulaHodnota"), QStringLiteral("Oznaceni"), QStringLiteral("Text")})
        .raw(QStringLiteral(" from "))
        .ident(table)
        .raw(QStringLiteral(" where "))
        .ident(QStringLiteral("VykazId"))
        .raw(QStringLiteral(" = "))
        .value(vykazId);
    db::Statement st = company.prepare(q);
    while (st.next()) {
        // The key puts Spec before the number: Spec " b" with Radek 3 gives "RB3", an empty Spec
        // with Radek 12 gives "R12". Formulas write it the other way round ("R12B"), so their
        // spelling does not work as a key here. A repeated key replaces the earlier row.
        const QString spec = st.text(1).trimmed().toUpper();
        m_rows.insert(QStringLiteral("R") + spec + QString::number(st.integer(0)),
                      {st.value(2), st.value(3), st.text(4).trimmed(), st.text(5).trimmed()});
    }
}

const TVykaz::TRow* TVykaz::Find(const QString& rowName) const
{
    // Normalised like the keys, so " rb3 " finds "RB3". The pointer leads into m_rows, which only
    // the constructor fills.
    const auto it = m_rows.constFind(rowName.trimmed().toUpper());
    return it == m_rows.constEnd() ? nullptr : &*it;
}

bool TVykaz::GetRowValues(const QString& rowName, QVariant& current, QVariant& previous) const
{
    const TRow* row = Find(rowName);
    // The output arguments are left untouched when the row is missing, so the caller must test the
    // result before using them.
    if (!row)
        return false;
    current = row->Hodnota;
    previous = row->MinulaHodnota;
    return true;
}

bool TVykaz::GetRowTexts(const QString& rowName, QString& text1, QString& text2) const
{
    const TRow* row = Find(rowName);
    if (!row)
        return false;
    text1 = row->Oznaceni;
    text2 = row->Text;
    return true;
}

namespace {

// The shipped statement rows of a kind, newest data.
std::vector<TStartingRow> ShippedVykazRows(const QString& kind)
{
    // The first table of that name ends the search; a kind without one yields no rows.
    for (TStartingTable& t : StartingData(kind, 0))
        if (t.tableName.compare(QStringLiteral("LAlgorit.DB"), Qt::CaseInsensitive) == 0)
            return std::move(t.rows);
    return {};
}

QString RowVykazId(const TStartingRow& row)
{
    // The position of VykazId is looked up in each row's own field list. Without that field
    // indexOf gives -1, and the id comes out empty.
    return row.values.value(row.fields.indexOf(QStringLiteral("VykazId"))).toString();
}

}  // namespace

QStringList ShippedVykazIds(const QString& kind)
{
    QStringList ids;
    // A statement has many rows, so an id is added only at its first appearance, which keeps the
    // order of the starting data.
    for (const TStartingRow& row : ShippedVykazRows(kind))
        if (!ids.contains(RowVykazId(row)))
            ids << RowVykazId(row);
    return ids;
}

int LoadShippedVykaz(db::Database& company, const QString& kind, const QString& vykazId, QString& errorText)
{
    errorText.clear();
    const QString table = company.requireTable(QStringLiteral("LALGORIT"));
    // Opened before the check, so that the test for existing rows and the inserts belong to the
    // same transaction. Both early returns below leave it uncommitted, with nothing inserted by
    // then.
    auto tx = company.begin();
    db::SqlBuilder condition;
    condition.ident(QStringLiteral("VykazId")).raw(QStringLiteral(" = ")).value(vykazId);
    if (company.rowCount(table, condition) > 0) {
        errorText = QStringLiteral("Výkaz %1 už ve firmě je, jeho řádky zůstávají beze změny.").arg(vykazId);
        return 0;
    }
    int written = 0;
    // The id must match exactly, case included, so pass it as ShippedVykazIds returns it.
    for (const TStartingRow& row : ShippedVykazRows(kind))
        if (RowVykazId(row) == vykazId) {
            company.exec(db::SqlBuilder::insert(table, row.fields, row.values));
            ++written;
        }
    if (written == 0) {
        errorText = QStringLiteral("Výkaz %1 se s programem pro tento druh účetnictví nedodává.").arg(vykazId);
        return 0;
    }
    // An exception from an insert skips the commit, so a statement is not committed with only part
    // of its rows.
    tx.commit();
    return written;
}

}  // namespace pelorn::ledger
