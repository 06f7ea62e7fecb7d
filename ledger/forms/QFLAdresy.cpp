/*
 * Builds the partner address book: a tabbed detail with edits for the partner and three grids for
 * its accounts, addresses and persons, placed above the register's main grid. The edits and grids
 * are bound to data sources of the module that Module() returns, and FormCreate registers those
 * same four sources with the base form. Import and export start from the active source and
 * recognise its table by object identity to decide whether the option on the current firm is
 * offered. MapLookupFields tells which fields of a record correspond to those of the TfmGObce
 * register.
 */
#include "ledger/forms/QFLAdresy.h"

#include "exchange/forms/QCsvCommands.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/QFAbsDbMenu.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QLAgendas.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace pelorn::ledger {

// A QPointer becomes null by itself when the form is destroyed, so the global does not dangle
// after the window is gone.
QPointer<TfmLAdresy> fmLAdresy;

namespace {

// A page of the detail with its edits in Count columns side by side, so
// that the page stays low and wide as the window is.
std::vector<QFormLayout*> NewPageColumns(QTabWidget* pages, const QString& name, const QString& caption, int count)
{
    auto* page = new QWidget(pages);
    page->setObjectName(name);
    auto* columns = new QHBoxLayout(page);
    columns->setSpacing(18);
    std::vector<QFormLayout*> forms;
    for (int i = 0; i < count; ++i) {
        auto* form = new QFormLayout();
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        // Equal stretch factors share the page's width evenly among the columns, and the spacer
        // added after the loop has factor 0, so it claims no share. The layouts belong to the
        // page; the returned vector only points at them, in order from left to right.
        columns->addLayout(form, 1);
        forms.push_back(form);
    }
    columns->addStretch(0);
    pages->addTab(page, caption);
    return forms;
}

// Adds a page filled by a single grid bound to the source. The object name goes to the grid, not
// to the page as in NewPageColumns, so a search by that name finds the grid.
TFDBGrid* NewPageGrid(QTabWidget* pages, const QString& name, const QString& caption, dataset::TDataSource* source)
{
    auto* page = new QWidget(pages);
    auto* layout = new QVBoxLayout(page);
    auto* grid = new TFDBGrid(page);
    grid->setObjectName(name);
    grid->SetDataSource(source);
    layout->addWidget(grid);
    pages->addTab(page, caption);
    return grid;
}

// The captions of a detail table's master option: the import's and the
// export's.
struct TDetailCaptions {
    // Both texts are UTF-8 bytes and must be read with QString::fromUtf8, as DataImport and
    // DataExport do.
    const char* Import;
    const char* Export;
};

// The table is matched by address against the module's own objects, so a second data set opened on
// the same data would not be recognised. Null comes back for the partner table, for other tables
// and for a null argument. The captions are static, so the pointer stays valid after the return.
const TDetailCaptions* DetailCaptions(const TdmL& dm, const dataset::TDataSet* table)
{
    static const TDetailCaptions accounts{"Účty k aktuální firmě", "Účty všech firem"};
    static const TDetailCaptions addresses{"Adresy k aktuální firmě", "Adresy všech firem"};
    static const TDetailCaptions persons{"Osoby k aktuální firmě", "Osoby všech firem"};
    if (table == &dm.taAdrUct)
        return &accounts;
    if (table == &dm.taAdrAdr)
        return &addresses;
    if (table == &dm.taAdrOs)
        return &persons;
    return nullptr;
}

}  // namespace

