#include "payroll/forms/EMMzdy.h"

#include "data/DataModUtils.h"
#include "data/QAccessEntities.h"
#include "data/QDbFirma.h"
#include "data/QGNotify.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFColors.h"
#include "framework/QGridViews.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLWindowHelpers.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMAgendas.h"
#include "payroll/data/QMDefaults.h"
#include "payroll/data/QMLookups.h"
#include "payroll/forms/EMRegister.h"
#include "payroll/forms/QMBulkDialogs.h"
#include "payroll/forms/EMSelMz.h"
#include "payroll/forms/QMTabbedWindow.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepPrint.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace pelorn::payroll {

using dataset::TDataSetState;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

QPointer<TfmMMzdy> fmMMzdy;

namespace {

const QString kCaption = u"Měsíční mzdy"_s;
const QString kCaptionSoubeh = u"Souběh pracovních poměrů"_s;
const QString kSoubehDone = u"Upravte v měsíční mzdě, která odvádí daň z více pracovních souběhů odvod daně."_s;

TfmMMzdy::TPeriodCreation& PeriodCreation()
{
    static TfmMMzdy::TPeriodCreation creation;
    return creation;
}

// The lower tabs' captions.
const QStringList kTabs = {u"&Seznam"_s,  u"Výkaz prá&ce"_s,  u"Přípl&atky"_s,
                           u"&Náhrady"_s, u"S&ložky"_s,       u"Slev&y a zvýhodnění"_s,
                           u"Sráž&ky"_s,  u"Nepří&tomnost"_s, u"Dá&vky"_s};

// The wage fields whose editors the concurrent employment disables.
const QStringList kTaxFields = {u"RocniVyuct"_s, u"ZdanitPrijemT"_s, u"ZdanitPrijem"_s, u"Prohlaseni"_s,
                                u"TypDan"_s,     u"ZaklDanZv"_s,     u"Dan"_s};

// The state image of a detail tab whose rows total 0 ("ZalSeznam").
constexpr int kImageZalSeznam = 5;

// The inactive border colour of the disabled tax editors.
const QColor kInactiveBorder(212, 208, 200);

// The one-character marks of a stored figure that differs from its
// proposal ("!", or "R" for insurance entered by hand).
bool IsMarkField(const QString& field) { return field.startsWith(u"CaNesoulad"_s) || field == u"CaNVDnyNesoulad"_s; }

// A mark stands narrow and bold beside the figure it marks.
void ShowAsMark(TFDBEdit* edit)
{
    QFont font = edit->font();
    font.setBold(true);
    edit->setFont(font);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(u"WW"_s) +
                        2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4);
}

QGridLayout* NewGrid(QWidget* parent)
{
    auto* grid = new QGridLayout(parent);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    return grid;
}

}  // namespace

void TfmMMzdy::SetPeriodCreation(TPeriodCreation creation) { PeriodCreation() = std::move(creation); }

TfmMMzdy::TfmMMzdy(QWidget* parent)
    : shell::TfmAbsDb(parent), m_notify(std::make_unique<data::TFormNotifyAdapter<shell::TfmAbsDb>>(*this))
{
    setObjectName(u"fmMMzdy"_s);
    setWindowTitle(kCaption);
    resize(900, 640);
    m_lastVyDatum = QDate::currentDate();
    BuildDetail();
    BuildGrids();
    BuildMenu();
}

TfmMMzdy::~TfmMMzdy()
{
    Unsubscribe();
    for (shell::TAbsDbTabSet* tabs : {m_tbSSloz, m_tsNeodpr})
        if (tabs)
            tabs->DetachForm();
    for (TFFieldsInfo& info : m_infos)
        if (&info != &m_infos[tabSeznam])
            ReleaseFieldsInfo(info);
}

void TfmMMzdy::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(PayrollAgenda("TfmMMzdy").Entity); }

QString TfmMMzdy::GetTemplateDefaultName()
{
    if (!dmM || !dmM->taMzdy.Active())
        return {};
    const TField* name = dmM->taMzdy.FindField(u"CaJmeno"_s);
    return name ? RemoveInvalidFileChars(name->AsString()) : TfmAbsDb::GetTemplateDefaultName();
}

// --- the wage panel ----------------------------------------------------------------------------------

