/*
 * Shows the reports as a tree of groups beside the controls that preview, print, edit, copy,
 * rename, restore and delete the selected one. Tree nodes hold raw pointers to records owned by
 * the report groups, so the tree has to be rebuilt once records are added or removed; a listener
 * does it after a reload. Selecting a node leads to UpdateControls, which asks ManagerControls
 * what is allowed and keeps the answer in m_controls, the state the commands test before they act.
 * A run takes its margins from the ini file, not from the spin boxes, so the printer controls are
 * saved before the request is built.
 */
#include "reports/forms/QFSestavy.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/engine/QqrHooks.h"
#include "reports/engine/QqrLayout.h"
#include "reports/engine/QqrXml.h"
#include "reports/forms/QFEditorPredlohy.h"
#include "reports/forms/QFPreview.h"
#include "reports/forms/QFVlastnostiObalky.h"
#include "reports/forms/QqrOutput.h"
#include "reports/forms/QRepActions.h"
#include "framework/QFAskStr.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pelorn::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// The entity and the two rights are the arguments of MayDo: 101 is asked before a preview or
// print, 102 before a command that changes reports or their language version.
constexpr int kReportsEntity = data::EntitySpravceSestav;
constexpr int kRightPrint = 101;
constexpr int kRightChange = 102;
// A tree node carries either a group pointer or a report pointer under these roles, never both.
// Reading the role a node does not have gives a null pointer, and that is how the code tells
// groups from reports. Plain Qt::UserRole holds a report's file name.
constexpr int kGroupRole = Qt::UserRole + 1;
constexpr int kReportRole = Qt::UserRole + 2;

// The QPointer turns null by itself when the window is destroyed, so OpenReportsManager then
// creates a new one instead of using a dead pointer.
QPointer<TfmSestavy>& Manager()
{
    static QPointer<TfmSestavy> manager;
    return manager;
}

// Object name, caption and code of each language. The name is the key by which the menu action is
// found again, and the code is also the name of the language's folder under "JazykoveVerze", so a
// change here must match the folders on disk.
const char* const kLanguages[][3] = {
    {"miLangCZ", "Č&eská", "CZ"},       {"miLangEN", "&Anglická", "EN"}, {"miLangDE", "&Německá", "DE"},
    {"miLangFr", "&Francouzská", "FR"}, {"miLangIt", "&Italská", "IT"},  {"miLangSp", "Š&panělská", "SP"},
    {"miLangSk", "&Slovenská", "SK"},   {"miLangPl", "P&olská", "PL"},
};

}  // namespace

// Keeps to one window: it is created and shown when none exists, and in either case brought to the
// front. The pointer returned is not owned by the caller.
TfmSestavy* OpenReportsManager()
{
    if (!Manager()) {
        Manager() = shell::CreateForm<TfmSestavy>();
        Manager()->show();
    }
    Manager()->ShowAndActivate();
    return Manager();
}

TfmSestavy* ReportsManager() { return Manager(); }

// The order matters. MayDo and PrinterInstalled are set first because RebuildTree ends in
// UpdateControls, which calls both. The tree needs the widgets of BuildWindow and a loaded report
// root. The listener comes last, so the reload made here does not rebuild the tree a second time.
TfmSestavy::TfmSestavy(QWidget* parent) : TfmAbsMdi(parent)
{
    setObjectName(u"fmSestavy"_s);
    // With nobody logged in the answer is no for each right, which leaves the commands that ask
    // for one without effect.
    MayDo = [](int right) { return data::CurrentUser && data::CurrentUser->HasRight(kReportsEntity, right); };
    PrinterInstalled = [] { return !QPrinterInfo::availablePrinterNames().isEmpty(); };
    BuildWindow();
    resize(760, 520);
    SetCaptionText(u"Sestavy"_s);
    if (!ReportRoot())
        BuildReportGroupTree();
    ReloadReportGroups();
    RebuildTree();
    LoadPrinterControls();
    SetReportGroupsReloadedListener([this] { RebuildTree(); });
}

// The listener captures this window, so it must be removed before the window goes; a later reload
// would otherwise call into a destroyed object.
TfmSestavy::~TfmSestavy() { SetReportGroupsReloadedListener({}); }

// Puts the action in m_actions, where Action finds it by name. The empty argument is the hint,
// which this window does not use.
QAction* TfmSestavy::AddAction(const QString& name, const QString& caption, const QKeySequence& key)
{
    return AddWindowAction(this, m_actions, name, caption, {}, key);
}

QAction* TfmSestavy::Action(const QString& name) const { return FindWindowAction(m_actions, name); }

