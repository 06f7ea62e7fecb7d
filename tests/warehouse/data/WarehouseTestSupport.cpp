/*
 * Sets up one small company in the shared tables for the warehouse tests and gives them helpers to
 * change and read it back. SetUp lets the ledger fixture open its databases first, inserts the
 * rows, grants the rights, and only then opens the invoicing and warehouse module over the
 * ledger's. The helpers go to the shared database through SQL rather than through the module's
 * datasets, so what they return is what is stored. TearDown releases in the reverse order.
 */
#include "warehouse/data/WarehouseTestSupport.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "invoicing/data/QSAgendas.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "warehouse/data/QSAgendas.h"

namespace pelorn::warehouse::test {

using namespace Qt::Literals::StringLiterals;

// The ledger's shared tables come first, then the warehouse's. The tables that could not be made
// are gathered in a list, so the failed assertion names them.
void WarehouseTest::MakeMoreSharedTables(db::Database& shared)
{
    LedgerTest::MakeMoreSharedTables(shared);
    QStringList failures;
    ASSERT_TRUE(tables::MakeTablesS(shared, {}, &failures)) << failures.join(u'\n').toStdString();
}

void WarehouseTest::SetUp()
{
    ledger::test::LedgerTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the inserts below would run on databases that may never have been opened.
    if (IsSkipped() || HasFatalFailure())
        return;

    Insert(u"SSKLADY.DB"_s, {u"Sklad"_s, u"Nazev"_s, u"PristiCislo"_s, u"Uctovat"_s},
           {u"00001"_s, u"Zboží"_s, u"1"_s, true});
    Insert(u"SSKLADY.DB"_s, {u"Sklad"_s, u"Nazev"_s, u"PristiCislo"_s, u"Uctovat"_s},
           {u"00002"_s, u"Materiál"_s, u"1"_s, false});
    // The flags stand here as receipt, opening state, transfer, while the insert below names
    // PocStav before Prijem. The values are passed in the insert's order, so a change to either
    // order must keep the pairs together.
    const struct {
        const char* code;
        const char* name;
        bool prijem, pocStav, prevod;
        const char* ucet;
    } types[] = {
        {"PRIJ", "Příjem", true, false, false, "131000"},  {"VYD", "Výdej", false, false, false, "504000"},
        {"PSP", "Počáteční stav", true, true, false, ""},  {"PSV", "Počáteční stav výdej", false, true, false, ""},
        {"PREVP", "Převod příjem", true, false, true, ""}, {"PREVV", "Převod výdej", false, false, true, ""},
    };
    for (const auto& t : types)
        Insert(u"STYPPOH.DB"_s, {u"TypPohybu"_s, u"Nazev"_s, u"PocStav"_s, u"Prijem"_s, u"Prevod"_s, u"Ucet"_s},
               {QString::fromUtf8(t.code), QString::fromUtf8(t.name), t.pocStav, t.prijem, t.prevod,
                QString::fromUtf8(t.ucet)});

    // Fields and values are two lists paired by position, so every append to one needs its
    // counterpart. For item type "Z" the loop adds PTypPohybuZ = "PZ", VTypPohybuZ = "VZ" and
    // SPTypPZ = "SPZ". None of these codes is among the movement types inserted above;
    // CompleteSklPar replaces them where a test needs existing ones.
    QStringList fields = {u"Sklad"_s, u"MetodaSkladu"_s, u"CenyBezDPH"_s, u"OznDealerCeny"_s, u"OceneniSkladu"_s};
    QVariantList values = {u"00001"_s, u"A"_s, false, u"D"_s, true};
    for (const QString& t : {u"Z"_s, u"V"_s, u"M"_s, u"P"_s, u"O"_s, u"L"_s, u"S"_s, u"N"_s}) {
        fields << u"PTypPohybu"_s + t << u"VTypPohybu"_s + t;
        values << u"P"_s + t << u"V"_s + t;
        for (const QString& g : {u"SP"_s, u"SV"_s, u"IP"_s, u"IV"_s}) {
            fields << g + u"TypP"_s + t;
            values << g + t;
        }
    }
    for (const QString& side : {u"VF"_s, u"PF"_s}) {
        fields << side + u"TextUD"_s;
        values << side + u" UD"_s;
        // The posting side has two letters more than the movement types, X and Q. CompleteSklPar
        // falls back on the Q kind, "VFQ" or "PFQ".
        for (const QString& t : {u"Z"_s, u"V"_s, u"M"_s, u"P"_s, u"O"_s, u"L"_s, u"S"_s, u"N"_s, u"X"_s, u"Q"_s}) {
            fields << side + u"Druh"_s + t << side + u"Text"_s + t;
            // Only the kind is left null for M; its text is still "Text VF M", so a test meets an
            // item type that has a text but no posting kind.
            values << (t == u"M"_s ? QString() : side + t) << u"Text "_s + side + u" "_s + t;
        }
    }
    Insert(u"SPARAMSKL.DB"_s, fields, values);

    const QStringList itemFields = {u"Sklad"_s,        u"PolozkaSkladu"_s, u"TypPolozky"_s,     u"Nazev"_s,
                                    u"ProdejniCena"_s, u"ESazbaDPHp"_s,    u"ESazbaDPHn"_s,     u"PocetMistMC"_s,
                                    u"MC"_s,           u"Mnozstvi"_s,      u"GenerovatPohyb"_s, u"Ucet"_s};
    Insert(u"SCENIK.DB"_s, itemFields,
           {u"00001"_s, u"A1"_s, u"Z"_s, u"Šroub"_s, 100.0, 19.0, 19.0, 0, 0.0, 10.0, true, u"132000"_s});
    // The apostrophe in the key would end a text literal in SQL put together without quoting. The
    // two VAT rates differ here, 19 and 9, so a result shows which one was taken, and the item has
    // no account of its own.
    Insert(u"SCENIK.DB"_s, itemFields,
           {u"00001"_s, u"B'2"_s, u"M"_s, u"Plech"_s, 50.0, 19.0, 9.0, 2, 0.0, 4.0, true, QVariant()});
    Insert(u"SCENIK.DB"_s, itemFields,
           {u"00001"_s, u"L3"_s, u"L"_s, u"Montáž"_s, 300.0, 19.0, 19.0, 0, 0.0, 0.0, false, QVariant()});

    for (const auto& [rada, typ] : {std::pair{u"SP"_s, u"N"_s}, std::pair{u"SV"_s, u"R"_s}})
        Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
               {rada, u"Řada "_s + rada, u"1"_s, u"SO"_s, typ});
    // Issued ("OV") and received ("OP") orders.
    for (const auto& [rada, typ] : {std::pair{u"OV"_s, u"V"_s}, std::pair{u"OP"_s, u"O"_s}})
        Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
               {rada, u"Řada "_s + rada, u"0001"_s, u"O"_s, typ});

    const QStringList partnerFields = {u"Firma"_s,    u"Nazev"_s,       u"Titul"_s,     u"KrestniJmeno"_s,
                                       u"Prijmeni"_s, u"ZaPrijmenim"_s, u"Splatnost"_s, u"UrokZProdleni"_s,
                                       u"PlatDPH"_s,  u"ICO"_s};
    Insert(u"LADRESY.DB"_s, partnerFields,
           {u"P1"_s, u"Alfa s.r.o."_s, u"Ing."_s, u"Jan"_s, u"Novák"_s, u"CSc."_s, 30, 0.05, true, u"12345678"_s});
    Insert(u"LADRESY.DB"_s, partnerFields,
           {u"P2"_s, u"Beta"_s, QVariant(), QVariant(), u"Svoboda"_s, QVariant(), QVariant(), QVariant(), false,
            QVariant()});
    // A stored due period of 0 days, as against the null of P2: code that treats the two alike
    // gives itself away.
    Insert(u"LADRESY.DB"_s, partnerFields,
           {u"P3"_s, u"Gama"_s, QVariant(), QVariant(), QVariant(), QVariant(), 0, QVariant(), false, QVariant()});
    Insert(u"LADRESY.DB"_s, partnerFields,
           {u"O'NEIL"_s, u"O'Neil Ltd"_s, QVariant(), QVariant(), QVariant(), QVariant(), 7, QVariant(), false,
            QVariant()});
    // 14 differs from the partners' 30, 0 and 7, so a due date tells whose period was used.
    SetFirma({u"SplatnostPohl"_s}, {14});

    // The user may change every agenda of the module in whichever company a
    // test makes current.
    for (const invoicing::TSInvoicingAgenda& agenda : invoicing::InvoicingAgendas())
        data::CurrentUser->SetRight(data::FirmaAll, agenda.Def.Entity, true, data::RightFull);
    // An agenda here carries two entities, its own and that of its data, and the right is given on
    // both.
    for (const TSAgenda& agenda : WarehouseAgendas())
        for (const int entity : {agenda.Def.Entity, agenda.DataEntity})
            data::CurrentUser->SetRight(data::FirmaAll, entity, true, data::RightFull);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, data::RightAccessAllFirmy);
    // The module is built on the ledger's data module, which therefore has to outlive it.
    m_sklad = std::make_unique<invoicing::TdmS>(*m_ledger);
    QString error;
    ASSERT_TRUE(m_sklad->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    SetVariant(TFirmaVariant::DoubleEntryA);
}

