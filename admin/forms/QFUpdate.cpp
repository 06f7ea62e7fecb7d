/*
 * Runs the update wizard and the program-wide calls that open it or search without it. A search
 * fills three offer tables (forms, lists, program parts) in the shared update tables, the pages
 * let the user tick rows, and the run then works on what is ticked. PageIndex is the step: 0
 * settings, 1 to 3 offers, 4 recapitulation and run, 5 waiting for open forms to close, 6 done.
 * NextPage drives the steps, while the log, progress and stop flag live in the wizard's context.
 * The silent search fills the same tables with a context of its own and hands its log to a new
 * wizard.
 */
#include "admin/forms/QFUpdate.h"

#include "admin/forms/QFUpdateGroups.h"
#include "admin/update/QGUpdStartup.h"
#include "data/DataModG.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGUpdateTables.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "framework/QFAbsMdiData.h"
#include "framework/QFMainLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

namespace pelorn::admin {

namespace {

constexpr int kEntityUpdate = data::EntityAktualizace;
const QString kUpdateCaption = QStringLiteral("Aktualizace");
const QString kSection = QStringLiteral("Aktualizace");

// The one open wizard. As a QPointer it turns null by itself when the form is destroyed, so
// callers need only a null test.
QPointer<TfmAktual> g_wizard;

// Returns the folder with its closing slash, or an empty string when the path has no slash.
// "D:\akt\verze.zip" gives "D:/akt/", and "D:\akt" gives "D:/" because the last part always counts
// as a file name. The path is taken by value, so the caller's text keeps its backslashes.
QString FolderPart(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QLabel* Label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

QPushButton* Button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Visibility is set on the fields of the data set and not on the grid, so the source must already
// have its data set and fields. A field missing from columns is hidden but can still be read, as
// UpdateSizeLabels does with "VelikostReport".
TFDBGrid* OfferGrid(const QString& name, dataset::TDataSource* source, const QStringList& columns, QWidget* parent)
{
    auto* grid = new TFDBGrid(parent);
    grid->setObjectName(name);
    grid->SetDataSource(source);
    // Only the tick of a row can be changed.
    for (int i = 0; i < source->DataSet()->FieldCount(); ++i) {
        dataset::TField* field = source->DataSet()->Fields(i);
        field->SetVisible(columns.contains(field->FieldName()));
        grid->SetColumnReadOnly(field->FieldName(), field->FieldName() != QLatin1String("Aktualizovat"));
    }
    return grid;
}

// The sum of an integer expression over the rows (ticked only when asked);
// the current row stays current.
int SumRows(dataset::TMemTable& table, bool tickedOnly, const std::function<int(dataset::TDataSet&)>& value)
{
    // A closed or empty table has no row to remember, so it ends here with 0 before a bookmark is
    // taken.
    if (!table.Active() || table.IsEmpty())
        return 0;
    // The loop moves the table's own cursor. The bookmark brings the row back afterwards, and
    // DisableControls keeps the attached grid from following each step. It must be matched by
    // EnableControls below.
    const auto bookmark = table.GetBookmark();
    table.DisableControls();
    int sum = 0;
    for (table.First(); !table.Eof(); table.Next())
        if (!tickedOnly || table.FieldByName(QStringLiteral("Aktualizovat"))->AsBoolean())
            sum += value(table);
    if (table.BookmarkValid(bookmark))
        table.GotoBookmark(bookmark);
    table.EnableControls();
    return sum;
}

// Prints the number as it is, without dividing: KB(1536) gives "1536 kB". The sizes passed in must
// therefore already be in kilobytes.
QString KB(int n) { return QStringLiteral("%1 kB").arg(n); }

}  // namespace

// Null when no wizard is open.
TfmAktual* ActiveUpdateWizard() { return g_wizard.data(); }

// The context is built from m_folders and not from the parameter, which has been moved from by
// then. This needs m_folders to be declared before m_ctx in the class.
TfmAktual::TfmAktual(data::TGUpdateTables& tables, TUpdateFolders folders, QWidget* parent)
    : TfmAbsMdiPruv(parent),
      m_tables(tables),
      m_folders(std::move(folders)),
      m_ctx(std::make_unique<TUpdateContext>(tables, m_folders))
{
    setObjectName(QStringLiteral("fmAktual"));
    SetCaptionText(QStringLiteral("Aktualizace programu a formulářů"));
    BuildPages();
    resize(640, 460);
    g_wizard = this;
    m_ctx->Log.OnChanged = [this] { SyncLog(); };
    // QProgressBar shows a busy animation when its maximum is 0 and ignores a value above its
    // maximum, so both numbers are limited. Maximum 0 with Position 3 gives a bar of 1 filled to
    // 1.
    m_ctx->Major.OnChanged = [this] {
        pgBarMajor->setMaximum(std::max(m_ctx->Major.Maximum, 1));
        pgBarMajor->setValue(std::min(m_ctx->Major.Position, pgBarMajor->maximum()));
    };
    m_ctx->Minor.OnChanged = [this] {
        pgBarMinor->setMaximum(std::max(m_ctx->Minor.Maximum, 1));
        pgBarMinor->setValue(std::min(m_ctx->Minor.Position, pgBarMinor->maximum()));
    };
    // Shares the lower bar with Minor. When the expected size is unknown (0 or less), the bar
    // keeps its last maximum and the received bytes are cut to it. The bar counts in int, so an
    // expected size of 3,000,000,000 becomes INT_MAX and the received count stops there too.
    m_ctx->OnFileProgress = [this](qint64 received, qint64 expected) {
        if (expected > 0)
            pgBarMinor->setMaximum(static_cast<int>(std::min<qint64>(expected, INT_MAX)));
        pgBarMinor->setValue(static_cast<int>(std::min<qint64>(received, pgBarMinor->maximum())));
    };
    connect(bibStorno, &QPushButton::clicked, this, &TfmAktual::bibStornoClicked);
    // bibStornoClicked decides between interrupting and closing. With the base class handler still
    // connected, one click would run both.
    disconnect(bibStorno, &QPushButton::clicked, this, &TfmAbsMdiPruv::bibStornoClick);
}

TfmAktual::~TfmAktual()
{
    // The tables outlive the wizard. Their callback captures this and the grids point at their
    // data sources, so both ties are cut before the widgets go.
    m_tables.OnSelectionChanged = nullptr;
    for (TFDBGrid* grid : {grForms, grSezn, grPrgs})
        grid->SetDataSource(nullptr);
    // Compared first, because a wizard created later has already put itself into g_wizard and must
    // stay there.
    if (g_wizard == this)
        g_wizard = nullptr;
}

void TfmAktual::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(kEntityUpdate); }

// Builds the widgets first and connects them at the end, so the starting values set here fire no
// handlers. That is why states which depend on each other, such as rbInternet ticked and cbPath
// disabled, are set by hand.
void TfmAktual::BuildPages()
{
    Notebook1 = new QStackedWidget(paMain);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));

    // "Default"
    auto* pDefault = new QWidget;
    pDefault->setObjectName(QStringLiteral("Default"));
    auto* way = new QGroupBox(QStringLiteral("Způsob aktualizace"), pDefault);
    rbAdresar = new QRadioButton(QStringLiteral("Z adresáře"), way);
    rbInternet = new QRadioButton(QStringLiteral("Z internetu"), way);
    rbInternet->setChecked(true);
    cbPath = new QComboBox(way);
    cbPath->setEditable(true);
    cbPath->setEnabled(false);
    btProchazet = Button(QStringLiteral("btProchazet"), QStringLiteral("&Procházet ..."), way);
    edRokAkt = new QLineEdit(way);
    btnDefGr = Button(QStringLiteral("btnDefGr"), QStringLiteral("&Skupiny"), way);
    chkFormsAll = new QCheckBox(QStringLiteral("Obnovit všechny formuláře"), way);
    chkFormsAll->setToolTip(QStringLiteral("Zaškrtněte, pokud chcete aktualizovat všechny formuláře. "));
    chkAktJazVer = new QCheckBox(QStringLiteral("Aktualizovat jazykové verze"), way);
    edInterval = new QLineEdit(way);
    edInterval->setToolTip(
        QStringLiteral("Zadejte počet dnů - interval, po kterém program při spuštění bude "
                       "zjišťovat\r\nnové verze programu. (0 - program nebude zjišťovat nové verze)"));
    laDatAkt = new QLabel(way);
    auto* wayLayout = new QGridLayout(way);
    wayLayout->addWidget(rbAdresar, 0, 0);
    wayLayout->addWidget(rbInternet, 0, 1);
    wayLayout->addWidget(cbPath, 1, 0, 1, 2);
    wayLayout->addWidget(btProchazet, 1, 2);
    wayLayout->addWidget(new QLabel(QStringLiteral("Aktualizovat od roku"), way), 2, 0);
    wayLayout->addWidget(edRokAkt, 2, 1);
    wayLayout->addWidget(new QLabel(QStringLiteral("Vybrané skupiny formulářů"), way), 3, 0);
    wayLayout->addWidget(btnDefGr, 3, 1);
    wayLayout->addWidget(chkFormsAll, 4, 0, 1, 2);
    wayLayout->addWidget(chkAktJazVer, 5, 0, 1, 2);
    wayLayout->addWidget(new QLabel(QStringLiteral("Interval automatické aktualizace"), way), 6, 0);
    wayLayout->addWidget(edInterval, 6, 1);
    wayLayout->addWidget(laDatAkt, 7, 0, 1, 3);
    auto* net = new QGroupBox(QStringLiteral("Připojení k internetu"), pDefault);
    chkProxy = new QCheckBox(QStringLiteral("Použít proxy server"), net);
    edProxyAdr = new QLineEdit(net);
    edProxyPort = new QLineEdit(net);
    auto* netLayout = new QGridLayout(net);
    netLayout->addWidget(chkProxy, 0, 0, 1, 2);
    netLayout->addWidget(new QLabel(QStringLiteral("Adresa"), net), 1, 0);
    netLayout->addWidget(edProxyAdr, 1, 1);
    netLayout->addWidget(new QLabel(QStringLiteral("Port"), net), 2, 0);
    netLayout->addWidget(edProxyPort, 2, 1);
    auto* defLayout = new QVBoxLayout(pDefault);
    defLayout->addWidget(
        Label(QStringLiteral("Tlačítkem Další provedete vyhledání nových součástí programu."), pDefault));
    defLayout->addWidget(way);
    defLayout->addWidget(net);
    defLayout->addStretch();

    // Builds one offer page. The grid and the size label come back through the reference
    // parameters. mark and unmark must be given together or both be null, which leaves the two
    // buttons out.
    auto offerPage = [this](const QString& name, const QString& title, const QString& subtitle, TFDBGrid*& grid,
                            dataset::TDataSource* source, const QStringList& columns, QLabel*& sizeLabel,
                            QPushButton** mark, QPushButton** unmark, const QString& markName,
                            const QString& unmarkName) {
        auto* page = new QWidget;
        page->setObjectName(name);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(Label(title, page));
        if (!subtitle.isEmpty())
            layout->addWidget(Label(subtitle, page));
        grid = OfferGrid(QString(), source, columns, page);
        layout->addWidget(grid, 1);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Ke stažení:"), page));
        sizeLabel = new QLabel(KB(0), page);
        row->addWidget(sizeLabel);
        row->addStretch();
        if (mark) {
            *mark = Button(markName, QStringLiteral("Označit vše"), page);
            *unmark = Button(unmarkName, QStringLiteral("Zrušit vše"), page);
            row->addWidget(*mark);
            row->addWidget(*unmark);
        }
        layout->addLayout(row);
        return page;
    };
    QWidget* pForms = offerPage(
        QStringLiteral("Formulare"), QStringLiteral("Nové a změněné formuláře"),
        QStringLiteral("Vyberte formuláře, které chcete aktualizovat"), grForms, &m_tables.dsSelectDefs,
        {QStringLiteral("Aktualizovat"), QStringLiteral("Nazev"), QStringLiteral("PopisZmen"), QStringLiteral("Verze"),
         QStringLiteral("VelikostAll"), QStringLiteral("DefID"), QStringLiteral("Skupina")},
        laFormSize, &btnFormOzn, &btnFormZrus, QStringLiteral("btnFormOzn"), QStringLiteral("btnFormZrus"));
    grForms->setObjectName(QStringLiteral("grForms"));
    QWidget* pLists =
        offerPage(QStringLiteral("Seznamy"), QStringLiteral("Nové a změněné seznamy"),
                  QStringLiteral("Vyberte seznamy, které chcete aktualizovat"), grSezn, &m_tables.dsSelectLists,
                  {QStringLiteral("Aktualizovat"), QStringLiteral("Caption"), QStringLiteral("Version"),
                   QStringLiteral("PlatiOd"), QStringLiteral("Size"), QStringLiteral("Seznam")},
                  laListSize, &Button1, &Button2, QStringLiteral("Button1"), QStringLiteral("Button2"));
    grSezn->setObjectName(QStringLiteral("grSezn"));
    QWidget* pPrgs = offerPage(
        QStringLiteral("Program"), QStringLiteral("Změněné části programu"), QString(), grPrgs, &m_tables.dsSelectPrgs,
        {QStringLiteral("UpdateName"), QStringLiteral("Version"), QStringLiteral("Size"), QStringLiteral("Comment")},
        laPrgSize, nullptr, nullptr, QString(), QString());
    grPrgs->setObjectName(QStringLiteral("grPrgs"));
    // Program parts are taken or left as a whole through chkAktualPrgs, so this grid has neither a
    // tick column nor the two mark buttons.
    grPrgs->SetReadOnly(true);
    chkAktualPrgs = new QCheckBox(QStringLiteral("Aktualizovat"), pPrgs);
    chkAktualPrgs->setChecked(true);
    chkAktualPrgs->setToolTip(QStringLiteral("Zaškrtněte, pokud chcete aktualizovat program. "));
    pPrgs->layout()->addWidget(chkAktualPrgs);

    auto* pRecap = new QWidget;
    pRecap->setObjectName(QStringLiteral("Aktualizace"));
    auto* recapLayout = new QVBoxLayout(pRecap);
    recapLayout->addWidget(Label(QStringLiteral("Rekapitulace"), pRecap));
    meInfo = new QPlainTextEdit(pRecap);
    meInfo->setObjectName(QStringLiteral("meInfo"));
    meInfo->setReadOnly(true);
    recapLayout->addWidget(meInfo, 1);

    // The order gives the page indexes 0 to 4 that ShowPageByStep relies on. A page added or moved
    // here needs the same change in its table.
    for (QWidget* page : {pDefault, pForms, pLists, pPrgs, pRecap})
        Notebook1->addWidget(page);

    laSumCaption = new QLabel(QStringLiteral("Celkem ke stažení:"), paMain);
    laSumSize = new QLabel(KB(0), paMain);
    pgBarMajor = new QProgressBar(paMain);
    pgBarMinor = new QProgressBar(paMain);
    for (QProgressBar* bar : {pgBarMajor, pgBarMinor}) {
        bar->setTextVisible(false);
        bar->setValue(0);
    }
    auto* sum = new QHBoxLayout;
    sum->addWidget(laSumCaption);
    sum->addWidget(laSumSize);
    sum->addStretch();
    auto* main = new QVBoxLayout(paMain);
    main->addWidget(Notebook1, 1);
    main->addLayout(sum);
    main->addWidget(pgBarMajor);
    main->addWidget(pgBarMinor);

    connect(rbAdresar, &QRadioButton::toggled, this, [this] { cbPath->setEnabled(rbAdresar->isChecked()); });
    connect(chkProxy, &QCheckBox::toggled, this, [this](bool on) {
        edProxyAdr->setEnabled(on);
        edProxyPort->setEnabled(on);
    });
    // The tick box is not a field of the tables, so OnSelectionChanged does not cover it and the
    // sizes are recounted from here.
    connect(chkAktualPrgs, &QCheckBox::toggled, this, [this] { UpdateSizeLabels(); });
    connect(btProchazet, &QPushButton::clicked, this, [this] { btProchazetClick(); });
    connect(btnDefGr, &QPushButton::clicked, this, [this] { btnDefGrClick(); });
    connect(btnFormOzn, &QPushButton::clicked, this, [this] { MarkAll(m_tables.mtSelectDefs, true); });
    connect(btnFormZrus, &QPushButton::clicked, this, [this] { MarkAll(m_tables.mtSelectDefs, false); });
    connect(Button1, &QPushButton::clicked, this, [this] { MarkAll(m_tables.mtSelectLists, true); });
    connect(Button2, &QPushButton::clicked, this, [this] { MarkAll(m_tables.mtSelectLists, false); });
    // A tick in a grid changes the sizes.
    m_tables.OnSelectionChanged = [this] { UpdateSizeLabels(); };
}