void TfmMMzdy::BuildDetail()
{
    TdmM& m = PayrollModule();
    dataset::TDataSource* source = &m.dsMzdy;
    auto* columns = new QHBoxLayout(DetailPanel());
    columns->setContentsMargins(2, 2, 2, 2);

    // An editor of the wage in a row of a grid layout: the label, then the
    // editors of the row's fields side by side.
    const auto row = [source](QGridLayout* grid, const QString& label, const QStringList& fields,
                              const QString& prefix = u"ed"_s) {
        QWidget* owner = grid->parentWidget();
        const int at = grid->rowCount();
        auto* caption = new QLabel(label, owner);
        caption->setObjectName(u"la"_s + prefix.mid(2) + fields.first());
        grid->addWidget(caption, at, 0);
        // A mark shares the cell of the figure before it.
        int column = 1;
        QHBoxLayout* cell = nullptr;
        for (const QString& field : fields) {
            auto* edit = new TFDBEdit(owner);
            edit->setObjectName(prefix + field);
            edit->SetDataSource(source);
            edit->SetDataField(field);
            const bool mark = IsMarkField(field);
            if (mark)
                ShowAsMark(edit);
            if (!mark || !cell) {
                cell = new QHBoxLayout;
                cell->setSpacing(2);
                grid->addLayout(cell, at, column++);
            }
            cell->addWidget(edit, mark ? 0 : 1);
            if (!caption->buddy())
                caption->setBuddy(edit);
        }
    };
    const auto check = [source](QGridLayout* grid, const QString& label, const QString& field,
                                const QString& prefix = u"ed"_s) {
        auto* box = new TFDBCheckBox(grid->parentWidget());
        box->setObjectName(u"cb"_s + prefix.mid(2) + field);
        box->setText(label);
        box->SetDataSource(source);
        box->SetDataField(field);
        grid->addWidget(box, grid->rowCount(), 1, 1, 2);
    };

    auto* left = new QWidget(DetailPanel());
    left->setObjectName(u"paMzda"_s);
    QGridLayout* wage = NewGrid(left);
    row(wage, u"&Pracovník"_s, {u"Prac"_s, u"CaJmeno"_s});
    row(wage, u"Období"_s, {u"Mesic"_s, u"Rok"_s});
    row(wage, u"Fond dnů / hodin"_s, {u"DnyVMes"_s, u"HodVMes"_s});
    row(wage, u"Tarif hod. / měs."_s, {u"HodTarif"_s, u"MesTarif"_s});
    row(wage, u"Měsíční průměr"_s, {u"CaMesicniPrumer"_s});
    row(wage, u"Odpracováno dny"_s, {u"OdpracovaneD"_s, u"CaOdpracovaneDPr"_s});
    row(wage, u"Odpracováno hod."_s, {u"OdpracovaneH"_s, u"CaOdpracovaneHPr"_s});
    row(wage, u"Hodin hod. mzdy"_s, {u"HodinovaMzdaH"_s, u"CaHodinovaMzdaHPr"_s, u"CaHodMzda"_s});
    row(wage, u"Hodin měs. mzdy"_s, {u"MesicniMzdaH"_s, u"CaMesicniMzdaHPr"_s, u"CaMesMzda"_s});
    row(wage, u"Úkolová mzda"_s, {u"UkolovaMzda"_s});
    row(wage, u"Hod.+měs.+úkol."_s, {u"CaCelMzdaHMU"_s});
    row(wage, u"Středisko"_s, {u"Stredisko"_s});
    row(wage, u"Výkon"_s, {u"Vykon"_s});
    row(wage, u"Zakázka"_s, {u"Zakazka"_s});
    wage->setRowStretch(wage->rowCount(), 1);
    columns->addWidget(left, 1);

    auto* right = new QWidget(DetailPanel());
    right->setObjectName(u"paSouhrn"_s);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_tbSSloz = new shell::TAbsDbTabSet(this, right);
    m_tbSSloz->setObjectName(u"TbSSloz"_s);
    m_tbSSloz->SetHooks([](int) { return -1; },
                        [this](int newTab, bool&) {
                            if (!IsLoadingOrDestroying())
                                TbSSlozChange(newTab);
                        });
    for (const QString& caption : {u"&Rekapitulace"_s, u"&Pojistné"_s, u"Neplacen&é volno"_s, u"&Daň"_s})
        m_tbSSloz->addTab(caption);
    m_tbSSloz->show();
    // The function panel stands right of the tabs.
    auto* tabsRow = new QHBoxLayout;
    tabsRow->setContentsMargins(0, 0, 0, 0);
    tabsRow->addWidget(m_tbSSloz);
    tabsRow->addStretch(1);
    rightLayout->addLayout(tabsRow);
    m_panels = new QStackedWidget(right);
    m_panels->setObjectName(u"paPanely"_s);
    rightLayout->addWidget(m_panels, 1);
    columns->addWidget(right, 2);

    const auto panel = [this](const QString& name) {
        auto* page = new QWidget(m_panels);
        page->setObjectName(name);
        m_panels->addWidget(page);
        return NewGrid(page);
    };

    QGridLayout* rek = panel(u"paRekapitulace"_s);
    row(rek, u"Hrubá mzda"_s, {u"HrubaMzda"_s, u"CaHrubaMzda"_s});
    row(rek, u"Čistá mzda"_s, {u"CistaMzda"_s, u"CaCistaMzda"_s});
    row(rek, u"Příplatky"_s, {u"Priplatky"_s});
    row(rek, u"Náhrady"_s, {u"Nahrady"_s});
    row(rek, u"Složky"_s, {u"Slozky"_s});
    row(rek, u"Srážky"_s, {u"Srazky"_s, u"CaSrazkyCel"_s});
    row(rek, u"Nepřítomnost"_s, {u"Neodpr"_s});
    row(rek, u"Dávky"_s, {u"Davky"_s});
    row(rek, u"Zdrav. / soc. poj."_s, {u"CaZPZa"_s, u"CaNesouladZaklZPZP"_s, u"CaSPZa"_s, u"CaNesouladZaklSPSP"_s});
    row(rek, u"Daň"_s, {u"CaDan"_s, u"CaNesouladDanTyp"_s});
    row(rek, u"&Záloha"_s, {u"Zaloha"_s});
    row(rek, u"Výplata"_s, {u"CaVyplata"_s, u"CaDobirka"_s});
    row(rek, u"Na ú&čet"_s, {u"NaUcet"_s});

    QGridLayout* poj = panel(u"paPojistne"_s);
    row(poj, u"&Kategorie"_s, {u"Odvod"_s, u"CaNazevOdvodu"_s});
    row(poj, u"Pojišťovna"_s, {u"Pojistovna"_s, u"CaNazevPojist"_s});
    row(poj, u"Základ ZP"_s, {u"ZaklZP"_s, u"CaZaklZPPr"_s, u"CaNesouladZaklZP"_s});
    row(poj, u"Zdravotní poj."_s, {u"ZPZa"_s, u"CaZPZaPr"_s, u"CaNesouladZP"_s});
    row(poj, u"Základ SP"_s, {u"ZaklSP"_s, u"CaZaklSPPr"_s, u"CaNesouladZaklSP"_s});
    row(poj, u"Sociální poj."_s, {u"SPZa"_s, u"CaSPZaPr"_s, u"CaNesouladSP"_s});
    row(poj, u"Omluvená absence"_s, {u"OmluvAbsence"_s, u"OmluvAbsencePr"_s});
    row(poj, u"Vyloučené doby"_s, {u"VylouceneDoby"_s, u"VylouceneDobyPr"_s});
    row(poj, u"Nepeněžní příjem"_s, {u"MMzPrT"_s, u"MMzPr"_s});

    // The unpaid leave's editors of fields shown elsewhere too are named
    // "edNV" + the field.
    QGridLayout* nv = panel(u"paNV"_s);
    row(nv, u"Kate&gorie"_s, {u"Odvod"_s}, u"edNV"_s);
    row(nv, u"Základ ZP"_s, {u"ZaklZP"_s, u"CaZaklZPPr"_s, u"CaNesouladZaklZP"_s}, u"edNV"_s);
    row(nv, u"Zdravotní poj."_s, {u"ZPZa"_s, u"CaZPZaPr"_s, u"CaNesouladZP"_s}, u"edNV"_s);
    row(nv, u"Zvýšení základu"_s, {u"CaNvZaklPr"_s});
    row(nv, u"Dny"_s, {u"NVDny"_s, u"CaNVDnyPr"_s, u"CaNVDnyNesoulad"_s});
    row(nv, u"Pojistné"_s, {u"NVZa"_s, u"CaNVZaPr"_s, u"CaNesouladNVZa"_s});
    check(nv, u"odvádí pracovník"_s, u"NVOdvZa"_s);

    QGridLayout* dan = panel(u"paDan"_s);
    row(dan, u"Typ daně"_s, {u"TypDan"_s, u"CaTypDanPr"_s, u"CaNazevDane"_s, u"CaNesouladTypDane"_s});
    check(dan, u"Prohlášení"_s, u"Prohlaseni"_s);
    row(dan, u"Zdanitelný příjem"_s, {u"ZdanitPrijemT"_s, u"ZdanitPrijem"_s});
    row(dan, u"Zvýšení základu"_s, {u"ZaklDanZv"_s});
    row(dan, u"Nezdanitelné částky"_s, {u"NezdCastky"_s});
    row(dan, u"Základ daně"_s, {u"CaZakladDane"_s, u"CaZaklDanSn"_s, u"CaZakladRound"_s});
    row(dan, u"Zvýhodnění na děti"_s, {u"DanZvyh"_s, u"CaDanSlevaDeti"_s});
    row(dan, u"Sleva na dani"_s, {u"DanSleva"_s});
    row(dan, u"Daň"_s, {u"Dan"_s, u"CaDanPr"_s, u"CaNesouladDan"_s});
    row(dan, u"&Roční vyúčtování"_s, {u"RocniVyuct"_s});
    row(dan, u"Hrubé mzdy ze souběhů"_s, {u"PPSHrubaMzda"_s});
    for (QGridLayout* grid : {rek, poj, nv, dan})
        grid->setRowStretch(grid->rowCount(), 1);

    for (TFDBEdit* edit : DetailPanel()->findChildren<TFDBEdit*>()) {
        edit->OnDefaultDBValue = [this](QObject*, dataset::TDataSet*, TField* field) { FillDefault(field); };
        // The computed figures are shown, never typed.
        if (edit->DataField().startsWith(u"Ca"_s))
            ledger::SetEditEditable(edit, false);
    }
    // Enter in the last editor of a panel goes on to the next one.
    const auto enterTo = [this](const QString& editor, int tab) {
        if (TFDBEdit* edit = Editor(editor))
            edit->OnKeyEnterPress = [this, tab](QWidget*, QWidget*& next) {
                m_tbSSloz->setCurrentIndex(tab);
                next = nullptr;
            };
    };
    enterTo(u"NaUcet"_s, 1);
    enterTo(u"OmluvAbsence"_s, 3);
    enterTo(u"NVZPZa"_s, 3);
    if (TFDBEdit* edit = Editor(u"Dan"_s))
        edit->OnKeyEnterPress = [this](QWidget*, QWidget*&) { m_tbSSloz->setCurrentIndex(0); };
    // Every change of the link of a concurrent employment.
    if (TFDBEdit* edit = Editor(u"PPSKlicMzdy"_s))
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateTaxEditors(); });
}

