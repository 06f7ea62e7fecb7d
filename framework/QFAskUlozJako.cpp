/*
 * Asks for a name to save under, next to a list of the names already in use. Setup fills the
 * dialog, and each change of the edit, typed or copied from a clicked row, runs UpdateSaveButton,
 * which tests the name. btUlozitClick repeats the tests and asks before overwriting. The two Ask
 * functions differ in what may be overwritten: AskSaveAsName protects no name,
 * AskSaveAsSubjectName protects them all.
 */
#include "framework/QFAskUlozJako.h"

#include "data/QBoFirma.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::shell {

namespace {
// Room for a suffix under the 255-byte limit: 250 bytes plus the 4 of ".txt" make 254.
constexpr int kMaxNameBytes = 250;
}

bool IsSafeFileNameComponent(const QString& name)
{
    // Trimming serves only this test, so " .. " is refused as well; the checks below look at the
    // name with its outer spaces.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    if (!IsValidFileName(name))
        return false;
    // Bytes count, not characters: "ř" takes two, so 125 of them pass and 126 (252 bytes) do not.
    return name.toUtf8().size() <= kMaxNameBytes;
}

TfmUlozJako::TfmUlozJako(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmUlozJako"));
    auto* laNazev = new QLabel(QStringLiteral("&Název"), this);
    edNazev = new QLineEdit(this);
    edNazev->setObjectName(QStringLiteral("edNazev"));
    laNazev->setBuddy(edNazev);
    laExistujici = new QLabel(this);
    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    laExistujici->setBuddy(ListBox);
    btUlozit = new QPushButton(QStringLiteral("&Uložit"), this);
    btUlozit->setObjectName(QStringLiteral("btUlozit"));
    btUlozit->setDefault(true);
    btUlozit->setAutoDefault(true);
    btStorno = new QPushButton(QStringLiteral("&Storno"), this);
    btStorno->setObjectName(QStringLiteral("btStorno"));
    btStorno->setAutoDefault(false);

    connect(edNazev, &QLineEdit::textChanged, this, [this] { UpdateSaveButton(); });
    // setText() emits textChanged when the text differs, so a clicked row passes through the same
    // button check as typing.
    connect(ListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { edNazev->setText(item->text()); });
    connect(btUlozit, &QPushButton::clicked, this, [this] { btUlozitClick(); });
    connect(btStorno, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btUlozit);
    buttons->addWidget(btStorno);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laNazev);
    layout->addWidget(edNazev);
    layout->addWidget(laExistujici);
    layout->addWidget(ListBox);
    layout->addLayout(buttons);
    resize(302, 187);
}

void TfmUlozJako::Setup(const QString& name, const QString& subject, const QStringList& names,
                        const QList<bool>& isProtected, const QString& subjectPlural)
{
    // The list and the protection flags must be in place before edNazev->setText(), because its
    // textChanged already looks the name up in both. The flags match the rows by position, so the
    // list must stay in the order of names.
    m_subject = subject;
    m_protected = isProtected;
    setWindowTitle(QStringLiteral("Uložit %1 jako").arg(subject.toLower()));
    laExistujici->setText(QStringLiteral("&Existující %1").arg(subjectPlural.toLower()));
    ListBox->clear();
    ListBox->addItems(names);
    edNazev->setText(name);
    const int index = IndexOfName(name);
    if (index >= 0)
        ListBox->setCurrentRow(index);
    // Needed when the name equals the text already in the edit, for example both empty:
    // textChanged is not emitted then and the button would stay enabled.
    UpdateSaveButton();
}

QString TfmUlozJako::Name() const { return edNazev->text(); }

// Exact comparison, so "Vzor" and "vzor" are two names; the first match wins and -1 means a new
// name.
int TfmUlozJako::IndexOfName(const QString& name) const
{
    for (int i = 0; i < ListBox->count(); ++i) {
        if (ListBox->item(i)->text() == name)
            return i;
    }
    return -1;
}

// Takes the -1 of IndexOfName as not protected, so callers can pass its result straight on.
bool TfmUlozJako::IsProtectedIndex(int index) const
{
    return index >= 0 && index < m_protected.size() && m_protected.at(index);
}

void TfmUlozJako::UpdateSaveButton()
{
    const QString name = edNazev->text();
    btUlozit->setEnabled(!name.trimmed().isEmpty() && !IsProtectedIndex(IndexOfName(name)) &&
                         IsSafeFileNameComponent(name));
}

// Only an accepted name closes the dialog; every early return leaves it open for another try.
void TfmUlozJako::btUlozitClick()
{
    const QString name = edNazev->text();
    const QString caption = windowTitle();
    if (name.trimmed().isEmpty()) {
        MsgBoxInfo(caption, QStringLiteral("%1 musí být pojmenován.").arg(m_subject));
        return;
    }
    // The button is disabled for such a name; Enter in the edit still
    // reaches here, so the check is repeated.
    if (!IsSafeFileNameComponent(name))
        return;
    const int index = IndexOfName(name);
    if (IsProtectedIndex(index)) {
        MsgBoxInfo(caption, QStringLiteral("%1 %2 nelze přepsat.").arg(m_subject, name));
        return;
    }
    // The question comes last, for a name that passed all other tests. Any answer but Yes keeps
    // the dialog open.
    if (index >= 0) {
        if (MsgBoxQuestion(caption,
                           QStringLiteral("%1 s názvem %2 již existuje\nChcete je přepsat?").arg(m_subject, name),
                           MB_YESNO) == IDYES)
            accept();
        return;
    }
    accept();
}

bool AskSaveAsName(QString& name, const QStringList& names)
{
    TfmUlozJako dialog;
    dialog.setWindowIcon(QIcon::fromTheme(QStringLiteral("bookmark-new")));
    dialog.Setup(RemoveInvalidFileChars(name), QStringLiteral("Vzor"), names, {}, QStringLiteral("Vzory"));
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Copied after Storno too, so the caller must look at the result before using the name.
    name = dialog.Name();
    return ok;
}

bool AskSaveAsSubjectName(QString& name, const QStringList& names)
{
    TfmUlozJako dialog;
    dialog.setWindowIcon(QIcon::fromTheme(QStringLiteral("go-home")));
    // One true per name. Clicking a row therefore puts a name into the edit that disables the save
    // button.
    const QList<bool> allProtected(names.size(), true);
    dialog.Setup(RemoveInvalidFileChars(name), data::SubjectNounByCase(4), names, allProtected,
                 data::SubjectNounPluralByCase(1));
    const bool ok = dialog.exec() == QDialog::Accepted;
    name = dialog.Name();
    return ok;
}

}  // namespace pelorn::shell