// Creates the widgets, then the actions and the popup menu, then the connections, and fills the
// printer lists last. Because the connections already exist by then, adding the first printer
// makes the list emit a text change that loads that printer's settings.
void TfmSestavy::BuildWindow()
{
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"TreeView1"_s);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setToolTip(u"Seznam sestav.\r\nZákladní sestava je tučně."_s);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setMinimumWidth(300);
    left->addWidget(m_tree, 1);
    m_description = new QLabel(this);
    m_description->setObjectName(u"laPopisSestavy"_s);
    m_description->setWordWrap(true);
    m_description->setMinimumHeight(40);
    left->addWidget(m_description);
    main->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    m_nahled = new QPushButton(u"&Náhled "_s, this);
    m_nahled->setObjectName(u"Nahled"_s);
    m_tisk = new QPushButton(u"&Tisk"_s, this);
    m_tisk->setObjectName(u"Tisk"_s);
    auto* konec = new QPushButton(u"&Zavřít"_s, this);
    konec->setObjectName(u"btKonec"_s);
    buttons->addWidget(m_nahled);
    buttons->addWidget(m_tisk);
    buttons->addWidget(konec);
    right->addLayout(buttons);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"PageControl1"_s);
    auto* sestava = new QWidget;
    sestava->setObjectName(u"tsSestava"_s);
    auto* sl = new QVBoxLayout(sestava);
    auto* period = new QHBoxLayout;
    auto* laOd = new QLabel(u"Ob&dobí"_s, sestava);
    m_datumOd = new QLineEdit(sestava);
    m_datumOd->setObjectName(u"DatumOd"_s);
    laOd->setBuddy(m_datumOd);
    m_datumDo = new QLineEdit(sestava);
    m_datumDo->setObjectName(u"DatumDo"_s);
    period->addWidget(laOd);
    period->addWidget(m_datumOd);
    period->addWidget(new QLabel(u"-"_s, sestava));
    period->addWidget(m_datumDo);
    sl->addLayout(period);
    m_setObdobi = new QPushButton(u"Převzít &sledované období"_s, sestava);
    m_setObdobi->setObjectName(u"btSetObdobi"_s);
    sl->addWidget(m_setObdobi);
    auto* copies = new QHBoxLayout;
    auto* laKopii = new QLabel(u"Počet &kopií"_s, sestava);
    laKopii->setObjectName(u"laPocetKopii"_s);
    m_kopii = new QSpinBox(sestava);
    m_kopii->setObjectName(u"fseKopii"_s);
    m_kopii->setRange(1, 1000);
    laKopii->setBuddy(m_kopii);
    copies->addWidget(laKopii);
    copies->addWidget(m_kopii);
    copies->addStretch();
    sl->addLayout(copies);
    auto* range = new QGroupBox(u" Rozsah tisku "_s, sestava);
    auto* rl = new QVBoxLayout(range);
    m_aktualni = new QRadioButton(u"&Aktuální záznam"_s, range);
    m_aktualni->setObjectName(u"Aktualni"_s);
    m_oznacene = new QRadioButton(u"&Označené"_s, range);
    m_oznacene->setObjectName(u"Oznacene"_s);
    m_vsechny = new QRadioButton(u"V&šechny záznamy"_s, range);
    m_vsechny->setObjectName(u"Vsechny"_s);
    m_podleFiltru = new QRadioButton(u"&Podle filtru tabulky"_s, range);
    m_podleFiltru->setObjectName(u"PodleFiltru"_s);
    for (QRadioButton* b : {m_aktualni, m_oznacene, m_vsechny, m_podleFiltru})
        rl->addWidget(b);
    m_vsechny->setChecked(true);
    sl->addWidget(range);
    m_vychoziTiskarna = new QRadioButton(u"V&ýchozí tiskárna"_s, sestava);
    m_vychoziTiskarna->setObjectName(u"rbRepVychoziTiskarna"_s);
    m_vychoziTiskarna->setChecked(true);
    m_jinaTiskarna = new QRadioButton(u"&Jiná tiskárna"_s, sestava);
    m_jinaTiskarna->setObjectName(u"rbRepJinaTiskarna"_s);
    m_repTiskarny = new QComboBox(sestava);
    m_repTiskarny->setObjectName(u"cbRepTiskarny"_s);
    // Adding the two radio buttons to this widget's layout makes the widget their parent. Radio
    // buttons exclude each other among the children of one parent, so this pair stays independent
    // of other buttons put on the page.
    auto* printerChoice = new QWidget(sestava);
    auto* pl = new QVBoxLayout(printerChoice);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(m_vychoziTiskarna);
    pl->addWidget(m_jinaTiskarna);
    pl->addWidget(m_repTiskarny);
    sl->addWidget(printerChoice);
    m_laOrder = new QLabel(u"T&řídění"_s, sestava);
    m_laOrder->setObjectName(u"laOrder"_s);
    m_order = new QComboBox(sestava);
    m_order->setObjectName(u"cbOrder"_s);
    m_laOrder->setBuddy(m_order);
    sl->addWidget(m_laOrder);
    sl->addWidget(m_order);
    sl->addStretch();
    m_pages->addTab(sestava, u"S&estava"_s);

    auto* tiskarna = new QWidget;
    tiskarna->setObjectName(u"tsTiskarna"_s);
    auto* tl = new QFormLayout(tiskarna);
    m_tiskarny = new QComboBox(tiskarna);
    m_tiskarny->setObjectName(u"cbTiskarny"_s);
    // Printer names (and the text that says there is none) can be long: the
    // lists keep a width of their own, so that the window fits a maximised
    // window of a small screen.
    for (QComboBox* list : {m_tiskarny, m_repTiskarny, m_order}) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(20);
    }
    tl->addRow(u"V&ýchozí tiskárna programu"_s, m_tiskarny);
    m_vlastnosti = new QPushButton(u"V&lastnosti"_s, tiskarna);
    m_vlastnosti->setObjectName(u"btVlastnostiTiskarny"_s);
    tl->addRow(QString(), m_vlastnosti);
    tl->addRow(new QLabel(u"Netisknutelná oblast v mm"_s, tiskarna));
    // Margins may be negative as well as positive: a limit of 297 allows -297 to 297. The object
    // name is passed as Latin-1, so it must stay plain ASCII.
    auto spin = [tiskarna](const char* name, int limit) {
        auto* s = new QSpinBox(tiskarna);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(-limit, limit);
        return s;
    };
    m_horni = spin("HorniOkraj", 297);
    m_spodni = spin("SpodniOkraj", 297);
    m_levy = spin("LevyOkraj", 210);
    m_pravy = spin("PravyOkraj", 210);
    tl->addRow(u"Horní"_s, m_horni);
    tl->addRow(u"Spodní"_s, m_spodni);
    tl->addRow(u"Levý"_s, m_levy);
    tl->addRow(u"Pravý"_s, m_pravy);
    m_umiKopie = new QCheckBox(u"Ovl&adač tiskárny 'umí' kopie"_s, tiskarna);
    m_umiKopie->setObjectName(u"OvladacUmiKopie"_s);
    tl->addRow(m_umiKopie);
    auto* placement = new QGroupBox(u"Menší formáty tisknout"_s, tiskarna);
    auto* pll = new QVBoxLayout(placement);
    m_vpravoNahoru = new QRadioButton(u"vpravo na&horu"_s, placement);
    m_vpravoNahoru->setObjectName(u"rbTiskVpravoNahoru"_s);
    m_vpravoNaStred = new QRadioButton(u"vpravo na s&třed"_s, placement);
    m_vpravoNaStred->setObjectName(u"rbTiskVpravoNaStred"_s);
    m_vlevoDolu = new QRadioButton(u"vlevo dol&ů"_s, placement);
    m_vlevoDolu->setObjectName(u"rbTiskVlevoDolu"_s);
    for (QRadioButton* b : {m_vpravoNahoru, m_vpravoNaStred, m_vlevoDolu})
        pll->addWidget(b);
    tl->addRow(placement);
    m_pages->addTab(tiskarna, u"Tisk&árna"_s);
    right->addWidget(m_pages, 1);
    main->addLayout(right, 1);

    // UpdateControls looks these actions up by name and uses the result without a null test, so a
    // name changed here must be changed there too.
    QAction* nahled = AddAction(u"acNahled"_s, u"&Náhled "_s);
    QAction* tisk = AddAction(u"acTisk"_s, u"&Tisk"_s);
    AddAction(u"acNastaveniTisku"_s, u"N&astavení"_s);
    AddAction(u"acNova"_s, u"Nová &sestava"_s, Qt::Key_Insert);
    QAction* upravit = AddAction(u"acUpravit"_s, u"&Upravit"_s, QKeySequence(Qt::CTRL | Qt::Key_Q));
    QAction* kopie = AddAction(u"acZkopirovat"_s, u"&Zkopírovat"_s);
    QAction* smazat = AddAction(u"acSmazat"_s, u"&Smazat"_s, Qt::Key_Delete);
    QAction* obnovit = AddAction(u"acObnovit"_s, u"Obnov&it"_s);
    QAction* vychozi = AddAction(u"acNastavitVychozi"_s, u"Nastavit ja&ko základní sestavu"_s);
    QAction* rename = AddAction(u"acRename"_s, u"Přejmenovat"_s, Qt::Key_F2);
    AddAction(u"acKonec"_s, u"&Konec"_s);
    connect(nahled, &QAction::triggered, this, [this] { PreviewReport(); });
    connect(tisk, &QAction::triggered, this, [this] { PrintReport(); });
    connect(kopie, &QAction::triggered, this, [this] { CopyReportAsked(); });
    connect(smazat, &QAction::triggered, this, [this] { DeleteReportAsked(); });
    connect(obnovit, &QAction::triggered, this, [this] { RestoreReportAsked(); });
    connect(vychozi, &QAction::triggered, this, [this] { ToggleDefault(); });
    connect(rename, &QAction::triggered, this, [this] { RenameReportAsked(); });
    connect(upravit, &QAction::triggered, this, [this] { EditReportAsked(); });
    // The buttons trigger the actions instead of calling the methods, so a button, a menu item and
    // a shortcut take one path. A disabled action ignores the trigger, which is why UpdateControls
    // sets the state of both.
    connect(m_nahled, &QPushButton::clicked, nahled, &QAction::trigger);
    connect(m_tisk, &QPushButton::clicked, tisk, &QAction::trigger);
    connect(konec, &QPushButton::clicked, this, &QWidget::close);
    connect(m_setObdobi, &QPushButton::clicked, this, &TfmSestavy::TakeMonitoredPeriod);

    m_popup = new QMenu(this);
    m_popup->addActions({nahled, tisk, vychozi});
    m_popup->addSeparator();
    m_popup->addActions({upravit, kopie, rename, smazat, obnovit});
    m_popup->addSeparator();
    m_languages = m_popup->addMenu(u"&Jazyková verze sestav"_s);
    m_languages->menuAction()->setObjectName(u"miJazykovaVerze"_s);
    m_languages->menuAction()->setStatusTip(
        u"Otevře nabídku výběru jazykové verze sestav (v jiné jazykové verzi "
        u"jsou připraveny pouze některé sestavy)"_s);
    for (const auto& l : kLanguages) {
        QAction* a = m_languages->addAction(QString::fromUtf8(l[1]));
        a->setObjectName(QString::fromLatin1(l[0]));
        a->setCheckable(true);
        // The code is copied into the handler, which runs long after the loop variable is gone.
        const QString code = QString::fromLatin1(l[2]);
        connect(a, &QAction::triggered, this, [this, code] { SwitchLanguage(code); });
    }
    // Looked up each time the menu opens, so a language folder added while the program runs
    // appears without a restart. For example, "miLangEN" is visible only if "JazykoveVerze/EN"
    // under the reports folder is a directory.
    connect(m_languages, &QMenu::aboutToShow, this, [this] {
        for (const auto& l : kLanguages)
            if (QAction* a = m_languages->findChild<QAction*>(QString::fromLatin1(l[0])))
                a->setVisible(
                    QFileInfo(QDir(ReportsRootDir()).filePath(u"JazykoveVerze/"_s + QString::fromLatin1(l[2])))
                        .isDir());
    });
    // The node under the mouse is selected before the menu opens. The selection change runs
    // UpdateControls, so the menu items already show what is allowed for that node. A click on
    // empty space keeps the selection.
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (QTreeWidgetItem* item = m_tree->itemAt(p))
            m_tree->setCurrentItem(item);
        m_popup->popup(m_tree->viewport()->mapToGlobal(p));
    });
    // While RebuildTree clears and fills the tree, the current node may change with its record
    // already gone. The flag holds UpdateControls back until the tree is complete.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem*, QTreeWidgetItem*) {
        if (!m_updating)
            UpdateControls();
    });
    // Activating a group node does nothing here, as only report nodes have the report role. The
    // button's state stands for the permission, so a report that may not be previewed is left
    // alone.
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (item && item->data(0, kReportRole).isValid() && m_nahled->isEnabled())
            PreviewReport();
    });
    // The clicked signal comes only from the user. UpdateControls and SetCheckedChoice change
    // these buttons with setChecked, which does not emit it, so they do not set off this handler.
    for (QRadioButton* b : {m_aktualni, m_oznacene, m_vsechny, m_podleFiltru})
        connect(b, &QRadioButton::clicked, this, [this] { UpdateControls(); });
    connect(m_datumOd, &QLineEdit::editingFinished, this, &TfmSestavy::WritePeriod);
    connect(m_datumDo, &QLineEdit::editingFinished, this, &TfmSestavy::WritePeriod);
    // The list is emptied of a choice so that it does not show a printer that will not be used.
    connect(m_vychoziTiskarna, &QRadioButton::clicked, this, [this] { m_repTiskarny->setCurrentIndex(-1); });
    // Choosing another printer with nothing selected in the list starts from the system's default
    // printer. A printer already selected stays.
    connect(m_jinaTiskarna, &QRadioButton::clicked, this, [this] {
        if (m_repTiskarny->currentIndex() < 0)
            m_repTiskarny->setCurrentText(QPrinterInfo::defaultPrinterName());
    });
    // The activated signal is sent for a choice by the user, not for setCurrentIndex.
    // UpdateControls can therefore set the list without switching the report to its own printer.
    connect(m_repTiskarny, &QComboBox::activated, this, [this] { m_jinaTiskarna->setChecked(true); });
    // These signals also fire when LoadPrinterControls sets the values; m_loadingPrinter makes
    // SavePrinterControls ignore them then. A change by the user is written at once, so there is
    // no separate confirmation step.
    for (QSpinBox* s : {m_horni, m_spodni, m_levy, m_pravy})
        connect(s, &QSpinBox::valueChanged, this, &TfmSestavy::SavePrinterControls);
    connect(m_umiKopie, &QCheckBox::toggled, this, &TfmSestavy::SavePrinterControls);
    for (QRadioButton* b : {m_vpravoNahoru, m_vpravoNaStred, m_vlevoDolu})
        connect(b, &QRadioButton::toggled, this, &TfmSestavy::SavePrinterControls);
    // The settings of the printer being left need no saving here, since each edit was written when
    // it was made. By now the list already names the new printer, and a save would go to that
    // one's section.
    connect(m_tiskarny, &QComboBox::currentTextChanged, this, [this] { LoadPrinterControls(); });
    connect(m_vlastnosti, &QPushButton::clicked, this, [this] {
        QPrinter printer(QPrinterInfo::printerInfo(m_tiskarny->currentText()));
        QPageSetupDialog dialog(&printer, this);
        dialog.exec();
    });

    LoadPeriod();
    for (const QString& p : QPrinterInfo::availablePrinterNames()) {
        m_tiskarny->addItem(p);
        m_repTiskarny->addItem(p);
    }
    // The text stands in the list as an item although it is no printer. For this reason loading
    // and saving ask the system for printer names rather than count the items; otherwise the text
    // would become part of an ini section name.
    if (m_tiskarny->count() == 0) {
        m_tiskarny->addItem(qr::NoPrinterText());
        // The list shows its first line; the whole text on pointing at it.
        m_tiskarny->setToolTip(qr::NoPrinterText());
        m_vlastnosti->setEnabled(false);
    } else {
        m_tiskarny->setCurrentText(QPrinterInfo::defaultPrinterName());
    }
    // Adding the first item selected it, so the selection is taken back: index -1 goes with the
    // default printer, which is checked at the start.
    m_repTiskarny->setCurrentIndex(-1);
}

