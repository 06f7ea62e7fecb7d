/*
 * Runs a six-page wizard that collects payroll data for the quarterly earnings survey and writes
 * it to an XML file. The work happens when a page is left: NextPage loads the code lists after the
 * period page, gathers the employees after the counts page and fills the employer's table after
 * the grid page. ExportovatClick then builds the file from those two tables, so it depends on the
 * earlier pages having been passed. The inputs are stored per company in the ini file, while the
 * employees' codes travel through m_ext, which is read in the constructor and written in
 * DoneWizard.
 */
#include "payroll/forms/QFMIspv.h"

#include "data/QAccessEntities.h"
#include "data/QboAccessRights.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "company/forms/QFFirmaNastaveni.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FExtPrograms.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FSysUtils.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMIspv.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace pelorn::payroll {

using dataset::TMemTable;
using namespace Qt::Literals::StringLiterals;

namespace {

// The QPointer turns null by itself when the window is destroyed, so ShowMStatForm then creates a
// new one and never meets a dangling pointer.
QPointer<TfmMStat>& OpenStatWindow()
{
    static QPointer<TfmMStat> window;
    return window;
}

const QString kSurveySite = u"https://www.ispv.cz"_s;

// The order of the calls fixes the page index, which ShowCurrentPage takes straight from PageIndex
// and NextPage tests by number. A page inserted in the middle means changing those numbers and
// LastPage too. The layout is a QVBoxLayout, which the callers' static_casts rely on.
QWidget* Page(QStackedWidget* pages, const QString& name, const QString& text)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text, page);
    label->setWordWrap(true);
    layout->addWidget(label);
    pages->addWidget(page);
    return page;
}

// The indexes of the four employer lists among the code lists.
enum { kNuts, kOkec, kKsmlouva, kFinkont };

}  // namespace

