#pragma once

#include "framework/QFAbsSpravce.h"
#include "framework/QGridViews.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

namespace pelorn {
class TFDBGrid;
}

namespace pelorn::shell {

// The view manager "Správce pohledů": the named views of the data window
// activated last, system views first (navy, neither deleted nor edited
// here) and user views after them. New views are taken from the window's
// current arrangement, copies are made beside the original, and a view is
// applied only while no grid of the window is being edited.
//
// A name typed for a view becomes part of a file name in the user views
// folder: it must be one name component (CheckViewTitle), the resolved path
// must stay in that folder, and a copy never replaces an existing file.
//
// It is a manager window: the buttons read "&Nový", "K&opie", "Sm&azat",
// "&Vlastnosti", "&Použít" and "&Konec", and the manager base routes Enter,
// Insert and Delete to the properties, a new view and the deletion (each only
// with its button enabled and a view selected).
class TfmViewAdm : public TfmAbsSpravce {
    Q_OBJECT
public:
    explicit TfmViewAdm(QWidget* parent = nullptr);
    ~TfmViewAdm() override;

    // Attaches the manager to the data window and lists its views.
    void LoadForForm(QWidget* dataWindow);
    // No window attached: the caption becomes "Pohledy" and the list empties.
    void Detach();
    QWidget* AttachedForm() const { return m_form; }
    const std::vector<TViewFrm>& Views() const { return m_views; }
    // The view of the selected entry, or null.
    const TViewFrm* SelectedView() const;

    void NewView();
    void CopyView();
    void DeleteView();
    void EditViewProperties();
    void UseView();
    void UpdateButtons() override;

    // The manager commands are the view commands.
    void DoNew() override { NewView(); }
    void DoCopy() override { CopyView(); }
    void DoDelete() override { DeleteView(); }
    void DoProperties() override { EditViewProperties(); }
    void DoUse() override { UseView(); }
    void ReloadList() override;

    // Asks for a view name (caption, prompt, the text in and out); false when
    // cancelled. The default shows TfmAskStr modally.
    std::function<bool(const QString& caption, const QString& prompt, QString& text)> AskName;
    // Edits a view text for the window's grids; true on OK. The default
    // shows the view editor modally.
    std::function<bool(QStringList& lines, const QList<TFDBGrid*>& grids, QWidget* owner)> EditView;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FillList();

    QPointer<QWidget> m_form;
    std::vector<TViewFrm> m_views;
};

// The one manager while it exists.
extern TfmViewAdm* fmViewAdm;
// Brings the manager to the front (creating it on first use, in the MDI area
// when there is one) and attaches it to the data window.
TfmViewAdm* ShowViewAdm(QWidget* dataWindow);

}  // namespace pelorn::shell
