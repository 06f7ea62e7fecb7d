/*
 * Runs the window that lists the companies of a station and connects, deletes or opens them,
 * handing creation to the wizard. Creating, connecting and deleting first ask FirmyRightRefusal,
 * where an empty text means allowed. Deleting and opening load the company anew by the selected
 * ID, because the list may be older than the database. After a change the list is reloaded, a row
 * is selected again and NotifyClients tells the rest of the program through the hooks in
 * FirmaEnvironment. The free functions at the end keep a single window, reached through fmFirmy.
 */
#include "company/forms/QFFirmy.h"

#include "company/forms/QFFirmaPruvA.h"
#include "company/forms/QFirmaEnvironment.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "exchange/conversion/QCnvCompany.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <memory>

namespace pelorn::company {

// Becomes null by itself when the window is destroyed, so a plain test of the pointer tells
// whether the window exists.
QPointer<TfmFirmy> fmFirmy;

namespace {

// Handed out by reference so that SetConnectChooser can replace the stored function. It starts
// empty, and DoCopy takes an empty chooser as the sign to ask in its own dialog.
TfmFirmy::TConnectChooser& ConnectChooser()
{
    static TfmFirmy::TConnectChooser chooser;
    return chooser;
}

// Empty while the program parameters do not exist.
QString StationId() { return data::PrgParam ? data::PrgParam->IdStanice() : QString(); }

// Gives -1 when no company is open. Callers act only on IDs above 0, so -1 never matches a company
// they could delete or open.
int OpenFirmaId()
{
    const data::TBoFirma* firma = OpenedFirma();
    return firma ? firma->ID() : -1;
}

}  // namespace

QString FirmyRightRefusal(int rightId)
{
    // The window offers nothing before the logon; the business object
    // checks the right again at every change.
    if (!data::CurrentUser || !data::CurrentUser->LoggedOn())
        return data::TBoUser::RefusalText(rightId, data::EntitySpravceFirem);
    return data::TBoFirmy::RightRefusal(rightId).Message();
}

std::vector<std::pair<QString, int>> ListFirmyToConnect()
{
    std::vector<std::pair<QString, int>> result;
    db::Database& database = data::DbFirmy().Database();
    const QString table = database.requireTable(QStringLiteral("GFIRMY.DB"));
    const QString stationTable = database.requireTable(data::TDbFirma::StationTableName());
    db::SqlBuilder q;
    // Picks shared companies without a row for this station in the station table. A null
    // SitovaData counts as 0 through coalesce, so such a company is not offered. The station ID is
    // cut to kStaniceIdSize before the comparison, so a longer one is matched by its leading
    // characters only.
    q.raw(QStringLiteral("select f.Id, f.Oznaceni from "))
        .ident(table)
        .raw(QStringLiteral(" f where coalesce(f.SitovaData, 0) = "))
        .value(1)
        .raw(QStringLiteral(" and not exists (select 1 from "))
        .ident(stationTable)
        .raw(QStringLiteral(" s where s.FirmaId = f.Id and s.StaniceId = "))
        .value(StationId().left(data::kStaniceIdSize))
        .raw(QStringLiteral(") order by f.Id"));
    db::Statement st = database.prepare(q);
    // The pair holds the designation first and the ID second, the reverse of the order in the
    // select.
    while (st.next())
        result.emplace_back(st.text(1), st.integer(0));
    return result;
}

// Applies to every later DoCopy in the program, not to one window. Passing an empty function
// brings the list dialog back.
void TfmFirmy::SetConnectChooser(TConnectChooser chooser) { ConnectChooser() = std::move(chooser); }

TfmFirmy::TfmFirmy(QWidget* parent) : TfmAbsSpravce(parent)
{
    setObjectName(QStringLiteral("fmFirmy"));
    SetCaptionText(QStringLiteral("Firmy"));
    Label1->setText(QStringLiteral("&Firmy:"));
    btNovy->setText(QStringLiteral("&Nová ..."));
    // The inherited copy action means connecting in this window, which is why DoCopy attaches an
    // existing company and duplicates nothing.
    btZkopirovat->setText(QStringLiteral("&Připojit ..."));
    btPouzit->setText(QStringLiteral("&Otevřít"));
    btVlastnosti->hide();
    cbAutOtevrit = new QCheckBox(QStringLiteral("Aut. otevřít"), btKonec->parentWidget());
    cbAutOtevrit->setObjectName(QStringLiteral("cbAutOtevrit"));
    cbAutOtevrit->setToolTip(QStringLiteral("Otevřít správu klientů po změně firem"));
    // Puts the box directly below the closing button. The cast guards against a parent whose
    // layout is not a vertical box; the checkbox then still exists, so the settings can be read
    // and written.
    if (auto* column = qobject_cast<QVBoxLayout*>(btKonec->parentWidget()->layout()))
        column->insertWidget(column->indexOf(btKonec) + 1, cbAutOtevrit);
}

void TfmFirmy::ReadSettings(TExIniFile& ini)
{
    TfmAbsSpravce::ReadSettings(ini);
    cbAutOtevrit->setChecked(ini.ReadBool(GetIniSection(), QStringLiteral("AutOtevrit"), false));
}

void TfmFirmy::WriteSettings(TExIniFile& ini)
{
    TfmAbsSpravce::WriteSettings(ini);
    ini.WriteBool(GetIniSection(), QStringLiteral("AutOtevrit"), cbAutOtevrit->isChecked());
}

// The FirmyChanged hook runs foreign code that may destroy this window. The QPointer is therefore
// tested before cbAutOtevrit is touched, and the order of the conditions matters. Either hook may
// be unset and is then skipped.
void TfmFirmy::NotifyClients()
{
    QPointer<TfmFirmy> self(this);
    TFirmaEnvironment& env = FirmaEnvironment();
    if (env.FirmyChanged)
        env.FirmyChanged();
    if (self && cbAutOtevrit->isChecked() && env.ShowClientsForm)
        env.ShowClientsForm();
}

TfmFirmy::~TfmFirmy() = default;

void TfmFirmy::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(data::EntitySpravceFirem); }