// --- settings -----------------------------------------------------------------

void TfmAktual::LoadUpdateSettings()
{
    // PrgParam may be null. The proxy and the language versions are then off, the addresses empty
    // and the interval 1.
    const data::TBoPrgParam* p = data::PrgParam;
    chkProxy->setChecked(p && p->Proxy());
    edProxyAdr->setText(p ? p->ProxyAdr() : QString());
    edProxyPort->setText(p ? p->ProxyPort() : QString());
    // Set directly as well, because toggled fires only on a change: loading "off" into a box that
    // is already off would leave the two fields enabled.
    edProxyAdr->setEnabled(chkProxy->isChecked());
    edProxyPort->setEnabled(chkProxy->isChecked());
    edInterval->setText(QString::number(p ? p->AktualizaceInterval() : 1));
    chkAktJazVer->setChecked(p && p->AktJazVer());
    TExIniFile ini(m_folders.ConfigFileName);
    // The two radio buttons are stored as separate numbers that may contradict each other, and the
    // internet wins. The pair 0 and 1 selects the folder, while 1 and 1, 0 and 0 or a missing
    // section select the internet.
    const bool internet = ini.ReadInteger(kSection, QStringLiteral("rbInternet"), 1) != 0;
    rbInternet->setChecked(internet);
    rbAdresar->setChecked(!internet && ini.ReadInteger(kSection, QStringLiteral("rbAdresar"), 0) != 0);
    if (!rbAdresar->isChecked())
        rbInternet->setChecked(true);
    cbPath->setEnabled(rbAdresar->isChecked());
    const int count = ini.ReadInteger(kSection, QStringLiteral("cbPathit"), 0);
    cbPath->clear();
    // The stored count is limited to ten again on reading, and blank paths are left out, so the
    // list can be shorter than the count says.
    for (int i = 0; i < std::min(10, count); ++i) {
        const QString path = ini.ReadString(kSection, QStringLiteral("cbPathitt%1").arg(i), QString());
        if (!path.isEmpty())
            cbPath->addItem(path);
    }
    // Must come after the list is filled: the first item added to an empty combo box is selected
    // and its text replaces what stands in the edit field.
    cbPath->setEditText(ini.ReadString(kSection, QStringLiteral("cbPath"), QString()));
    // Without a stored value the year before the current one is offered.
    edRokAkt->setText(
        ini.ReadString(kSection, QStringLiteral("edRokAkt"), QString::number(QDate::currentDate().year() - 1)));
    // The server is read here once per wizard. The proxy is set later, before the search and
    // before the run, from what the boxes hold at that moment.
    TUpdateServerSettings server = TUpdateServerSettings::Read(ini);
    m_ctx->Client.SetServer(server);
}