TfmMStat::TfmMStat(QWidget* parent) : TfmAbsMdiPruv(parent)
{
    setObjectName(u"fmMStat"_s);
    SetCaptionText(u"Zpracování dat pro statistické šetření struktury mezd"_s);
    m_prac = std::make_unique<TMemTable>();
    m_firma = std::make_unique<TMemTable>();
    m_ext = std::make_unique<TMemTable>();
    DefineIspvPracTable(*m_prac);
    DefineIspvFirmaTable(*m_firma);
    DefineIspvPracExtTable(*m_ext);
    // The list tables are created empty because the lookup fields below need their addresses.
    // LoadCodeLists fills them later.
    for (size_t i = 0; i < IspvCodeLists().size(); ++i)
        m_lists.push_back(std::make_unique<TMemTable>());
    // The employees' codes show the names of their lists beside them (F7
    // picks a code from the list).
    const struct {
        const char16_t* Field;
        // Index into m_lists, which has the order of IspvCodeLists().
        int List;
        // Key field in the list, which may differ from the employee's field: MISTOVP is looked up
        // in list 0 by NUTS4, and the NAZEV found there shows as MISTOVP_NAZEV.
        const char16_t* Code;
    } pickers[] = {{u"STOBC", 5, u"STOBC"},
                   {u"VZDELANI", 4, u"VZDELANI"},
                   {u"CZICSE", 6, u"CZICSE"},
                   {u"MISTOVP", 0, u"NUTS4"},
                   {u"ZAMEST", 7, u"ZAMEST"}};
    // The lookup fields are added while the table is closed; it is opened again before the grid
    // gets it.
    m_prac->Close();
    for (const auto& p : pickers)
        m_prac
            ->AddLookupField(QString::fromUtf16(p.Field) + u"_NAZEV"_s, dataset::TFieldType::ftString, 100,
                             QString::fromUtf16(p.Field), m_lists[size_t(p.List)].get(), QString::fromUtf16(p.Code),
                             u"NAZEV"_s)
            ->SetDisplayLabel(QString::fromUtf16(p.Field) + u" – název"_s);
    m_prac->Open();
    m_ds = std::make_unique<dataset::TDataSource>();
    m_ds->SetDataSet(m_prac.get());

    Pages = new QStackedWidget(paMain);
    QWidget* uvod =
        Page(Pages, u"Uvod"_s,
             u"Průvodce připraví data čtvrtletního statistického šetření struktury mezd (ISPV) za období od 1. ledna "
             u"do konce zvoleného čtvrtletí a uloží je do souboru XML pro import do programu šetření."_s);
    laWWW = new QLabel(u"<a href=\"%1\">%1</a>"_s.arg(kSurveySite), uvod);
    laWWW->setObjectName(u"laWWW"_s);
    laWWW->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The handler opens the address of the clicked link, so it keeps working after ReadSettings
    // has put another address into the label.
    connect(laWWW, &QLabel::linkActivated, this, [](const QString& url) { OpenWebPage(url); });
    uvod->layout()->addWidget(laWWW);
    static_cast<QVBoxLayout*>(uvod->layout())->addStretch();

    QWidget* obdobi = Page(Pages, u"Obdobi"_s, u"Zadejte rok a čtvrtletí, za které se data zpracují."_s);
    auto* obdobiForm = new QFormLayout;
    seRok = new QSpinBox(obdobi);
    seRok->setObjectName(u"seRok"_s);
    // The minimum, 2000, also serves StartWizard as the sign that no year was set.
    seRok->setRange(2000, 2099);
    cbCtvrtleti = new QComboBox(obdobi);
    cbCtvrtleti->setObjectName(u"cbCtvrtleti"_s);
    cbCtvrtleti->addItems({u"1"_s, u"2"_s, u"3"_s, u"4"_s});
    obdobiForm->addRow(u"Rok"_s, seRok);
    obdobiForm->addRow(u"Čtvrtletí"_s, cbCtvrtleti);
    static_cast<QVBoxLayout*>(obdobi->layout())->addLayout(obdobiForm);
    static_cast<QVBoxLayout*>(obdobi->layout())->addStretch();
    // Connected after the items are added, so filling the box does not call UpdateButtons during
    // construction.
    connect(cbCtvrtleti, &QComboBox::currentTextChanged, this, [this] { UpdateButtons(); });

    QWidget* firma = Page(Pages, u"Firma"_s, u"Údaje o zaměstnavateli."_s);
    auto* firmaForm = new QFormLayout;
    edIdLokJ = new QLineEdit(firma);
    edIdLokJ->setObjectName(u"edIdLokJ"_s);
    edIdLokJ->setMaxLength(10);
    // The four code boxes stay without items until LoadCodeLists runs. WriteSettings and
    // LoadCodeLists read a count of 0 as "not loaded yet", so do not add items here.
    cbNUTS4 = new QComboBox(firma);
    cbOKEC = new QComboBox(firma);
    cbFINKONT = new QComboBox(firma);
    cbKSMLOUVA = new QComboBox(firma);
    firmaForm->addRow(u"Identifikace lokální jednotky"_s, edIdLokJ);
    firmaForm->addRow(u"NUTS (okres)"_s, cbNUTS4);
    firmaForm->addRow(u"Pododvětví OKEČ"_s, cbOKEC);
    firmaForm->addRow(u"Finanční kontrola"_s, cbFINKONT);
    firmaForm->addRow(u"Kolektivní smlouva"_s, cbKSMLOUVA);
    static_cast<QVBoxLayout*>(firma->layout())->addLayout(firmaForm);
    btPar = new QPushButton(u"Nastavení firmy"_s, firma);
    btPar->setObjectName(u"btPar"_s);
    connect(btPar, &QPushButton::clicked, this, [] { company::ShowFirmaNastaveniForm(); });
    firma->layout()->addWidget(btPar);
    static_cast<QVBoxLayout*>(firma->layout())->addStretch();

    QWidget* pocty = Page(Pages, u"PrumPocZam"_s, u"Průměrný počet zaměstnanců za období."_s);
    auto* poctyForm = new QFormLayout;
    fePPZamF = new QLineEdit(pocty);
    fePPZamF->setObjectName(u"fePPZamF"_s);
    fePPZamFP = new QLineEdit(pocty);
    fePPZamFP->setObjectName(u"fePPZamFP"_s);
    poctyForm->addRow(u"Fyzické osoby"_s, fePPZamF);
    poctyForm->addRow(u"Přepočtené osoby"_s, fePPZamFP);
    static_cast<QVBoxLayout*>(pocty->layout())->addLayout(poctyForm);
    // While one of the two counts has the focus, its hint shows below them.
    laHint = new QLabel(pocty);
    laHint->setObjectName(u"laHint"_s);
    laHint->setWordWrap(true);
    pocty->layout()->addWidget(laHint);
    // These tooltips are also the source of the text that eventFilter shows in laHint.
    fePPZamF->setToolTip(u"Průměrný evidenční počet zaměstnanců ve fyzických osobách za sledované období."_s);
    fePPZamFP->setToolTip(u"Průměrný evidenční počet zaměstnanců přepočtený na plnou pracovní dobu."_s);
    for (QLineEdit* edit : {fePPZamF, fePPZamFP})
        edit->installEventFilter(this);
    static_cast<QVBoxLayout*>(pocty->layout())->addStretch();

    QWidget* zam = Page(Pages, u"Zamestnanci"_s, u"Rekapitulace pořízených mezd"_s);
    grZamestnanci = new TFDBGrid(zam);
    grZamestnanci->setObjectName(u"grZamestnanci"_s);
    grZamestnanci->SetDataSource(m_ds.get());
    zam->layout()->addWidget(grZamestnanci);

    QWidget* exp = Page(Pages, u"Export"_s, u"Zadejte soubor, do kterého se data uloží."_s);
    edPath = new QLineEdit(exp);
    edPath->setObjectName(u"edPath"_s);
    btExportovat = new QPushButton(u"&Exportovat"_s, exp);
    btExportovat->setObjectName(u"btExportovat"_s);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(edPath, 1);
    pathRow->addWidget(btExportovat);
    static_cast<QVBoxLayout*>(exp->layout())->addLayout(pathRow);
    static_cast<QVBoxLayout*>(exp->layout())->addStretch();
    connect(btExportovat, &QPushButton::clicked, this, [this] { ExportovatClick(); });

    auto* main = new QVBoxLayout(paMain);
    main->addWidget(Pages, 1);
    resize(720, 480);

    // The stored codes must be in m_ext before NextPage passes it to GatherIspvData.
    LoadIspvPracExt(*m_ext, IspvPracExtFile());
}

