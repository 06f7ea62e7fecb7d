/*
 * Turns the stored layouts of old data files into typed field records. FandProgramOfEdition and
 * VormProgramOfYear build Program values, which together with a table name form the key for both
 * look-ups. ReadFandLayout first checks that the table is known, then reads its fields and
 * converts each Typ through FandFieldKindOf. IsFandTableIndexed reads a single flag under the same
 * key.
 */
#include "data/QGImportLayouts.h"

#include "data/QGRegisters.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

namespace pelorn::data {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

TFandFieldKind FandFieldKindOf(const QString& typ)
{
    // Only the first character counts and its case matters: "A20" gives Text, "a" gives Unknown.
    // The blank used for an empty Typ matches no case and falls to the default.
    const QChar kind = typ.isEmpty() ? u' ' : typ.at(0);
    switch (kind.unicode()) {
        case u'@':
        case u'D':
        case u'T':
            return TFandFieldKind::Date;
        case u'A':
            return TFandFieldKind::Text;
        case u'B':
            return TFandFieldKind::Boolean;
        case u'F':
            return TFandFieldKind::Fixed;
        case u'M':
            return TFandFieldKind::Memo;
        case u'N':
            return TFandFieldKind::Numeric;
        case u'R':
            return TFandFieldKind::Real;
        default:
            return TFandFieldKind::Unknown;
    }
}

QString FandProgramOfEdition(int edition)
{
    if (edition < 5 || edition > 13)
        return {};
    return u"Pelorn"_s + QString::number(edition);
}

QString VormProgramOfYear(int year)
{
    // Indexed by year - 1998, so the ten entries must stay in step with the range check below.
    // Year 2006 gives index 8, the second "Vorm2005".
    static const char* const names[] = {"Vorm98",   "Vorm99",   "Vorm2K",   "Vorm2001", "Vorm2002",
                                        "Vorm2003", "Vorm2004", "Vorm2005", "Vorm2005", "Vorm2005"};
    if (year < 1998 || year > 2007)
        return {};
    return QString::fromLatin1(names[year - 1998]);
}

namespace {

// GZIETBLS and GZIEFLDS are both selected by these two columns, so one condition serves the table
// row and its field rows.
SqlBuilder TableCondition(const QString& program, const QString& lTable)
{
    return SqlBuilder::equals({u"Program"_s, u"LTable"_s}, {program, lTable});
}

}  // namespace

bool IsFandTableIndexed(const QString& program, const QString& lTable)
{
    auto& db = GeneralLocalDb();
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Indexed"_s).raw(u" from "_s).ident(db.requireTable(u"GZIETBLS.DB"_s));
    q.where(TableCondition(program, lTable));
    auto st = db.prepare(q);
    return st.next() && st.boolean(0);
}

bool ReadFandLayout(const QString& program, const QString& lTable, std::vector<TFandFieldLayout>& fields)
{
    fields.clear();
    auto& db = GeneralLocalDb();
    // The count tells an unknown table from a known one without fields: the first returns false,
    // the second returns true with an empty vector. The field query alone could not separate them.
    if (db.rowCount(db.requireTable(u"GZIETBLS.DB"_s), TableCondition(program, lTable)) == 0)
        return false;
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Offset"_s, u"Typ"_s, u"Field"_s, u"Size"_s, u"L1"_s, u"L2"_s, u"Mask"_s, u"Coded"_s})
        .raw(u" from "_s)
        .ident(db.requireTable(u"GZIEFLDS.DB"_s));
    q.where(TableCondition(program, lTable));
    q.raw(u" order by "_s).ident(u"Offset"_s);
    auto st = db.prepare(q);
    while (st.next()) {
        TFandFieldLayout f;
        f.Offset = st.integer(0);
        f.Kind = FandFieldKindOf(st.text(1));
        f.Field = st.text(2);
        f.Size = st.integer(3);
        f.L1 = st.integer(4);
        f.L2 = st.integer(5);
        f.Mask = st.text(6);
        f.Coded = st.boolean(7);
        fields.push_back(f);
    }
    return true;
}

}  // namespace pelorn::data