// CompanySource, when set, replaces the open company as the one that decides which groups and
// reports are shown and which report is the default.
TReportCompany TfmSestavy::Company() const { return CompanySource ? CompanySource() : OpenReportCompany(); }

// --- the tree -------------------------------------------------------------------------------

void TfmSestavy::AddGroupNodes(QTreeWidgetItem* parent, TReportGroup* group, bool withGroupNode)
{
    // Walks the group and its subgroups recursively. A null parent means the top level of the
    // tree. Without a group node the reports and subgroups go directly under the parent, which is
    // how the root's content is shown without a line for the root itself.
    const TReportCompany company = Company();
    QTreeWidgetItem* node = parent;
    if (withGroupNode) {
        // Leaving here skips the reports and subgroups too, so a hidden group hides its whole
        // branch, even subgroups that would be shown on their own.
        if (!group->IsShown(company))
            return;
        node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        node->setText(0, group->Caption());
        // The pointer is stored as void* and must be read back as void* and cast to the type that
        // belongs to the role. The node does not own the object and does not keep it alive.
        node->setData(0, kGroupRole, QVariant::fromValue<void*>(group));
    }
    for (const std::unique_ptr<TReportRec>& r : group->Reports()) {
        if (!r->IsShownForCompany(company))
            continue;
        auto* item = node ? new QTreeWidgetItem(node) : new QTreeWidgetItem(m_tree);
        item->setText(0, r->GetTitle());
        item->setData(0, kReportRole, QVariant::fromValue<void*>(r.get()));
        item->setData(0, Qt::UserRole, r->FileName());
    }
    for (const std::unique_ptr<TReportGroup>& g : group->Subgroups())
        AddGroupNodes(node, g.get(), true);
}

