#pragma once

#include "framework/QFAbsDbNvg.h"

#include <QList>
#include <QPointer>

namespace pelorn {
class TFDBEdit;
}

namespace pelorn::documents::forms {

// The closing operations of single-entry books by series of agenda "UO";
// any other kind of bookkeeping closes the window.
class TfmCUzavOp : public shell::TfmAbsDbNvg {
    Q_OBJECT
public:
    explicit TfmCUzavOp(QWidget* parent = nullptr);
    void InitAccessEntity() override;
    void FirmaChanged() override;
    QString GetReportGroup() override { return QStringLiteral("UzaverkoveOperace"); }
    void RefreshNavigatorFor(TFTable* table) override;
    void NavigatorAction() override;
    void ApplyTemplateText(const QString& text) override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    // Under the bottom-right corner of the operation's editors.
    bool GetFunctionPanelPos(QPoint& pos) override;

protected:
    void FormCreate() override;

private:
    TFDBEdit* m_typeName = nullptr;
    QList<TFDBEdit*> m_codeEdits;
};

// The opening balances of the subledger ("Saldokonto - počáteční
// zůstatky"), the grid only. The window is guarded by the receivables and
// payables' entity: reading the balances needs its right to see them.
class TfmCPSSaldo : public shell::TfmAbsDb {
    Q_OBJECT
public:
    explicit TfmCPSSaldo(QWidget* parent = nullptr);
    void InitAccessEntity() override;
    int GetDefaultViewMode() override { return 2; }

protected:
    void FormCreate() override;
};

extern QPointer<TfmCUzavOp> fmCUzavOp;
extern QPointer<TfmCPSSaldo> fmCPSSaldo;

}  // namespace pelorn::documents::forms