// Copies the tooltip of the focused count into laHint and clears it when the focus leaves. The
// event is not consumed: it goes on to the base class, so the edits behave as usual.
bool TfmMStat::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fePPZamF || watched == fePPZamFP) {
        if (event->type() == QEvent::FocusIn)
            laHint->setText(static_cast<QWidget*>(watched)->toolTip());
        else if (event->type() == QEvent::FocusOut)
            laHint->clear();
    }
    return TfmAbsMdiPruv::eventFilter(watched, event);
}

// The members are destroyed before the base class deletes the child widgets, so the grid outlives
// m_ds and the tables. It is detached first so that it keeps no pointer to a destroyed source.
TfmMStat::~TfmMStat()
{
    grZamestnanci->SetDataSource(nullptr);
    m_ds->SetDataSet(nullptr);
}

void TfmMStat::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(data::EntityZakonnePojisteni); }

void TfmMStat::StartWizard()
{
    TfmAbsMdiPruv::StartWizard();
    // Index of the last page: the six pages run from 0 to 5.
    LastPage = 5;
    // A year of 2000 counts as not set and is replaced by the current one.
    if (seRok->value() == seRok->minimum())
        seRok->setValue(QDate::currentDate().year());
    edPath->setText(IspvFilePath(edPath->text()));
    UpdateButtons();
    ShowCurrentPage();
}

// Each item shows "code – name" and carries the bare code as its data, which is what gets saved
// and exported. The first item is empty and stands for no choice.
void TfmMStat::FillCombo(QComboBox* combo, TMemTable& list, const QString& code)
{
    combo->clear();
    combo->addItem(QString(), QString());
    // Column 0 must hold the code and column 1 the name. A closed list, or one with fewer columns,
    // leaves only the empty item.
    if (list.Active() && list.FieldCount() >= 2)
        for (list.First(); !list.Eof(); list.Next()) {
            const QString item = list.Fields(0)->AsString();
            combo->addItem(item + u" – "_s + list.Fields(1)->AsString(), item);
        }
    // An unknown code gives -1 from findData, and max(0, -1) selects the empty item at 0.
    combo->setCurrentIndex(std::max(0, combo->findData(code)));
}

// The order must match the kNuts to kFinkont enum, m_codes and the key arrays in ReadSettings and
// WriteSettings. It differs from the order on the form, where cbFINKONT comes before cbKSMLOUVA.
// The index is not checked and must be 0 to 3.
QComboBox* TfmMStat::CodeCombo(int index) const
{
    QComboBox* const combos[] = {cbNUTS4, cbOKEC, cbKSMLOUVA, cbFINKONT};
    return combos[index];
}

