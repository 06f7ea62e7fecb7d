/*
 * Builds a small database in a temporary folder and puts two register windows, banks and firms, on
 * top of it for the window tests. The data set owns the database, tables and data sources; the
 * windows only refer to it, so it must outlive them. A dispatcher finds or opens the banks window
 * by class name, using the static Instance pointer that the window sets and clears itself. The
 * firms window names that class as the lookup for its field Banka.
 */
#include "AgendaTestSupport.h"

#include "data/QDbFirma.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/TableDef.h"
#include "framework/QFormServices.h"

#include <QFormLayout>
#include <QTest>

namespace pelorn::shell::test {

// The old program folder is read in the initializer list, before the body replaces it, so that the
// destructor can put it back.
TAgendaData::TAgendaData() : m_previousProgramDir(data::ProgramDir())
{
    EnsureApp();
    // The windows keep their views under the program folder: a fresh one
    // per data set, so that no run sees the views of an earlier one.
    data::SetProgramDir(m_dir.path());
    m_db = std::make_unique<db::Database>(QStringLiteral("AGENDA"));
    m_db->setPath(m_dir.filePath(QStringLiteral("agenda.db")));
    db::DatabaseOptions o;
    // The temporary folder starts empty, so the database has to be created on opening; path and
    // options are therefore set before open().
    o.create = true;
    m_db->setOptions(o);
    m_db->open();
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("GBANKY.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Kod"), db::FieldType::String, 4);
    b.AddFieldDesc(QStringLiteral("Nazev"), db::FieldType::String, 30);
    b.AddPrimaryKey({QStringLiteral("Kod")});
    m_db->createTable(b.Finish());
    b.NewTableDesc(QStringLiteral("FIRMY.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Klic"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Nazev"), db::FieldType::String, 30);
    b.AddFieldDesc(QStringLiteral("Banka"), db::FieldType::String, 4);
    b.AddPrimaryKey({QStringLiteral("Klic")});
    m_db->createTable(b.Finish());
    const std::pair<const char*, QString> banks[] = {{"0100", QStringLiteral("Komerční banka")},
                                                     {"0300", QStringLiteral("ČSOB")},
                                                     {"0800", QStringLiteral("Česká spořitelna")}};
    for (const auto& [kod, nazev] : banks)
        m_db->exec(QStringLiteral("insert into GBANKY (Kod, Nazev) values (?, ?)"), {QString::fromLatin1(kod), nazev});
    // The bank code 0300 is one of the rows just written to GBANKY, so the firm refers to an
    // existing bank.
    m_db->exec(QStringLiteral("insert into FIRMY (Klic, Nazev, Banka) values (?, ?, ?)"),
               {1, QStringLiteral("Alfa"), QStringLiteral("0300")});

    const std::pair<TFTable*, const char*> tables[] = {{&taBanky, "GBANKY"}, {&taFirmy, "FIRMY"}};
    for (const auto& [table, name] : tables) {
        table->SetDatabase(m_db.get());
        table->SetTableName(QString::fromLatin1(name));
        table->SetConfirmUsrPost(false);
        table->SetConfirmUsrDelete(false);
    }
    taBanky.SetName(QStringLiteral("taBanky"));
    taBanky.SetDisplayLabel(QStringLiteral("Banky"));
    taFirmy.SetName(QStringLiteral("taFirmy"));
    taFirmy.SetDisplayLabel(QStringLiteral("Firmy"));
    dsBanky.SetDataSet(&taBanky);
    dsFirmy.SetDataSet(&taFirmy);
}

TAgendaData::~TAgendaData()
{
    data::SetProgramDir(m_previousProgramDir);
    // The sources let go of the tables first. The tables are then closed by hand because m_db is
    // declared after them and is therefore destroyed before them.
    dsBanky.SetDataSet(nullptr);
    dsFirmy.SetDataSet(nullptr);
    taBanky.Close();
    taFirmy.Close();
}

// Counts through a table object of its own, so the cursor and filter of taBanky or taFirmy play no
// part in the result.
int TAgendaData::StoredCount(const QString& table)
{
    dataset::TTable t(m_db.get());
    t.SetTableName(table);
    t.Open();
    return t.RecordCount();
}

// Reads through a separate table as well. With the starting rows, Stored("GBANKY", "Kod", "0300",
// "Nazev") gives "ČSOB".
QVariant TAgendaData::Stored(const QString& table, const QString& keyField, const QVariant& key, const QString& field)
{
    dataset::TTable t(m_db.get());
    t.SetTableName(table);
    t.Open();
    return t.Lookup(keyField, key, field);
}

TfmTestBanky* TfmTestBanky::Instance = nullptr;

TfmTestBanky::TfmTestBanky(TAgendaData& data) : m_data(data)
{
    setObjectName(QStringLiteral("fmGBanky"));
    setWindowTitle(QStringLiteral("Banky"));
    auto* form = new QFormLayout(DetailPanel());
    edKod = new TFDBEdit(DetailPanel());
    edKod->setObjectName(QStringLiteral("edKod"));
    edKod->SetDataSource(&data.dsBanky);
    edKod->SetDataField(QStringLiteral("Kod"));
    edNazev = new TFDBEdit(DetailPanel());
    edNazev->setObjectName(QStringLiteral("edNazev"));
    edNazev->SetDataSource(&data.dsBanky);
    edNazev->SetDataField(QStringLiteral("Nazev"));
    form->addRow(QStringLiteral("Kód"), edKod);
    form->addRow(QStringLiteral("Název"), edNazev);
    Instance = this;
}

TfmTestBanky::~TfmTestBanky()
{
    // Another window may have taken over Instance since this one was built; only the window it
    // points to may clear it.
    if (Instance == this)
        Instance = nullptr;
}

void TfmTestBanky::FormCreate()
{
    // The source is added before the base class runs its FormCreate, so the base already finds it
    // there.
    AddDataSource(&m_data.dsBanky);
    TfmAbsDb::FormCreate();
}

TfmTestFirmy::TfmTestFirmy(TAgendaData& data) : m_data(data)
{
    setObjectName(QStringLiteral("fmTFirmy"));
    setWindowTitle(QStringLiteral("Firmy"));
    auto* form = new QFormLayout(DetailPanel());
    edNazev = new TFDBEdit(DetailPanel());
    edNazev->setObjectName(QStringLiteral("edNazev"));
    edNazev->SetDataSource(&data.dsFirmy);
    edNazev->SetDataField(QStringLiteral("Nazev"));
    edBanka = new TFDBEdit(DetailPanel());
    edBanka->setObjectName(QStringLiteral("edBanka"));
    edBanka->SetDataSource(&data.dsFirmy);
    edBanka->SetDataField(QStringLiteral("Banka"));
    form->addRow(QStringLiteral("Název"), edNazev);
    laBanka = new TFLabel(QStringLiteral("Banka"), DetailPanel());
    laBanka->setObjectName(QStringLiteral("laBanka"));
    laBanka->SetFocusControl(edBanka);
    form->addRow(laBanka, edBanka);
}

void TfmTestFirmy::FormCreate()
{
    AddDataSource(&m_data.dsFirmy);
    TfmAbsDb::FormCreate();
}

// Offers a lookup for the field Banka only. For a null or any other field it returns false and
// leaves both output strings untouched. LookupFields is read at each call, so a test can change it
// on a living window.
bool TfmTestFirmy::GetLookupForField(dataset::TField* field, QString& formClass, QString& fields)
{
    if (!field || field->FieldName() != QStringLiteral("Banka"))
        return false;
    formClass = QStringLiteral("TfmTestBanky");
    fields = LookupFields;
    return true;
}

// With open false the dispatcher only reports: the existing window, or nullptr. With open true it
// brings the existing window to the front or creates one. The lambda holds data by reference, so
// data must outlive this object.
TBankyDispatcher::TBankyDispatcher(TAgendaData& data)
{
    RegisterFormDispatcher(TFormModule::GeneralRegisters, [&data](const QString& className, bool open) -> TfmAbs* {
        if (className.compare(QStringLiteral("TfmTestBanky"), Qt::CaseInsensitive) != 0)
            return nullptr;
        if (TfmTestBanky::Instance) {
            if (open)
                TfmTestBanky::Instance->ShowAndActivate();
            return TfmTestBanky::Instance;
        }
        return open ? CreateForm<TfmTestBanky>(data) : nullptr;
    });
}

// Registers an empty function in place of the lambda, whose reference to data may not be valid
// after this scope.
TBankyDispatcher::~TBankyDispatcher() { RegisterFormDispatcher(TFormModule::GeneralRegisters, {}); }

// The wait has a time limit and its result is dropped, so running out of time does not fail a test
// here.
void ShowMainActive(TFakeMain& main)
{
    main.Window.show();
    main.Window.activateWindow();
    (void)QTest::qWaitForWindowActive(&main.Window);
}

}  // namespace pelorn::shell::test