void TfmAktual::SaveUpdateSettings()
{
    if (data::TBoPrgParam* p = data::PrgParam) {
        p->SetProxy(chkProxy->isChecked());
        p->SetProxyAdr(edProxyAdr->text());
        p->SetProxyPort(edProxyPort->text());
        bool ok = false;
        // Text that is not a number is stored as 0, which by the field's hint turns the automatic
        // check off. " 7 " gives 7, "7 dnů" gives 0.
        const int interval = edInterval->text().trimmed().toInt(&ok);
        p->SetAktualizaceInterval(ok ? interval : 0);
        p->SetAktJazVer(chkAktJazVer->isChecked());
        // Also follows the check date that step 0 of NextPage sets without saving.
        p->Save();
    }
    TExIniFile ini(m_folders.ConfigFileName);
    ini.WriteInteger(kSection, QStringLiteral("rbInternet"), rbInternet->isChecked() ? 1 : 0);
    ini.WriteInteger(kSection, QStringLiteral("rbAdresar"), rbAdresar->isChecked() ? 1 : 0);
    ini.WriteString(kSection, QStringLiteral("cbPath"), cbPath->currentText());
    ini.WriteString(kSection, QStringLiteral("edRokAkt"), edRokAkt->text());
    // At most ten remembered paths (indexes 0 to 9).
    const int count = std::min(cbPath->count(), 10);
    // Paths left in the INI from a longer list are not removed. They do no harm, since
    // LoadUpdateSettings stops at this count.
    ini.WriteInteger(kSection, QStringLiteral("cbPathit"), count);
    for (int i = 0; i < count; ++i)
        ini.WriteString(kSection, QStringLiteral("cbPathitt%1").arg(i), cbPath->itemText(i));
    ini.UpdateFile();
}