void TfmFirmy::InitList()
{
    // What a creation or restore killed meanwhile (on this station or
    // another) left goes before the companies are listed.
    data::CleanStaleStages();
    data::DbFirma().CleanStaleFirmaSchemas();
    // Remembering the open company before the list is filled lets SelectRememberedId start on it
    // and not on the first row.
    SetRememberedId(OpenFirmaId());
    ReloadList();
    SelectRememberedId();
    UpdateButtons();
}

// Fills the list from scratch. A failed load is caught here, so callers can go on with whatever
// rows were added, possibly none.
void TfmFirmy::ReloadList()
{
    lbSeznam->clear();
    data::TBoFirmy firmy;
    try {
        firmy.SetFilterAndLoad(true, true, false, StationId());
        for (const auto& [oznaceni, id] : firmy.FillAccessibleOznaceniList(true, true))
            AddItem(oznaceni, id);
    } catch (const std::exception& e) {
        StatusBar1->showMessage(QString::fromUtf8(e.what()));
    }
    // Gives a non-empty list a current row at once. Callers that want a particular company select
    // it afterwards, so this is only the fallback.
    if (lbSeznam->count() > 0 && lbSeznam->currentRow() < 0)
        lbSeznam->setCurrentRow(0);
}

void TfmFirmy::SelectId(int id)
{
    SetRememberedId(id);
    SelectRememberedId();
    UpdateButtons();
}

// The selected ID has to be read before ReloadList, which clears the list and the selection with
// it.
void TfmFirmy::RefreshData()
{
    const int id = GetSelectedId();
    ReloadList();
    SelectId(id);
}