TfmLAdresy::TfmLAdresy(QWidget* parent) : TfmLRegister(LedgerAgenda("TfmLAdresy"), parent)
{
    setObjectName(QStringLiteral("fmLAdresy"));
    setWindowTitle(QStringLiteral("Adresář"));
    TdmL& dm = Module();
    m_pages = new QTabWidget(DetailPanel());
    m_pages->setObjectName(QStringLiteral("pcDetail"));
    DetailForm()->addRow(m_pages);

    // The partner in three columns: the name, the address, the identity and
    // the contacts.
    const std::vector<QFormLayout*> partner =
        NewPageColumns(m_pages, QStringLiteral("tsFirma"), QStringLiteral("&Firma"), 3);
    // Pairs of field name and label; their order in the array is their order on the page. The "&"
    // marks the shortcut letter, so a new label should not take a letter already used on the same
    // page or by a tab.
    const std::pair<const char*, const char*> nameFields[] = {
        {"Firma", "&Kód"},          {"Nazev", "&Název"},       {"Oddeleni", "&Oddělení"},       {"Titul", "&Titul"},
        {"KrestniJmeno", "&Jméno"}, {"Prijmeni", "&Příjmení"}, {"ZaPrijmenim", "Za příjmením"},
    };
    const std::pair<const char*, const char*> addressFields[] = {
        {"Ulice", "&Ulice"}, {"POBox", "P.O.Box"}, {"PSC", "PS&Č"}, {"Misto", "&Místo"}, {"Stat", "&Stát"},
    };
    const std::pair<const char*, const char*> identityFields[] = {
        {"ICO", "&IČO"}, {"DIC", "&DIČ"},     {"Telefon", "Telefon"}, {"Mobil", "Mobil"},
        {"Fax", "Fax"},  {"Email", "E-mail"}, {"WWW", "WWW"},
    };
    for (const auto& [field, label] : nameFields)
        AddEdit(&dm.dsAdresy, QString::fromUtf8(field), QString::fromUtf8(label), partner[0]);
    for (const auto& [field, label] : addressFields)
        AddEdit(&dm.dsAdresy, QString::fromUtf8(field), QString::fromUtf8(label), partner[1]);
    // Added between the two loops so that the check box ends the address column, under the state.
    AddCheck(&dm.dsAdresy, QStringLiteral("PlatDPH"), QStringLiteral("Plátce &DPH"), partner[1]);
    for (const auto& [field, label] : identityFields)
        AddEdit(&dm.dsAdresy, QString::fromUtf8(field), QString::fromUtf8(label), partner[2]);

    // The bank connection beside the terms.
    const std::vector<QFormLayout*> terms =
        NewPageColumns(m_pages, QStringLiteral("tsPlatby"), QStringLiteral("&Platby"), 2);
    const std::pair<const char*, const char*> bankFields[] = {
        {"BaUcet", "Bankovní účet"},
        {"KodBanky", "Kód banky"},
        {"SpecSym", "Specifický symbol"},
        {"IBAN", "IBAN"},
        {"SWIFT", "SWIFT"},
        {"AdresaBanky", "Adresa banky"},
    };
    const std::pair<const char*, const char*> termFields[] = {
        {"TypCeny", "Typ ceny"},
        {"Splatnost", "Splatnost"},
        {"UrokZProdleni", "Úrok z prodlení"},
    };
    for (const auto& [field, label] : bankFields)
        AddEdit(&dm.dsAdresy, QString::fromUtf8(field), QString::fromUtf8(label), terms[0]);
    for (const auto& [field, label] : termFields)
        AddEdit(&dm.dsAdresy, QString::fromUtf8(field), QString::fromUtf8(label), terms[1]);
    AddCheck(&dm.dsAdresy, QStringLiteral("Odberatel"), QStringLiteral("Odběratel"), terms[1]);
    AddCheck(&dm.dsAdresy, QStringLiteral("Dodavatel"), QStringLiteral("Dodavatel"), terms[1]);

    // These grids show the detail tables that DetailCaptions knows, so a further detail grid needs
    // a source here, its registration in FormCreate and, for the import and export option, its
    // captions there.
    m_ucty = NewPageGrid(m_pages, QStringLiteral("FDBGridUcty"), QStringLiteral("Ú&čty"), &dm.dsAdrUct);
    m_adresy = NewPageGrid(m_pages, QStringLiteral("FDBGridAdresy"), QStringLiteral("&Adresy"), &dm.dsAdrAdr);
    m_osoby = NewPageGrid(m_pages, QStringLiteral("FDBGridOsoby"), QStringLiteral("O&soby"), &dm.dsAdrOs);

    SetGridColumns(FDBGrid1(), {{QStringLiteral("Firma"), 75},
                                {QStringLiteral("CaCelyNazev"), 220},
                                {QStringLiteral("Misto"), 130},
                                {QStringLiteral("ICO"), 75},
                                {QStringLiteral("DIC"), 95},
                                {QStringLiteral("Telefon"), 100},
                                {QStringLiteral("Email"), 140}});
    SetGridColumns(m_ucty, {{QStringLiteral("BaUcet"), 130},
                            {QStringLiteral("KodBanky"), 45},
                            {QStringLiteral("SpecSym"), 80},
                            {QStringLiteral("Nazev"), 150},
                            {QStringLiteral("Hlavni"), 0},
                            {QStringLiteral("IBAN"), 200}});
    SetGridColumns(m_adresy, {{QStringLiteral("Oddeleni"), 130},
                              {QStringLiteral("Ulice"), 150},
                              {QStringLiteral("PSC"), 55},
                              {QStringLiteral("Misto"), 130},
                              {QStringLiteral("Stat"), 40},
                              {QStringLiteral("Poznamka"), 150}});
    SetGridColumns(m_osoby, {{QStringLiteral("Prijmeni"), 110},
                             {QStringLiteral("KrestniJmeno"), 90},
                             {QStringLiteral("Titul"), 50},
                             {QStringLiteral("Funkce"), 110},
                             {QStringLiteral("Telefon"), 100},
                             {QStringLiteral("Mobil"), 100},
                             {QStringLiteral("Email"), 140}});
}

TfmLAdresy::~TfmLAdresy() = default;