// --- steps --------------------------------------------------------------------

void TfmAktual::StartWizard()
{
    TfmAbsMdiPruv::StartWizard();
    // Must be set before UpdateButtons: the caption of the Next button and the meaning of Storno
    // are both worked out from LastPage.
    LastPage = 6;
    LoadUpdateSettings();
    UpdateButtons();
    AfterPageChange();
    ReloadLocalFormCatalogue(m_tables, m_folders);
    ReloadLocalListCatalogue(m_tables, m_folders);
}

// Call it after StartWizard, which sets LastPage and loads the settings. With found the wizard
// opens on the first offer page, so the offer tables must already be filled. The log and the
// failed list are copied, and either pointer may be null.
void TfmAktual::StartAtStep(bool found, const QStringList* log, const QStringList* failed)
{
    PageIndex = found ? 1 : 0;
    UpdateButtons();
    if (failed)
        m_ctx->FailedList << *failed;
    if (log) {
        // The lines go straight into the list and not through Log.Add, so the text field is
        // refreshed by hand.
        m_ctx->Log.Lines << *log;
        SyncLog();
    }
}

void TfmAktual::ShowPageByStep()
{
    // Steps 4, 5 and 6 share the recapitulation page, so the log stays in view from the start of
    // the run to its end. The clamp keeps the index inside the table.
    static const int pageOfStep[] = {0, 1, 2, 3, 4, 4, 4};
    Notebook1->setCurrentIndex(pageOfStep[std::clamp(PageIndex, 0, 6)]);
}