void TfmSestavy::PaintNodes()
{
    // Bold marks the default report for the company. Group nodes have no report pointer and come
    // out plain. Bold is also switched off explicitly, so the method can be run again on an
    // existing tree after the default has changed.
    const TReportCompany company = Company();
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        auto* r = static_cast<TReportRec*>((*it)->data(0, kReportRole).value<void*>());
        QFont f = (*it)->font(0);
        f.setBold(r && r->IsDefault(company));
        (*it)->setFont(0, f);
    }
}

void TfmSestavy::RebuildTree(const QString& groupName)
{
    // Raised before clear, because the nodes may still point to records that no longer exist.
    // UpdateControls runs once at the end, when the flag is down again.
    m_updating = true;
    m_tree->clear();
    if (TReportGroup* root = ReportRoot()) {
        // A group that is found is shown alone with its own node; an empty or unknown name gives
        // the whole tree. The old selection is not restored, so callers that need it select again
        // by file name.
        TReportGroup* g = groupName.isEmpty() ? nullptr : root->FindGroup(groupName);
        if (g)
            AddGroupNodes(nullptr, g, true);
        else
            AddGroupNodes(nullptr, root, false);
    }
    PaintNodes();
    m_updating = false;
    UpdateControls();
}

bool TfmSestavy::SelectGroup(const QString& groupName)
{
    // Nodes without children are passed over and the search goes on. The result is false when no
    // node of that name has anything in it.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        auto* g = static_cast<TReportGroup*>((*it)->data(0, kGroupRole).value<void*>());
        if (!g || g->Name() != groupName || (*it)->childCount() == 0)
            continue;
        // If the selection is the group or lies anywhere below it, it stays. Thus a report the
        // user picked in this group is not replaced by the group node.
        for (QTreeWidgetItem* p = m_tree->currentItem(); p; p = p->parent())
            if (p == *it)
                return true;
        m_tree->setCurrentItem(*it);
        (*it)->setExpanded(true);
        return true;
    }
    return false;
}

bool TfmSestavy::SelectReport(const QString& fileName)
{
    // Compares the file name stored in the node, not the one in the record, so code that changes a
    // report's file name has to refresh the node. False means the report is not in the tree, for
    // example because it is not shown for the company.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, kReportRole).isValid() && (*it)->data(0, Qt::UserRole).toString() == fileName) {
            m_tree->setCurrentItem(*it);
            return true;
        }
    return false;
}

TReportRec* TfmSestavy::SelectedReport() const
{
    // Null both when nothing is selected and when a group is selected, so callers need only one
    // test.
    QTreeWidgetItem* item = m_tree->currentItem();
    return item ? static_cast<TReportRec*>(item->data(0, kReportRole).value<void*>()) : nullptr;
}

TReportGroup* TfmSestavy::SelectedGroup() const
{
    // Starts at the selected node and climbs, so a report gives the group it stands in. Null when
    // nothing is selected or when the report stands at the top level without a group node.
    for (QTreeWidgetItem* item = m_tree->currentItem(); item; item = item->parent())
        if (auto* g = static_cast<TReportGroup*>(item->data(0, kGroupRole).value<void*>()))
            return g;
    return nullptr;
}

// --- the controls ------------------------------------------------------------------------------

