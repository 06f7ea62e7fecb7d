#include "reports/data/QRepSubledger.h"

#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

namespace pelorn::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

QString SubledgerName(const QString& name) { return db::quoteIdentifier(name); }

}  // namespace

std::vector<TSubledgerItem> PrepareOpenSubledgerItems(db::Database& database, const QDate& from, const QDate& to,
                                                      bool settled)
{
    const QString denik = SubledgerName(database.requireTable(u"CDENIK.DB"_s));
    const QString saldo = SubledgerName(database.requireTable(u"CPSSALDO.DB"_s));
    const QString rozvrh = SubledgerName(database.requireTable(u"LROZVRH.DB"_s));
    QString period;
    QVariantList periodValues;
    if (from.isValid()) {
        period += u" and x.%1 >= ?"_s.arg(SubledgerName(u"KdyUcPripad"_s));
        periodValues << from;
    }
    if (to.isValid()) {
        period += u" and x.%1 <= ?"_s.arg(SubledgerName(u"KdyUcPripad"_s));
        periodValues << to;
    }
    const QString subledger = u" join %1 r on r.%2 = x.%3 and r.%4 = ?"_s;
    const QString common =
        u"x.%1, x.%2, x.%3, x.%4, "_s.arg(SubledgerName(u"KdyUcPripad"_s), SubledgerName(u"DoklRada"_s),
                                          SubledgerName(u"DoklCislo"_s), SubledgerName(u"Klic"_s));
    QStringList parts;
    QVariantList values;
    // A journal line on its debit side and on its credit side.
    for (const auto& [account, debit] : {std::pair{u"UcetMD"_s, true}, std::pair{u"UcetD"_s, false}}) {
        parts << u"select "_s + common +
                     u"x.%1, x.%2, x.%3, x.%4, x.%5, x.%6, x.%7, %8, %9 from %10 x"_s.arg(
                         SubledgerName(u"Poradi"_s), SubledgerName(u"Doklad"_s), SubledgerName(u"ParZnak"_s),
                         SubledgerName(u"VarSym"_s), SubledgerName(account), SubledgerName(u"Text"_s),
                         SubledgerName(u"Firma"_s), debit ? u"x."_s + SubledgerName(u"Celkem"_s) : u"0"_s,
                         debit ? u"0"_s : u"x."_s + SubledgerName(u"Celkem"_s), denik) +
                     subledger.arg(rozvrh, SubledgerName(u"Ucet"_s), SubledgerName(account),
                                   SubledgerName(u"Saldokontni"_s)) +
                     u" where 1 = 1"_s + period;
        values << true << periodValues;
    }
    // An opening subledger balance on its side.
    parts << u"select "_s + common +
                 u"0, x.%1, x.%2, '', x.%3, x.%4, x.%5, case when x.%6 = 'D' then 0 else x.%7 end, "
                 "case when x.%6 = 'D' then x.%7 else 0 end from %8 x"_s.arg(
                     SubledgerName(u"Doklad"_s), SubledgerName(u"ParZnak"_s), SubledgerName(u"Ucet"_s),
                     SubledgerName(u"Text"_s), SubledgerName(u"Firma"_s), SubledgerName(u"Strana"_s),
                     SubledgerName(u"Castka"_s), saldo) +
                 subledger.arg(rozvrh, SubledgerName(u"Ucet"_s), SubledgerName(u"Ucet"_s),
                               SubledgerName(u"Saldokontni"_s)) +
                 u" where 1 = 1"_s + period;
    values << true << periodValues;
    std::vector<TSubledgerItem> items;
    {
        db::Statement st = database.prepare(parts.join(u" union all "_s));
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values[i]);
        while (st.next()) {
            TSubledgerItem item;
            item.KdyUcPripad = st.date(0);
            item.DoklRada = st.text(1);
            item.DoklCislo = st.text(2);
            item.Klic = st.integer(3);
            item.Poradi = st.integer(4);
            item.Doklad = st.text(5);
            item.ParZnak = st.text(6);
            item.VarSym = st.text(7);
            item.Ucet = st.text(8);
            item.Text = st.text(9);
            item.Firma = st.text(10);
            item.CelkemMD = st.real(11);
            item.CelkemD = st.real(12);
            items.push_back(std::move(item));
        }
    }
    // The pairs whose sides do not balance.
    std::map<std::pair<QString, QString>, double> balance;
    for (const TSubledgerItem& item : items)
        balance[{item.Ucet, item.ParZnak}] += item.CelkemMD - item.CelkemD;
    std::erase_if(items, [&](const TSubledgerItem& item) {
        const bool open = std::abs(balance[{item.Ucet, item.ParZnak}]) >= 0.001;
        return open == settled;
    });
    std::stable_sort(items.begin(), items.end(), [](const TSubledgerItem& a, const TSubledgerItem& b) {
        return std::tie(a.Ucet, a.ParZnak, a.KdyUcPripad, a.Doklad) <
               std::tie(b.Ucet, b.ParZnak, b.KdyUcPripad, b.Doklad);
    });
    return items;
}

}  // namespace pelorn::reports