QWidget* TfmMMzdy::Panel(const QString& name) const
{
    if (name == u"paNeodpr"_s)
        return m_paNeodpr;
    if (name == u"sbNeodpr"_s)
        return m_sbNeodpr;
    for (int i = 0; i < m_panels->count(); ++i)
        if (m_panels->widget(i)->objectName() == name)
            return m_panels->widget(i);
    return nullptr;
}

QWidget* TfmMMzdy::CurrentPanel() const { return m_panels->currentWidget(); }

TFDBEdit* TfmMMzdy::Editor(const QString& name) const
{
    return findChild<TFDBEdit*>(name.startsWith(u"ed"_s) ? name : u"ed"_s + name);
}

// --- the grids and the absence page -----------------------------------------------------------------

void TfmMMzdy::BuildGrids()
{
    m_grids[tabSeznam] = FDBGrid1();
    auto* gridLayout = static_cast<QVBoxLayout*>(paGrid()->layout());
    static const char* const names[] = {nullptr,    "dbgVykaz",  "dbgPripl",  "dbgNahr", "dbgSlozky",
                                        "dbgNezdC", "dbgSrazky", "dbgNeodpr", "dbgDavky"};
    static const char* const infos[] = {nullptr,   "fiVykaz",  "fiPripl",  "fiNahr", "fiSlozky",
                                        "fiNezdC", "fiSrazky", "fiNeodpr", "fiDavky"};
    int at = 1;
    for (int tab = tabVykaz; tab <= tabDavky; ++tab) {
        QWidget* owner = paGrid();
        QBoxLayout* layout = gridLayout;
        if (tab == tabNeodpr) {
            // The absences: their list or their detail, switched by their own tabs.
            m_paNeodpr = new QWidget(paGrid());
            m_paNeodpr->setObjectName(u"paNeodpr"_s);
            auto* page = new QVBoxLayout(m_paNeodpr);
            page->setContentsMargins(0, 0, 0, 0);
            m_tsNeodpr = new shell::TAbsDbTabSet(this, m_paNeodpr);
            m_tsNeodpr->setObjectName(u"tsNeodpr"_s);
            m_tsNeodpr->SetHooks([](int) { return -1; },
                                 [this](int newTab, bool& allow) {
                                     if (!IsLoadingOrDestroying())
                                         TsNeodprChange(newTab, allow);
                                 });
            m_tsNeodpr->addTab(u"S&eznam"_s);
            m_tsNeodpr->addTab(u"Deta&il"_s);
            m_tsNeodpr->show();
            page->addWidget(m_tsNeodpr);
            gridLayout->insertWidget(at++, m_paNeodpr, 1);
            m_paNeodpr->hide();
            owner = m_paNeodpr;
            layout = page;
        }
        auto* grid = new TFDBGrid(owner);
        grid->setObjectName(QString::fromLatin1(names[tab]));
        grid->OnDefaultDBValue = [this](QObject*, dataset::TDataSet*, TField* field) { FillDefault(field); };
        grid->installEventFilter(this);
        m_infos[tab].SetName(QString::fromLatin1(infos[tab]));
        m_grids[tab] = grid;
        if (tab == tabNeodpr) {
            layout->addWidget(grid, 1);
            BuildNeodprDetail(m_paNeodpr);
            layout->addWidget(m_sbNeodpr, 1);
        } else {
            gridLayout->insertWidget(at++, grid, 1);
            grid->hide();
        }
    }
    FDBGrid1()->OnDefaultDBValue = [this](QObject*, dataset::TDataSet*, TField* field) { FillDefault(field); };
    // The font of the wages not selected tells a locked wage and the wages
    // of a concurrent employment.
    FDBGrid1()->OnCalcCellTextColor = [](TFDBGrid* grid, int, int row, QColor& color) {
        if (!dmM || !grid->DataSetModel())
            return;
        TFTable& wages = dmM->taMzdy;
        const bool current = row == grid->DataSetModel()->CurrentRow();
        const auto read = [&] {
            switch (TdmM::WageListMark(wages, current && wages.State() == TDataSetState::dsInsert)) {
                case TdmM::TWageListMark::Locked:
                    color = QColor(128, 128, 128);
                    break;
                case TdmM::TWageListMark::Secondary:
                    color = QColor(0, 128, 255);
                    break;
                case TdmM::TWageListMark::Main:
                    color = QColor(0, 0, 255);
                    break;
                case TdmM::TWageListMark::None:
                    break;
            }
        };
        dataset::GuardedCall([&] {
            if (current) {
                read();
            } else if (const dataset::TRecordBuffer* rec = grid->DataSetModel()->RowRecord(row)) {
                wages.WithRecord(*rec, read);
            }
        });
    };
    for (const QString& caption : kTabs)
        TabSet1()->addTab(caption);
    TabSet1()->show();
}