void TfmFirmy::UpdateButtons()
{
    const int id = GetSelectedId();
    btNovy->setEnabled(FirmyRightRefusal(data::RightZalozit).isEmpty());
    btZkopirovat->setEnabled(FirmyRightRefusal(data::RightZalozit).isEmpty());
    // With company 3 open, selecting 3 disables deleting, while selecting 5 enables it for a user
    // holding the right. DoDelete repeats these checks, since the state may change after the
    // buttons were set.
    btSmazat->setEnabled(id > 0 && id != OpenFirmaId() && FirmyRightRefusal(data::RightSmazat).isEmpty());
    btPouzit->setEnabled(id > 0 && static_cast<bool>(FirmaEnvironment().OpenFirma));
    const int openId = OpenFirmaId();
    // Testing openId above 0 keeps the text away when no company is open, even if the selected ID
    // were -1 as well. An empty message clears the previous one.
    StatusBar1->showMessage(openId > 0 && id == openId ? QStringLiteral("Otevřená firma") : QString());
}

// The list is reloaded first, because a company just created or connected has no row to select
// before that. Notifying comes last, as it may end with this window gone.
void TfmFirmy::AfterFirmyChanged(int selectId)
{
    ReloadList();
    SelectId(selectId);
    NotifyClients();
}

void TfmFirmy::DoNew()
{
    if (const QString refusal = FirmyRightRefusal(data::RightZalozit); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        return;
    }
    const int id = ShowNewFirmaWizard();
    // A cancelled wizard returns -1 and the current selection is kept. The list is reloaded and
    // the clients are notified in that case too.
    AfterFirmyChanged(id > 0 ? id : GetSelectedId());
}

void TfmFirmy::DoCopy()
{
    if (const QString refusal = FirmyRightRefusal(data::RightZalozit); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        return;
    }
    std::vector<std::pair<QString, int>> candidates;
    try {
        candidates = ListFirmyToConnect();
    } catch (const std::exception& e) {
        MsgBoxError(QString(), QString::fromUtf8(e.what()));
        return;
    }
    if (candidates.empty()) {
        MsgBoxInfo(QString(), QStringLiteral("Ve sdílených datech není žádná další firma, kterou lze připojit."));
        return;
    }
    QStringList names;
    for (const auto& entry : candidates)
        names.append(entry.first);
    // The chooser sees only the designations. Its index leads back to the ID because names is
    // built in the same order as candidates.
    int index = 0;
    bool chosen = false;
    if (ConnectChooser()) {
        chosen = ConnectChooser()(names, index);
    } else {
        bool ok = false;
        const QString name = QInputDialog::getItem(this, QStringLiteral("Připojit firmu"), QStringLiteral("&Firma:"),
                                                   names, 0, false, &ok);
        index = static_cast<int>(names.indexOf(name));
        chosen = ok;
    }
    // Covers an index out of range from a replaced chooser, and the -1 that indexOf gives for a
    // name not in the list.
    if (!chosen || index < 0 || index >= static_cast<int>(candidates.size()))
        return;
    // The right again: the question may have waited while the user changed.
    if (const QString refusal = FirmyRightRefusal(data::RightZalozit); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        return;
    }
    data::TBoFirmy firmy;
    QString message;
    const int id = firmy.ConnectFirmaById(candidates[static_cast<size_t>(index)].second, message);
    // The message has two meanings: with no valid ID it is the reason of the failure, with a valid
    // one it is a warning about a company that was connected all the same.
    if (id <= 0) {
        if (!message.isEmpty())
            MsgBoxError(QString(), message);
        return;
    }
    if (!message.isEmpty())
        MsgBoxWarning(QString(), message);
    AfterFirmyChanged(id);
}