void TfmAktual::UpdateButtons()
{
    const int step = PageIndex;
    // Steps 5 and 6 get the closing caption. This comes first because the text for step 4 further
    // down replaces the one set here.
    SetNextCaption(step == LastPage || step == LastPage - 1);
    // Step 6 keeps the page and the buttons as step 5 or the run left them.
    if (step == 6)
        return;
    ShowPageByStep();
    bibZpet->setVisible(step >= 1 && step <= 4);
    bibZpet->setEnabled(step >= 1 && step <= 4);
    const bool sumVisible = step != 5;
    laSumCaption->setVisible(sumVisible);
    laSumSize->setVisible(sumVisible);
    if (step == 4)
        bibDalsi->setText(QStringLiteral("&Aktualizovat"));
}

void TfmAktual::AfterPageChange()
{
    // A time of exactly midnight is shown as a date only, because step 0 stores the start of the
    // day. Without a valid date the label ends after the colon.
    QDateTime last = data::PrgParam ? data::PrgParam->AktualizaceDatumKontroly() : QDateTime();
    QString text = QStringLiteral("Datum poslední aktualizace: ");
    if (last.isValid())
        text += last.time() == QTime(0, 0) ? last.date().toString(QStringLiteral("d.M.yyyy"))
                                           : last.toString(QStringLiteral("d.M.yyyy H:mm:ss"));
    laDatAkt->setText(text);
}

// Returns false when the wizard has been closed or destroyed, and true otherwise, even if the step
// did not advance because forms are still open.
bool TfmAktual::NextPage()
{
    // Long steps and message boxes can handle events, and the wizard may be gone when they return.
    // After each of them self is tested before a member is touched.
    QPointer<TfmAktual> self(this);
    switch (PageIndex) {
        case 0: {
            PageIndex = 1;
            bibDalsi->setEnabled(false);
            bibStorno->setEnabled(false);
            // Stays false when the search throws, so an error leads to step 5, where the log with
            // its text is shown.
            bool found = false;
            try {
                PrepareFormGroups(m_tables, m_folders);
                // The source is remembered here for RunSelectedUpdate, so the run takes its files
                // from where this search looked.
                m_fromFolder = rbAdresar->isChecked();
                m_sourcePath = cbPath->currentText();
                // Set before the search starts, so a search that fails or finds nothing still
                // counts as a check.
                if (data::PrgParam)
                    data::PrgParam->SetAktualizaceDatumKontroly(QDate::currentDate().startOfDay());
                m_ctx->Client.SetProxy({chkProxy->isChecked(), edProxyAdr->text(), edProxyPort->text()});
                found = SearchUpdates(*m_ctx, m_fromFolder, m_sourcePath, chkFormsAll->isChecked(), edRokAkt->text(),
                                      data::PrgParam ? data::PrgParam->AktJazVer() : chkAktJazVer->isChecked());
            } catch (const dataset::EAbort&) {
            } catch (const std::exception& e) {
                m_ctx->Log.Add(QString::fromUtf8(e.what()));
                MsgBoxError(kUpdateCaption, QString::fromUtf8(e.what()));
            }
            if (!self)
                return false;
            bibDalsi->setEnabled(true);
            bibStorno->setEnabled(true);
            UpdateSizeLabels();
            // With nothing found the offer pages and the run are skipped. From step 5 the next
            // click then either reaches step 6, where FinishProgramUpdate returns at once for
            // empty offers, or closes the wizard if forms are open.
            if (!found)
                PageIndex = 5;
            break;
        }
        case 1:
        case 2:
        case 3:
            ++PageIndex;
            break;
        case 4: {
            m_ctx->Log.Add(QString());
            m_ctx->Log.Add(QStringLiteral("Probíhá aktualizace, čekejte prosím"));
            // Storno stays enabled, unlike during the search: PageIndex is still 4 while the
            // update runs, so a click goes to InterruptUpdate.
            bibDalsi->setEnabled(false);
            bibZpet->setEnabled(false);
            bool waiting = false;
            try {
                waiting = RunSelectedUpdate();
            } catch (const dataset::EAbort&) {
            } catch (const std::exception& e) {
                m_ctx->Log.Add(QString::fromUtf8(e.what()));
                MsgBoxError(kUpdateCaption, QString::fromUtf8(e.what()));
            }
            if (!self)
                return false;
            // Step 5 follows only when program parts are prepared and wait for installation. A run
            // without them, or one ended by an exception, goes to step 6.
            PageIndex = waiting ? 5 : 6;
            pgBarMajor->setValue(0);
            pgBarMinor->setValue(0);
            // RunSelectedUpdate clears the flag at its start, so it speaks of this run. After an
            // interruption both buttons stay disabled and Storno is the way out, as the message in
            // InterruptUpdate says.
            if (!m_ctx->StopFlag) {
                bibDalsi->setEnabled(true);
                bibZpet->setEnabled(true);
            }
            break;
        }
        case 5: {
            const bool offersEmpty =
                m_tables.mtSelectDefs.IsEmpty() && m_tables.mtSelectLists.IsEmpty() && m_tables.mtSelectPrgs.IsEmpty();
            // The branches run from the cheapest to the most intrusive: no open forms, nothing to
            // install, asking the user, closing the forms. When the user refuses or a form stays
            // in editing, PageIndex remains 5, so Next can be pressed again.
            if (CountOpenDataWindows() == 0) {
                PageIndex = 6;
                FinishProgramUpdate();
            } else if (offersEmpty) {
                PageIndex = 6;
                CloseWizard(true);
                return false;
            } else if (MsgBoxQuestion(
                           kUpdateCaption,
                           QStringLiteral("Před dokončením aktualizace je potřeba ukončit všechny formuláře. "
                                          "Pokusit se ukončit všechny rozpracované formuláře?"),
                           MB_YESNO | MB_DEFBUTTON2) != IDYES) {
                MsgBoxInfo(QString(),
                           QStringLiteral("Nelze dokončit aktualizaci, pokud jsou otevřené formuláře. Ukončete "
                                          "všechny formuláře a opakujte dokončení aktualizace."));
            } else if (CloseDataWindows()) {
                PageIndex = 6;
                FinishProgramUpdate();
            } else {
                MsgBoxInfo(QString(),
                           QStringLiteral("Nepovedlo se zavřít všechny formuláře. Před dokončením aktualizace "
                                          "ukončete všechny formuláře a proveďte dokončení aktualizace."));
            }
            if (!self)
                return false;
            break;
        }
        default:
            CloseWizard(true);
            return false;
    }
    // At step 6 only the caption changes, and the finished log stays on screen. The next click
    // lands in the default branch and closes the wizard.
    if (PageIndex <= 5) {
        UpdateButtons();
        AfterPageChange();
    } else {
        SetNextCaption(true);
    }
    return true;
}