void TfmMMzdy::BuildNeodprDetail(QWidget* parent)
{
    TdmM& m = PayrollModule();
    auto* scroll = new TFScrollBox(parent);
    scroll->setObjectName(u"sbNeodpr"_s);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    body->setObjectName(u"paNeodprDetail"_s);
    scroll->setWidget(body);
    m_sbNeodpr = scroll;
    m_sbNeodpr->hide();
    QGridLayout* grid = NewGrid(body);
    // Two columns of label and editors each.
    const auto row = [&](int at, int column, const QString& label, const QStringList& fields) {
        auto* caption = new QLabel(label, body);
        grid->addWidget(caption, at, column * 4);
        int c = column * 4 + 1;
        for (const QString& field : fields) {
            auto* edit = new TFDBEdit(body);
            edit->setObjectName(u"edN"_s + field);
            edit->SetDataSource(&m.dsMz2Neodpr);
            edit->SetDataField(field);
            edit->OnDefaultDBValue = [this](QObject*, dataset::TDataSet*, TField* f) { FillDefault(f); };
            if (field.startsWith(u"Ca"_s))
                ledger::SetEditEditable(edit, false);
            grid->addWidget(edit, at, c++);
            if (c == column * 4 + 2)
                caption->setBuddy(edit);
        }
    };
    int at = 0;
    row(at++, 0, u"Od / do"_s, {u"DatumOd"_s, u"DatumDo"_s});
    row(at++, 0, u"S&kladba"_s, {u"Skladba"_s, u"Nazev"_s});
    row(at++, 0, u"Dny pro ELDP"_s, {u"DnyOCR"_s});
    row(at++, 0, u"Předchozí měsíc"_s, {u"DnyMinMes"_s});
    row(at++, 0, u"Průměr"_s, {u"PrumDav"_s});
    row(at++, 0, u"Maximum OČR"_s, {u"FillDbl1"_s});
    row(at++, 0, u"Začátek"_s, {u"ZacNep"_s});
    row(at++, 0, u"Hod. začátek / konec"_s, {u"HodZac"_s, u"HodKon"_s});
    row(at++, 0, u"Pracovní dny"_s, {u"DnyPrac"_s});
    row(at++, 0, u"Zvýšení"_s, {u"UprZvT"_s, u"UprZv"_s});
    row(at++, 0, u"Snížení"_s, {u"UprSnT"_s, u"UprSn"_s});
    at = 0;
    row(at++, 1, u"Sazba"_s, {u"Sazba"_s, u"CaSazba1"_s});
    row(at++, 1, u"1. pásmo dny / hod."_s, {u"DnyPrac1"_s, u"CaDny1"_s, u"HodPrac1"_s});
    row(at++, 1, u"2. pásmo dny / hod."_s, {u"DnyPrac2"_s, u"CaDny2"_s, u"HodPrac2"_s});
    row(at++, 1, u"Dny"_s, {u"Dny"_s});
    row(at++, 1, u"Částka"_s, {u"Castka"_s});
    row(at++, 1, u"Doklad"_s, {u"Doklad"_s, u"Legitimace"_s, u"Diagnoza"_s});
    row(at++, 1, u"Středisko"_s, {u"Stredisko"_s});
    row(at++, 1, u"Výkon"_s, {u"Vykon"_s});
    row(at++, 1, u"Zakázka"_s, {u"Zakazka"_s});
    auto* ukonceno = new TFDBCheckBox(body);
    ukonceno->setObjectName(u"cbNUkonceno"_s);
    ukonceno->setText(u"Ukončeno"_s);
    ukonceno->SetDataSource(&m.dsMz2Neodpr);
    ukonceno->SetDataField(u"Ukonceno"_s);
    grid->addWidget(ukonceno, at, 5);
    grid->setRowStretch(12, 1);
}

// --- the local menu ------------------------------------------------------------------------------------

void TfmMMzdy::BuildMenu()
{
    QMenu* functions = pmEditor()->FunctionsMenu();
    const auto item = [this, functions](const QString& name, const QString& caption, auto action) {
        QAction* a = functions->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, action);
        return a;
    };
    item(u"Vytvoitvechnymzdy1"_s, u"Vytvořit mzdy pracovníků"_s, [this] { CreateWagesOfEmployees(); });
    item(u"miMSouhPP"_s, u"&Souběh pracovních poměrů"_s, [this] { AttachToMainWage(); });
    item(u"muMPPSFindMz"_s, u"&Najít mzdu odvádějící daň z této mzdy"_s, [this] { FindMainWage(); });
    item(u"muMPPSZrus"_s, u"&Zrušit souběh"_s, [this] { CancelSoubeh(); });
    functions->addSeparator()->setObjectName(u"miMSouhPPOd"_s);
    item(u"miMZamknout"_s, u"Z&amknout"_s, [this] { SetCurrentWageLock(true); });
    item(u"miMOdemnkout"_s, u"&Odemknout"_s, [this] { SetCurrentWageLock(false); });
    // The wages up to, or from, a date the user enters (always offered).
    item(u"miZamknoutdodata"_s, u"Zamknout do &data"_s, [] {
        if (dmM)
            RunBulkCommand(u"Měsíční mzdy"_s,
                           [] { return LockWagesUpTo(*dmM, PayrollBulkDialogs(), TWageLockCaller::WagesWindow); });
    });
    item(u"miOdemknoutoddata"_s, u"Od&emknout od data"_s, [] {
        if (dmM)
            RunBulkCommand(u"Měsíční mzdy"_s,
                           [] { return UnlockWagesFrom(*dmM, PayrollBulkDialogs(), TWageLockCaller::WagesWindow); });
    });
    functions->addSeparator()->setObjectName(u"miTiskopisyOd"_s);
    m_tiskopisy = functions->addMenu(u"Tiskopisy"_s);
    m_tiskopisy->menuAction()->setObjectName(u"miTiskopisy"_s);
    const struct {
        const char16_t* name;
        const char16_t* caption;
        TdmM::TWageForm form;
        const char16_t* group;
    } forms[] = {
        {u"miTskpELDP", u"Evidenční listy důchodového pojištění", TdmM::TWageForm::ELDP, u"ELDP"},
        {u"miTskpPOP", u"Potvrzení o příjmech", TdmM::TWageForm::PotvrzeniOPrij, u"PotvrzeniOPrij"},
        {u"miTskpVD", u"Výpočet daně", TdmM::TWageForm::VypDane, u"VypDane"},
    };
    for (const auto& f : forms) {
        QAction* a = m_tiskopisy->addAction(QString::fromUtf16(f.caption));
        a->setObjectName(QString::fromUtf16(f.name));
        const TdmM::TWageForm form = f.form;
        const QString group = QString::fromUtf16(f.group);
        connect(a, &QAction::triggered, this, [form, group] {
            // The group lists its reports by file name: the name as it lies
            // on the disk (found without regard to case), not the path.
            const QString file = TdmM::WageFormReportFile(form, data::ReportsDir());
            if (!file.isEmpty())
                reports::PrintReportDirect(QFileInfo(file).fileName(), group, false);
        });
    }
    // The items follow the current wage whenever the functions are shown: in
    // the local menu or from the function panel.
    connect(functions, &QMenu::aboutToShow, this, [this] { UpdateMenuItems(); });
}