int TfmSestavy::CheckedChoice() const
{
    // The result is -1 when no button is checked, a state UpdateControls can bring about when no
    // choice is allowed.
    if (m_aktualni->isChecked())
        return skCurrent;
    if (m_oznacene->isChecked())
        return skMarked;
    if (m_podleFiltru->isChecked())
        return skFilter;
    if (m_vsechny->isChecked())
        return skAll;
    return -1;
}

void TfmSestavy::SetCheckedChoice(int kind)
{
    // A kind other than the three named ends at "Vsechny", skAll included.
    QRadioButton* b = kind == skCurrent  ? m_aktualni
                      : kind == skMarked ? m_oznacene
                      : kind == skFilter ? m_podleFiltru
                                         : m_vsechny;
    b->setChecked(true);
    // UpdateControls may call this method again with another choice. The calls end as soon as
    // ManagerControls answers with the choice it was given.
    UpdateControls();
}

void TfmSestavy::LeaveReport()
{
    // Writes under m_currentFile, not under the selected report: when UpdateControls calls this,
    // the selection has already moved on while the controls still hold the values of the report
    // being left. An empty name means there is nothing to store.
    if (!m_currentFile.isEmpty())
        WriteReportPrintKeys(m_currentFile, m_kopii->value(), m_vychoziTiskarna->isChecked(),
                             m_repTiskarny->currentText());
}

void TfmSestavy::UpdateControls()
{
    // Runs in three steps: stores the print choices of the report being left, asks ManagerControls
    // what the new selection allows, and passes the answer on to the widgets. It is the one place
    // where m_controls is filled, so commands that do not call it rely on its last run.
    TReportRec* report = SelectedReport();
    const QString file = report ? report->FullFileName() : QString();
    // This must come before the controls below take the new report's values, or those values would
    // be written to the old report.
    if (file != m_currentFile) {
        LeaveReport();
        m_currentFile = file;
    }
    TManagerContext c;
    c.Report = report;
    c.PrinterInstalled = true;  // the preview and PDF need no printer
    c.MayPrint = MayDo(kRightPrint);
    c.MayChange = MayDo(kRightChange);
    c.Checked = CheckedChoice();
    c.Company = Company();
    m_controls = ManagerControls(c);
    const TManagerControls& m = m_controls;
    // The real printer state is applied apart from ManagerControls, so without a printer the print
    // command and the report's printer choice are disabled while the preview stays available.
    const bool printer = PrinterInstalled();
    m_nahled->setVisible(m.PreviewVisible);
    m_tisk->setVisible(m.PreviewVisible);
    m_nahled->setEnabled(m.Preview);
    m_tisk->setEnabled(m.Print && printer);
    Action(u"acNahled"_s)->setEnabled(m.Preview);
    Action(u"acTisk"_s)->setEnabled(m.Print && printer);
    Action(u"acUpravit"_s)->setVisible(m.EditVisible);
    Action(u"acUpravit"_s)->setEnabled(m.Edit);
    // These commands are shown or hidden together, but each is enabled by its own flag.
    for (const auto& [name, allowed] : {std::pair{"acZkopirovat", m.Copy},
                                        {"acSmazat", m.Delete},
                                        {"acObnovit", m.Restore},
                                        {"acNastavitVychozi", m.SetDefault},
                                        {"acRename", m.Rename}}) {
        QAction* a = Action(QString::fromLatin1(name));
        a->setVisible(m.ChangeVisible);
        a->setEnabled(allowed);
    }
    Action(u"acNastavitVychozi"_s)->setText(m.SetDefaultCaption);
    m_aktualni->setEnabled(m.Current);
    m_oznacene->setEnabled(m.Marked);
    m_vsechny->setEnabled(m.All);
    m_podleFiltru->setEnabled(m.Filter);
    if (report && report != nullptr && m.Copies)
        m_kopii->setValue(m.CopiesValue);
    m_kopii->setEnabled(report && m.Copies);
    m_datumOd->setEnabled(m.PeriodFrom);
    m_datumDo->setEnabled(m.PeriodTo);
    m_vychoziTiskarna->setEnabled(report && m.ReportPrinter && printer);
    m_jinaTiskarna->setEnabled(report && m.ReportPrinter && printer);
    m_repTiskarny->setEnabled(report && m.ReportPrinter && printer);
    if (report && m.ReportPrinter) {
        (m.UseDefaultPrinter ? m_vychoziTiskarna : m_jinaTiskarna)->setChecked(true);
        // findText gives -1 for a printer that is not in the list. Nothing is selected then, and
        // ReportPrinter falls back to the default printer.
        m_repTiskarny->setCurrentIndex(m.UseDefaultPrinter ? -1 : m_repTiskarny->findText(m.Printer));
    }
    QStringList shown;
    for (int i = 0; i < m_order->count(); ++i)
        shown << m_order->itemText(i);
    // The same list keeps the user's choice.
    if (shown != m.Orders) {
        m_order->clear();
        m_order->addItems(m.Orders);
    }
    m_order->setVisible(!m.Orders.isEmpty());
    m_laOrder->setVisible(!m.Orders.isEmpty());
    m_description->setText(m.Description);
    // A choice that is not allowed falls back.
    if (report && m.Checked != c.Checked) {
        if (m.Checked < 0) {
            for (QRadioButton* b : {m_aktualni, m_oznacene, m_vsechny, m_podleFiltru}) {
                // A checked button of an exclusive set ignores setChecked(false), since one of the
                // set has to stay checked. Exclusivity is therefore lifted for the moment of
                // clearing and put back afterwards.
                b->setAutoExclusive(false);
                b->setChecked(false);
                b->setAutoExclusive(true);
            }
        } else {
            SetCheckedChoice(m.Checked);
        }
    }
}

// --- running ------------------------------------------------------------------------------------

QString TfmSestavy::ReportPrinter() const
{
    // The default printer also serves when the other one was asked for but nothing is selected in
    // the list, so an empty selection does not lead to an empty printer name.
    if (m_vychoziTiskarna->isChecked() || m_repTiskarny->currentIndex() < 0)
        return QPrinterInfo::defaultPrinterName();
    return m_repTiskarny->currentText();
}