// Without a current company of type TBoFirma the cast gives null and the section name ends with
// the underscore.
QString TfmMStat::SettingsSection()
{
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    return GetIniSection() + u"_"_s + (firma ? firma->Oznaceni() : QString());
}

void TfmMStat::ReadSettings(TExIniFile& ini)
{
    TfmAbsMdiPruv::ReadSettings(ini);
    const QString section = SettingsSection();
    const int rok = ini.ReadInteger(section, u"seRok"_s, 0);
    // A missing year reads as 0 and becomes the current year; a stored one is clamped by the box
    // to 2000–2099.
    seRok->setValue(rok > 0 ? rok : QDate::currentDate().year());
    // The box is not editable, so a stored text that matches no item, such as "5", leaves the
    // selection as it was.
    cbCtvrtleti->setCurrentText(ini.ReadString(section, u"cbCtvrtleti"_s, u"1"_s));
    edIdLokJ->setText(ini.ReadString(section, u"edIdLokJ"_s, QString()));
    fePPZamF->setText(ini.ReadString(section, u"fePPZamF"_s, QString()));
    fePPZamFP->setText(ini.ReadString(section, u"fePPZamFP"_s, QString()));
    edPath->setText(ini.ReadString(section, u"edPath"_s, QString()));
    // The survey's web site; an address without its scheme gets "http://".
    QString www = ini.ReadString(GetIniSection(), u"WWW"_s, kSurveySite).trimmed();
    // The address is read from the common section, not the company's, so all companies share it.
    if (!www.contains(u"://"_s))
        www.prepend(u"http://"_s);
    // Escaping keeps a quote or an ampersand in the stored address from breaking the link's
    // markup.
    laWWW->setText(u"<a href=\"%1\">%1</a>"_s.arg(www.toHtmlEscaped()));
    // Same order as CodeCombo, and the same keys as in WriteSettings.
    const char16_t* const keys[] = {u"mtFirmaNUTS4", u"mtFirmaOKEC", u"mtFirmaKSMLOUVA", u"mtFirmaFINKONT"};
    for (int i = 0; i < 4; ++i)
        m_codes[i] = ini.ReadString(section, QString::fromUtf16(keys[i]), QString());
}

void TfmMStat::WriteSettings(TExIniFile& ini)
{
    TfmAbsMdiPruv::WriteSettings(ini);
    const QString section = SettingsSection();
    ini.WriteInteger(section, u"seRok"_s, seRok->value());
    ini.WriteString(section, u"cbCtvrtleti"_s, cbCtvrtleti->currentText());
    ini.WriteString(section, u"edIdLokJ"_s, edIdLokJ->text());
    ini.WriteString(section, u"fePPZamF"_s, fePPZamF->text());
    ini.WriteString(section, u"fePPZamFP"_s, fePPZamFP->text());
    ini.WriteString(section, u"edPath"_s, edPath->text());
    const char16_t* const keys[] = {u"mtFirmaNUTS4", u"mtFirmaOKEC", u"mtFirmaKSMLOUVA", u"mtFirmaFINKONT"};
    // If the wizard closes before the lists were loaded, the boxes are empty and the codes read
    // earlier are written back. Taking currentData alone would erase them.
    for (int i = 0; i < 4; ++i)
        ini.WriteString(section, QString::fromUtf16(keys[i]),
                        CodeCombo(i)->count() > 0 ? CodeCombo(i)->currentData().toString() : m_codes[i]);
}

// Runs each time the period page is left, also after the user has gone back. Lists that already
// have rows are not read again.
void TfmMStat::LoadCodeLists()
{
    const QString dir = IspvCodeListDir();
    for (size_t i = 0; i < m_lists.size(); ++i)
        if (!m_lists[i]->Active() || m_lists[i]->RecordCount() == 0)
            LoadIspvCodeList(*m_lists[i], QDir(dir).filePath(IspvCodeLists()[i].FileName));
    // The enum value is at once the index of the list, of the box and of the stored code.
    for (int i : {kNuts, kOkec, kKsmlouva, kFinkont}) {
        // On the first pass the code from the settings is used. Later the user's choice is saved
        // first, because FillCombo clears the box.
        if (CodeCombo(i)->count() > 0)
            m_codes[i] = CodeCombo(i)->currentData().toString();
        FillCombo(CodeCombo(i), *m_lists[size_t(i)], m_codes[i]);
    }
}