void WarehouseTest::TearDown()
{
    // Released before the base takes down the ledger module and the databases it works on. After a
    // SetUp that stopped early the pointer is empty and the reset does nothing.
    m_sklad.reset();
    ledger::test::LedgerTest::TearDown();
}

// Double entry stores "P" with method "A" or "B"; single entry stores "J" and leaves the method at
// "A".
void WarehouseTest::SetVariant(TFirmaVariant variant)
{
    m_ledger->SetFirmaKind(variant == TFirmaVariant::SingleEntry ? u"J"_s : u"P"_s);
    SetSklPar({u"MetodaSkladu"_s}, {variant == TFirmaVariant::DoubleEntryB ? u"B"_s : u"A"_s});
}

void WarehouseTest::SetSklPar(const QStringList& fields, const QVariantList& values)
{
    // No key is given, so the update reaches every row of the table; SetUp inserts just one.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPARAMSKL.DB"_s), fields, values));
}

// Reads the row field by field, gathers the replacements and stores them in one update at the end.
// Fields that already pass keep their values, so a test may set its own types first.
void WarehouseTest::CompleteSklPar()
{
    // A named type the suite has not made takes the fixture's type of its
    // group's kind; a missing posting kind is made.
    const QStringList letters = {u"Z"_s, u"M"_s, u"V"_s, u"P"_s, u"O"_s, u"L"_s, u"S"_s, u"N"_s};
    const std::pair<QString, QString> groups[] = {{u"PTypPohybu"_s, u"PRIJ"_s}, {u"VTypPohybu"_s, u"VYD"_s},
                                                  {u"SPTypP"_s, u"PREVP"_s},    {u"SVTypP"_s, u"PREVV"_s},
                                                  {u"IPTypP"_s, u"PRIJ"_s},     {u"IVTypP"_s, u"VYD"_s}};
    const auto typeOf = [this](const QString& code) { return Row(u"STYPPOH.DB"_s, {u"TypPohybu"_s}, {code}); };
    // Runs parallel to groups: entry g is the row of the type named second in groups[g], and the
    // loop below uses one index for both.
    const QStringList fixtureKinds[] = {typeOf(u"PRIJ"_s),  typeOf(u"VYD"_s),  typeOf(u"PREVP"_s),
                                        typeOf(u"PREVV"_s), typeOf(u"PRIJ"_s), typeOf(u"VYD"_s)};
    // Reduces a row to its three flags, in column order. The "=" in the prefix keeps out columns
    // whose names merely begin alike, and lower case evens out the spelling of names and values.
    const auto kindOf = [](const QStringList& row) {
        QStringList kind;
        for (const QString& field : row)
            for (const QString& flag : {u"Prijem="_s, u"Prevod="_s, u"PocStav="_s})
                if (field.startsWith(flag, Qt::CaseInsensitive))
                    kind << field.toLower();
        return kind;
    };
    QStringList fields;
    QVariantList values;
    for (int g = 0; g < 6; ++g)
        for (const QString& letter : letters) {
            const QString field = groups[g].first + letter;
            const QString code = Value(u"SPARAMSKL.DB"_s, field, {}, {}).toString();
            const QStringList row = typeOf(code);
            // On the fresh row "PZ" has no type, so PTypPohybuZ becomes PRIJ. "VYD" in the same
            // field exists, but its receipt flag differs from PRIJ's, so it gives way too.
            if (row.isEmpty() || kindOf(row) != kindOf(fixtureKinds[g])) {
                fields << field;
                values << groups[g].second;
            }
        }
    for (const QString& side : {u"VF"_s, u"PF"_s})
        for (const QString& letter : {u"Z"_s, u"M"_s, u"V"_s, u"P"_s, u"O"_s, u"L"_s, u"N"_s, u"Zaokr"_s}) {
            const QString field = side + u"Druh"_s + letter;
            QString druh = Value(u"SPARAMSKL.DB"_s, field, {}, {}).toString();
            if (druh.isEmpty()) {
                druh = side + u"Q"_s;
                fields << field;
                values << druh;
            }
            // Several fields of one side may share the fallback kind, so the table is asked each
            // time and the kind is inserted only once.
            if (Row(u"LDRUHY.DB"_s, {u"Druh"_s}, {druh}).isEmpty())
                Insert(u"LDRUHY.DB"_s, {u"Druh"_s}, {druh});
        }
    // With nothing to replace, the update would have no column to set.
    if (!fields.isEmpty())
        SetSklPar(fields, values);
}

