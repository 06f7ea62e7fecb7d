#pragma once

#include "admin/forms/QFAbsZalohy.h"

#include <QDateTime>

class QLineEdit;
class QSlider;

namespace pelorn::admin {

class TArchivaceItem;

// The backup wizard "Zálohování": the user ticks companies and program-data
// groups and writes them into zip archives, one for everything or one per
// company (and one for the groups). Settings in section "ZalArchi".
class TfmZalArchivace : public TfmAbsZalohy {
    Q_OBJECT
public:
    explicit TfmZalArchivace(QWidget* parent = nullptr);
    ~TfmZalArchivace() override;

    // Every company and group rows before FormCreate (tests); without them
    // the rows are this station's companies and the five groups.
    void SetRows(std::vector<std::unique_ptr<TArchivaceItem>> rows);

    TArchivaceItem* Item(int index) const;
    bool SeparateFiles() const;
    QString DefaultArchiveName() const;
    void RenewArchiveName();
    QString CompanyArchiveName(const QString& folder, const TArchivaceItem& item) const;
    QString ProgramDataArchiveName(const QString& folder) const;
    // The whole run of OK; false when not every expected archive was made.
    bool CreateBackups(int& expected, int& created);
    bool MakeArchive(const QString& fileName, const std::vector<const TArchivaceItem*>& items);
    void CheckData();
    void SetBusy(bool busy);
    void UpdateCompressionControls();
    QString TooManyFilesMessage(const QString& fileName, qsizetype count) const;
    QString CommentHeader() const;
    // The cancel button while work runs: the run stops at its next check.
    void RequestCancel() { m_cancelRequested = true; }

    QSlider* tbPackLevel;
    QCheckBox* ckBlocks;
    QLineEdit* edFirstBlock;
    QLineEdit* edNextBlock;
    QCheckBox* ckVcetneIndexu;
    QCheckBox* ckSamostatneSoubory;
    QPushButton* btOznacitVse;
    QPlainTextEdit* meUserComment;
    QWidget* tsDetaily;
    QLabel* laArchiveFile;
    QProgressBar* pbZipping;

    void StartWizard() override;
    void ShowPage() override;
    void NextPage() override;
    void CancelWizard() override;
    // The current date of the names (tests fix it).
    QDate Today;

protected:
    QString GetIniSection() override { return QStringLiteral("ZalArchi"); }
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    void RowTickChanged(int row) override;
    void fckVsechnyFirmyClick() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void AskRecommendation(bool fromOk, bool* applied);
    void NameEdited();
    void Browse();
    void OznacitVse();
    bool Progress(const QString& label, double done);

    bool m_preparing = false;
    bool m_cancelRequested = false;
    bool m_nameFollowsDefault = true;
    bool m_recommendationAsked = false;
    bool m_savedAllFirmy = false;
    bool m_running = false;
    bool m_rowsGiven = false;
};

// Opens the backup wizard for a user with the right to run it (7050),
// after every data window was closed (refused with "Zálohování dat nelze
// spustit." while one holds an unsaved record); with closeAfter the
// main window closes afterwards (closeMain).
void OpenBackupWizard(bool closeAfter, const std::function<void()>& closeMain = {});

}  // namespace pelorn::admin
