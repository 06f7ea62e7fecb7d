#include "payroll/data/QMLookups.h"

#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QStringList>

namespace pelorn::payroll {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

QString GetPracovisteNazev(db::Database& company, const QString& pracoviste)
{
    if (pracoviste.isEmpty())
        return {};
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Nazev"_s).raw(u" from "_s).ident(company.requireTable(u"MPRACOV.DB"_s));
    q.where(SqlBuilder::equals({u"Pracoviste"_s}, {pracoviste}));
    return company.scalar(q).toString();
}

QString GetZamestFullName(db::Database& company, const QString& prac)
{
    if (prac.isEmpty())
        return {};
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"ZaPrijmenim"_s});
    q.raw(u" from "_s).ident(company.requireTable(u"MZAMEST.DB"_s));
    q.where(SqlBuilder::equals({u"Prac"_s}, {prac}));
    db::Statement st = company.prepare(q);
    if (!st.next())
        return {};
    QStringList parts;
    for (int column = 0; column < 4; ++column) {
        const QString part = st.text(column).trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(u' ');
}

}  // namespace pelorn::payroll
