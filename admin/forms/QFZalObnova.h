#pragma once

#include "admin/data/QGObnova.h"
#include "admin/forms/QFAbsZalohy.h"

class QListWidget;

namespace pelorn::admin {

// The restore wizard "Obnova": reads a backup archive, refuses one of
// another major version or of a storage it cannot read, lists its companies
// and groups and restores the ticked ones (groups first, then companies),
// with a step list showing the running, done and failed steps. Settings in
// section "ZalObnov".
class TfmZalObnova : public TfmAbsZalohy, private TObnovaPrompts {
    Q_OBJECT
public:
    explicit TfmZalObnova(QWidget* parent = nullptr);
    ~TfmZalObnova() override;

    // Reads the archive named in the name box; without force nothing
    // happens when that archive was read already.
    void LoadArchive(bool force);
    void ResetArchive();
    // The whole restore; true when everything ticked was restored.
    bool Restore();
    TZalohaObsah& Obsah() { return m_obsah; }
    // The message the restore ended with (for the final box).
    const QString& FinalText() const { return m_finalText; }

    void MarkStepRunning(int index);
    void MarkStepDone(int index);
    void MarkStepFailed(int index);

    QPushButton* btNacist;
    QCheckBox* ckNoAskToOverwrite;
    QCheckBox* ckObnovitJakoSdilene;
    QListWidget* lbPrubeh;
    QLabel* laProbiha;
    QLabel* laUnzippedFile;
    QProgressBar* pbZipping;
    QProgressBar* pbMakeDB;

    void StartWizard() override;
    void ShowPage() override;
    void NextPage() override;
    void CancelWizard() override;

protected:
    QString GetIniSection() override { return QStringLiteral("ZalObnov"); }
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    void RowTickChanged(int row) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // --- the restore's questions and reports ---
    int AskOverwrite(const QString& text) override;
    int AskRestoreMode(const QString& name, bool isShared) override;
    bool AskNewFirmaName(data::TBoFirmy& list, QString& name) override;
    void StepRunning(int index) override { MarkStepRunning(index); }
    void StepDone(int index) override { MarkStepDone(index); }
    void StepFailed(int index) override { MarkStepFailed(index); }
    bool Progress(int step, int subStep, const QString& table, int total) override;
    bool AbortRequested() override { return m_abortRequested; }
    void ProcessMessages() override;
    void CloseAllDataSets() override;
    void ReopenDataSets() override;
    void AfterUserSettings() override;

    void NameChanged();
    void Browse();

    TZalohaObsah m_obsah;
    TObnova* m_run = nullptr;  // not owned; the restore while it runs
    QString m_loadedName;
    QString m_finalText;
    QStringList m_stepCaptions;
    bool m_recommendationAsked = false;
    bool m_running = false;
    bool m_abortRequested = false;
};

// Opens the restore wizard for a user with the right to run it (7060),
// after every data window was closed.
void OpenRestoreWizard();

}  // namespace pelorn::admin
