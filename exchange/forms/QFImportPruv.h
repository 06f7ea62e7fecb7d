#pragma once

#include "data/QBoFirma.h"
#include "data/QGConversionRun.h"
#include "exchange/conversion/QCnvCompany.h"
#include "foundation/fand/QGFandCatalog.h"
#include "framework/QFAbsPruv.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace pelorn::data {
class TQParametrHist;
}

namespace pelorn::exchange::forms {

// The older installations the wizard takes companies from.
enum class TImportSourceKind { Pelorn2007 = 0, Pelorn2000 = 1, PelornDos = 2, Vorm = 3 };

// What the wizard needs of the program around it: the company switch and
// the windows. The start-up fills it; tests fill it with their own.
struct TImportWizardEnvironment {
    // Closes every data window; false when one is still open.
    std::function<bool()> CloseDataForms;
    // Makes the company current with its data modules open; false with the
    // reason.
    std::function<bool(int id, QString& error)> OpenFirmaById;
    std::function<void()> CloseFirma;
    // The current company's shared database (its data modules' tables).
    std::function<db::Database*()> SharedDatabase;
    // Data maintenance of the current company; the lines of its protocol
    // (unset: the program's maintenance with re-posting).
    std::function<QStringList()> RunMaintenance;
    // The menus, toolbars and open lists after the conversion.
    std::function<void()> Refresh;
    // The designation question (the save-as dialog of designations).
    std::function<bool(QString& name, const QStringList& names)> AskOznaceni;
    // The folder that stands for an old server path (empty: cancelled).
    std::function<QString(const QString& serverPath)> AskServerFolder;
    // Shows the protocol.
    std::function<void(const QString& caption, const QString& text)> ShowProtocol;
    // The user's INI that takes the old program's settings (unset: the
    // INI of the user at work).
    std::function<QString()> UserIniFile;
};
TImportWizardEnvironment& ImportWizardEnvironment();

// The transfer's view of the program: the company switch of the
// environment, the data modules of the open company and the companies.
class TProgramConversionHost : public conversion::TConversionHost {
public:
    QString Kind = QStringLiteral("P");  // the kind of bookkeeping of new companies
    int CreateCompany(const QString& oznaceni, const QString& nazev, QString& message) override;
    bool OpenCompany(int id, QString& message) override;
    QString CompanyFolder() override { return m_folder; }
    db::Database* SharedDatabase() override;
    data::TdmAbs* Module(const QString& folder) override;
    void CloseCompany() override;
    bool DeleteCompany(int id, QString& message) override;
    QStringList RunMaintenance() override;
    std::vector<data::TdmAbs*> Modules() override;
    // Whether data maintenance runs after each company (otherwise the
    // protocol says that it has to be run).
    bool Maintenance = true;

private:
    QString m_folder;
    // The open company's record, which the ledger's steps fill (name,
    // address, bank account, the books' opening date); stored once the
    // company's data are committed.
    std::unique_ptr<data::TBoFirma> m_firma;
};

// The wizard "Průvodce převodem dat" for one kind of source: the folder
// page (typed, from the history, found by a search or browsed; the version
// test may be skipped) and the company page (the old companies with their
// options). Finishing converts every ticked company into a new company of
// the program through the progress window and shows the protocol.
class TfmImportPruv : public shell::TfmAbsPruv {
    Q_OBJECT
public:
    explicit TfmImportPruv(QWidget* parent = nullptr);
    ~TfmImportPruv() override;

    void Prepare(TImportSourceKind kind);
    TImportSourceKind Kind() const { return m_kind; }
    QString SourceProgramName() const;
    // Whether the folder holds an installation of the wizard's kind.
    bool IsInstallation(const QString& folder) const;

    void NextPage() override;
    void PriorPage() override;
    void CancelWizard() override;
    void ShowPage() override;
    void UpdateWizardButtons() override;

    // The search below the folder of the box (links not followed): every
    // folder holding an installation of the kind is listed.
    void btVyhledatClick();
    void btProchazetClick();
    // Takes the folder (a trailing separator added) as the folder of the
    // history and of the box.
    void SetSourceFolder(const QString& folder);
    void fckVsechnyFirmyClick();
    // The old companies of the company page (keys, shown keys, names).
    const TOldCompanyList& Companies() const { return m_companies; }
    // The protocol of the last finish.
    const QStringList& Protocol() const { return m_protocol; }
    // The folder of the installation (with its trailing "/").
    const QString& SourceFolder() const { return m_folder; }

    QStackedWidget* Notebook;
    QLabel* laVyberSlozky;
    QComboBox* cbDirLRoot;
    QPushButton* btVyhledat;
    QPushButton* btProchazet;
    QListWidget* lbNalezene;
    QCheckBox* chkTestVerze;
    QLabel* laVyberFirmy;
    QListWidget* clbFirmy;
    QWidget* paProgress;
    QLabel* laModul;
    QLabel* laFirma;
    QProgressBar* pbModuly;
    QProgressBar* pbTable;
    QCheckBox* fckJenNeuhrazenePZ;
    QCheckBox* fckDosPrgOdstranitLomitka;
    QCheckBox* fckNastaveniProgramu;
    QCheckBox* fckVsechnyFirmy;
    QCheckBox* fckUdrzba;
    QPushButton* btNapoveda;

protected:
    QString GetIniSection() override { return QStringLiteral("ImportPruv"); }
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;

private:
    data::TQParametrHist& History() const;
    void FillFolderBox();
    bool OpenCatalog();
    // The 2007 edition: the lock files confirmed, its companies read.
    bool OpenOlderEdition();
    void ConvertProgramData();
    void FreeCatalogs();
    void LoadCompanies();
    bool AllFirmyChecked() const;
    bool CanFinish() const;
    void Finish();
    void ConvertFirmy(const QList<int>& chosen);
    bool ConvertOne(int index, int count, TProgramConversionHost& host);
    QString AskDesignation(const QString& key, bool& cancelled);

    TImportSourceKind m_kind = TImportSourceKind::PelornDos;
    QString m_folder;
    std::unique_ptr<TPelorn5xCatalog> m_pelornCatalog;
    std::unique_ptr<TVormCatalog> m_vormCatalog;
    int m_year = 0;
    TOldCompanyList m_companies;
    TOldCompanyList m_olderEditionCompanies;  // read on leaving the folder page
    QHash<QString, int> m_convertedIds;       // old key -> new company, of this finish
    int m_lastConvertedId = -1;               // the company that stays current after the finish
    QString m_lastFailed;                     // a company after it that failed (none open then)
    QList<bool> m_stored;                     // the lines' states "převést všechny" returns to
    std::unique_ptr<data::TQParametrHist> m_histories[4];
    QString m_serverFolder, m_serverPath;  // the folder the user gave for the old server path
    QStringList m_protocol;
    bool m_converting = false;
    bool m_inAllClick = false;
    bool m_companiesLoaded = false;
    data::TConversionRun m_run;
};

// Closes the data windows, runs the wizard for the kind modally and answers
// whether it finished. Checks the right of the import submenu itself.
bool RunImportWizard(TImportSourceKind kind);
// The import commands of the main menu.
void RegisterImportCommands();

}  // namespace pelorn::exchange::forms
