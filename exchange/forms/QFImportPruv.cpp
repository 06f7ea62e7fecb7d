/*
 * Runs a two-page wizard that turns the companies of an older installation into new companies of
 * this program. RunImportWizard checks the user's right, has the open forms closed and calls
 * Prepare, which fixes the source kind before the window is shown. Page 0 settles the source
 * folder, and NextPage opens the source there. Page 1 lists its companies, and Finish converts the
 * checked ones through ConvertFirmy and ConvertOne. m_folder, m_run and m_protocol carry the
 * folder, the current conversion and the report through these steps. TProgramConversionHost
 * creates, opens, closes and deletes the target companies on the conversion's behalf.
 */
#include "exchange/forms/QFImportPruv.h"

#include "admin/forms/QAdminCommands.h"
#include "data/DAbs.h"
#include "data/DataModG.h"
#include "data/QAccessEntities.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDbFirma.h"
#include "data/QDataGlobals.h"
#include "exchange/conversion/QCnvPelorn2007.h"
#include "exchange/conversion/QCnvProgramData.h"
#include "exchange/conversion/QCnvTaxOfficeReports.h"
#include "exchange/conversion/modules/QCnvLImport.h"
#include "data/QGOlderInst.h"
#include "data/QGParametry.h"
#include "data/QboAccessRights.h"
#include "exchange/forms/QFPrgsImport.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "framework/QFAskUlozJako.h"
#include "framework/QFShowRTF.h"
#include "framework/QMainCommandRegistry.h"
#include "platform/db/Database.h"
#include "platform/db/Storage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <array>