bool TfmAktual::PriorPage()
{
    if (PageIndex == 0)
        return false;
    // Going back to the settings drops the offers, since the next search may use another source or
    // year. Between the later pages the ticks are kept.
    if (PageIndex == 1) {
        ResetSelection();
        PageIndex = 0;
    } else {
        --PageIndex;
    }
    UpdateButtons();
    AfterPageChange();
    return true;
}

void TfmAktual::bibStornoClicked()
{
    // With LastPage 6 this is step 4, the run. On the other steps Storno closes the wizard at
    // once.
    if (PageIndex == LastPage - 2)
        InterruptUpdate();
    else
        CloseWizard(false);
}

void TfmAktual::FormKeyDown(QKeyEvent* event)
{
    // Escape without modifiers does the same as Storno, so during a run it asks first. Other keys
    // go to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        bibStornoClicked();
        return;
    }
    TfmAbsMdiPruv::FormKeyDown(event);
}

void TfmAktual::InterruptUpdate()
{
    // Asks only when the stop has not been requested yet, with No as the default button. After No
    // the flag is still false and nothing below happens.
    if (!m_ctx->StopFlag && MsgBoxQuestion(kUpdateCaption, QStringLiteral("Chcete přerušit aktualizaci?"),
                                           MB_YESNO | MB_DEFBUTTON2) == IDYES)
        m_ctx->StopFlag = true;
    if (!m_ctx->StopFlag)
        return;
    const QString text = QStringLiteral("Aktualizace byla přerušena. Průvodce aktualizací ukončíte tlačítkem Storno.");
    m_ctx->Log.Add(text);
    MsgBoxInfo(kUpdateCaption, text);
    // An offer row left in editing is given up, so the tables are not stuck in an edit state.
    for (dataset::TMemTable* t : {&m_tables.mtSelectDefs, &m_tables.mtSelectLists, &m_tables.mtSelectPrgs})
        if (t->State() != dataset::TDataSetState::dsBrowse && t->Active())
            t->Cancel();
    m_ctx->StopFlag = true;
    m_ctx->Client.Abort();
    // Moves off step 4 so that the next Storno closes the wizard instead of asking again. If a run
    // is still on the stack, NextPage sets its own step when the run returns.
    PageIndex = LastPage;
}

void TfmAktual::ResetSelection()
{
    pgBarMajor->setValue(0);
    pgBarMinor->setValue(0);
    for (dataset::TMemTable* t : {&m_tables.mtSelectDefs, &m_tables.mtSelectLists, &m_tables.mtSelectPrgs}) {
        // An open edit is cancelled before the table is emptied under it.
        if (t->State() != dataset::TDataSetState::dsBrowse && t->Active())
            t->Cancel();
        t->EmptyTable();
    }
    for (TFDBGrid* grid : {grForms, grSezn, grPrgs}) {
        grid->setEnabled(true);
        grid->viewport()->update();
    }
    UpdateSizeLabels();
}

// Recounts all four labels from the tables. Lists and forms count ticked rows, program parts count
// in full or not at all by chkAktualPrgs. A ticked form of 40, 10 and 5 kB with program parts of
// 200 kB and no list gives 255 kB in total, or 55 kB with the program box off.
void TfmAktual::UpdateSizeLabels()
{
    const int prg =
        chkAktualPrgs->isChecked()
            ? SumRows(m_tables.mtSelectPrgs, false,
                      [](dataset::TDataSet& d) { return d.FieldByName(QStringLiteral("Size"))->AsInteger(); })
            : 0;
    const int lists = SumRows(m_tables.mtSelectLists, true,
                              [](dataset::TDataSet& d) { return d.FieldByName(QStringLiteral("Size"))->AsInteger(); });
    const int forms = SumRows(m_tables.mtSelectDefs, true, [](dataset::TDataSet& d) {
        return d.FieldByName(QStringLiteral("Velikost"))->AsInteger() +
               d.FieldByName(QStringLiteral("VelikostReport"))->AsInteger() +
               d.FieldByName(QStringLiteral("VelikostReportVariants"))->AsInteger();
    });
    laPrgSize->setText(KB(prg));
    laListSize->setText(KB(lists));
    laFormSize->setText(KB(forms));
    laSumSize->setText(KB(prg + lists + forms));
}

void TfmAktual::MarkAll(dataset::TMemTable& table, bool value)
{
    m_tables.MarkAll(table, QStringLiteral("Aktualizovat"), value);
}

