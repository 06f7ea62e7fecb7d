#include "ledger/data/QLVykazy.h"

#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

namespace pelorn::ledger {

const std::vector<TVykazDesc>& TVykazyDesc::All()
{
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
        for (const auto& y : yearly)
            for (int n = 3; n <= 5; ++n)
                v.push_back({QString::fromUtf8(y.prefix) + QString::number(n), 2000 + n, QString::fromUtf8(y.title)});
        return v;
    }();
    return all;
}

int TVykazyDesc::GetRok(const QString& vykazId)
{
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
    return QStringLiteral("Algoritmus %1 - %2 chybí v seznamu algoritmů výkazů firmy.")
        .arg(vykazId, title.isEmpty() ? QStringLiteral("neznámý výkaz") : title);
}

bool CheckVykazAlgorithmExists(db::Database& company, const QString& vykazId, QString& errorText)
{
    errorText.clear();
    const QString table = company.findTable(QStringLiteral("LALGORIT"));
    if (!table.isEmpty()) {
        db::SqlBuilder condition;
        condition.ident(QStringLiteral("VykazId")).raw(QStringLiteral(" = ")).value(vykazId);
        if (company.rowCount(table, condition) > 0)
            return true;
    }
    errorText = MissingVykazAlgorithmText(vykazId);
    return false;
}

}  // namespace pelorn::ledger