namespace pelorn::exchange::forms {

using namespace Qt::Literals::StringLiterals;

namespace {

const char16_t kCaption[] = u"Průvodce převodem dat";

// What differs between the source kinds in the folder search and the labels, one row for each
// kind.
struct TKindInfo {
    const char16_t* Name;
    const char16_t* History;  // the history's class name
    const char16_t* File;     // the searched file (a pattern)
};
// Info indexes this table with the number of the TImportSourceKind value, so the rows must stand
// in the order of the enum. A new kind needs its row here and its own branch wherever m_kind is
// tested.
const std::array<TKindInfo, 4> kKinds = {{
    {u"Pelorn 2007 - jednoduché a podvojné účetnictví v.9.1", u"TParDirPelorn91xJUPULRoot", u"Pelorn2007.exe"},
    {u"Pelorn 2000 - jednoduché a domácí účetnictví v.2.1", u"TParDirPelorn2K21xJUDULRoot", u"P2000.exe"},
    {u"Pelorn 13", u"TParDirPelornDosLRoot", u"p.rdb"},
    {u"Vorm 2000 - 2007", u"TParDirVormLRoot", u"vorm*.rdb"},
}};

// at() throws std::out_of_range for a kind that has no row, instead of reading past the table.
const TKindInfo& Info(TImportSourceKind kind) { return kKinds.at(static_cast<size_t>(kind)); }

// Trims the path and ends it with one slash, so that callers can append a company key directly: "
// C:/old " gives "C:/old/". An empty path stays empty, since a lone slash would mean the root of
// the file system.
QString WithSlash(const QString& folder)
{
    QString f = folder.trimmed();
    if (!f.isEmpty() && !f.endsWith(u'/'))
        f += u'/';
    return f;
}

// The year of the other product's installation in the folder (the first of
// 1998 ... 2007 whose test passes), or 0.
int VormYear(const QString& folder)
{
    using Test = bool (*)(const QString&);
    // Ascending order decides ties: a folder that passes both the 2001 and the 2002 test counts as
    // 2001.
    const std::pair<int, Test> years[] = {
        {1998, data::IsVorm98Folder},   {1999, data::IsVorm99Folder},   {2000, data::IsVorm2000Folder},
        {2001, data::IsVorm2001Folder}, {2002, data::IsVorm2002Folder}, {2003, data::IsVorm2003Folder},
        {2004, data::IsVorm2004Folder}, {2005, data::IsVorm2005Folder}, {2006, data::IsVorm2006Folder},
        {2007, data::IsVorm2007Folder},
    };
    for (const auto& [year, test] : years)
        if (test(folder))
            return year;
    return 0;
}

// The protocol's paragraphs before the DOS edition's companies.
const char16_t kDosAdvice[] =
    u"Před zahájením práce proveďte ve všech převedených firmách:\n"
    u"1) Zobrazte kontrolní sestavy a pokud obsahují chyby, opravte je.\n"
    u"   Kontrolní sestavy najdete ve Správci sestav (Ctrl+P) u jednotlivých\n"
    u"   agend ve skupině Kontroly.\n"
    u"2) Zkontrolujte zůstatky účtů v účtovém rozvrhu.\n"
    u"   Zadáním Sledovaného období v Nastavení firmy v sekci Zpracovávané období\n"
    u"   omezíte obraty a zůstatky účtů na požadované období.\n"
    u"3) Zkontrolujte algoritmy výpočtů výkazů ve volbě\n"
    u"   Účetnictví/ Seznamy/ Algoritmy výkazů funkcí Přepočíst všechny výkazy (F10).\n\n"
    u"V nápovědě naleznete úplný popis jak postupovat při kontrole importovaných dat.";
const char16_t kDosPostings[] =
    u"Import zaúčtování z programu Pelorn pro DOS můžete později provést\n"
    u"pomocí menu Soubor/Import/Zaúčtování ze Pelornu pro DOS.";

}  // namespace

// One set of hooks for the whole process, made on the first call and handed out by reference so
// that it can be filled in. The code here tests a hook before calling it. Where one is unset, the
// step is skipped, refused or done by a built-in default.
TImportWizardEnvironment& ImportWizardEnvironment()
{
    static TImportWizardEnvironment environment;
    return environment;
}

// --- the host ------------------------------------------------------------------------

int TProgramConversionHost::CreateCompany(const QString& oznaceni, const QString& nazev, QString& message)
{
    data::TBoFirmy firmy;
    // Kind must already hold the value for this company; ConvertOne sets it before the conversion
    // starts.
    return firmy.CreateFirmaWithNewData(oznaceni, nazev, true, {}, message, false, true, QDate::currentDate(), Kind,
                                        oznaceni);
}

// Opens the company through the hook, then loads its record a second time for the host itself. If
// the hook is missing or fails, the host's members stay as they were and message tells the reason.
bool TProgramConversionHost::OpenCompany(int id, QString& message)
{
    const TImportWizardEnvironment& env = ImportWizardEnvironment();
    if (!env.OpenFirmaById) {
        message = u"Firmu nelze otevřít."_s;
        return false;
    }
    if (!env.OpenFirmaById(id, message))
        return false;
    data::TBoFirmy firmy;
    m_firma = firmy.LoadFirma(id);
    m_folder = m_firma->DataDir();
    // The conversion gets a bare pointer while m_firma keeps the ownership, so CloseCompany has to
    // withdraw the pointer before the record goes.
    conversion::SetConvertedCompanyRecord(m_firma.get());
    return true;
}

// Gives null when no hook is set.
db::Database* TProgramConversionHost::SharedDatabase()
{
    const TImportWizardEnvironment& env = ImportWizardEnvironment();
    return env.SharedDatabase ? env.SharedDatabase() : nullptr;
}

// Searches the registered modules and takes the first whose folder equals the given name exactly,
// or null when none does.
data::TdmAbs* TProgramConversionHost::Module(const QString& folder)
{
    for (data::TdmAbs* module : data::TdmAbs::Modules())
        if (module->ModuleFolder() == folder)
            return module;
    return nullptr;
}

// The order matters: the company is closed first, then the conversion loses its pointer to the
// record, and only then is the record freed. Freeing it earlier would leave the conversion with a
// dangling pointer.
void TProgramConversionHost::CloseCompany()
{
    const TImportWizardEnvironment& env = ImportWizardEnvironment();
    if (env.CloseFirma)
        env.CloseFirma();
    conversion::SetConvertedCompanyRecord(nullptr);
    m_firma.reset();
    m_folder.clear();
}

// message is written only on a refusal; after a success it keeps its old text.
bool TProgramConversionHost::DeleteCompany(int id, QString& message)
{
    data::TBoFirmy firmy;
    if (firmy.DeleteFirmaById(id, false))
        return true;
    message = firmy.LastRefusal().Message();
    return false;
}

std::vector<data::TdmAbs*> TProgramConversionHost::Modules() { return data::TdmAbs::Modules(); }

// Returns the lines to report about saving the record and about the maintenance. A failed save
// adds its line but does not stop the maintenance that follows.
QStringList TProgramConversionHost::RunMaintenance()
{
    // The company's data are committed: its record takes what the steps
    // filled in.
    QStringList lines;
    if (m_firma && m_firma->Save() < 0)
        lines << u"Údaje firmy převzaté ze starých dat nebyly uloženy: "_s + m_firma->LastError();
    // ConvertOne sets Maintenance to true, except for the 2007 edition, where it follows the check
    // box fckUdrzba. When it is off, the user is told to run the maintenance by hand.
    if (!Maintenance) {
        lines << u"Nebyla provedena údržba dat. Spusťte v každé převedené firmě údržbu dat."_s;
        return lines;
    }
    const TImportWizardEnvironment& env = ImportWizardEnvironment();
    // The hook replaces the built-in maintenance window completely, and its lines follow a
    // possible line about the failed save.
    if (env.RunMaintenance)
        return lines + env.RunMaintenance();
    // The maintenance of the converted company, with its own window that
    // closes itself when the run went well.
    if (!admin::RunRepostMaintenanceOfOpenFirma())
        lines << u"Nebyla provedena údržba dat. Spusťte v každé převedené firmě údržbu dat."_s;
    return lines;
}

// --- the wizard ----------------------------------------------------------------------

TfmImportPruv::TfmImportPruv(QWidget* parent) : TfmAbsPruv(parent)
{
    // The constructor builds both pages without knowing the source kind. Prepare must follow
    // before the window is shown, because it sets the texts and the folder list that depend on the
    // kind.
    setObjectName(u"fmImportPruv"_s);
    SetBaseCaption(QString::fromUtf16(kCaption));
    setWindowTitle(BaseCaption());
    // Each kind has its own folder history, so the folders of one product are not offered for
    // another. They are all made here, before the kind is known, because ReadSettings and
    // WriteSettings walk through the whole array.
    for (size_t i = 0; i < kKinds.size(); ++i) {
        m_histories[i] = std::make_unique<data::TQParametrHist>(QString::fromUtf16(kKinds[i].History));
        m_histories[i]->SetMaxCount(15);
    }

    auto* main = new QVBoxLayout(paMain);
    // The pages must be added in the order folder, companies: ShowPage uses PageIndex directly as
    // the index into this stack.
    Notebook = new QStackedWidget(paMain);
    main->addWidget(Notebook);

    // Page 0: the folder.
    auto* folderPage = new QWidget(Notebook);
    folderPage->setObjectName(u"VyberSlozky"_s);
    auto* f = new QVBoxLayout(folderPage);
    laVyberSlozky = new QLabel(folderPage);
    f->addWidget(laVyberSlozky);
    auto* row = new QHBoxLayout;
    cbDirLRoot = new QComboBox(folderPage);
    cbDirLRoot->setObjectName(u"cbDirLRoot"_s);
    // The user may type a folder as well as pick one. Each change of the text runs ShowPage, which
    // tests the folder again and enables or disables the next button.
    cbDirLRoot->setEditable(true);
    cbDirLRoot->setToolTip(u"Umístění programu, ze kterého se má provést import."_s);
    laVyberSlozky->setBuddy(cbDirLRoot);
    row->addWidget(cbDirLRoot, 1);
    btVyhledat = new QPushButton(u"&Vyhledat"_s, folderPage);
    btProchazet = new QPushButton(u"&Procházet ..."_s, folderPage);
    row->addWidget(btVyhledat);
    row->addWidget(btProchazet);
    f->addLayout(row);
    auto* laNalezene = new QLabel(u"&Nalezené instalace"_s, folderPage);
    f->addWidget(laNalezene);
    lbNalezene = new QListWidget(folderPage);
    lbNalezene->setObjectName(u"lbNalezene"_s);
    laNalezene->setBuddy(lbNalezene);
    f->addWidget(lbNalezene, 1);
    chkTestVerze = new QCheckBox(u"Přeskočit test verze"_s, folderPage);
    chkTestVerze->setObjectName(u"chkTestVerze"_s);
    f->addWidget(chkTestVerze);
    Notebook->addWidget(folderPage);

    // Page 1: the companies and the options.
    auto* companyPage = new QWidget(Notebook);
    companyPage->setObjectName(u"VyberFirmy"_s);
    auto* c = new QVBoxLayout(companyPage);
    laVyberFirmy = new QLabel(companyPage);
    c->addWidget(laVyberFirmy);
    clbFirmy = new QListWidget(companyPage);
    clbFirmy->setObjectName(u"clbFirmy"_s);
    laVyberFirmy->setBuddy(clbFirmy);
    c->addWidget(clbFirmy, 1);
    // Hidden except while Finish is converting; ConvertOne writes the company and the state of its
    // preparation into the labels.
    paProgress = new QWidget(companyPage);
    auto* p = new QGridLayout(paProgress);
    p->setContentsMargins(0, 0, 0, 0);
    laModul = new QLabel(u"Modul"_s, paProgress);
    laFirma = new QLabel(u"Firma"_s, paProgress);
    pbModuly = new QProgressBar(paProgress);
    pbTable = new QProgressBar(paProgress);
    p->addWidget(laFirma, 0, 0);
    p->addWidget(pbModuly, 0, 1);
    p->addWidget(laModul, 1, 0);
    p->addWidget(pbTable, 1, 1);
    paProgress->hide();
    c->addWidget(paProgress);
    fckJenNeuhrazenePZ = new QCheckBox(u"převést jen neuhrazené &pohledávky, závazky a seznamy"_s, companyPage);
    // The object name of this box and of the next one is also their key in the ini file, so
    // renaming them would lose the stored choice.
    fckJenNeuhrazenePZ->setObjectName(u"fckJenNeuhrazenePZ"_s);
    fckJenNeuhrazenePZ->setToolTip(
        u"Převede jen neuhrazené pohledávky a závazky, \r\nv opačném případě převede i záznamy účetního deníku."_s);
    fckDosPrgOdstranitLomitka = new QCheckBox(u"&odstranit lomítko z označení dokladů"_s, companyPage);
    fckDosPrgOdstranitLomitka->setObjectName(u"fckDosPrgOdstranitLomitka"_s);
    fckDosPrgOdstranitLomitka->setToolTip(u"Při převodu odstraní lomítko v označení dokladů."_s);
    fckNastaveniProgramu = new QCheckBox(u"př&evést i nastavení programu a Kalendář"_s, companyPage);
    fckNastaveniProgramu->setObjectName(u"fckNastaveniProgramu"_s);
    fckVsechnyFirmy = new QCheckBox(u"&převést všechny firmy"_s, companyPage);
    fckVsechnyFirmy->setObjectName(u"fckVsechnyFirmy"_s);
    fckVsechnyFirmy->setToolTip(u"Označí/zruší označení všech firem pro převod."_s);
    fckUdrzba = new QCheckBox(u"po pře&vodu firmy spustit údržbu dat"_s, companyPage);
    fckUdrzba->setObjectName(u"fckUdrzba"_s);
    fckUdrzba->setToolTip(u"Při převodu firmy spouštět údržbu dat."_s);
    for (QCheckBox* box :
         {fckJenNeuhrazenePZ, fckDosPrgOdstranitLomitka, fckNastaveniProgramu, fckVsechnyFirmy, fckUdrzba})
        c->addWidget(box);
    // Starting values only: ReadSettings replaces them with the stored ones, and
    // UpdateWizardButtons may change the second box again for the DOS edition.
    fckJenNeuhrazenePZ->setChecked(true);
    fckDosPrgOdstranitLomitka->setChecked(true);
    Notebook->addWidget(companyPage);

    btNapoveda = new QPushButton(u"&Nápověda"_s, paButtons);
    btNapoveda->move(8, 8);
    btNapoveda->hide();

    connect(btVyhledat, &QPushButton::clicked, this, [this] { btVyhledatClick(); });
    connect(btProchazet, &QPushButton::clicked, this, [this] { btProchazetClick(); });
    connect(cbDirLRoot, &QComboBox::editTextChanged, this, [this] { ShowPage(); });
    connect(chkTestVerze, &QCheckBox::toggled, this, [this] { ShowPage(); });
    connect(fckNastaveniProgramu, &QCheckBox::toggled, this, [this] { ShowPage(); });
    // clicked comes only from the user, while toggled would also come from setChecked. ShowPage
    // sets this box to mirror the lines, and that must not run the click handler and change the
    // lines in turn.
    connect(fckVsechnyFirmy, &QCheckBox::clicked, this, [this] { fckVsechnyFirmyClick(); });
    connect(clbFirmy, &QListWidget::itemChanged, this, [this](QListWidgetItem* line) {
        // fckVsechnyFirmyClick changes the lines one by one and each change arrives here. Going on
        // would overwrite the remembered states, and ShowPage would reset the box that the loop is
        // still reading.
        if (m_inAllClick)
            return;
        // A line's own click is the state "převést všechny" returns it to.
        const int row = clbFirmy->row(line);
        if (row >= 0 && row < m_stored.size())
            m_stored[row] = line->checkState() == Qt::Checked;
        ShowPage();
    });
    // Takes a found folder over into the folder box. Only lines marked with UserRole are folders;
    // the line that says the search is running has no mark and is ignored.
    const auto take = [this](QListWidgetItem* item) {
        if (!item || !item->data(Qt::UserRole).toBool())
            return;
        SetSourceFolder(item->text());
        ShowPage();
    };
    connect(lbNalezene, &QListWidget::itemDoubleClicked, this, take);
    connect(lbNalezene, &QListWidget::itemActivated, this, take);
    resize(560, 420);
}

// The catalogs go before the import metadata that OpenCatalog opened. PriorPage frees only the
// catalogs, so the metadata may stay open until this point.
TfmImportPruv::~TfmImportPruv()
{
    FreeCatalogs();
    if (data::dmG)
        data::dmG->CloseImportMetadata();
}

QString TfmImportPruv::SourceProgramName() const { return QString::fromUtf16(Info(m_kind).Name); }

// Picks the folder test that belongs to the current kind. A blank folder is refused before a test
// sees it. The box chkTestVerze is not considered here; the callers combine it with the result
// themselves.
bool TfmImportPruv::IsInstallation(const QString& folder) const
{
    if (folder.trimmed().isEmpty())
        return false;
    switch (m_kind) {
        case TImportSourceKind::Pelorn2007:
            return data::IsPelorn2007Folder(folder);
        case TImportSourceKind::Pelorn2000:
            return data::IsPelorn2000Folder(folder);
        case TImportSourceKind::PelornDos:
            return data::IsPelorn5xFolder(folder);
        case TImportSourceKind::Vorm:
            return data::IsVormFolder(folder);
    }
    return false;
}

// The method is const but gives a changeable history, because the constness of the form does not
// reach through the unique_ptr. SetSourceFolder relies on this to record a folder.
data::TQParametrHist& TfmImportPruv::History() const { return *m_histories[static_cast<size_t>(m_kind)]; }

// Loads the histories of all kinds, not just the current one, because WriteSettings writes them
// all back. The two options default to checked when the ini file has no value.
void TfmImportPruv::ReadSettings(TExIniFile& ini)
{
    TfmAbsPruv::ReadSettings(ini);
    for (const auto& history : m_histories)
        history->LoadFromIni(ini);
    fckDosPrgOdstranitLomitka->setChecked(ini.ReadBool(GetIniSection(), fckDosPrgOdstranitLomitka->objectName(), true));
    fckJenNeuhrazenePZ->setChecked(ini.ReadBool(GetIniSection(), fckJenNeuhrazenePZ->objectName(), true));
}

void TfmImportPruv::WriteSettings(TExIniFile& ini)
{
    TfmAbsPruv::WriteSettings(ini);
    for (const auto& history : m_histories)
        history->SaveToIni(ini);
    ini.WriteBool(GetIniSection(), fckDosPrgOdstranitLomitka->objectName(), fckDosPrgOdstranitLomitka->isChecked());
    ini.WriteBool(GetIniSection(), fckJenNeuhrazenePZ->objectName(), fckJenNeuhrazenePZ->isChecked());
}

// m_kind must be set first: the program name, the choice of history and the folder test are all
// derived from it.
void TfmImportPruv::Prepare(TImportSourceKind kind)
{
    m_kind = kind;
    laVyberSlozky->setText(u"Vy&berte složku s programem %1"_s.arg(SourceProgramName()));
    laVyberFirmy->setText(u"&Vyberte %1 nebo %2 pro převod"_s.arg(u"firmu"_s, u"firmy"_s));
    FillFolderBox();
    StartWizard();
    // The pages count from 0, so 1 is the second and last one.
    LastPage = 1;
    // This may put a folder into the box with its signals blocked, so ShowPage must come
    // afterwards to test that text and set the next button.
    UpdateWizardButtons();
    ShowPage();
}

// Signals stay blocked because clear and addItems change the edit text, and each change would run
// ShowPage with its folder test on a half-filled box. Callers therefore refresh the page
// themselves.
void TfmImportPruv::FillFolderBox()
{
    const QSignalBlocker block(cbDirLRoot);
    cbDirLRoot->clear();
    cbDirLRoot->addItems(History().History());
    if (cbDirLRoot->count() > 0)
        cbDirLRoot->setCurrentIndex(0);
}

// Prepares the page that was just entered. On page 0 it offers a folder; on page 1 it loads the
// companies and sets the options, once for each passage through NextPage.
void TfmImportPruv::UpdateWizardButtons()
{
    if (PageIndex == 0) {
        SetNextCaption(false);
        const QStringList& history = History().History();
        const QSignalBlocker block(cbDirLRoot);
        // The first folder of the history is offered if it still passes the test. Otherwise the
        // Vorm kind gets an empty box, while the other kinds keep the text FillFolderBox left
        // there, with the next button disabled unless the test is skipped.
        if (!history.isEmpty() && IsInstallation(history.first()))
            cbDirLRoot->setEditText(history.first());
        else if (m_kind == TImportSourceKind::Vorm)
            cbDirLRoot->setEditText(QString());
        return;
    }
    // Stays off until ShowPage has checked with CanFinish that there is something to convert.
    bibDalsi->setEnabled(false);
    SetNextCaption(true);
    // The list and the options are set up once on entering the page: a
    // finish that was refused keeps the user's choice.
    if (m_companiesLoaded)
        return;
    // NextPage clears this flag when it leaves page 0, so going back and choosing another folder
    // loads a new list.
    m_companiesLoaded = true;
    m_companies = {};
    fckUdrzba->setVisible(m_kind == TImportSourceKind::Pelorn2007);
    // Visibility has a meaning beyond looks: CanFinish counts this box only while it is visible.
    fckNastaveniProgramu->setVisible(m_kind == TImportSourceKind::Pelorn2007);
    // By the kind, not by the other box: the page may not be shown yet.
    const bool fandSource = m_kind == TImportSourceKind::PelornDos || m_kind == TImportSourceKind::Vorm;
    fckJenNeuhrazenePZ->setVisible(fandSource);
    fckDosPrgOdstranitLomitka->setVisible(fandSource);
    switch (m_kind) {
        case TImportSourceKind::Pelorn2007:
            // These two boxes start checked whenever the page is set up for the 2007 edition;
            // ReadSettings does not load them.
            fckUdrzba->setChecked(true);
            fckNastaveniProgramu->setChecked(true);
            fckNastaveniProgramu->setToolTip(u"Převede informace z dialogu 'Nastavení programu' a Kalendář"_s);
            break;
        case TImportSourceKind::Pelorn2000:
            fckNastaveniProgramu->setChecked(true);
            break;
        case TImportSourceKind::PelornDos:
            fckNastaveniProgramu->setChecked(false);
            // Overrides what ReadSettings took from the ini file: for the DOS edition the slash in
            // document numbers is kept unless the user asks for its removal.
            fckDosPrgOdstranitLomitka->setChecked(false);
            break;
        case TImportSourceKind::Vorm:
            fckNastaveniProgramu->setChecked(false);
            break;
    }
    LoadCompanies();
    paProgress->hide();
}

// Fills the list from the source opened on page 0. The DOS and Vorm lists are read here, while the
// 2007 list was already read by OpenOlderEdition and is only copied. After a failure the message
// is shown and the list stays empty, so no company can be checked.
void TfmImportPruv::LoadCompanies()
{
    QString path;
    TOldCompanyListResult result = TOldCompanyListResult::Ok;
    if (m_kind == TImportSourceKind::PelornDos)
        result = ReadPelornCompanyList(m_folder, m_companies, path);
    else if (m_kind == TImportSourceKind::Vorm)
        result = ReadVormCompanyList(m_folder, m_year, m_companies, path);
    else if (m_kind == TImportSourceKind::Pelorn2007)
        m_companies = m_olderEditionCompanies;
    // The 2000 edition offers none.
    const QSignalBlocker block(clbFirmy);
    // The list's signals are blocked from here to the end: setting the check state of a new line
    // would otherwise report a change before m_stored has an entry for it.
    clbFirmy->clear();
    m_stored.clear();
    if (result != TOldCompanyListResult::Ok) {
        MsgBoxError(BaseCaption(), result == TOldCompanyListResult::CannotOpen
                                       ? u"Nelze otevřít %1."_s.arg(QDir::toNativeSeparators(path))
                                       : u"Instalace neobsahuje žádnou evidovanou firmu."_s);
        m_companies = {};
        return;
    }
    // Row i of the list, m_stored[i] and entry i of Keys, ShownKeys and Names belong together,
    // because Finish passes the row numbers on as indexes into m_companies. Sorting or filtering
    // the lines would convert the wrong companies. A missing name gives an empty text.
    for (qsizetype i = 0; i < m_companies.ShownKeys.size(); ++i) {
        auto* line = new QListWidgetItem(m_companies.ShownKeys.at(i) + u'\t' + m_companies.Names.value(i), clbFirmy);
        line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        line->setCheckState(Qt::Unchecked);
        m_stored << false;
    }
    if (clbFirmy->count() > 0)
        clbFirmy->setCurrentRow(0);
}

// Brings the window into line with PageIndex, the folder text, the check marks and m_converting.
// It has to be called after a change made with signals blocked.
void TfmImportPruv::ShowPage()
{
    Notebook->setCurrentIndex(PageIndex);
    bibZpet->setEnabled(PageIndex == 1 && !m_converting);
    if (PageIndex == 0) {
        // The box lets a folder through that fails the test. OpenCatalog and OpenOlderEdition look
        // at the folder again when the user goes on.
        bibDalsi->setEnabled(chkTestVerze->isChecked() || IsInstallation(cbDirLRoot->currentText()));
        return;
    }
    {
        // The box only mirrors the lines here: checked when each line is checked, cleared as soon
        // as one is not.
        const QSignalBlocker block(fckVsechnyFirmy);
        fckVsechnyFirmy->setChecked(AllFirmyChecked());
    }
    bibDalsi->setEnabled(!m_converting && CanFinish());
    clbFirmy->setFocus();
}

// An empty list counts as not all checked; the loop alone would answer true and show the box
// checked with no company there.
bool TfmImportPruv::AllFirmyChecked() const
{
    if (clbFirmy->count() == 0)
        return false;
    for (int i = 0; i < clbFirmy->count(); ++i)
        if (clbFirmy->item(i)->checkState() != Qt::Checked)
            return false;
    return true;
}

// One checked company is enough. For the 2007 edition the program settings can also be converted
// alone, with no company checked.
bool TfmImportPruv::CanFinish() const
{
    for (int i = 0; i < clbFirmy->count(); ++i)
        if (clbFirmy->item(i)->checkState() == Qt::Checked)
            return true;
    // isVisibleTo asks whether the box would be visible once the wizard is, so the answer is right
    // before the window is shown too. It needs page 1 to be the current page of the stack, which
    // is why ShowPage switches the page first.
    return fckNastaveniProgramu->isVisibleTo(this) && fckNastaveniProgramu->isChecked();
}

// Checking the box remembers each line's state and checks them all; clearing it puts the
// remembered states back. With three lines checked, unchecked, checked, m_stored becomes true,
// false, true, and clearing the box unchecks only the second line again.
void TfmImportPruv::fckVsechnyFirmyClick()
{
    m_inAllClick = true;
    for (int i = 0; i < clbFirmy->count(); ++i) {
        QListWidgetItem* line = clbFirmy->item(i);
        if (fckVsechnyFirmy->isChecked()) {
            m_stored[i] = line->checkState() == Qt::Checked;
            line->setCheckState(Qt::Checked);
        } else {
            line->setCheckState(m_stored.value(i) ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_inAllClick = false;
    ShowPage();
}

// Makes the folder the current source, puts it into the history and refills the box from there.
// The edit text is set last because FillFolderBox selects the first history entry, whatever that
// is. Signals are blocked, so the caller runs ShowPage where it is needed.
void TfmImportPruv::SetSourceFolder(const QString& folder)
{
    m_folder = WithSlash(folder);
    History().SetValue(m_folder);
    FillFolderBox();
    const QSignalBlocker block(cbDirLRoot);
    cbDirLRoot->setEditText(m_folder);
}

void TfmImportPruv::btVyhledatClick()
{
    QString folder = WithSlash(cbDirLRoot->currentText());
    // Without an existing folder to start from, the search offers the home folder; any answer but
    // yes ends it with the old results still listed.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        const QString home = WithSlash(QDir::homePath());
        if (MsgBoxQuestion(BaseCaption(),
                           u"Není zadána existující složka nebo disk pro vyhledání programu.\n"
                           u"Můžete ji zadat v políčku 'Vyberte složku'.\n\n"
                           u"Chcete nyní provést vyhledání v %1 ?"_s.arg(home),
                           MB_YESNO) != IDYES)
            return;
        folder = home;
    }
    lbNalezene->clear();
    lbNalezene->addItem(u"Probíhá hledání v "_s + folder);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The search below runs in this same thread, so pending events are handled now to let the
    // waiting line appear first.
    QApplication::processEvents();
    QStringList found;
    // Names without regard to case; links are not followed.
    QDirIterator it(folder, {QString::fromUtf16(Info(m_kind).File)}, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString dir = WithSlash(QFileInfo(it.next()).absolutePath());
        // The pattern can match several files in one folder, as with vorm*.rdb, and the folder
        // should be listed only once.
        if (found.contains(dir))
            continue;
        // The pattern only finds candidates; the folder's own test decides. For the Vorm kind the
        // search also demands the year 2000 or later: a folder recognised as 1999 is left out, one
        // recognised as 2003 is listed.
        const bool passes = m_kind == TImportSourceKind::Vorm ? VormYear(dir) >= 2000 : IsInstallation(dir);
        if (passes)
            found << dir;
    }
    QApplication::restoreOverrideCursor();
    lbNalezene->clear();
    if (found.isEmpty()) {
        MsgBoxInfo(BaseCaption(), u"Program %1\nnebyl v %2 nalezen."_s.arg(SourceProgramName(), folder));
        return;
    }
    for (const QString& dir : found) {
        auto* line = new QListWidgetItem(dir, lbNalezene);
        // The mark by which the list's click handler tells a folder from a message line.
        line->setData(Qt::UserRole, true);
    }
}

void TfmImportPruv::btProchazetClick()
{
    QString title = laVyberSlozky->text();
    // The label's text serves as the dialog's title, where the ampersand of the keyboard shortcut
    // would be shown as a character.
    title.remove(u'&');
    const QString chosen = QFileDialog::getExistingDirectory(this, title, cbDirLRoot->currentText());
    // An empty result means the user cancelled the dialog, and the current folder stays.
    if (!chosen.isEmpty()) {
        SetSourceFolder(chosen);
        ShowPage();
    }
    raise();
    activateWindow();
}

// m_run.Catalog only points at one of the two catalogs owned here, so it is cleared together with
// them. The call does no harm when neither exists.
void TfmImportPruv::FreeCatalogs()
{
    m_pelornCatalog.reset();
    m_vormCatalog.reset();
    m_run.Catalog = nullptr;
}

// Opens the catalog of a DOS or Vorm installation together with the metadata that describes its
// tables. After a success one catalog is active and m_run refers to it; after a failure no catalog
// is left. A folder that is not recognised is refused without a message.
bool TfmImportPruv::OpenCatalog()
{
    FreeCatalogs();
    TFandCatalog* catalog = nullptr;
    if (m_kind == TImportSourceKind::PelornDos) {
        if (!data::IsPelorn5xFolder(m_folder) && !chkTestVerze->isChecked())
            return false;
        // The DOS edition has a fixed 13 where the Vorm kind has a year. Through m_year the same
        // number reaches m_run.Version and the check of the table layouts in Finish.
        m_pelornCatalog = std::make_unique<TPelorn5xCatalog>(m_folder, 13);
        catalog = m_pelornCatalog.get();
        m_year = 13;
    } else {
        m_year = VormYear(m_folder);
        // The year selects the catalog, so a folder without a recognised year cannot go on even
        // when chkTestVerze skips the version test.
        if (m_year == 0)
            return false;
        m_vormCatalog = std::make_unique<TVormCatalog>(m_folder, m_year);
        catalog = m_vormCatalog.get();
    }
    // An exception is dropped on purpose: Active() below decides, so a throw and a quiet failure
    // end in the same message.
    try {
        catalog->SetActive(true);
    } catch (const std::exception&) {
    }
    if (!catalog->Active()) {
        // The file name is read from the catalog, so the message must come before FreeCatalogs
        // destroys it.
        MsgBoxError(BaseCaption(), u"Nelze otevřít %1."_s.arg(QDir::toNativeSeparators(catalog->FileName())));
        FreeCatalogs();
        return false;
    }
    if (!data::dmG || !data::dmG->OpenImportMetadata()) {
        MsgBoxError(BaseCaption(), u"Nelze otevřít tabulky s popisem struktur."_s);
        FreeCatalogs();
        return false;
    }
    // Set only after both the catalog and the metadata are open, so m_run does not refer to a
    // source that is half open.
    m_run.Catalog = catalog;
    m_run.Version = m_year;
    return true;
}

// Checks the folder and the lock files and reads the company list while the wizard is still on
// page 0, so an unreadable or empty installation keeps the user there. The list waits in
// m_olderEditionCompanies until LoadCompanies copies it.
bool TfmImportPruv::OpenOlderEdition()
{
    if (!data::IsPelorn2007Folder(m_folder) && !chkTestVerze->isChecked())
        return false;
    // Nothing in the old folder is deleted: lock files found there are shown
    // and only the user's word that no other program works with the data
    // lets the import go on.
    const QStringList locks = conversion::ParadoxLockFiles(m_folder);
    // The second button, No, is the default, so pressing Enter without reading does not start an
    // import from data in use.
    if (!locks.isEmpty() && MsgBoxQuestion(BaseCaption(), conversion::ParadoxLockQuestion(m_folder, locks),
                                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return false;
    QString path, error;
    const TOldCompanyListResult result = ReadPelorn2007CompanyList(m_folder, m_olderEditionCompanies, path, &error);
    if (result == TOldCompanyListResult::CannotOpen) {
        QString text = u"Nelze otevřít %1."_s.arg(QDir::toNativeSeparators(path));
        if (!error.isEmpty())
            text += u'\n' + error;
        MsgBoxError(BaseCaption(), text);
        return false;
    }
    if (result == TOldCompanyListResult::Empty) {
        MsgBoxInfo(BaseCaption(), u"Instalace neobsahuje žádnou evidovanou firmu."_s);
        return false;
    }
    return true;
}

// On page 0 this opens the source and moves on only if that succeeded; a refusal leaves PageIndex
// as it was. On page 1 it starts the conversion.
void TfmImportPruv::NextPage()
{
    if (PageIndex == 0) {
        bibZpet->setEnabled(false);
        // Must come before the open calls, which read the folder from m_folder and not from the
        // box.
        SetSourceFolder(cbDirLRoot->currentText());
        if ((m_kind == TImportSourceKind::PelornDos || m_kind == TImportSourceKind::Vorm) && !OpenCatalog())
            return;
        if (m_kind == TImportSourceKind::Pelorn2007 && !OpenOlderEdition())
            return;
        PageIndex = 1;
        m_companiesLoaded = false;
        return;
    }
    Finish();
}

// Frees the opened source, since the user may choose another folder; NextPage opens it again.
// During a conversion it does nothing, because m_run is still using the catalog.
void TfmImportPruv::PriorPage()
{
    if (m_converting)
        return;
    PageIndex = 0;
    FreeCatalogs();
}

// While a conversion runs, ConvertOne is still on the call stack, so the window must not close
// under it. The request goes to m_run instead, and Finish closes the wizard once the run has
// ended.
void TfmImportPruv::CancelWizard()
{
    if (!m_converting) {
        TfmAbsPruv::CancelWizard();
        return;
    }
    conversion::AskConversionCancel(m_run);
}

// Finds a free designation for the new company, starting from the old key. If the key is free it
// is used without a question. Otherwise the user is asked, with a free name proposed and the taken
// ones listed. A blank answer is allowed once; after the second one the result is the same as a
// cancel.
QString TfmImportPruv::AskDesignation(const QString& key, bool& cancelled)
{
    cancelled = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The companies this station sees, loaded: a fresh list holds none,
        // and every designation would pass as free.
        data::TBoFirmy firmy;
        firmy.SetFilterAndLoad(true, true, false, data::PrgParam ? data::PrgParam->IdStanice() : QString());
        firmy.LoadAllSorted();
        QString name = firmy.MakeUniqueOznaceni(key);
        // MakeUniqueOznaceni giving the key back unchanged means that no loaded company has it.
        if (name == key)
            return name;
        const TImportWizardEnvironment& env = ImportWizardEnvironment();
        const bool answered = env.AskOznaceni ? env.AskOznaceni(name, firmy.GetOznaceniList())
                                              : shell::AskSaveAsSubjectName(name, firmy.GetOznaceniList());
        if (!answered) {
            cancelled = true;
            return {};
        }
        if (!name.trimmed().isEmpty())
            return name.trimmed();
    }
    cancelled = true;
    return {};
}

// Converts the company at the given index of m_companies: settles the designation, fills m_run and
// host for the source kind, then runs the conversion in a modal window. False means that the whole
// run should end. A company that was skipped or could not be read gives true, so the loop goes on
// with the next one.
bool TfmImportPruv::ConvertOne(int index, int count, TProgramConversionHost& host)
{
    const QString key = m_companies.Keys.at(index);
    laFirma->setText(count >= 2 ? u"%1, %2 z %3"_s.arg(m_companies.ShownKeys.at(index)).arg(index + 1).arg(count)
                                : m_companies.ShownKeys.at(index));
    laModul->setText(u"Probíhá příprava dat, prosím vyčkejte."_s);
    QApplication::processEvents();

    bool cancelled = false;
    const QString oznaceni = AskDesignation(m_companies.ShownKeys.at(index), cancelled);
    if (cancelled) {
        // A cancelled question skips only this company, and the protocol records why it is
        // missing.
        m_protocol << u"Firma "_s + key << u"Chyba: Uživatel nezadal označení."_s << u"Data nebyla převedena."_s
                   << QString();
        return true;
    }
    m_run.StartCompany();
    QString name = m_companies.Names.value(index);
    // The default for the DOS and Vorm kinds; the 2007 branch below replaces it with the user's
    // choice.
    host.Maintenance = true;
    if (m_kind == TImportSourceKind::PelornDos) {
        m_run.Source = data::TConversionSource::PelornDos;
        m_run.Root = m_folder;
        m_run.CompanyDir = m_folder + key + u'/';
        // The data are taken to lie in the company's own folder unless a server path is found
        // below. With the folder C:/old/ and the key F1 both paths are C:/old/F1/.
        m_run.DataDir = m_run.CompanyDir;
        if (data::dmG) {
            try {
                data::TActiveConversionRun active(m_run);
                const QString serverPath = conversion::ReadPelornServerPath(*data::dmG, m_run);
                if (!serverPath.isEmpty()) {
                    // The old server path is a Windows path: the user names the
                    // folder that stands for it, once per installation.
                    if (serverPath != m_serverPath || m_serverFolder.isEmpty()) {
                        const TImportWizardEnvironment& env = ImportWizardEnvironment();
                        // The answer is kept for the following companies with the same server
                        // path. An empty answer, or a missing hook, is not kept as valid, so the
                        // next company asks again.
                        m_serverFolder = env.AskServerFolder ? env.AskServerFolder(serverPath) : QString();
                        m_serverPath = serverPath;
                    }
                    // The next statement needs a real folder, so Fail has to leave by an exception
                    // here; the catch below turns it into protocol lines for this company.
                    if (m_serverFolder.isEmpty())
                        m_run.Fail(serverPath, u"Nebyla zadána složka dat serveru."_s);
                    // Only the data move to the server folder, while CompanyDir stays local: the
                    // folder /mnt/data and the key F1 give /mnt/data/F1/.
                    m_run.DataDir = WithSlash(m_serverFolder) + key + u'/';
                }
            } catch (const data::EConversionFailed&) {
                m_protocol << u"Firma "_s + key << m_run.Lines() << u"Data nebyla převedena."_s << QString();
                return true;
            }
        }
        host.Kind = u"P"_s;
    } else if (m_kind == TImportSourceKind::Pelorn2007) {
        m_run.Source = data::TConversionSource::Pelorn2007;
        // The 2007 edition is read without a catalog.
        m_run.Catalog = nullptr;
        m_run.Root = m_folder;
        m_run.Key = key;
        m_run.CompanyDir = conversion::Pelorn2007CompanyDir(m_folder, key);
        m_run.DataDir = m_run.CompanyDir;
        QVariantMap old;
        try {
            // The old record is read before a new company is made, so one that cannot be read
            // costs only its protocol lines and leaves nothing to remove.
            old = conversion::ReadPelorn2007Company(m_folder, key);
        } catch (const std::exception& e) {
            m_protocol << u"Firma "_s + key << u"Chyba: "_s + ErrorText(e) << u"Data nebyla převedena."_s << QString();
            return true;
        }
        host.Kind = conversion::Pelorn2007CompanyKind(old);
        host.Maintenance = fckUdrzba->isChecked();
        const QString oldName = old.value(u"Nazev"_s).toString().trimmed();
        // The name in the company's own record takes precedence over the one in the installation's
        // list, which stays as the fallback.
        if (!oldName.isEmpty())
            name = oldName;
    } else {
        m_run.Source = data::TConversionSource::Vorm;
        m_run.Root = m_folder;
        const QString address = m_vormCatalog ? m_vormCatalog->AddressDataPath() : QString();
        // Without a separate address folder, the addresses are read from the installation folder.
        // Finish makes the same choice when it checks the exported files, and the two must agree.
        m_run.AddressDir = address.isEmpty() ? m_folder : address;
        m_run.Key = key;
        host.Kind = u"J"_s;
    }
    // Two flags in one number: 1 for unpaid items only and 0x100 for removing the slash. Both
    // boxes checked give 0x101.
    m_run.Option = (fckJenNeuhrazenePZ->isChecked() ? 1 : 0) | (fckDosPrgOdstranitLomitka->isChecked() ? 0x100 : 0);
    const conversion::TCompanyConversion company{
        key, oznaceni, name,
        m_kind == TImportSourceKind::PelornDos ? conversion::kPelornDosModules : conversion::kVormModules};

    conversion::TCompanyConversionResult result;
    shell::TFormPtr<TfmPrgsImport> window(shell::CreateForm<TfmPrgsImport>());
    // The callback holds references to result, company and host. That works because ShowModal
    // returns only after the window is done, while these are still in scope.
    window->Setup(
        m_run,
        [&] {
            result = conversion::ConvertCompany(host, m_run, company, m_protocol);
            return result.Converted;
        },
        true);
    window->ShowModal();
    if (result.Converted) {
        // Maps the old key to the new company's id; ConvertProgramData needs this to tie the
        // program-wide data to the new companies.
        m_convertedIds.insert(key, result.NewId);
        m_lastConvertedId = result.NewId;
        // A success clears an earlier failure, so after the loop m_lastFailed is set only if a
        // failure came after the last success.
        m_lastFailed.clear();
    } else {
        m_lastFailed = key;
    }
    return !result.StopAll;
}

// Converts the chosen companies in list order, then does what must wait for them: reopening the
// last good company and, for the 2007 edition, the tax-office reports and the program data.
void TfmImportPruv::ConvertFirmy(const QList<int>& chosen)
{
    if (m_kind == TImportSourceKind::PelornDos)
        m_protocol << QString::fromUtf16(kDosAdvice) << QString() << QString::fromUtf16(kDosPostings) << QString();
    TProgramConversionHost host;
    m_convertedIds.clear();
    m_lastConvertedId = -1;
    bool stoppedAll = false;
    for (int i = 0; i < chosen.size(); ++i) {
        // Cleared for each company, so that a stop request left from an earlier one does not end
        // the next.
        m_run.StopAll = false;
        if (!ConvertOne(chosen.at(i), static_cast<int>(chosen.size()), host)) {
            stoppedAll = true;
            break;
        }
    }
    // The last company converted stays current, also when a later one
    // failed and was removed (which left no company open).
    if (m_lastConvertedId > 0 && !m_lastFailed.isEmpty()) {
        // If A was converted and B then failed, A is opened again. If A failed and B was
        // converted, m_lastFailed is empty and nothing is reopened.
        const TImportWizardEnvironment& env = ImportWizardEnvironment();
        QString message;
        if (env.OpenFirmaById && !env.OpenFirmaById(m_lastConvertedId, message))
            m_protocol << u"Převedenou firmu se nepodařilo otevřít: "_s + message << QString();
        m_lastFailed.clear();
    }
    if (m_kind == TImportSourceKind::Pelorn2007 && !stoppedAll) {
        // The tax-office reports of the old installation, after every
        // completed loop over its companies.
        TWaitCursorScope wait;
        const QStringList reports = conversion::InstallTaxOfficeReports(m_folder, data::ReportsDir());
        if (!reports.isEmpty())
            m_protocol << reports << QString();
    }
    // The 2007 edition's program-wide data follow its companies, unless the
    // user ended the whole run.
    if (m_kind == TImportSourceKind::Pelorn2007 && !stoppedAll && fckNastaveniProgramu->isChecked())
        ConvertProgramData();
}

// Converts the settings that belong to the whole program. Three conditions are tested in turn: the
// user database is connected, the conversion itself does not refuse, and the user agrees. Each one
// that fails leaves its reason in the protocol and ends the step.
void TfmImportPruv::ConvertProgramData()
{
    if (!data::DbUser) {
        m_protocol << u"Data programu"_s << u"Chyba: Uživatelé nejsou připojeni."_s << u"Data nebyla převedena."_s
                   << QString();
        return;
    }
    db::Database& program = data::DbUser->Database();
    const QString refusal = conversion::ProgramDataRefusal(program);
    if (!refusal.isEmpty()) {
        m_protocol << u"Data programu"_s << u"Chyba: "_s + refusal << u"Data nebyla převedena."_s << QString();
        return;
    }
    // No is the default button, so the program's settings are not replaced by a careless Enter.
    if (MsgBoxQuestion(BaseCaption(), conversion::ProgramDataQuestion(), MB_YESNO | MB_DEFBUTTON2) != IDYES) {
        m_protocol << u"Data programu"_s << u"Uživatel nepotvrdil převod nastavení programu."_s
                   << u"Data nebyla převedena."_s << QString();
        return;
    }
    const TImportWizardEnvironment& env = ImportWizardEnvironment();
    // The hook has precedence, then the ini file of the logged-on user. With neither, the name is
    // empty, no ini object is made and the conversion gets a null UserIni.
    const QString iniFile = env.UserIniFile                                      ? env.UserIniFile()
                            : data::CurrentUser && data::CurrentUser->LoggedOn() ? data::CurrentUser->GetIniFileName()
                                                                                 : QString();
    std::unique_ptr<TExIniFile> ini;
    if (!iniFile.isEmpty())
        ini = std::make_unique<TExIniFile>(iniFile);
    conversion::TProgramDataConversion conversion;
    conversion.OldRoot = m_folder;
    // The map is complete only after the loop in ConvertFirmy, which is why this step comes last.
    // Companies that failed are not in it.
    conversion.CompanyIds = m_convertedIds;
    conversion.UserIni = ini.get();
    laFirma->setText(u"Data programu"_s);
    QApplication::processEvents();
    m_protocol << conversion::ConvertPelornProgramData(program, conversion) << QString();
    // The conversion works on the ini object in memory, which this method owns; the changes are
    // written to the file only here.
    if (ini)
        ini->UpdateFile();
}

// Checks what can be checked in advance, converts, closes the wizard and then shows the protocol.
// A refusal by the checks returns before anything is changed, so the page keeps the user's choice
// and can be finished again.
void TfmImportPruv::Finish()
{
    QList<int> chosen;
    for (int i = 0; i < clbFirmy->count(); ++i)
        if (clbFirmy->item(i)->checkState() == Qt::Checked)
            chosen << i;
    m_protocol.clear();
    if (!chosen.isEmpty() && (m_kind == TImportSourceKind::PelornDos || m_kind == TImportSourceKind::Vorm)) {
        // Every table the steps read must have its layout before any company
        // is made.
        const data::TConversionSource source =
            m_kind == TImportSourceKind::PelornDos ? data::TConversionSource::PelornDos : data::TConversionSource::Vorm;
        // The module list given here must be the one ConvertOne passes to the conversion for this
        // kind, or a missing layout would show up only in the middle of a run.
        const QStringList missing = conversion::MissingConversionLayouts(
            source, m_year,
            m_kind == TImportSourceKind::PelornDos ? conversion::kPelornDosModules : conversion::kVormModules);
        if (!missing.isEmpty()) {
            MsgBoxError(BaseCaption(), conversion::MissingLayoutsText(missing));
            return;
        }
        // The other product's data are the files its own export wrote on
        // Windows: every one the steps read must be there.
        if (m_kind == TImportSourceKind::Vorm && m_vormCatalog) {
            QStringList keys;
            // Only the chosen companies are checked, so missing files of an unchecked one do not
            // stop the import.
            for (int i : chosen)
                keys << m_companies.Keys.at(i);
            const QString address = m_vormCatalog->AddressDataPath();
            const QStringList files = conversion::MissingExportedFiles(
                *m_vormCatalog, m_folder, address.isEmpty() ? m_folder : address, keys, conversion::kVormModules);
            if (!files.isEmpty()) {
                MsgBoxError(BaseCaption(), conversion::MissingExportedFilesText(files));
                return;
            }
        }
    }
    bibDalsi->setEnabled(false);
    bibZpet->setEnabled(false);
    const TImportWizardEnvironment& env = ImportWizardEnvironment();
    // The company open until now is closed first, as the conversion opens and closes companies
    // itself.
    if (env.CloseFirma)
        env.CloseFirma();
    const auto setOptionsEnabled = [this](bool enabled) {
        for (QWidget* w : std::initializer_list<QWidget*>{clbFirmy, fckJenNeuhrazenePZ, fckDosPrgOdstranitLomitka,
                                                          fckNastaveniProgramu, fckVsechnyFirmy, fckUdrzba})
            w->setEnabled(enabled);
    };
    // Set before the first company starts: from here on CancelWizard asks the running conversion
    // to stop, PriorPage does nothing and ShowPage keeps the buttons off.
    m_converting = true;
    paProgress->show();
    // ConvertOne and ConvertFirmy read the check boxes during the run while events are still
    // handled, so a click in between would give the companies different options.
    setOptionsEnabled(false);
    try {
        if (m_kind != TImportSourceKind::Pelorn2000)
            ConvertFirmy(chosen);
    } catch (const std::exception& e) {
        // An exception that reaches this point ends the rest of the run, but companies already
        // converted stay, and the wizard still resets its state and shows the protocol.
        m_protocol << ErrorText(e) << u"Data nebyla převedena."_s << QString();
    }
    m_converting = false;
    paProgress->hide();
    setOptionsEnabled(true);
    if (env.Refresh)
        env.Refresh();
    // The result is IDOK even when companies failed; the protocol tells which. The form object
    // still exists after this call, because RunImportWizard holds it, so m_protocol can be read
    // below.
    CloseWithResult(IDOK);
    if (!m_protocol.isEmpty()) {
        const QString text = (QStringList{u"Protokol o importu dat"_s, QString()} + m_protocol).join(u'\n');
        if (env.ShowProtocol)
            env.ShowProtocol(u"Protokol o importu dat"_s, text);
        else
            shell::ShowRtfText(u"Protokol o importu dat"_s, text, QString(), -102070, QString());
    }
}

// Opens the wizard for one source kind. False means that it was refused or cancelled; true means
// that Finish ran to its end, not that each company was converted.
bool RunImportWizard(TImportSourceKind kind)
{
    const TImportWizardEnvironment& env = ImportWizardEnvironment();
    // The import submenu's right: the wizard replaces whole companies.
    if (data::CurrentUser && !data::CurrentUser->HasRight(data::EntityImport, data::RightPouzit)) {
        MsgBoxError(QString::fromUtf16(kCaption),
                    u"Nemáte přístupové oprávnění pro %1."_s.arg(QString::fromUtf16(kCaption)));
        return false;
    }
    // The hook may refuse when a form cannot be closed, and then nothing is started. Without a
    // hook the wizard opens straight away.
    if (env.CloseDataForms && !env.CloseDataForms()) {
        MsgBoxInfo(QString::fromUtf16(kCaption), u"Akci nelze provést, nejprve uzavřete všechny formuláře."_s);
        return false;
    }
    shell::TFormPtr<TfmImportPruv> wizard(shell::CreateForm<TfmImportPruv>());
    // Must come before ShowModal, since the labels, the history and the folder test depend on the
    // kind.
    wizard->Prepare(kind);
    return wizard->ShowModal() == IDOK;
}

// Ties each import command to its source kind. The names must match those under which the menu
// looks the commands up.
void RegisterImportCommands()
{
    const std::pair<const char*, TImportSourceKind> commands[] = {
        {"miSImportPelorn71xJUPU", TImportSourceKind::Pelorn2007},
        {"miSImportPelorn2KJUDU21x", TImportSourceKind::Pelorn2000},
        {"miSImportPelornDos", TImportSourceKind::PelornDos},
        {"miSImportVorm", TImportSourceKind::Vorm},
    };
    // The kind is captured by value because the handler runs long after this loop has ended. The
    // result of the wizard is not used.
    for (const auto& [name, kind] : commands)
        shell::RegisterMainCommand(QString::fromLatin1(name), [kind] { RunImportWizard(kind); });
}

}  // namespace pelorn::exchange::forms