// The two results are lists separated by semicolons and matched by position. For the field
// FakMisto they are "PSC;Obec" and "FakPSC;FakMisto"; for Misto the second is "PSC;Misto". On an
// early return both strings stay as the caller passed them.
void TfmLAdresy::MapLookupFields(const QString& formClass, dataset::TField* field, QString& registerFields,
                                 QString& callerFields)
{
    if (!field || formClass.compare(QStringLiteral("TfmGObce"), Qt::CaseInsensitive) != 0)
        return;
    TdmL& dm = Module();
    const dataset::TDataSet* ds = field->DataSet();
    if (ds != &dm.taAdresy && ds != &dm.taAdrAdr)
        return;
    const QString name = field->FieldName();
    // The invoicing address has its own pair; every table has PSC and Misto.
    const QString prefix = name.startsWith(QStringLiteral("Fak")) ? QStringLiteral("Fak") : QString();
    // Stops fields that merely share the prefix: FakUlice gets the prefix "Fak" but is neither
    // FakPSC nor FakMisto.
    if (name != prefix + QStringLiteral("PSC") && name != prefix + QStringLiteral("Misto"))
        return;
    // The pair is mapped only when the data set has both halves, so callerFields does not name a
    // field that does not exist.
    if (!ds->FindField(prefix + QStringLiteral("PSC")) || !ds->FindField(prefix + QStringLiteral("Misto")))
        return;
    registerFields = QStringLiteral("PSC;Obec");
    callerFields = prefix + QStringLiteral("PSC;") + prefix + QStringLiteral("Misto");
}

// The sources and the panel height are handed over before the base FormCreate runs; keep its call
// last.
void TfmLAdresy::FormCreate()
{
    TdmL& dm = Module();
    AddDataSource(&dm.dsAdresy);
    AddDataSource(&dm.dsAdrUct);
    AddDataSource(&dm.dsAdrAdr);
    AddDataSource(&dm.dsAdrOs);
    // The detail is as high as its highest page needs, so that a partner is
    // seen whole above the grid, where the window leaves the grid a useful
    // height beside it.
    DetailPanel()->adjustSize();
    // The size hint covers the panel's content only; the scroll box adds its frame at the top and
    // at the bottom, hence twice the width.
    const int detail = DetailPanel()->sizeHint().height() + 2 * ScrollBox1()->frameWidth();
    // 209 is the lower bound: a detail of 180 with a frame of 1 gives 182 and is raised to 209,
    // while 240 gives 242 and is kept.
    SetTopPanelFit(std::max(detail, 209));
    TfmLRegister::FormCreate();
}

void TfmLAdresy::DataImport()
{
    if (!pmEditor()->MayImport())
        return;
    dataset::TDataSource* source = GetActiveDataSource();
    // The import command takes a TFTable, so the cast yields null for another kind of data set as
    // well as for a missing source, and the next test leaves in both cases, as it does for a
    // closed table.
    auto* table = source ? dynamic_cast<TFTable*>(source->DataSet()) : nullptr;
    if (!table || !table->Active())
        return;
    exchange::forms::TImportCsvOptions options;
    if (const TDetailCaptions* captions = DetailCaptions(Module(), table)) {
        // Here a ticked option narrows the work to the current firm, the opposite of the export,
        // where ticking widens it to all firms. Captions, hints and defaults must be changed with
        // that in mind.
        options.MasterVisible = true;
        options.MasterCaption = QString::fromUtf8(captions->Import);
        options.MasterDefault = true;
        options.MasterHint = QStringLiteral(
            "Zaškrtnutím umožníte importovat záznamy pouze k aktuální firmě, jinak "
            "proběhne import do všech firem");
    }
    exchange::forms::RunCsvImportCommand(this, *table, options);
}

void TfmLAdresy::DataExport()
{
    if (!pmEditor()->MayExport())
        return;
    dataset::TDataSource* source = GetActiveDataSource();
    exchange::forms::TExportCsvOptions options;
    // A missing source is passed on as a null data set, for which DetailCaptions returns null, so
    // the options keep their defaults.
    if (const TDetailCaptions* captions = DetailCaptions(Module(), source ? source->DataSet() : nullptr)) {
        options.MasterVisible = true;
        options.MasterCaption = QString::fromUtf8(captions->Export);
        // Ticked from the start, so the export of a detail table proposes the records of all
        // firms, whereas the import proposes the current firm only.
        options.MasterDefault = true;
        options.MasterHint = QStringLiteral(
            "Zaškrtnutím umožníte exportovat záznamy ze všech firem, jinak pouze "
            "z aktuální firmy");
    }
    exchange::forms::RunCsvExportCommand(*this, source, options);
}

bool ShowLAdresyForm() { return ShowLRegisterForm(fmLAdresy); }

}  // namespace pelorn::ledger
