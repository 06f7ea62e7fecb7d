#include "ledger/forms/QFZauctovani.h"

#include "data/DRules.h"
#include "data/QGDescriptions.h"
#include "data/QGRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TTable.h"
#include "framework/QFAbsDb.h"
#include "framework/QFAbsMdiData.h"
#include "framework/QReportTables.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pelorn::ledger {

// The posting page's data source, owned by the document window so that the
// window's list of data sources never points at a freed page.
class TZauctovaniSource : public QObject {
public:
    explicit TZauctovaniSource(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("dsZauctovani")); }
    dataset::TDataSource Source;
};

namespace {

const QString kJournal = QStringLiteral("Cdenik.DB");
const QString kPostingCaption = QStringLiteral("Zaúčtování");

TZauctovaniRules& ZauctovaniRules()
{
    static TZauctovaniRules rules;
    return rules;
}

}  // namespace

void SetZauctovaniRules(TZauctovaniRules rules) { ZauctovaniRules() = std::move(rules); }

TfmZauctovani::TfmZauctovani(QWidget* parent) : TfmAbsPage(parent)
{
    setObjectName(QStringLiteral("fmZauctovani"));
    taZauctovani.SetName(QStringLiteral("taZauctovani"));
    taZauctovani.SetTableName(kJournal);
    taZauctovani.SetConfirmUsrPost(false);
    taZauctovani.SetConfirmUsrDelete(false);
    // Reports of the journal started from a document window read the
    // page's lines by this name.
    shell::RegisterReportTable(this, taZauctovani);
    const bool rules = static_cast<bool>(ZauctovaniRules());
    if (rules) {
        ZauctovaniRules()(taZauctovani);
    } else {
        // Refused before an edit begins and before a delete's unit of work.
        data::Rules(taZauctovani)
            .On(data::TRecordEvent::BeforeInsert, [this](dataset::TDataSet&) { RefuseHandEdit(); })
            .On(data::TRecordEvent::BeforeEdit, [this](dataset::TDataSet&) { RefuseHandEdit(); })
            .Before(data::TSaveOp::Delete, [this](dataset::TDataSet&) { RefuseHandEdit(); });
    }
    auto* layout = new QVBoxLayout(PageArea());
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new TFDBGrid(PageArea());
    m_grid->setObjectName(QStringLiteral("FDBGridZauctovani"));
    m_grid->SetReadOnly(!rules);
    layout->addWidget(m_grid);
}

TfmZauctovani::~TfmZauctovani()
{
    shell::UnregisterReportTable(taZauctovani);
    m_grid->SetDataSource(nullptr);
    if (m_source && m_source->Source.DataSet() == &taZauctovani)
        m_source->Source.SetDataSet(nullptr);
    if (taZauctovani.Active())
        taZauctovani.Close();
}

dataset::TDataSource& TfmZauctovani::dsZauctovani() const
{
    Q_ASSERT(m_source);
    return m_source->Source;
}

void TfmZauctovani::Link(dataset::TDataSource* document, const TZauctovaniFields& fields, const QString& agenda)
{
    m_agenda = agenda;
    if (taZauctovani.Active())
        taZauctovani.Close();
    auto* documents = document ? dynamic_cast<dataset::TTable*>(document->DataSet()) : nullptr;
    db::Database* database = documents ? documents->Database() : nullptr;
    if (!database && dmL)
        database = dmL->dbS();
    taZauctovani.SetDatabase(database);
    // The journal's primary key begins with the document's series, number
    // and item key, so the lines of one document are one range of it.
    QString master = fields.DoklRada + u';' + fields.DoklCislo;
    if (!fields.Klic.isEmpty())
        master += u';' + fields.Klic;
    taZauctovani.SetIndexName({});
    taZauctovani.SetMasterFields(master);
    taZauctovani.SetMasterSource(document);
    if (!database)
        return;
    taZauctovani.Open();
    // The page's lines are no table of a data module: their fields take the
    // labels of the journal's descriptions here, as the modules' tables do
    // when the company opens.
    if (data::GeneralDatabasesSet())
        data::ApplyFieldDescriptions(taZauctovani, dmL ? dmL->FirmaKind() : QString());
}

void TfmZauctovani::RefreshData()
{
    if (taZauctovani.Active())
        taZauctovani.Refresh();
}

void TfmZauctovani::RefuseHandEdit()
{
    MsgBoxInfo(kPostingCaption, QString::fromUtf8(kZauctovaniReadOnlyText));
    dataset::Abort();
}

TfmZauctovani* CreateZauctovaniPage(shell::TfmAbsMdiData* form, TfmZauctovani* oldPage, QWidget* panel,
                                    const TZauctovaniFields& fields, const QString& agenda,
                                    dataset::TDataSource* document)
{
    TZauctovaniSource* source = oldPage ? oldPage->m_source.data() : nullptr;
    // The window's posting-page entry the new page takes: that of the page
    // it replaces, else the first free one.
    auto* agendaWindow = qobject_cast<shell::TfmAbsDb*>(form);
    QPointer<shell::TfmAbsPage>* slot = nullptr;
    if (agendaWindow) {
        if (oldPage && agendaWindow->FPostingPage2 == oldPage)
            slot = &agendaWindow->FPostingPage2;
        else if ((oldPage && agendaWindow->FPostingPage1 == oldPage) || !agendaWindow->FPostingPage1)
            slot = &agendaWindow->FPostingPage1;
        else if (!agendaWindow->FPostingPage2)
            slot = &agendaWindow->FPostingPage2;
    }
    if (oldPage) {
        oldPage->DoFormDestroy();
        delete oldPage;
    }
    if (!source) {
        source = new TZauctovaniSource(form);
        form->AddDataSource(&source->Source);
    }
    auto* page = new TfmZauctovani(panel);
    page->m_source = source;
    source->Source.SetDataSet(&page->taZauctovani);
    page->FDBGridZauctovani()->SetDataSource(&source->Source);
    if (!panel->layout()) {
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    panel->layout()->addWidget(page);
    page->Create();
    // After Create, which sets the page's own starting colours: the page
    // takes the window's colours and interface mode.
    page->SetHighlightCurrentRow(form->HighlightCurrentRow());
    page->SetColorGrid(form->ColorGrid());
    page->SetColorCalc(form->ColorCalc());
    page->SetColorLkp(form->ColorLkp());
    page->SetColorSel(form->ColorSel());
    page->SetColorEditRowFont(form->ColorEditRowFont());
    page->SetColorCurRowFont(form->ColorCurRowFont());
    page->SetColorCurRow(form->ColorCurRow());
    page->SetInterfaceMode(form->InterfaceMode());
    if (slot)
        *slot = page;
    page->Link(document, fields, agenda);
    page->show();
    return page;
}

void FreeZauctovaniPage(TfmZauctovani*& page)
{
    if (!page)
        return;
    page->DoFormDestroy();
    delete page;
    page = nullptr;
}

}  // namespace pelorn::ledger
