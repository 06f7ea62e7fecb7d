/*
 * Answers questions about one VAT type's marks with a direct query for its code and keeps the
 * answers in a hash that the dataset's events empty.
 */
#include "invoicing/data/QSVatTypeKinds.h"

#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

namespace pelorn::invoicing {

using namespace Qt::Literals::StringLiterals;

TVatTypeKinds::TVatTypeKinds(dataset::TTable& vatTypes) : m_vatTypes(vatTypes), m_source(&vatTypes)
{
    SetDataSource(&m_source);
}

// The link is the base class and outlives the members, so it has to let go of m_source before that
// member is destroyed.
TVatTypeKinds::~TVatTypeKinds() { SetDataSource(nullptr); }

TVatTypeKinds::TKinds TVatTypeKinds::Of(const QString& typDPH)
{
    if (typDPH.isEmpty())
        return {};
    const bool keep = m_vatTypes.Active();
    if (keep)
        if (const auto known = m_kinds.constFind(typDPH); known != m_kinds.cend())
            return *known;
    db::Database* database = m_vatTypes.Database();
    if (!database)
        return {};
    db::SqlBuilder q;
    q.raw(u"select "_s).identList({u"EU"_s, u"Zahranicni"_s, u"Plneni"_s}).raw(u" from "_s);
    q.ident(database->requireTable(m_vatTypes.TableName()));
    q.where(db::SqlBuilder::equals({u"TypDPH"_s}, {typDPH}));
    db::Statement st = database->prepare(q);
    TKinds kinds;
    if (st.next()) {
        kinds.EU = !st.isNull(0) && st.boolean(0);
        kinds.Zahranicni = !st.isNull(1) && st.boolean(1);
        kinds.Plneni = st.isNull(2) ? QString() : st.text(2);
    }
    // A code without a row is kept too, with its default marks, so a second question about it
    // costs no query.
    if (keep)
        m_kinds.insert(typDPH, kinds);
    return kinds;
}

}  // namespace pelorn::invoicing