void TfmFirmy::DoDelete()
{
    const int id = GetSelectedId();
    if (id <= 0)
        return;
    if (const QString refusal = FirmyRightRefusal(data::RightSmazat); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        return;
    }
    if (id == OpenFirmaId()) {
        MsgBoxError(QString(), QStringLiteral("Otevřenou firmu nelze zrušit. Nejprve otevřete jinou firmu."));
        return;
    }
    data::TBoFirmy firmy;
    std::unique_ptr<data::TBoFirma> firma;
    try {
        firma = firmy.LoadFirma(id);
    } catch (const std::exception& e) {
        MsgBoxError(QString(), QString::fromUtf8(e.what()));
        return;
    }
    // The company may have been removed since the list was read. Refreshing drops its stale row.
    if (!firma->Exists()) {
        MsgBoxError(QString(), QStringLiteral("Firma %1 již neexistuje.").arg(GetSelectedName()));
        RefreshData();
        return;
    }
    // Tested before the question, so the user is not asked to confirm a deletion that would then
    // be refused.
    if (!data::IsValidFirmaFolderName(firma->Adresar())) {
        MsgBoxError(QString(), QStringLiteral("Firmu %1 nelze zrušit: název složky dat „%2“ není platný.")
                                   .arg(firma->Oznaceni(), firma->Adresar()));
        return;
    }
    // No is the default button, so pressing Enter by habit deletes nothing.
    if (MsgBoxQuestion(QString(), QStringLiteral("Zrušit firmu %1 na této stanici?").arg(firma->Oznaceni()),
                       MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    try {
        if (!firmy.DeleteFirma(*firma) && firmy.LastRefusal())
            MsgBoxError(QString(), firmy.LastRefusal().Message());
    } catch (const std::exception& e) {
        MsgBoxError(QString(), QString::fromUtf8(e.what()));
    }
    // Runs after a refusal or an exception as well, so the list shows what the database holds now.
    // There is no company to select again, hence -1.
    AfterFirmyChanged(-1);
}

// Opens the selected company through the OpenFirma hook; without that hook nothing happens, and
// UpdateButtons keeps the button disabled. A company already open is not opened a second time.
void TfmFirmy::DoUse()
{
    const int id = GetSelectedId();
    TFirmaEnvironment& env = FirmaEnvironment();
    if (id <= 0 || !env.OpenFirma)
        return;
    if (id == OpenFirmaId()) {
        UpdateButtons();
        return;
    }
    data::TBoFirmy firmy;
    std::unique_ptr<data::TBoFirma> firma;
    try {
        firma = firmy.LoadFirma(id);
    } catch (const std::exception& e) {
        MsgBoxError(QString(), QString::fromUtf8(e.what()));
        return;
    }
    if (!firma->Exists()) {
        MsgBoxError(QString(), QStringLiteral("Firma %1 již neexistuje.").arg(GetSelectedName()));
        RefreshData();
        return;
    }
    // A company whose conversion from older data was cut short (the marker
    // is still in its folder) holds none of the old data: offered for removal.
    if (exchange::conversion::IsConversionUnfinished(firma->DataDir()) &&
        FirmyRightRefusal(data::RightSmazat).isEmpty() &&
        MsgBoxQuestion(QString(),
                       QStringLiteral("Převod dat do firmy %1 nebyl dokončen, firma neobsahuje převedená "
                                      "data.\nChcete firmu smazat?")
                           .arg(firma->Oznaceni()),
                       MB_YESNO) == IDYES) {
        if (!firmy.DeleteFirma(*firma, false) && !firmy.LastRefusal().Message().isEmpty())
            MsgBoxError(QString(), firmy.LastRefusal().Message());
        AfterFirmyChanged(-1);
        return;
    }
    QString error;
    // The loaded company is moved into the hook, so firma must not be used below this line. A
    // failure with an empty error text is passed over without a message.
    if (!env.OpenFirma(std::move(firma), error) && !error.isEmpty())
        MsgBoxError(QString(), error);
    // Done after a failed opening too, so the buttons and the status text match whatever company
    // is open now.
    RefreshData();
    NotifyClients();
}

// False means only that no window existed before: it is returned both for a newly created window
// and for a refused one. Callers that need the window look at fmFirmy.
bool ShowFirmyForm()
{
    if (fmFirmy) {
        fmFirmy->ShowAndActivate();
        return true;
    }
    try {
        fmFirmy = shell::CreateForm<TfmFirmy>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

shell::TfmAbs* FindFirmyForm(const QString& className, bool open)
{
    if (className != shell::FormClassName(&TfmFirmy::staticMetaObject))
        return nullptr;
    // If the creation is refused, fmFirmy stays null and the caller gets null, just as when
    // opening was not asked for.
    if (!fmFirmy && open)
        ShowFirmyForm();
    return fmFirmy;
}

void RefreshFirmyForm()
{
    if (fmFirmy)
        fmFirmy->RefreshData();
}

}  // namespace pelorn::company