bool TfmSestavy::RunSelected(bool preview)
{
    // Works out the permissions afresh, because the user's rights or the company may have changed
    // since the last selection. The answer decides whether the run goes on at all.
    UpdateControls();
    TReportRec* report = SelectedReport();
    if (!report || !MayDo(kRightPrint) || !(preview ? m_controls.Preview : m_controls.Print))
        return false;
    // Must precede RequestFromControls, which reads margins and placement from the ini file; a
    // value not written yet would be left out of this run.
    SavePrinterControls();
    LeaveReport();
    const QString printer = ReportPrinter();
    bool printsCopies = true;
    const TPrepareRequest rq = RequestFromControls(printer, printsCopies);
    BeginWaitCursor();
    bool done = false;
    try {
        done = RunManagedReport(*report, preview, rq, printer, m_kopii->value(), printsCopies);
    } catch (const std::exception& e) {
        // The wait cursor ends before the message box opens, so the user does not answer it under
        // a busy cursor. The normal path ends it below.
        EndWaitCursor();
        MsgBoxError(QString(), QString::fromUtf8(e.what()));
        return false;
    }
    EndWaitCursor();
    return done;
}

TPrepareRequest TfmSestavy::RequestFromControls(const QString& printer, bool& printsCopies)
{
    // Collects what a run needs. The printer settings come from the ini section of the given
    // printer, which may differ from the one shown on the printer page; the selection and the
    // period come from the controls. For a printer named "HP1" the section is "Tiskarna HP1".
    TExIniFile ini(GetIniFileName());
    const QString section = u"Tiskarna %1"_s.arg(printer);
    TPrepareRequest rq;
    // With no button checked CheckedChoice gives -1, which is raised to 0 so that the request does
    // not carry a negative kind.
    rq.SelectionKind = std::max(0, CheckedChoice());
    rq.Margins = {ini.ReadInteger(section, u"Left"_s, 10), ini.ReadInteger(section, u"Top"_s, 10),
                  ini.ReadInteger(section, u"Right"_s, 10), ini.ReadInteger(section, u"Bottom"_s, 10)};
    rq.SmallerPlacement = ini.ReadInteger(section, u"MensiFormat"_s, 1);
    rq.DateFrom = QDate::fromString(m_datumOd->text().trimmed(), u"d.M.yyyy"_s);
    rq.DateTo = QDate::fromString(m_datumDo->text().trimmed(), u"d.M.yyyy"_s);
    // A date counts only if it parses as day.month.year and its field is enabled. "1.3.2024" in an
    // enabled field makes the limit active, while "1.3." is invalid and leaves it off without a
    // message.
    rq.FromActive = rq.DateFrom.isValid() && m_datumOd->isEnabled();
    rq.ToActive = rq.DateTo.isValid() && m_datumDo->isEnabled();
    if (m_order->isVisible())
        rq.OrderBy = m_order->currentText();
    // Returned through the reference because it is no part of the request: it tells the caller
    // whether the printer makes the copies itself. A printer with no stored setting counts as able
    // to.
    printsCopies = ini.ReadBool(section, u"UmiKopie"_s, true);
    return rq;
}

bool TfmSestavy::PreviewReport() { return RunSelected(true); }

