#include "shell/QMainFirma.h"

#include "data/DAbs.h"
#include "data/DataModG.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Storage.h"
#include "reports/data/QRepRun.h"

#include <QDateTime>

namespace pelorn::shell {

TFirmaDatabases::TFirmaDatabases() = default;
TFirmaDatabases::TFirmaDatabases(TFirmaDatabases&&) noexcept = default;
TFirmaDatabases& TFirmaDatabases::operator=(TFirmaDatabases&&) noexcept = default;
TFirmaDatabases::~TFirmaDatabases() = default;

bool OpenFirmaDatabaseFiles(const data::TBoFirma& firma, TFirmaDatabases& databases, QString& errorText)
{
    errorText.clear();
    if (firma.LocalDataDir().isEmpty() || firma.DataDir().isEmpty()) {
        errorText = QStringLiteral("Složka dat firmy \"%1\" není platná.").arg(firma.Adresar());
        return false;
    }
    try {
        auto local = std::make_unique<db::Database>(QStringLiteral("PelornFirmaL"));
        local->setPath(db::storageFile(db::StoragePart::CompanyLocal, firma.LocalDataDir()));
        local->open();
        std::unique_ptr<db::Database> shared = firma.OpenSharedDatabase(false);
        databases.Local = std::move(local);
        databases.Shared = std::move(shared);
        return true;
    } catch (const db::EngineError& e) {
        errorText = e.message();
        return false;
    } catch (const Exception& e) {
        errorText = e.message();
        return false;
    } catch (const std::exception& e) {
        errorText = QString::fromUtf8(e.what());
        return false;
    }
}

TFirmaSwitch::TFirmaSwitch(TFirmaSwitchWindows& windows) : m_windows(windows), m_opener(&OpenFirmaDatabaseFiles) {}

namespace {

// The company's two parts as the reports' description files name them.
void SetReportDatabases(const TFirmaDatabases& databases)
{
    reports::SetReportDatabase(QStringLiteral("PELORNSS"), databases.Shared.get());
    reports::SetReportDatabase(QStringLiteral("PELORNLS"), databases.Local.get());
    try {
        reports::AttachReportWorkDatabase(databases.Shared.get());
    } catch (const db::EngineError&) {
        // Reports then make their work tables in the instance's own work
        // database, without joins to the company's tables.
    }
}

}  // namespace

TFirmaSwitch::~TFirmaSwitch()
{
    SetReportDatabases(TFirmaDatabases());
    // The data modules outlive the main window: they must not keep the
    // databases freed here.
    if (m_firma && data::dmG)
        data::dmG->CloseDataAll();
    if (m_firma)
        data::SetCurrentFirma(nullptr);
}

bool TFirmaSwitch::Refused(data::TBoFirma* firma, QString* errorText)
{
    if (!m_windows.CheckNoUnsavedAgenda())
        return true;
    if (!firma)
        return false;
    data::TBoUser* user = data::CurrentUser;
    QString refusal;
    if (!user || !user->LoggedOn())
        refusal = QStringLiteral("Není přihlášen žádný uživatel.");
    else if (!user->CanOpenFirma(firma->ID()))
        refusal = QStringLiteral("Nemáte přístupové oprávnění k firmě %1.").arg(firma->Nazev());
    if (refusal.isEmpty())
        return false;
    if (errorText)
        *errorText = refusal;
    return true;
}

bool TFirmaSwitch::SetCurrentFirma(std::unique_ptr<data::TBoFirma> firma, QString* errorText, bool storeLastUse)
{
    if (errorText)
        errorText->clear();
    BeginWaitCursor();
    struct EndWait {
        ~EndWait() { EndWaitCursor(); }
    } endWait;

    // A switch under a record being edited would reopen the tables beneath
    // it and lose the record; a company the user may not open stays closed.
    if (Refused(firma.get(), errorText))
        return false;

    const bool given = firma != nullptr;
    if (!given) {
        m_windows.CloseDataWindows();
        m_windows.DestroyFirmaSettingsWindow();
    }

    // The old company's databases stay open until no data module uses them.
    TFirmaDatabases oldDatabases = std::move(m_databases);
    SetReportDatabases(m_databases);
    m_firma = std::move(firma);
    data::SetCurrentFirma(m_firma.get());

    m_windows.CloseAllPreviews();
    m_windows.CloseOfficialFormWindows();

    bool connected = true;
    QString failure;
    if (m_firma) {
        try {
            if (data::dmG)
                data::dmG->SetFirmaKind(true, m_firma->TypOrganizace());
            TFirmaDatabases databases;
            connected = m_opener(*m_firma, databases, failure);
            if (connected) {
                m_databases = std::move(databases);
                if (data::dmG)
                    connected = data::dmG->ChangeDataPathsAll(m_databases.Local.get(), m_databases.Shared.get(), false,
                                                              failure);
            }
            // Labelled once the tables are on the company's data and the
            // kind of bookkeeping is known: a table that had no fields before
            // its first company gets them labelled too.
            if (connected && data::dmG)
                data::dmG->ApplyDisplayLabelsAll();
        } catch (const std::exception& e) {
            // Raised half way, the modules may be on either company's data:
            // the switch ends as a connection failure, which closes them all.
            connected = false;
            failure = QString::fromUtf8(e.what());
        }
        if (connected) {
            data::SetOpenFirmaTemplatesDir(m_firma->TemplatesDir());
        } else {
            const QString text = QStringLiteral("Chyba při připojování dat %1\n%2").arg(m_firma->Nazev(), failure);
            if (errorText)
                *errorText = text;
            // Nothing stays half open: the data windows close and every
            // module is closed below, as when the company is closed.
            m_firma.reset();
            data::SetCurrentFirma(nullptr);
            m_windows.CloseDataWindows();
            m_windows.DestroyFirmaSettingsWindow();
        }
    }
    if (!m_firma) {
        if (data::dmG) {
            data::dmG->CloseDataAll();
            data::dmG->SetFirmaKind(false, QString());
        }
        data::SetOpenFirmaTemplatesDir(QString());
        m_databases = TFirmaDatabases();
    }
    SetReportDatabases(m_databases);
    oldDatabases = TFirmaDatabases();

    Finish();

    if (storeLastUse && m_firma && !m_firma->StoreKdyPouziti(QDateTime::currentDateTime())) {
        // The time of last use only orders the companies; the company is open.
        if (errorText && errorText->isEmpty())
            *errorText = m_firma->LastError();
    }
    return given == (m_firma != nullptr);
}

void TFirmaSwitch::Finish()
{
    m_windows.UpdateCaption();
    for (data::TdmAbs* module : data::TdmAbs::Modules())
        module->FirmaChanged();
    m_windows.FormsFirmaChanged();
    m_windows.UpdateMenus();
}

void TFirmaSwitch::CloseFirma() { SetCurrentFirma(nullptr, nullptr, false); }

}  // namespace pelorn::shell
