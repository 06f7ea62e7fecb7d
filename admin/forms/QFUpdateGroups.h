#pragma once

#include "admin/update/QGUpdCatalog.h"

#include <QDialog>

class QPushButton;

namespace pelorn {
class TFDBGrid;
}

namespace pelorn::data {
class TGUpdateTables;
}

namespace pelorn::admin {

// The dialog "Skupiny formulářů": the form groups whose definitions the
// update offers, ticked in the grid's "Používat" column. It edits the
// selection table directly; rows cannot be added, deleted or typed into.
class TfmDefGr : public QDialog {
    Q_OBJECT
public:
    explicit TfmDefGr(data::TGUpdateTables& tables, QWidget* parent = nullptr);
    ~TfmDefGr() override;

    // Sets Select of every group to Value; the current group stays current.
    void MarkAllGroups(bool value);
    void btnFormOznClick() { MarkAllGroups(true); }
    void btnFormZrusClick() { MarkAllGroups(false); }

    TFDBGrid* grDefGr;
    QPushButton* btnFormOzn;
    QPushButton* btnFormZrus;
    QPushButton* btOK;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    data::TGUpdateTables& m_tables;
};

// Shows the dialog modally and stores the selection however it was closed.
void ShowFormGroupsDialog(data::TGUpdateTables& tables, const TUpdateFolders& folders);

}  // namespace pelorn::admin