// Empty key lists serve for tables of one row, as CompleteSklPar does with the parameters.
QVariant WarehouseTest::Value(const QString& table, const QString& field, const QStringList& keyFields,
                              const QVariantList& keyValues)
{
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(field).raw(u" from "_s).ident(m_shared->requireTable(table));
    q.where(db::SqlBuilder::equals(keyFields, keyValues));
    return m_shared->scalar(q);
}

// Only the first match is read. No match gives an empty list, which CompleteSklPar takes to mean
// that the code does not exist.
QStringList WarehouseTest::Row(const QString& table, const QStringList& keyFields, const QVariantList& keyValues)
{
    db::SqlBuilder q;
    q.raw(u"select * from "_s).ident(m_shared->requireTable(table)).where(db::SqlBuilder::equals(keyFields, keyValues));
    db::Statement st = m_shared->prepare(q);
    QStringList row;
    if (st.next())
        for (int i = 0; i < st.columnCount(); ++i)
            row << st.columnName(i) + u'=' + (st.isNull(i) ? u"<null>"_s : st.value(i).toString());
    // A null is written as "<null>" so that a change between null and empty text shows in a
    // comparison.
    return row;
}

// Opens the same schema on the server, or the same file otherwise, as the fixture's shared part.
// The caller owns the connection.
std::unique_ptr<db::Database> WarehouseTest::OtherStation()
{
    auto other = std::make_unique<db::Database>(u"Stanice2"_s);
    if (Server())
        other->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
    else
        other->setPath(m_sharedFile);
    other->open();
    return other;
}

QStringList OlderDataTest::Rows(const QString& table, const QStringList& fields)
{
    db::SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(m_shared->requireTable(table));
    db::Statement st = m_shared->prepare(q);
    QStringList rows;
    while (st.next()) {
        QStringList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << (st.isNull(i) ? u"-"_s : st.value(i).toString());
        rows << row.join(u'|');
    }
    // The select asks for no order, so sorting makes the result comparable. The order is that of
    // texts: "10|a" comes before "9|a".
    rows.sort();
    return rows;
}

}  // namespace pelorn::warehouse::test
