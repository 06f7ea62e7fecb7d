#pragma once

#include "framework/QFAbsDbNvg.h"

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMemTable.h"

#include <QPointer>

#include <memory>

#include <vector>

class QLabel;
class QTreeWidgetItem;

namespace pelorn {
class TFDBEdit;
}
namespace pelorn::data {
class TNotifyTarget;
}

namespace pelorn::invoicing::forms {

// "Záznamy Intrastatu": the company's Intrastat records, all of them at the
// root "Vše" or those of one direction ("Dovoz", "Vyvoz") chosen in the
// tree. The records, their keys, defaults and checks are the invoicing
// data module's; the window links the records to the chosen direction,
// keeps the user's marks across the change of link, and makes the state of
// dispatch read-only on a dispatch record.
class TfmIntrastat : public shell::TfmAbsDbNvg {
    Q_OBJECT
public:
    explicit TfmIntrastat(QWidget* parent = nullptr);
    ~TfmIntrastat() override;

    void InitAccessEntity() override;
    QString GetReportGroup() override { return QStringLiteral("Intrastat"); }
    shell::TfmAbsMdiData* OpenRegisterByName(const QString& className, bool& wasOpen, bool& found,
                                             bool create) override;
    void DataChange(dataset::TDataSource* source, dataset::TField* field) override;
    void DataSetChanged(dataset::TDataSet* dataSet) override;

    // The two directions: (1, "Dovoz") and (2, "Vyvoz"), indexed on DovozVyvoz.
    dataset::TMemTable& mtObsah() { return m_obsah; }
    dataset::TDataSource& dsmtObsah() { return m_dsObsah; }
    // The root "Vše", then one node per direction; the chosen direction is
    // kept, else the root is chosen.
    void RebuildNavigator();
    // The direction of the content row the records are linked to (1 or 2);
    // new records get it.
    int CurrentDirection() const;
    // The direction of the chosen node, 0 at the root.
    int SelectedDirection() const;
    void SelectAllNode();
    void SelectDirection(int direction);
    // The records of the keys marked, the other marks cleared (the
    // commands of the document windows that find a document's records).
    void MarkRecords(const std::vector<int>& keys);
    // The state of dispatch read-only on a dispatch record, writable otherwise.
    void UpdateEditors();
    // The detail editor of a field, null when there is none.
    TFDBEdit* DetailEdit(const QString& field) const;
    // The fields of the grid's visible columns in their order.
    QStringList VisibleColumnFields() const;

protected:
    void FormCreate() override;
    void FormDestroy() override;

private:
    void NavigatorChanging(QTreeWidgetItem* node, bool& allow);
    void NavigatorChanged();
    void FilterByDirection();
    void ShowAllRecords();
    void Relink(bool byDirection);
    void ApplyGridColumns();

    // Subscribed to the data module's notifier of the records while the
    // window lives.
    std::unique_ptr<data::TNotifyTarget> m_notify;
    bool m_subscribed = false;
    mutable dataset::TMemTable m_obsah;
    dataset::TDataSource m_dsObsah;
    std::vector<TFDBEdit*> m_edits;
    QTreeWidgetItem* m_previousNode = nullptr;
    bool m_syncing = false;
};

extern QPointer<TfmIntrastat> fmIntrastat;

// Opens the records window or brings it to front; true when it existed.
bool ShowIntrastatForm();
// Registers the window with the module's table of windows and the main
// window's command "Seznam záznamů Intrastatu".
void RegisterIntrastatForm();
void UnregisterIntrastatForm();

}  // namespace pelorn::invoicing::forms