// PageIndex is still the page being left here. The base class moves on only after the work has
// succeeded; a refusal or a standard exception shows a message and returns false, which keeps the
// user on the page.
bool TfmMStat::NextPage()
{
    try {
        // Leaving the period page: the employer page comes next and needs its boxes filled.
        if (PageIndex == 1) {
            LoadCodeLists();
        } else if (PageIndex == 3) {
            // Leaving the counts page: the employees are gathered into m_prac, which the grid on
            // the next page shows. Coming back and going forward gathers them again.
            QStringList noBirthNumber;
            const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
            const dataset::TRefusal refusal =
                GatherIspvData(dmM->SharedDb(), IspvPeriod(seRok->value(), cbCtvrtleti->currentText().toInt()),
                               firma ? firma->ICO() : QString(), edIdLokJ->text(), *m_ext, *m_prac, &noBirthNumber);
            if (refusal) {
                MsgBoxError(QString(), refusal.Message());
                return false;
            }
            // Missing birth numbers do not stop the wizard, as the grid where they can be
            // corrected comes next.
            if (!noBirthNumber.isEmpty())
                MsgBoxInfo(QString(),
                           u"Zaměstnanci bez rodného čísla mají uvedeno pohlaví „Z“; opravte je v "
                           u"tabulce, je-li třeba:\n"_s +
                               noBirthNumber.join(u", "_s));
        } else if (PageIndex == 4) {
            const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
            // Leaving the grid page: m_firma has to be filled before the export page, whose button
            // uses it. Without a company the struct keeps its default values.
            TIspvCompany company;
            if (firma)
                company = {firma->ICO(), firma->Nazev(), firma->Ulice(), {}, firma->Misto(), firma->PSC()};
            const dataset::TRefusal refusal =
                FillIspvFirma(*m_firma, company, edIdLokJ->text(), cbNUTS4->currentData().toString(),
                              cbOKEC->currentData().toString(), cbFINKONT->currentData().toString(),
                              cbKSMLOUVA->currentData().toString(), fePPZamF->text(), fePPZamFP->text());
            if (refusal) {
                MsgBoxError(QString(), refusal.Message());
                return false;
            }
        }
    } catch (const std::exception& e) {
        MsgBoxError(QString(), QString::fromUtf8(e.what()));
        return false;
    }
    return TfmAbsMdiPruv::NextPage();
}

void TfmMStat::UpdateButtons()
{
    TfmAbsMdiPruv::UpdateButtons();
    bibZpet->setVisible(PageIndex > 0);
    bibStorno->setVisible(PageIndex < LastPage);
    // Only on the period page: NextPage converts this text to the quarter's number, so anything
    // but 1 to 4 must not get through.
    if (PageIndex == 1)
        bibDalsi->setEnabled(QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}.contains(cbCtvrtleti->currentText()));
}

void TfmMStat::SetNextCaption(bool isLast) { bibDalsi->setText(isLast ? u"&Dokončit"_s : u"&Další >>"_s); }

void TfmMStat::ShowCurrentPage() { Pages->setCurrentIndex(PageIndex); }

// Does not move or close the wizard, so after a failure the path can be changed and the export
// repeated. The native separators are used only in the message.
bool TfmMStat::ExportovatClick()
{
    const QString path = edPath->text();
    if (const dataset::TRefusal refusal = SaveIspvFile(BuildIspvXml(*m_firma, *m_prac), path)) {
        MsgBoxError(QString(), refusal.Message());
        return false;
    }
    MsgBoxInfo(QString(), u"Data byla uložena do souboru %1"_s.arg(QDir::toNativeSeparators(path)));
    return true;
}

// If the company has been closed in the meantime, the employees' codes are not saved.
void TfmMStat::DoneWizard()
{
    if (dmM && dmM->IsFirmaOpen())
        SaveIspvPracExt(*m_prac, *m_ext, IspvPracExtFile());
}

// False has three meanings here: no open company, a window that could not be created, or one newly
// opened. Callers cannot take it as a failure.
bool ShowMStatForm()
{
    if (!dmM || !dmM->IsFirmaOpen())
        return false;
    if (TfmMStat* window = OpenStatWindow()) {
        window->ShowAndActivate();
        return true;
    }
    TfmMStat* window = shell::CreateForm<TfmMStat>();
    if (!window)
        return false;
    // Registered before StartWizard, so a call made while the wizard starts finds this window and
    // does not create a second one.
    OpenStatWindow() = window;
    window->StartWizard();
    window->ShowAndActivate();
    return false;
}

}  // namespace pelorn::payroll