bool TfmAktual::RunSelectedUpdate()
{
    // A flag left from an earlier interruption would otherwise still be set for this run.
    m_ctx->StopFlag = false;
    // Settles a row still in editing, so the run works with the ticks as the tables hold them.
    for (dataset::TMemTable* t : {&m_tables.mtSelectDefs, &m_tables.mtSelectLists, &m_tables.mtSelectPrgs})
        t->CheckBrowseMode();
    m_ctx->Client.SetProxy({chkProxy->isChecked(), edProxyAdr->text(), edProxyPort->text()});
    // "D:\akt\verze.zip" gives "D:/akt/2008/". A path without a folder gives the relative "2008/".
    const QString base = FolderPart(m_sourcePath) + QStringLiteral("2008/");
    bool prepared = false;
    RunUpdate(*m_ctx, m_fromFolder, base, chkFormsAll->isChecked(), prepared, chkAktualPrgs->isChecked());
    return prepared;
}

void TfmAktual::FinishProgramUpdate()
{
    if (m_tables.mtSelectDefs.IsEmpty() && m_tables.mtSelectLists.IsEmpty() && m_tables.mtSelectPrgs.IsEmpty())
        return;
    // No instruction file means no program part is waiting, so neither an installation nor a
    // restart is needed.
    if (!QFileInfo::exists(m_folders.UpdPrgsDir() + QString::fromLatin1(kInstructionFile)))
        return;
    MsgBoxInfo(QString(), QStringLiteral("Soubory jsou připraveny k aktualizaci programu. Nyní bude program "
                                         "automaticky ukončen a po provedení aktualizace opět spuštěn."));
    QStringList installed;
    QString error;
    // On failure the text goes to the log and to a message box, and the wizard stays open without
    // a restart.
    if (!InstallProgramParts(m_folders, m_ctx->Client.Server().PublicKey, installed, error)) {
        m_ctx->Log.Add(error);
        MsgBoxError(kUpdateCaption, error);
        return;
    }
    CloseWizard(true);
    // A handler set by the caller replaces the whole default restart below, including the quit.
    if (OnRestart) {
        OnRestart();
        return;
    }
    QThread::msleep(300);
    // The first argument is the program's own path, which startDetached takes separately. Left in,
    // it would reach the new process as an extra parameter.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    QCoreApplication::quit();
}

// Counts the data forms in the MDI area, or 0 without one. "TfmGPoplatnici" is left out here and
// in CloseDataWindows alike: if only one of them skipped it, step 5 could wait for a window that
// is never closed.
int TfmAktual::CountOpenDataWindows()
{
    int n = 0;
    if (QMdiArea* area = shell::MdiArea())
        for (QMdiSubWindow* w : area->subWindowList()) {
            auto* form = qobject_cast<shell::TfmAbsMdiData*>(w->widget());
            if (form && shell::FormClassName(form) != QLatin1String("TfmGPoplatnici"))
                ++n;
        }
    return n;
}

bool TfmAktual::CloseDataWindows()
{
    QMdiArea* area = shell::MdiArea();
    if (!area)
        return true;
    // Walks a copy of the list from its end, because closing a window changes the area's own list.
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        auto* form = qobject_cast<shell::TfmAbsMdiData*>((*it)->widget());
        // Forms in editing are not closed, so unsaved input is left to the user. They are what
        // makes the result false below.
        if (!form || shell::FormClassName(form) == QLatin1String("TfmGPoplatnici") || form->IsEditing())
            continue;
        QPointer<QMdiSubWindow> frame(*it);
        frame->close();
        // Lets the events posted by the close be handled before the next window is tried.
        QCoreApplication::processEvents();
    }
    for (QMdiSubWindow* w : area->subWindowList()) {
        auto* form = qobject_cast<shell::TfmAbsMdiData*>(w->widget());
        if (form && shell::FormClassName(form) != QLatin1String("TfmGPoplatnici") && form->IsEditing())
            return false;
    }
    return true;
}

void TfmAktual::DoneWizard()
{
    // Stops any transfer and unhooks the callback first, so nothing calls into the closing wizard
    // while the settings are written.
    m_ctx->StopFlag = true;
    m_ctx->Client.Abort();
    m_tables.OnSelectionChanged = nullptr;
    try {
        SaveUpdateSettings();
    } catch (const std::exception&) {
        // Settings that cannot be written cost only themselves.
    }
}

void TfmAktual::btProchazetClick()
{
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), cbPath->currentText(),
        QStringLiteral("Komprimované archívy (*.zip);;Textové soubory (*.txt);;Všechny soubory (*.*)"));
    if (file.isEmpty())
        return;
    // The path typed so far moves to the top of the list before the chosen file replaces it, and
    // so it is among the ten that SaveUpdateSettings keeps. A cancelled dialog has already
    // returned and changes nothing.
    cbPath->insertItem(0, cbPath->currentText());
    cbPath->setEditText(file);
}

void TfmAktual::btnDefGrClick()
{
    // After the groups change, the form offers are compared again from the catalogues at hand,
    // without a new search. A year that is not a number is passed as 0.
    ShowFormGroupsDialog(m_tables, m_folders);
    m_tables.mtSelectDefs.DisableControls();
    try {
        CompareFormCatalogues(m_tables, edRokAkt->text().trimmed().toInt(), m_ctx->StopFlag, chkFormsAll->isChecked(),
                              data::PrgParam ? data::PrgParam->AktJazVer() : chkAktJazVer->isChecked());
    } catch (...) {
        // Controls must be enabled on the error path too, otherwise the forms grid would stay
        // frozen after the exception.
        m_tables.mtSelectDefs.EnableControls();
        throw;
    }
    m_tables.mtSelectDefs.EnableControls();
    UpdateSizeLabels();
}

void TfmAktual::SyncLog()
{
    // The whole text is replaced each time, which puts the view back at the top. Moving the cursor
    // to the end brings the newest line into sight.
    meInfo->setPlainText(m_ctx->Log.Lines.join(QLatin1Char('\n')));
    meInfo->moveCursor(QTextCursor::End);
}

// --- program-wide entries ---------------------------------------------------------