bool TfmSestavy::EditReportAsked()
{
    // Prepares the report for design, opens the template editor over its datasets and refreshes
    // the tree node afterwards. BeginPrepare and EndPrepare enclose the work, and the editor runs
    // between them.
    UpdateControls();
    TReportRec* report = SelectedReport();
    if (!report || !MayDo(kRightChange) || !m_controls.Edit)
        return false;
    SavePrinterControls();
    LeaveReport();
    // An envelope's properties first; only "Upravit" goes on to the template.
    if (report->IsEnvelope() && !AskEnvelopeProperties(GetIniFileName()))
        return false;
    // Tested before BeginPrepare, so that a preparation already going on, such as one held by an
    // open preview, is not started a second time.
    if (report->Preparing()) {
        MsgBoxInfo(QString(), u"Příprava sestavy %1 právě probíhá, prosím vyčkejte."_s.arg(report->GetTitle()));
        return false;
    }
    bool printsCopies = true;
    TPrepareRequest rq = RequestFromControls(ReportPrinter(), printsCopies);
    // The request is made as for a run and then changed for design: the whole selection is taken
    // whatever button is checked.
    rq.Purpose = rpDesign;
    rq.SelectionKind = skAll;
    QString error;
    bool saved = false;
    BeginWaitCursor();
    report->BeginPrepare();
    try {
        if (report->Prepare(rq)) {
            // An empty name means the report has no template file. The run's own template is
            // edited then, and both the backup and the work after the edit are skipped.
            const QString templateFile = report->ReadTemplateFile();
            // The one-time backup; the edit goes on without it.
            if (!templateFile.isEmpty()) {
                const QString backupError = BackupTemplate(*report);
                if (!backupError.isEmpty())
                    MsgBoxError(QString(), backupError);
            }
            // The template as stored: the run's changes after loading
            // (margins, the selection's caption, logos) stay out of it.
            const qr::TQrReport t =
                templateFile.isEmpty() ? *qr::LoadRunTemplate(*report) : qr::LoadTemplateFile(templateFile);
            // The sources refer to the prepared run, so they live in this block and are gone
            // before EndPrepare is called.
            qr::TQrDataSources sources;
            qr::AddRunDataSources(*report, sources);
            // The normal cursor is back while the user works in the editor. The wait cursor is
            // started again afterwards to match the EndWaitCursor that follows the try block.
            EndWaitCursor();
            saved = EditReportTemplate(t, templateFile, &sources);
            BeginWaitCursor();
            if (!templateFile.isEmpty())
                error = AfterTemplateEdited(*report);
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // Reached after a failure too, since the handler above only keeps the message. Without it the
    // report would go on counting as being prepared and could not be edited again.
    report->EndPrepare();
    EndWaitCursor();
    // ReportRenamed stands first on purpose: the && would skip it if saved were tested before it,
    // and the node and controls would not be refreshed after an edit left without saving.
    return ReportRenamed(*report, error) && saved;
}
bool TfmSestavy::PrintReport() { return RunSelected(false); }

void TfmSestavy::PreviewDefaultReport()
{
    // The button's state is the last answer of UpdateControls, so the caller gets a message
    // instead of a command that silently does nothing.
    if (m_nahled->isEnabled())
        PreviewReport();
    else
        MsgBoxInfo(QString(), u"Náhled nelze zobrazit"_s);
}

void TfmSestavy::PrintDefaultReport()
{
    if (m_tisk->isEnabled())
        PrintReport();
    else
        MsgBoxInfo(QString(), u"Sestavu nelze vytiskout"_s);
}

bool TfmSestavy::HasDefaultReport() { return m_nahled->isEnabled(); }

void TfmSestavy::FirmaChanged()
{
    // The listener rebuilds the tree; the period is the user's of this start.
    ReloadReportGroups();
    LoadPeriod();
}

void TfmSestavy::ReloadContents() { FirmaChanged(); }

// --- file commands ---------------------------------------------------------------------------------

bool TfmSestavy::CopyReportAsked()
{
    // Uses m_controls as the last UpdateControls left it. A group node gives a null report and
    // ends here.
    TReportRec* report = SelectedReport();
    if (!report || !MayDo(kRightChange) || !m_controls.Copy)
        return false;
    QString base = report->BaseName(), title = report->Title();
    // Lets the group propose a name for the copy; the title is then offered in the dialog, and
    // leaving the dialog without confirming creates nothing.
    if (report->Group())
        report->Group()->MakeCopyName(base, title);
    if (!shell::AskReportCopyName(title))
        return false;
    QString newName;
    const QString error = CopyReport(*report, title, newName);
    // Rebuilt even after an error, before the message is shown, so the tree matches the groups in
    // either case. The selection is lost by this, which is why the copy is then looked up by its
    // new file name.
    RebuildTree();
    if (!error.isEmpty()) {
        MsgBoxError(QString(), error);
        return false;
    }
    return SelectReport(newName);
}

bool TfmSestavy::RenameReportAsked()
{
    TReportRec* report = SelectedReport();
    if (!report || !MayDo(kRightChange) || !m_controls.Rename)
        return false;
    // The dialog starts from the present title. The file name can change with the title, so the
    // report is found again by the name RenameReport returns.
    QString title = report->Title();
    if (!shell::AskReportCopyName(title))
        return false;
    QString newName;
    const QString error = RenameReport(*report, title, newName);
    RebuildTree();
    if (!error.isEmpty()) {
        MsgBoxError(QString(), error);
        return false;
    }
    return SelectReport(newName);
}

bool TfmSestavy::DeleteReportAsked()
{
    TReportRec* report = SelectedReport();
    if (!report || !MayDo(kRightChange) || !m_controls.Delete)
        return false;
    if (MsgBoxQuestion(QString(), u"Opravdu chcete smazat sestavu \n%1?"_s.arg(report->Title()), MB_YESNO) != IDYES)
        return false;
    // Without this, the UpdateControls in RebuildTree would see the selection change and have
    // LeaveReport write print keys for the report just deleted.
    m_currentFile.clear();
    // Ownership passes from the group to this method, and DeleteReport works on it from there. The
    // tree node still holds the bare pointer until RebuildTree, so nothing in between may read the
    // selection.
    std::unique_ptr<TReportRec> taken = report->Group()->RemoveReport(report);
    const QString error = DeleteReport(taken);
    RebuildTree();
    if (!error.isEmpty())
        MsgBoxError(QString(), error);
    return error.isEmpty();
}

bool TfmSestavy::RestoreReportAsked()
{
    TReportRec* report = SelectedReport();
    if (!report || !MayDo(kRightChange) || !m_controls.Restore)
        return false;
    // The tree is not rebuilt here; the node stays selected and ReportRenamed brings it up to
    // date.
    return ReportRenamed(*report, RestoreReport(*report));
}

bool TfmSestavy::ReportRenamed(const TReportRec& report, const QString& error)
{
    // Expects the report to be the selected one, as its file name is written to the current node.
    // Keeping the stored name up to date lets SelectReport find the node later. The refresh also
    // happens after an error, before the message is shown.
    if (QTreeWidgetItem* item = m_tree->currentItem())
        item->setData(0, Qt::UserRole, report.FileName());
    PaintNodes();
    UpdateControls();
    if (!error.isEmpty())
        MsgBoxError(QString(), error);
    return error.isEmpty();
}

bool TfmSestavy::ToggleDefault()
{
    TReportRec* report = SelectedReport();
    if (!report || !MayDo(kRightChange) || !m_controls.SetDefault)
        return false;
    // The command is a switch: a report that is the default for the company loses the mark,
    // another one gains it.
    const bool on = !report->IsDefault(Company());
    // The group keeps one default report per kind.
    if (on && report->Group())
        for (const std::unique_ptr<TReportRec>& other : report->Group()->Reports())
            if (other.get() != report && other->IsDefault(Company()))
                other->SetDefault(Company(), false);
    const bool changed = report->SetDefault(Company(), on);
    if (changed && report->Group())
        report->Group()->SetDefaultReport(on ? report : nullptr);
    // Several records may have been changed, not just the selected one, so the file names are read
    // again for all report nodes and not only for the current one.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (auto* r = static_cast<TReportRec*>((*it)->data(0, kReportRole).value<void*>()))
            (*it)->setData(0, Qt::UserRole, r->FileName());
    PaintNodes();
    UpdateControls();
    return changed;
}

bool TfmSestavy::SwitchLanguage(const QString& code)
{
    if (!MayDo(kRightChange))
        return false;
    int kept = 0;
    BeginWaitCursor();
    bool switched = false;
    try {
        switched = SwitchReportLanguage(ReportsRootDir(), code, kept);
    } catch (const std::exception& e) {
        EndWaitCursor();
        MsgBoxError(QString(), QString::fromUtf8(e.what()));
        return false;
    }
    EndWaitCursor();
    // The menu actions do not exclude each other, so the marks are set by hand. After a successful
    // switch to "EN" only "miLangEN" is checked and the mark of the previous language is removed.
    for (const auto& l : kLanguages)
        if (QAction* a = m_languages->findChild<QAction*>(QString::fromLatin1(l[0])))
            a->setChecked(switched && QString::fromLatin1(l[2]) == code);
    if (switched && kept > 0)
        MsgBoxInfo(QString(), KeptReportsText(kept));
    return switched;
}

void TfmSestavy::TakeMonitoredPeriod()
{
    // The dates start out invalid. If the data module does not exist or its company table is not
    // open, both fields are emptied and stored as empty.
    QDate from, to;
    if (ledger::dmL && ledger::dmL->taFirma.Active()) {
        from = ledger::dmL->taFirma.FieldByName(u"SledovaneObdobiOd"_s)->AsDateTime().date();
        to = ledger::dmL->taFirma.FieldByName(u"SledovaneObdobiDo"_s)->AsDateTime().date();
    }
    m_datumOd->setText(from.isValid() ? CzechDateText(from) : QString());
    m_datumDo->setText(to.isValid() ? CzechDateText(to) : QString());
    // Called directly because setText does not emit editingFinished, the signal that stores what
    // the user types.
    WritePeriod();
}

void TfmSestavy::LoadPeriod()
{
    // Each stored date is parsed and written out again, so text that is not a valid date shows as
    // an empty field and a valid one in the common Czech form.
    TExIniFile ini(GetIniFileName());
    const QDate from = QDate::fromString(ini.ReadString(u"RozsahTisku"_s, u"DatumOd"_s, QString()), u"d.M.yyyy"_s);
    const QDate to = QDate::fromString(ini.ReadString(u"RozsahTisku"_s, u"DatumDo"_s, QString()), u"d.M.yyyy"_s);
    m_datumOd->setText(from.isValid() ? CzechDateText(from) : QString());
    m_datumDo->setText(to.isValid() ? CzechDateText(to) : QString());
}

void TfmSestavy::FormActivate()
{
    TfmAbsMdi::FormActivate();
    // Another window may have set the period meanwhile ("Období tisku").
    LoadPeriod();
}

void TfmSestavy::WritePeriod()
{
    // Stores the text as typed, without checking it. An invalid date is dropped by the next
    // LoadPeriod.
    TExIniFile ini(GetIniFileName());
    ini.WriteString(u"RozsahTisku"_s, u"DatumOd"_s, m_datumOd->text().trimmed());
    ini.WriteString(u"RozsahTisku"_s, u"DatumDo"_s, m_datumDo->text().trimmed());
    ini.UpdateFile();
}

// --- the printer page ---------------------------------------------------------------------------------

void TfmSestavy::LoadPrinterControls()
{
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        return;
    // Each value set below emits a signal that calls SavePrinterControls, with the list already
    // naming the new printer. Going from a printer with left margin 10 to one with top 5 and left
    // 20, setting the top would at once write the old 10 over the stored 20. The flag prevents
    // this.
    m_loadingPrinter = true;
    TExIniFile ini(GetIniFileName());
    const QString s = u"Tiskarna %1"_s.arg(m_tiskarny->currentText());
    m_horni->setValue(ini.ReadInteger(s, u"Top"_s, 10));
    m_levy->setValue(ini.ReadInteger(s, u"Left"_s, 10));
    m_pravy->setValue(ini.ReadInteger(s, u"Right"_s, 10));
    m_spodni->setValue(ini.ReadInteger(s, u"Bottom"_s, 10));
    m_umiKopie->setChecked(ini.ReadBool(s, u"UmiKopie"_s, true));
    const int placement = ini.ReadInteger(s, u"MensiFormat"_s, 2);
    // The buttons exclude each other, so checking the right one clears the one before it, and
    // clearing the checked one by itself has no effect. A stored 0 matches none of them and leaves
    // the present choice.
    m_vpravoNahoru->setChecked(placement == 1);
    m_vpravoNaStred->setChecked(placement == 2);
    m_vlevoDolu->setChecked(placement == 3);
    m_loadingPrinter = false;
}

void TfmSestavy::SavePrinterControls()
{
    // Does nothing while the controls are being loaded, or without a printer, when the list holds
    // only the explaining text.
    if (m_loadingPrinter || QPrinterInfo::availablePrinterNames().isEmpty())
        return;
    TExIniFile ini(GetIniFileName());
    const QString s = u"Tiskarna %1"_s.arg(m_tiskarny->currentText());
    ini.WriteInteger(s, u"Top"_s, m_horni->value());
    ini.WriteInteger(s, u"Left"_s, m_levy->value());
    ini.WriteInteger(s, u"Right"_s, m_pravy->value());
    ini.WriteInteger(s, u"Bottom"_s, m_spodni->value());
    ini.WriteBool(s, u"UmiKopie"_s, m_umiKopie->isChecked());
    // The values 1 to 3 are the ones LoadPrinterControls reads back; 0 stands for no button
    // checked.
    ini.WriteInteger(s, u"MensiFormat"_s,
                     m_vpravoNahoru->isChecked()    ? 1
                     : m_vpravoNaStred->isChecked() ? 2
                     : m_vlevoDolu->isChecked()     ? 3
                                                    : 0);
    ini.UpdateFile();
}

// --- settings and closing ---------------------------------------------------------------------------

void TfmSestavy::ReadSettings(TExIniFile& ini)
{
    TfmAbsMdi::ReadSettings(ini);
    const QString s = GetIniSection();
    m_description->setMinimumHeight(ini.ReadInteger(s, u"paPopisSestavy"_s, 40));
    m_pages->setCurrentIndex(ini.ReadInteger(s, u"PageControl1"_s, 0));
    // Setting the buttons from code does not emit clicked, so the controls are not worked out
    // again here. A stored false cannot clear a button that is the checked one of the set.
    m_aktualni->setChecked(ini.ReadBool(s, u"Aktualni"_s, false));
    m_oznacene->setChecked(ini.ReadBool(s, u"Oznacene"_s, false));
    m_podleFiltru->setChecked(ini.ReadBool(s, u"PodleFiltru"_s, false));
    // Only a true is applied. If all four are stored as false, because no choice was allowed at
    // the time of saving, the button checked before stays.
    if (ini.ReadBool(s, u"Vsechny"_s, true))
        m_vsechny->setChecked(true);
    for (const char* l : {"miLangCZ", "miLangEN", "miLangDE"})
        if (QAction* a = m_languages->findChild<QAction*>(QString::fromLatin1(l)))
            a->setChecked(ini.ReadBool(s, QString::fromLatin1(l), false));
}

void TfmSestavy::WriteSettings(TExIniFile& ini)
{
    TfmAbsMdi::WriteSettings(ini);
    const QString s = GetIniSection();
    // Uses the same keys as ReadSettings, so a key changed in one must be changed in the other.
    ini.WriteInteger(s, u"paPopisSestavy"_s, m_description->minimumHeight());
    ini.WriteInteger(s, u"PageControl1"_s, m_pages->currentIndex());
    ini.WriteBool(s, u"Aktualni"_s, m_aktualni->isChecked());
    ini.WriteBool(s, u"Oznacene"_s, m_oznacene->isChecked());
    ini.WriteBool(s, u"Vsechny"_s, m_vsechny->isChecked());
    ini.WriteBool(s, u"PodleFiltru"_s, m_podleFiltru->isChecked());
    for (const char* l : {"miLangCZ", "miLangEN", "miLangDE"})
        if (QAction* a = m_languages->findChild<QAction*>(QString::fromLatin1(l)))
            ini.WriteBool(s, QString::fromLatin1(l), a->isChecked());
}

void TfmSestavy::closeEvent(QCloseEvent* event)
{
    // Stores the printer page and the report's print choices while the widgets still hold them.
    // The name is then cleared so that a later UpdateControls does not write the same report
    // again; if the window stays open, the next one simply takes the selected report as new.
    SavePrinterControls();
    LeaveReport();
    m_currentFile.clear();
    TfmAbsMdi::closeEvent(event);
}

}  // namespace pelorn::reports
