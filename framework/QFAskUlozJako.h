#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pelorn::shell {

// True when Name can be one file-name component inside a folder: not empty
// after trimming, no "/", "\", ":" nor any other forbidden or control
// character, not "." or "..", and at most 250 bytes in UTF-8 (Linux limits
// a file name to 255 bytes; callers add ".txt"). A name that passes can never
// lead a write or a delete outside its folder.
bool IsSafeFileNameComponent(const QString& name);

// The save-as dialog: the name edit, the existing names (a protected one may
// not be overwritten), "&Uložit" (default) and "&Storno".
class TfmUlozJako : public QDialog {
    Q_OBJECT
public:
    explicit TfmUlozJako(QWidget* parent = nullptr);

    // Subject goes into the caption "Uložit %s jako" and the boxes, the
    // plural into "&Existující %s" (both lower-case in the captions).
    // Protected[i] marks Names[i] as protected (missing entries: not).
    void Setup(const QString& name, const QString& subject, const QStringList& names, const QList<bool>& isProtected,
               const QString& subjectPlural);
    // Enabled only for a name that is not empty, not protected and a safe
    // single file-name component.
    void UpdateSaveButton();
    QString Name() const;

    QLineEdit* edNazev;
    QLabel* laExistujici;
    QListWidget* ListBox;
    QPushButton* btUlozit;
    QPushButton* btStorno;

private:
    void btUlozitClick();
    int IndexOfName(const QString& name) const;
    bool IsProtectedIndex(int index) const;

    QString m_subject;
    QList<bool> m_protected;
};

// Save-as for record templates ("Vzor" / "Vzory"). Invalid file-name
// characters are removed from the proposed Name first; an existing name may
// be overwritten after a question. True on OK; Name is always set to the
// edited text.
bool AskSaveAsName(QString& name, const QStringList& names);
// Save-as for a company designation: every existing name is protected.
bool AskSaveAsSubjectName(QString& name, const QStringList& names);

}  // namespace pelorn::shell
