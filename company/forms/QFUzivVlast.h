#pragma once

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace pelorn::data {
class TAccessEntity;
class TBoUser;
}  // namespace pelorn::data

namespace pelorn::company {

class TRightsEditor;

// "Vlastnosti uživatele": a user's login name and full name, password,
// the companies the user may open and the rights per company and entity.
//
// Whether anything may be changed is decided here, by the user at work
// (CurrentUser): changing a stored user and anybody's rights (his own
// included) needs the administrator or right 102 of "Správce uživatelů"
// (7020), a new user right 100. Without it, or when the caller asks for it,
// the dialog is read-only: everything is shown, "&OK" is hidden and nothing
// is stored. OK stores the user (StoreUser); a refusal or failure is shown
// and the dialog stays open.
class TfmUzivVlast : public QDialog {
    Q_OBJECT
public:
    explicit TfmUzivVlast(QWidget* parent = nullptr);
    ~TfmUzivVlast() override;

    // Shows User (not owned; the dialog edits it) with Entity selected in the
    // rights (none: the first entity).
    void Init(data::TBoUser* user, const data::TAccessEntity* entity, bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }

    QLineEdit* feUserName;
    QLineEdit* feDisplayName;
    QLabel* laHeslo;
    QPushButton* btHeslo;
    QListWidget* lwFirmy;
    QComboBox* cbFirma;
    TRightsEditor* Prava;
    QPushButton* btOK;
    QPushButton* btStorno;

    void accept() override;

private:
    struct TFirmaItem {
        int Id = 0;
        QString Oznaceni;
        int Kind = 0;
    };
    void FillFirmy();
    void FillFirmaCombo();
    void FirmaToggled(QListWidgetItem* item);
    void FirmaChosen(int index);
    void ShowPassword();
    void SetPassword();
    int KindOf(int firmaId);

    data::TBoUser* m_user = nullptr;  // not owned
    bool m_readOnly = true;
    bool m_filling = false;
    QList<TFirmaItem> m_firmy;
};

// Creates the dialog for User and Entity, shows it modally and frees it;
// true when it closed with OK (the user was stored).
bool ShowUzivVlast(data::TBoUser& user, const data::TAccessEntity* entity, bool readOnly, QWidget* parent = nullptr);
// Makes the dialog the user-properties dialog of the agenda status bars.
void InstallUserPropertiesDialog();

}  // namespace pelorn::company