QAction* TfmMMzdy::MenuItem(const QString& name) const
{
    if (name == u"miTiskopisy"_s)
        return m_tiskopisy->menuAction();
    for (QAction* a : pmEditor()->FunctionsMenu()->actions())
        if (a->objectName() == name)
            return a;
    for (QAction* a : m_tiskopisy->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void TfmMMzdy::UpdateMenuItems()
{
    if (!dmM || !dmM->IsFirmaOpen() || !dmM->taMzdy.Active())
        return;
    TFTable& wages = dmM->taMzdy;
    const bool hasWage = !wages.IsEmpty() || wages.State() == TDataSetState::dsInsert;
    const bool locked = hasWage && wages.FieldByName(u"Ukonceno"_s)->AsBoolean();
    const bool period =
        hasWage && wages.FieldByName(u"Rok"_s)->AsInteger() > 0 && wages.FieldByName(u"Mesic"_s)->AsInteger() > 0;
    const bool soubeh = dmM->SoubehEnabled();
    const bool linked = hasWage && !dmM->HasNoPPSLink();
    // Wages are created only where the program provides their creation.
    MenuItem(u"Vytvoitvechnymzdy1"_s)->setEnabled(static_cast<bool>(PeriodCreation()));
    MenuItem(u"miMSouhPP"_s)->setVisible(soubeh);
    MenuItem(u"miMSouhPP"_s)->setEnabled(!locked && period);
    MenuItem(u"miMSouhPPOd"_s)->setVisible(soubeh && !locked);
    for (const QString& name : {u"muMPPSFindMz"_s, u"muMPPSZrus"_s}) {
        MenuItem(name)->setVisible(soubeh);
        MenuItem(name)->setEnabled(!locked && period && linked);
    }
    MenuItem(u"miMZamknout"_s)->setVisible(hasWage && !locked);
    MenuItem(u"miMOdemnkout"_s)->setVisible(hasWage && locked);
    bool anyForm = false;
    const QString reportsDir = data::ReportsDir();
    for (const auto& [name, form] :
         {std::pair{u"miTskpELDP"_s, TdmM::TWageForm::ELDP}, std::pair{u"miTskpPOP"_s, TdmM::TWageForm::PotvrzeniOPrij},
          std::pair{u"miTskpVD"_s, TdmM::TWageForm::VypDane}}) {
        const bool exists = !TdmM::WageFormReportFile(form, reportsDir).isEmpty();
        MenuItem(name)->setVisible(exists);
        anyForm = anyForm || exists;
    }
    MenuItem(u"miTiskopisy"_s)->setVisible(anyForm);
    MenuItem(u"miTiskopisyOd"_s)->setVisible(anyForm);
}

// --- creation, layout and settings ----------------------------------------------------------------------

void TfmMMzdy::FormCreate()
{
    TdmM& m = PayrollModule();
    dataset::TDataSource* sources[kTabCount] = {&m.dsMzdy,      &m.dsMz2Vykaz,  &m.dsMz2Pripl,
                                                &m.dsMz2Nahr,   &m.dsMz2Slozky, &m.dsMz2NezdC,
                                                &m.dsMz2Srazky, &m.dsMz2Neodpr, &m.dsMz2Davky};
    for (int i = 0; i < kTabCount; ++i) {
        AddDataSource(sources[i]);
        TFFieldsInfo& info = i == tabSeznam ? fiMaster() : m_infos[i];
        info.SetDataSource(sources[i]);
        if (i > 0)
            AddFieldsInfo(&info);
        m_grids[i]->SetDataSource(sources[i]);
        m_grids[i]->SetFieldsInfo(&info);
    }
    static const QStringList columns[kTabCount] = {
        {u"Rok"_s, u"Mesic"_s, u"Prac"_s, u"Prijmeni"_s, u"KrestniJmeno"_s, u"CaCelMzdaHMU"_s, u"CaHrubaMzda"_s,
         u"CaCistaMzda"_s, u"Poznamka"_s},
        {u"Datum"_s, u"Prace"_s, u"CaNazevPrace"_s, u"Sazba"_s, u"Mnozstvi"_s, u"CaCelkem"_s, u"Poznamka"_s},
        {u"Skladba"_s, u"Nazev"_s, u"Hod"_s, u"Sazba"_s, u"CaTypSazby"_s, u"PrumVydelek"_s, u"CaCelkem"_s,
         u"Poznamka"_s},
        {u"Skladba"_s, u"Nazev"_s, u"PrumVydelek"_s, u"Dny"_s, u"Hod"_s, u"Celkem"_s, u"Poznamka"_s},
        {u"Skladba"_s, u"Nazev"_s, u"Zaklad"_s, u"Sazba"_s, u"Celkem"_s, u"Poznamka"_s},
        {u"Typ"_s, u"Nazev"_s, u"Castka"_s, u"Poznamka"_s},
        {u"Nazev"_s, u"Castka"_s, u"Firma"_s, u"CaNazevFirmy"_s, u"BaUcet"_s, u"KodBanky"_s, u"VarSym"_s, u"KonSym"_s,
         u"SpecSym"_s, u"Poznamka"_s},
        {u"Skladba"_s, u"Nazev"_s, u"DatumOd"_s, u"DatumDo"_s, u"Dny"_s, u"Castka"_s, u"Poznamka"_s},
        {u"Nazev"_s, u"Castka"_s, u"Poznamka"_s},
    };
    for (int i = 0; i < kTabCount; ++i)
        shell::ShowGridColumns(m_grids[i], columns[i]);
    // The editors of fields the wage does not have (computed figures not
    // provided) are left out with their labels.
    if (m.taMzdy.Active())
        for (TFDBEdit* edit : findChildren<TFDBEdit*>())
            if (edit->DataSource() == &m.dsMzdy && !m.taMzdy.FindField(edit->DataField()))
                edit->hide();
    for (QLabel* label : DetailPanel()->findChildren<QLabel*>())
        if (label->buddy() && label->buddy()->isHidden())
            label->hide();
    // The wage's panel is seen whole above the list where the window has room.
    DetailPanel()->adjustSize();
    SetTopPanelFit(DetailPanel()->sizeHint().height() + 2 * ScrollBox1()->frameWidth());
    shell::TfmAbsDb::FormCreate();
    constexpr unsigned kHooks = data::nkDataChange | data::nkStateChange | data::nkAfterScroll | data::nkAfterInsert;
    for (dataset::TDataSource* source : sources)
        m.Notify(*source).AddHooks(m_notify.get(), kHooks);
    m_subscribed = true;
    m_panels->setCurrentIndex(0);
    m_tbSSloz->setCurrentIndex(0);
    m_tsNeodpr->setCurrentIndex(0);
    TabSet1()->setCurrentIndex(tabSeznam);
    ApplyCompanyLayout();
    // "Hrubé mzdy ze souběhů" only where concurrent employments are kept.
    for (QWidget* w : {static_cast<QWidget*>(Editor(u"PPSHrubaMzda"_s)),
                       static_cast<QWidget*>(findChild<QLabel*>(u"laPPSHrubaMzda"_s))})
        if (w)
            w->setVisible(m.SoubehEnabled());
    m_laPPSHrubaMzda = findChild<QLabel*>(u"laPPSHrubaMzda"_s);
    UpdateTaxEditors();
    PaintTabSets(GetColorForm(), {TabSet1(), m_tbSSloz, m_tsNeodpr});
}

shell::TColor TfmMMzdy::GetDefaultColorForm() const { return PayrollWindowColor(TfmAbsDb::GetDefaultColorForm()); }

void TfmMMzdy::SetColorForm(shell::TColor color)
{
    TfmAbsDb::SetColorForm(color);
    PaintTabSets(color, {TabSet1(), m_tbSSloz, m_tsNeodpr});
}

void TfmMMzdy::FormDestroy()
{
    for (int i = tabVykaz; i < kTabCount; ++i)
        m_grids[i]->removeEventFilter(this);
    Unsubscribe();
    shell::TfmAbsDb::FormDestroy();
    for (int i = tabVykaz; i < kTabCount; ++i)
        m_grids[i]->SetDataSource(nullptr);
    if (fmMMzdy == this)
        fmMMzdy = nullptr;
}

void TfmMMzdy::Unsubscribe()
{
    if (m_subscribed && dmM) {
        constexpr unsigned kHooks =
            data::nkDataChange | data::nkStateChange | data::nkAfterScroll | data::nkAfterInsert;
        for (dataset::TDataSource* source :
             {&dmM->dsMzdy, &dmM->dsMz2Vykaz, &dmM->dsMz2Pripl, &dmM->dsMz2Nahr, &dmM->dsMz2Slozky, &dmM->dsMz2NezdC,
              &dmM->dsMz2Srazky, &dmM->dsMz2Neodpr, &dmM->dsMz2Davky})
            dmM->Notify(*source).RemoveHooks(m_notify.get(), kHooks);
    }
    m_subscribed = false;
}

void TfmMMzdy::ApplyCompanyLayout()
{
    TdmM& m = PayrollModule();
    if (m.taZamest.Active() && m.taZamest.State() == TDataSetState::dsBrowse)
        m.taZamest.Refresh();
    if (!m.IsFirmaOpen())
        return;
    // Centres, activities and jobs only where the company keeps them.
    const struct {
        const char16_t* flag;
        const char16_t* field;
    } codes[] = {{u"Strediska", u"Stredisko"}, {u"Vykony", u"Vykon"}, {u"Zakazky", u"Zakazka"}};
    for (const auto& c : codes) {
        const bool used = m.Ledger().FirmaBool(QString::fromUtf16(c.flag));
        for (const QString& prefix : {u"ed"_s, u"edN"_s})
            ledger::SetEditEditable(Editor(prefix + QString::fromUtf16(c.field)), used);
    }
}

void TfmMMzdy::ReadSettings(TExIniFile& ini)
{
    shell::TfmAbsDb::ReadSettings(ini);
    m_lastVyDatum = ini.ReadDate(GetIniSection(), u"LastVyDatum"_s, QDate::currentDate());
}

void TfmMMzdy::WriteSettings(TExIniFile& ini)
{
    shell::TfmAbsDb::WriteSettings(ini);
    if (m_lastVyDatum.isValid())
        ini.WriteDate(GetIniSection(), u"LastVyDatum"_s, m_lastVyDatum);
}

// --- tabs -------------------------------------------------------------------------------------------------

TFDBGrid* TfmMMzdy::GridOfTab(int tab) const { return tab >= 0 && tab < kTabCount ? m_grids[tab] : nullptr; }

void TfmMMzdy::TabSet1Change(int newTab, bool& allowChange)
{
    if (!IsLoadingOrDestroying() && dmM && newTab >= 0 && newTab < kTabCount) {
        // The rows of the grid being left are stored first.
        for (int i = 0; i < kTabCount; ++i) {
            if (!m_grids[i]->isVisibleTo(this) && !(i == tabNeodpr && m_paNeodpr->isVisibleTo(this)))
                continue;
            dataset::TDataSet* shown = m_grids[i]->DataSource()->DataSet();
            if (i != newTab && shown && dataset::IsEditOrInsert(shown->State()) &&
                !data::PostWithErrorMessage(*shown)) {
                allowChange = false;
                return;
            }
        }
        for (int i = 0; i < kTabCount; ++i)
            if (i != tabNeodpr)
                m_grids[i]->setVisible(i == newTab);
        m_paNeodpr->setVisible(newTab == tabNeodpr);
        ledger::TrySetFocus(m_grids[newTab]->isVisibleTo(this) ? m_grids[newTab] : nullptr);
    }
    shell::TfmAbsDb::TabSet1Change(newTab, allowChange);
}

int TfmMMzdy::GetTabImageIndex(int index)
{
    if (index < tabVykaz || index > tabDavky || !m_grids[index] || !m_grids[index]->DataSource() || !dmM ||
        !dmM->taMzdy.Active())
        return -1;
    const auto* table = dynamic_cast<const TFTable*>(m_grids[index]->DataSource()->DataSet());
    if (!table)
        return -1;
    switch (dmM->WageDetailFill(*table)) {
        case TdmM::TWageDetailFill::Amount:
            return shell::kStateImageZalPolozkyOn;
        case TdmM::TWageDetailFill::Rows:
            return kImageZalSeznam;
        case TdmM::TWageDetailFill::None:
            break;
    }
    return shell::kStateImageZalPolozkyOff;
}

void TfmMMzdy::FocusGridField(TField* field)
{
    if (!field || !dmM)
        return;
    if (field->DataSet() == &dmM->taMz2Neodpr) {
        // The absences' grid is their list page.
        TabSet1()->setCurrentIndex(tabNeodpr);
        if (TabSet1()->currentIndex() != tabNeodpr)
            return;
        m_tsNeodpr->setCurrentIndex(0);
        if (m_tsNeodpr->currentIndex() != 0)
            return;
    }
    FocusFieldInLowerTabs(
        TabSet1(), [this](int tab) { return GridOfTab(tab); }, field);
}

void TfmMMzdy::TbSSlozChange(int newTab)
{
    if (newTab < 0 || newTab >= m_panels->count())
        return;
    m_panels->setCurrentIndex(newTab);
    static const char16_t* const focus[] = {u"edZaloha", u"edOdvod", u"edNVOdvod", u"edRocniVyuct"};
    QWidget* target = findChild<TFDBEdit*>(QString::fromUtf16(focus[newTab]));
    if (target && target->isEnabled())
        ledger::TrySetFocus(target);
}

void TfmMMzdy::TsNeodprChange(int newTab, bool& allowChange)
{
    if (!dmM)
        return;
    TFTable& absences = dmM->taMz2Neodpr;
    if (dataset::IsEditOrInsert(absences.State()) && !data::PostWithErrorMessage(absences)) {
        allowChange = false;
        return;
    }
    m_grids[tabNeodpr]->setVisible(newTab == 0);
    m_sbNeodpr->setVisible(newTab == 1);
    if (newTab == 0)
        ledger::TrySetFocus(m_grids[tabNeodpr]);
    else
        UpdateNeodprRate();
}

void TfmMMzdy::UpdateNeodprRate()
{
    if (!dmM || !dmM->taMz2Neodpr.Active())
        return;
    // Sickness and injury benefits show their computed rate; other
    // absences take a typed one.
    const QString typ = dmM->taMz2Neodpr.FieldByName(u"TypSkladby"_s)->AsString().trimmed();
    const bool computed = typ == u"N"_s || typ == u"U"_s;
    if (TFDBEdit* rate = Editor(u"edNCaSazba1"_s))
        rate->setVisible(computed && dmM->taMz2Neodpr.FindField(u"CaSazba1"_s));
    if (TFDBEdit* rate = Editor(u"edNSazba"_s))
        rate->setVisible(!computed || !dmM->taMz2Neodpr.FindField(u"CaSazba1"_s));
    // The bands' days are computed where the computation gives them.
    for (const QString& n : {u"1"_s, u"2"_s}) {
        const bool hasComputed = dmM->taMz2Neodpr.FindField(u"CaDny"_s + n) != nullptr;
        if (TFDBEdit* typed = Editor(u"edNDnyPrac"_s + n))
            typed->setVisible(!hasComputed);
        if (TFDBEdit* shown = Editor(u"edNCaDny"_s + n))
            shown->setVisible(hasComputed);
    }
}

// --- data events ----------------------------------------------------------------------------------------

void TfmMMzdy::DataStateChanged(dataset::TDataSource* source)
{
    shell::TfmAbsDb::DataStateChanged(source);
    if (!dmM || IsLoadingOrDestroying())
        return;
    TdmM& m = *dmM;
    // A detail row in edit locks the wage's editors until every detail
    // table browses again (not on the list, nor for a new wage).
    if (source != &m.dsMzdy && TabSet1()->currentIndex() != tabSeznam && m.taMzdy.State() != TDataSetState::dsInsert) {
        bool editing = false;
        for (TFTable* detail : m.WageDetailTables())
            editing = editing || detail->State() != TDataSetState::dsBrowse;
        if (editing && !m_detailLocked) {
            LockDetailEditors();
            m_detailLocked = true;
        } else if (!editing && m_detailLocked) {
            UnlockDetailEditors();
            m_detailLocked = false;
            UpdateTaxEditors();
        }
    }
    TabSet1()->update();
}

void TfmMMzdy::LockDetailEditors() { shell::TfmAbsDb::LockDetailEditors(); }

void TfmMMzdy::DataSetChanged(dataset::TDataSet* dataSet)
{
    shell::TfmAbsDb::DataSetChanged(dataSet);
    if (dmM && dataSet == &dmM->taMzdy)
        UpdateTaxEditors();
    TabSet1()->update();
}

void TfmMMzdy::DataChange(dataset::TDataSource* source, TField* field)
{
    shell::TfmAbsDb::DataChange(source, field);
    if (!dmM || IsLoadingOrDestroying())
        return;
    if (source == &dmM->dsMzdy) {
        if (!field || field->FieldName() == u"PPSKlicMzdy"_s)
            UpdateTaxEditors();
        if (field && field->FieldName() == u"Rok"_s)
            UpdateNeodprRate();
    } else if (source == &dmM->dsMz2Neodpr) {
        if (!field || field->FieldName() == u"Skladba"_s || field->FieldName() == u"TypSkladby"_s)
            UpdateNeodprRate();
    } else if (source == &dmM->dsMz2Vykaz && field && field->FieldName() == u"Datum"_s && !field->IsNull()) {
        // The next piece-work row proposes the last date entered.
        m_lastVyDatum = field->AsDate();
    }
    TabSet1()->update();
}

void TfmMMzdy::UpdateTaxEditors()
{
    if (!dmM || !dmM->taMzdy.Active())
        return;
    const bool editable = dmM->taMzdy.IsEmpty() || dmM->HasNoPPSLink();
    for (const QString& field : kTaxFields) {
        QWidget* editor = Editor(field);
        if (!editor)
            editor = findChild<TFDBCheckBox*>(u"cb"_s + field);
        if (!editor)
            continue;
        editor->setEnabled(editable);
        if (auto* edit = qobject_cast<TFDBEdit*>(editor))
            edit->SetNormalColor(editable ? shell::ColorToQColor(shell::clWindow) : kInactiveBorder);
    }
}

void TfmMMzdy::FillDefault(TField* field)
{
    if (!dmM || !field)
        return;
    TdmM& m = *dmM;
    dataset::TDataSet* ds = field->DataSet();
    QVariant value;
    if (ds == &m.taMzdy)
        value = MzdyDefaultValue(m, field);
    else if (ds == &m.taMz2Neodpr)
        value = Mz2NeodprDefaultValue(m, field);
    else if (ds == &m.taMz2Vykaz)
        value = field->FieldName() == u"Datum"_s && m_lastVyDatum.isValid() ? QVariant(m_lastVyDatum)
                                                                            : Mz2VykazDefaultValue(m, field);
    else if (ds == &m.taMz2Pripl)
        value = Mz2PriplDefaultValue(m, field);
    else if (ds == &m.taMz2Nahr)
        value = Mz2NahrDefaultValue(m, field);
    else if (ds == &m.taMz2Slozky)
        value = Mz2SlozkyDefaultValue(m, field);
    else if (ds == &m.taMz2NezdC)
        value = Mz2NezdCDefaultValue(m, field);
    else if (ds == &m.taMz2Srazky)
        value = Mz2SrazkyDefaultValue(m, field);
    else if (ds == &m.taMz2Davky)
        value = Mz2DavkyDefaultValue(m, field);
    else
        return;
    field->SetValue(value);
}

bool TfmMMzdy::OpenFieldLookup()
{
    if (dmM && dmM->taMz2Srazky.Active() && dmM->taMz2Srazky.ReadOnly() && GetActiveDataSource() == &dmM->dsMz2Srazky) {
        MsgBoxInfo(u"Měsíční srážky"_s, u"Navigátor nelze použít pokud není povolen zápis do údaje"_s);
        return false;
    }
    return shell::TfmAbsDb::OpenFieldLookup();
}

void TfmMMzdy::MapLookupFields(const QString& formClass, TField* field, QString& registerFields, QString& callerFields)
{
    if (!dmM || !field || field->DataSet() != &dmM->taMzdy ||
        formClass.compare(u"TfmMPlankal"_s, Qt::CaseInsensitive) != 0)
        return;
    if (field->FieldName() == u"Rok"_s || field->FieldName() == u"Mesic"_s) {
        registerFields = u"Rok;Mesic"_s;
        callerFields = u"Rok;Mesic"_s;
    }
}

dataset::TDataSource* TfmMMzdy::GetActiveDataSource()
{
    if (m_sbNeodpr && m_sbNeodpr->isVisibleTo(this) && dmM)
        return &dmM->dsMz2Neodpr;
    for (TFDBGrid* grid : m_grids)
        if (grid->isVisibleTo(this) && grid->hasFocus())
            return grid->DataSource();
    return shell::TfmAbsDb::GetActiveDataSource();
}

bool TfmMMzdy::GetFunctionPanelPos(QPoint& pos)
{
    // Right of the panels' tabs, at the right edge of the wage's panel.
    QWidget* right = m_tbSSloz->parentWidget();
    pos = right->mapTo(this, QPoint(right->width(), m_tbSSloz->y()));
    return true;
}

// --- focus between the wage and its details ----------------------------------------------------------------

bool TfmMMzdy::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        for (int i = tabVykaz; i < kTabCount; ++i)
            if (watched == m_grids[i])
                DetailGridEntered(m_grids[i]);
    return shell::TfmAbsDb::eventFilter(watched, event);
}

void TfmMMzdy::DetailGridEntered(TFDBGrid* grid)
{
    if (!dmM || IsLoadingOrDestroying())
        return;
    TFTable& wages = dmM->taMzdy;
    if (dataset::IsEditOrInsert(wages.State()) && !data::PostWithErrorMessage(wages))
        QMetaObject::invokeMethod(
            this, [this] { ledger::TrySetFocus(GetFirstTabControl()); }, Qt::QueuedConnection);
    grid->viewport()->update();
}

// --- the commands -----------------------------------------------------------------------------------------

bool TfmMMzdy::CreateWagesOfEmployees()
{
    if (!dmM || !dmM->IsFirmaOpen())
        return false;
    const dataset::TRefusal ready = dmM->CheckWageCreationReady();
    if (ready) {
        MsgBoxError(kCaption, ready.Message());
        return false;
    }
    if (MsgBoxQuestion(kCaption,
                       u"Opravdu vytvořit měsíční mzdy všem pracovníkům, kteří jsou v pracovním poměru a nemají "
                       u"vytvořenou měsíční mzdu?"_s,
                       MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return false;
    if (!PeriodCreation())
        return false;
    int rok = 0;
    int mesic = 0;
    int count = 0;
    bool ran = false;
    {
        TWaitCursorScope wait;
        if (!ReportedCall([&] { ran = PeriodCreation()(rok, mesic, count); }) || !ran)
            return false;
    }
    if (count == 0)
        MsgBoxInfo(kCaption,
                   u"Ve mzdovém období %1.%2 nebyly vytvořeny žádné měsíční mzdy. Mzdy všem zaměstnancům "
                   u"za toto mzdové období jsou již vytvořené."_s.arg(mesic)
                       .arg(rok));
    else
        MsgBoxInfo(kCaption,
                   u"Počet vytvořených měsíčních mezd ve mzdovém období %1.%2: %3"_s.arg(mesic).arg(rok).arg(count));
    TabSet1()->update();
    return true;
}

bool TfmMMzdy::AttachToMainWage()
{
    if (!dmM || !dmM->taMzdy.Active() || dmM->taMzdy.IsEmpty())
        return false;
    TdmM& m = *dmM;
    const dataset::TRefusal refusal = m.CanBecomeSecondaryWage();
    if (refusal) {
        MsgBoxWarning(kCaptionSoubeh, refusal.Message());
        return false;
    }
    TFTable& wages = m.taMzdy;
    const QString prac = wages.FieldByName(u"Prac"_s)->AsString();
    int chosen = 0;
    if (!SelectMainWage(wages.FieldByName(u"Rok"_s)->AsInteger(), wages.FieldByName(u"Mesic"_s)->AsInteger(),
                        wages.FieldByName(u"Klic"_s)->AsInteger(), GetZamestPPSPrac(m.SharedDb(), prac), chosen))
        return false;
    if (!ReportedCall([&] { m.LinkToMainWage(chosen); }))
        return false;
    UpdateTaxEditors();
    MsgBoxInfo(kCaptionSoubeh, kSoubehDone);
    return true;
}

void TfmMMzdy::FindMainWage()
{
    if (!dmM || !dmM->taMzdy.Active() || dmM->taMzdy.FieldByName(u"PPSKlicMzdy"_s)->AsInteger() <= 0)
        return;
    bool found = false;
    ReportedCall([&] { found = dmM->LocateMainWage(); });
    if (!found)
        MsgBoxInfo(kCaptionSoubeh, u"Nenalezena hlavní mzda souběhů pracovních poměrů"_s);
}

bool TfmMMzdy::CancelSoubeh()
{
    if (!dmM || !dmM->taMzdy.Active())
        return false;
    bool cleared = false;
    if (!ReportedCall([&] { cleared = dmM->ClearPPSLink(); }) || !cleared)
        return false;
    UpdateTaxEditors();
    MsgBoxInfo(kCaptionSoubeh, kSoubehDone);
    return true;
}

bool TfmMMzdy::SetCurrentWageLock(bool lock)
{
    if (!dmM || !dmM->taMzdy.Active() || dmM->taMzdy.IsEmpty())
        return false;
    TFTable& wages = dmM->taMzdy;
    if (dataset::IsEditOrInsert(wages.State()) && !data::PostWithErrorMessage(wages))
        return false;
    dataset::TRefusal refusal;
    if (!ReportedCall([&] { refusal = dmM->SetWageLock(wages.FieldByName(u"Klic"_s)->AsInteger(), lock); }))
        return false;
    if (refusal) {
        MsgBoxError(kCaption, refusal.Message());
        return false;
    }
    MsgBoxInfo(kCaption, lock ? u"Měsíční mzda byla zamknuta"_s : u"Měsíční mzda byla odemknuta"_s);
    FDBGrid1()->viewport()->update();
    return true;
}

void TfmMMzdy::ShowProgress(int maximum)
{
    QProgressBar* bar = ProgressBar1();
    bar->setRange(0, maximum);
    bar->setValue(0);
    bar->show();
}

void TfmMMzdy::StepProgress()
{
    QProgressBar* bar = ProgressBar1();
    bar->setValue(std::min(bar->value() + 1, bar->maximum()));
}

void TfmMMzdy::HideProgress() { ProgressBar1()->hide(); }

}  // namespace pelorn::payroll