namespace {

// Needs data::dmG, which both callers test first. The wizard is started but not shown, so that
// SilentUpdateSearch can still move it to the offers.
TfmAktual* CreateWizard()
{
    auto* form = shell::CreateForm<TfmAktual>(data::dmG->UpdateTables, TUpdateFolders::FromPrgParam());
    form->StartWizard();
    return form;
}

}  // namespace

// True means a wizard was already open and has been brought forward. False covers both a newly
// opened one and none at all.
bool ShowUpdateWizard()
{
    if (TfmAktual* w = ActiveUpdateWizard()) {
        w->ShowAndActivate();
        return true;
    }
    if (!data::dmG)
        return false;
    try {
        TfmAktual* form = CreateWizard();
        form->ShowAndActivate();
    } catch (const dataset::EAbort&) {
    }
    return false;
}

void OpenUpdateWizard()
{
    const QString caption = QStringLiteral("Aktualizace programu");
    // The right is tested here because ShowUpdateWizard does not test it.
    if (data::CurrentUser && !data::CurrentUser->HasRight(kEntityUpdate, data::RightPouzit)) {
        MsgBoxError(caption, QStringLiteral("Nemáte přístupové oprávnění pro %1.").arg(caption));
        return;
    }
    ShowUpdateWizard();
}

void PrepareUpdateAtStart()
{
    if (!data::dmG || !data::PrgParam)
        return;
    // An error in the form groups is reported and goes no further, so the tax calendar is still
    // imported.
    try {
        PrepareFormGroups(data::dmG->UpdateTables, TUpdateFolders::FromPrgParam());
    } catch (const std::exception& e) {
        MsgBoxError(kUpdateCaption, QString::fromUtf8(e.what()));
    }
    ImportTaxCalendarAtStart();
}

bool SilentUpdateSearch()
{
    if (!data::dmG)
        return false;
    data::TGUpdateTables& tables = data::dmG->UpdateTables;
    const TUpdateFolders folders = TUpdateFolders::FromPrgParam();
    // This context lives only until the function returns, while the offers stay in the shared
    // tables. Its log and failed list must therefore be copied into the wizard before the end.
    TUpdateContext ctx(tables, folders);
    ctx.ShowMessages = false;
    {
        TExIniFile ini(folders.ConfigFileName);
        ctx.Client.SetServer(TUpdateServerSettings::Read(ini));
    }
    const data::TBoPrgParam* p = data::PrgParam;
    ctx.Client.SetProxy({p && p->Proxy(), p ? p->ProxyAdr() : QString(), p ? p->ProxyPort() : QString()});
    QString source;
    bool found = false;
    try {
        SearchUpdates(ctx, false, source, false, QString::number(QDate::currentDate().year() - 1), p && p->AktJazVer());
    } catch (const dataset::EAbort&) {
    } catch (const std::exception& e) {
        MsgBoxError(kUpdateCaption, QString::fromUtf8(e.what()));
    }
    // Judged by the tables and not by the result of SearchUpdates, so offers stored before an
    // exception still count.
    found = !tables.mtSelectDefs.IsEmpty() || !tables.mtSelectLists.IsEmpty() || !tables.mtSelectPrgs.IsEmpty();
    if (!found)
        return false;
    if (MsgBoxQuestion(kUpdateCaption,
                       QStringLiteral("Byly nalezeny nové aktualizace. Chcete je nyní nainstalovat?")) == IDYES) {
        // A wizard that is already open is only brought forward and keeps its step.
        if (TfmAktual* w = ActiveUpdateWizard()) {
            w->ShowAndActivate();
        } else {
            try {
                TfmAktual* form = CreateWizard();
                form->StartAtStep(true, &ctx.Log.Lines, &ctx.FailedList);
                // No wizard was listening while the search filled the tables, so the sizes have to
                // be counted once by hand.
                form->UpdateSizeLabels();
                form->ShowAndActivate();
            } catch (const dataset::EAbort&) {
            }
        }
    } else {
        // Refused offers are removed, otherwise a wizard opened later would find them as if it had
        // searched itself. The result is still true: it says that updates were found, not that
        // they were accepted.
        for (dataset::TMemTable* t : {&tables.mtSelectDefs, &tables.mtSelectLists, &tables.mtSelectPrgs})
            t->EmptyTable();
    }
    return found;
}

void RunStartupUpdateCheck()
{
    // Tested once for all the hooks below, which use PrgParam without a test of their own.
    if (!data::PrgParam)
        return;
    TStartupCheckHooks hooks;
    hooks.HasRight = [] { return data::CurrentUser && data::CurrentUser->HasRight(kEntityUpdate, data::RightPouzit); };
    hooks.Interval = [] { return data::PrgParam->AktualizaceInterval(); };
    hooks.LastCheck = [] { return data::PrgParam->AktualizaceDatumKontroly(); };
    // Saved at once, because no wizard need be open here whose closing would save it.
    hooks.SetLastCheck = [](const QDateTime& d) {
        data::PrgParam->SetAktualizaceDatumKontroly(d);
        data::PrgParam->Save();
    };
    hooks.IsInternetConnected = [] { return IsInternetConnected(); };
    hooks.SilentUpdateSearch = [] { return SilentUpdateSearch(); };
    hooks.ShowUpdateWizard = [] { return ShowUpdateWizard(); };
    hooks.AskYes = [](const QString& text) { return MsgBoxQuestion(kUpdateCaption, text) == IDYES; };
    StartupUpdateCheck(hooks);
}

// Also true when there is nothing to do because the data module is missing or its taDane table is
// closed, so true does not prove that anything was imported.
bool ImportTaxCalendarAtStart()
{
    if (!data::dmG || !data::dmG->taDane.Active())
        return true;
    return ImportTaxCalendarUpdate(data::dmG->UpdateTables, TUpdateFolders::FromPrgParam().ProgramDir,
                                   data::dmG->taDane);
}

}  // namespace pelorn::admin
