/*
 * Sets up a small ledger company in a fresh database and a window for internal documents that
 * works on it, for use by form tests. The data object creates the tables, stores a few series,
 * documents, items and journal lines, and binds two table components to data sources. The window
 * is given that object and reaches documents and items through its sources. The constructor only
 * lays out the panel; FormCreate attaches the data, fills the navigator and makes the posting
 * page, and FormDestroy undoes this while the data still exists.
 */
#include "LedgerFormsTestSupport.h"

#include "data/tables/MakeTables.h"
#include "ledger/forms/QLNavigator.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"

#include <QVBoxLayout>

namespace pelorn::ledger::test {

namespace {

// Compares without regard to case, so "Ldoklady.DB" also finds a definition spelled in capitals.
// The result refers into defs and is valid only while that vector lives, which is why callers pass
// it on within the same expression. A missing name throws, which stops the fixture from being
// built.
const db::TableDef& FindDef(const std::vector<db::TableDef>& defs, const QString& name)
{
    for (const db::TableDef& d : defs)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    throw std::runtime_error("no such table");
}

}  // namespace

TLedgerDocData::TLedgerDocData()
{
    shell::test::EnsureApp();
    m_db = std::make_unique<db::Database>(QStringLiteral("PelornLS"));
    db::DatabaseOptions o;
    o.create = true;
    m_db->setOptions(o);
    m_db->setPath(m_dir.filePath(QStringLiteral("Pelorn-S.db")));
    m_db->open();
    m_db->createTable(FindDef(tables::TablesL(), QStringLiteral("Ldoklady.DB")));
    m_db->createTable(FindDef(tables::TablesL(), QStringLiteral("Lrozvrh.DB")));
    m_db->createTable(FindDef(tables::TablesC(), QStringLiteral("Cdenik.DB")));
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("XDOKLADY.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("DoklRada"), db::FieldType::String, 5);
    b.AddFieldDesc(QStringLiteral("DoklCislo"), db::FieldType::String, 11);
    b.AddFieldDesc(QStringLiteral("Doklad"), db::FieldType::String, 12);
    b.AddFieldDesc(QStringLiteral("Text"), db::FieldType::String, 40);
    b.AddPrimaryKey({QStringLiteral("DoklRada"), QStringLiteral("DoklCislo")});
    m_db->createTable(b.Finish());
    b.NewTableDesc(QStringLiteral("XPOLOZKY.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("DoklRada"), db::FieldType::String, 5);
    b.AddFieldDesc(QStringLiteral("DoklCislo"), db::FieldType::String, 11);
    b.AddFieldDesc(QStringLiteral("Klic"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Text"), db::FieldType::String, 40);
    // The document's two key fields come first and Klic last, so one document can hold several
    // items.
    b.AddPrimaryKey({QStringLiteral("DoklRada"), QStringLiteral("DoklCislo"), QStringLiteral("Klic")});
    m_db->createTable(b.Finish());

    const QStringList radaFields{QStringLiteral("Rada"), QStringLiteral("Nazev"), QStringLiteral("Agenda")};
    // Two of the three series have the agenda ID, and P has its own, so a navigator filled for ID
    // has both a choice and a row that does not belong.
    m_db->exec(db::SqlBuilder::insert(QStringLiteral("Ldoklady"), radaFields,
                                      {QStringLiteral("ID"), QStringLiteral("Interní doklady"), QStringLiteral("ID")}));
    m_db->exec(db::SqlBuilder::insert(QStringLiteral("Ldoklady"), radaFields,
                                      {QStringLiteral("IDB"), QStringLiteral("Interní banka"), QStringLiteral("ID")}));
    m_db->exec(db::SqlBuilder::insert(QStringLiteral("Ldoklady"), radaFields,
                                      {QStringLiteral("P"), QStringLiteral("Pokladna"), QStringLiteral("P")}));
    const QStringList docFields{QStringLiteral("DoklRada"), QStringLiteral("DoklCislo"), QStringLiteral("Doklad"),
                                QStringLiteral("Text")};
    // Number 1 occurs in both ID and IDB, so only series and number together identify a document.
    // Doklad joins them: "ID" and "1" give "ID1".
    const char* docs[][3] = {{"ID", "1", "Oprava"}, {"ID", "2", "Mzdy"}, {"IDB", "1", "Úroky"}};
    for (const auto& d : docs) {
        const QString rada = QString::fromUtf8(d[0]), cislo = QString::fromUtf8(d[1]);
        m_db->exec(db::SqlBuilder::insert(QStringLiteral("XDOKLADY"), docFields,
                                          {rada, cislo, rada + cislo, QString::fromUtf8(d[2])}));
    }
    // Only document ID 1 gets item rows, with Klic 1 and 2.
    for (int klic : {1, 2})
        m_db->exec(db::SqlBuilder::insert(
            QStringLiteral("XPOLOZKY"),
            {QStringLiteral("DoklRada"), QStringLiteral("DoklCislo"), QStringLiteral("Klic"), QStringLiteral("Text")},
            {QStringLiteral("ID"), QStringLiteral("1"), klic, QStringLiteral("Položka %1").arg(klic)}));
    struct Line {
        const char* rada;
        const char* cislo;
        int klic, poradi;
        double celkem;
    };
    // Poradi counts within one Klic. Document ID 1 has 100 + 21 = 121 under Klic 1 and 50 under
    // Klic 2, 171 in total; ID 2 has 7.5 and IDB 1 has 3.
    const Line lines[] = {{"ID", "1", 1, 1, 100.0},
                          {"ID", "1", 1, 2, 21.0},
                          {"ID", "1", 2, 1, 50.0},
                          {"ID", "2", 1, 1, 7.5},
                          {"IDB", "1", 1, 1, 3.0}};
    for (const Line& l : lines)
        m_db->exec(db::SqlBuilder::insert(
            QStringLiteral("Cdenik"),
            {QStringLiteral("DoklRada"), QStringLiteral("DoklCislo"), QStringLiteral("Klic"), QStringLiteral("Poradi"),
             QStringLiteral("UcetMD"), QStringLiteral("UcetD"), QStringLiteral("Celkem")},
            {QString::fromUtf8(l.rada), QString::fromUtf8(l.cislo), l.klic, l.poradi, QStringLiteral("501"),
             QStringLiteral("211"), l.celkem}));

    // The tables are bound to the database here but not opened; that is left to the user of the
    // fixture.
    const std::pair<TFTable*, const char*> tables[] = {{&taDoklady, "XDOKLADY"}, {&taPolozky, "XPOLOZKY"}};
    for (const auto& [table, name] : tables) {
        table->SetDatabase(m_db.get());
        table->SetTableName(QString::fromLatin1(name));
        table->SetConfirmUsrPost(false);
        table->SetConfirmUsrDelete(false);
    }
    taDoklady.SetName(QStringLiteral("taDoklady"));
    taPolozky.SetName(QStringLiteral("taPolozky"));
    dsDoklady.SetDataSet(&taDoklady);
    dsPolozky.SetDataSet(&taPolozky);
}

TLedgerDocData::~TLedgerDocData()
{
    // The sources let go first, so closing the tables no longer reaches anything attached to them.
    // Closing here in the body also comes before the database member is destroyed.
    dsDoklady.SetDataSet(nullptr);
    dsPolozky.SetDataSet(nullptr);
    taDoklady.Close();
    taPolozky.Close();
}

TfmCIntDokl* TfmCIntDokl::Instance = nullptr;

TfmCIntDokl::TfmCIntDokl(TLedgerDocData& data) : m_data(data)
{
    setObjectName(QStringLiteral("fmCIntDokl"));
    setWindowTitle(QStringLiteral("Interní doklady"));
    auto* layout = new QVBoxLayout(DetailPanel());
    paZauctovani = new QWidget(DetailPanel());
    paZauctovani->setObjectName(QStringLiteral("paZauctovani"));
    layout->addWidget(paZauctovani);
    Instance = this;
}

TfmCIntDokl::~TfmCIntDokl()
{
    // A newer window may have taken over Instance; destroying the older one must not clear it.
    if (Instance == this)
        Instance = nullptr;
}

void TfmCIntDokl::FormCreate()
{
    NavigatorTable().SetDatabase(&m_data.Db());
    AddDataSource(&m_data.dsDoklady);
    AddDataSource(&m_data.dsPolozky);
    TfmAbsDbNvg::FormCreate();
    FillNavigatorWithAgendaDoklRady(this, QStringLiteral("ID"));
    Page = CreateZauctovaniPage(this, nullptr, paZauctovani, {}, QStringLiteral("ID"), &m_data.dsDoklady);
    // Connected after the fill above, so selections made during it do not reach the handler. Later
    // refills are held off by NavigatorUpdating.
    connect(twNavig(), &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (!NavigatorUpdating)
            NavigatorDoklRadyChange(this, current, &m_data.dsDoklady);
    });
}

void TfmCIntDokl::FormDestroy()
{
    // The documents belong to the data, which outlives the window: the link
    // to the window's series cursor goes with the window.
    m_data.taDoklady.SetMasterSource(nullptr);
    // The page goes before the base class's teardown, the reverse of the order in FormCreate.
    FreeZauctovaniPage(Page);
    TfmAbsDbNvg::FormDestroy();
}

}  // namespace pelorn::ledger::test
