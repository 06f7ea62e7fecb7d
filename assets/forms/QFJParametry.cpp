/*
 * Shows and stores the one row of asset parameters on a settings page. The constructor lays out
 * three groups and enters each control with its field name and kind in m_bindings; loading,
 * reading back and the search by field all walk that list, so a control added to the layout takes
 * part without further code. LoadPage keeps a snapshot of the values, against which CheckPage and
 * SavePage tell an untouched page from an edited one. Edited values go to the data module, whose
 * refusal is handed back as the reason.
 */
#include "assets/forms/QFJParametry.h"

#include "assets/data/DataModJ.h"
#include "platform/dataset/TField.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace pelorn::assets {

using namespace Qt::Literals::StringLiterals;

namespace {

// The data module may be missing altogether, or exist with no company open; both count as closed.
bool ParamsOpen() { return dmJ && dmJ->IsFirmaOpen(); }

QGridLayout* NewGroup(QVBoxLayout* page, const QString& caption)
{
    auto* box = new QGroupBox(caption);
    auto* grid = new QGridLayout(box);
    page->addWidget(box);
    return grid;
}

struct TAccountRow {
    const char* label;
    const char* md;
    const char* d;
};

}  // namespace

TfmJParametry::TfmJParametry(QWidget* parent) : TfmFirmaAbsPage(parent)
{
    auto* page = new QVBoxLayout(PageArea());
    // Writes one line of headings, then a label and two account editors per entry. The row is
    // taken by reference and ends on the first free line: in the first group the headings land on
    // row 3, the six entries on rows 4 to 9, and row is left at 10.
    const auto accounts = [this](QGridLayout* grid, int& row, std::initializer_list<TAccountRow> rows) {
        grid->addWidget(new QLabel(u"MD"_s), row, 1);
        grid->addWidget(new QLabel(u"Dal"_s), row, 2);
        ++row;
        for (const TAccountRow& r : rows) {
            grid->addWidget(new QLabel(QString::fromUtf8(r.label)), row, 0);
            grid->addWidget(NewControl(QString::fromLatin1(r.md), TKind::Text, 6), row, 1);
            grid->addWidget(NewControl(QString::fromLatin1(r.d), TKind::Text, 6), row, 2);
            ++row;
        }
    };

    int row = 0;
    QGridLayout* dlouhodoby = NewGroup(page, u"Dlouhodobý majetek"_s);
    AddRow(dlouhodoby, row, u"Dokladová řada pro zaúčtování:"_s, u"DoklRadaUcMaj"_s, TKind::Text, 5);
    // The check box carries its own caption, so it spans all three columns instead of having a
    // label; row moves on after its old value has been passed.
    dlouhodoby->addWidget(NewControl(u"UctovatPoPredmMaj"_s, TKind::Bool, 0, u"Účtovat po jednotlivých předmětech"_s),
                          row++, 0, 1, 3);
    AddRow(dlouhodoby, row, u"Odpočet ze základu daně v roce (%):"_s, u"ProcOdectuVRoce"_s, TKind::Float, 0);
    accounts(dlouhodoby, row,
             {{"Zařazení hmotného majetku:", "UcetMDZarazeniHmMaj", "UcetDZarazeniHmMaj"},
              {"Zařazení nehmotného majetku:", "UcetMDZarazeniNehmMaj", "UcetDZarazeniNehmMaj"},
              {"Odpisy hmotného majetku:", "UcetMDOdpisuHmMaj", "UcetDOdpisuHmMaj"},
              {"Odpisy nehmotného majetku:", "UcetMDOdpisuNehmMaj", "UcetDOdpisuNehmMaj"},
              {"Vyřazení hmotného majetku:", "UcetMDVyrazeniHmMaj", "UcetDVyrazeniHmMaj"},
              {"Vyřazení nehmotného majetku:", "UcetMDVyrazeniNehmMaj", "UcetDVyrazeniNehmMaj"}});

    // Each group has a grid of its own, so the count of rows starts again.
    row = 0;
    QGridLayout* drobny = NewGroup(page, u"Drobný majetek"_s);
    AddRow(drobny, row, u"Dokladová řada pro zaúčtování:"_s, u"DoklRadaDrobMaj"_s, TKind::Text, 6);
    drobny->addWidget(NewControl(u"UctovatPoPredmDrobMaj"_s, TKind::Bool, 0, u"Účtovat po jednotlivých předmětech"_s),
                      row++, 0, 1, 3);
    AddRow(drobny, row, u"Odpis při zařazení (%):"_s, u"OdpisDrobMajPriZarazeni"_s, TKind::Float, 0);
    accounts(drobny, row,
             {{"Zařazení hmotného majetku:", "UcetMDZarazeniDrobHmMaj", "UcetDZarazeniDrobHmMaj"},
              {"Zařazení nehmotného majetku:", "UcetMDZarazeniDrobNehMaj", "UcetDZarazeniDrobNehmMaj"},
              {"Odpisy hmotného majetku:", "UcetMDOdpisuDrobHmMaj", "UcetDOdpisuDrobHmMaj"},
              {"Odpisy nehmotného majetku:", "UcetMDOdpisuDrobNehmMaj", "UcetDOdpisuDrobNehmMaj"},
              {"Vyřazení hmotného majetku:", "UcetMDVyrazeniDrobHmMaj", "UcetDVyrazeniDrobHmMaj"},
              {"Vyřazení nehmotného majetku:", "UcetMDVyrazeniDrobNehMaj", "UcetDVyrazeniDrobNehmMaj"}});

    row = 0;
    QGridLayout* leasing = NewGroup(page, u"Leasingový majetek"_s);
    AddRow(leasing, row, u"Dokladová řada pro zaúčtování:"_s, u"DoklRadaUctLeasMaj"_s, TKind::Text, 5);
    AddRow(leasing, row, u"Dokladová řada pro přenos do pohledávek a závazků:"_s, u"DoklRadaPZLeasMaj"_s, TKind::Text,
           5);
    leasing->addWidget(NewControl(u"UctovatPoPredmleasMaj"_s, TKind::Bool, 0, u"Účtovat po jednotlivých předmětech"_s),
                       row++, 0, 1, 3);
    leasing->addWidget(NewControl(u"ZpracovatDPHLeasing"_s, TKind::Bool, 0, u"Zpracovat DPH leasingu"_s), row++, 0, 1,
                       3);
    accounts(leasing, row,
             {{"Splátka:", "UcetMDSplatkaLeasMaj", "UcetDSplatkaLeasMaj"},
              {"Daňový náklad:", "UcetMDDanNaklLeasMaj", "UcetDDanNaklLeasMaj"}});
    AddRow(leasing, row, u"Účet záloh:"_s, u"UcetZalohLeasMaj"_s, TKind::Text, 6);
    page->addStretch(1);
}

// Creates the control of a field and enters it in m_bindings. The kind kept there decides the
// static_cast made later in LoadPage and Values, so a kind and its widget class must stay paired.
// The size limits the length of a Text and the caption belongs to a Bool; the other kinds ignore
// them. The control has no parent until it is put into a grid.
QWidget* TfmJParametry::NewControl(const QString& field, TKind kind, int size, const QString& caption)
{
    QWidget* control = nullptr;
    switch (kind) {
        case TKind::Text: {
            auto* edit = new QLineEdit;
            edit->setMaxLength(size);
            edit->setObjectName(u"le"_s + field);
            control = edit;
            break;
        }
        case TKind::Bool:
            control = new QCheckBox(caption);
            control->setObjectName(u"cb"_s + field);
            break;
        case TKind::Float: {
            auto* spin = new QDoubleSpinBox;
            // The spin box clamps to this range and rounds to two decimals, so a stored value
            // outside it is shown at the nearer limit.
            spin->setRange(0, 100);
            spin->setDecimals(2);
            spin->setObjectName(u"se"_s + field);
            control = spin;
            break;
        }
    }
    m_bindings.push_back({field, kind, control});
    return control;
}

void TfmJParametry::AddRow(QGridLayout* grid, int& row, const QString& label, const QString& field, TKind kind,
                           int size)
{
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(NewControl(field, kind, size), row, 1, 1, 2);
    ++row;
}

QWidget* TfmJParametry::Control(const QString& fieldName) const
{
    for (const TBinding& b : m_bindings)
        if (b.Field == fieldName)
            return b.Control;
    return nullptr;
}

// Fills the controls from the first row of the table. With no company open or no row, par stays
// null, every field is then null too, and the controls are emptied.
void TfmJParametry::LoadPage()
{
    TFTable* par = nullptr;
    if (ParamsOpen()) {
        par = &dmJ->taParamMaj;
        // Refreshing is limited to the browse state, so an edit under way is not disturbed and its
        // row is read as it stands.
        if (par->State() == dataset::TDataSetState::dsBrowse)
            par->Refresh();
        if (par->IsEmpty())
            par = nullptr;
        else
            par->First();
    }
    for (const TBinding& b : m_bindings) {
        // A name the table does not know gives null and loads as an empty control without any
        // message, so a misspelt field in the constructor is easy to miss.
        dataset::TField* field = par ? par->FindField(b.Field) : nullptr;
        switch (b.Kind) {
            case TKind::Text:
                static_cast<QLineEdit*>(b.Control)->setText(field ? field->AsString() : QString());
                break;
            case TKind::Bool:
                static_cast<QCheckBox*>(b.Control)->setChecked(field && field->AsBoolean());
                break;
            case TKind::Float:
                static_cast<QDoubleSpinBox*>(b.Control)->setValue(field ? field->AsFloat() : 0.0);
                break;
        }
    }
    // The snapshot is read back from the controls, not from the fields, so both sides of the later
    // comparison went through the same trimming, upper case and rounding. A stored "abc" counts as
    // "ABC" here and does not look like a change.
    m_loaded = Values();
}

// Blank text becomes a null value; other text is trimmed and put in upper case, so " 12a " gives
// "12A". The order is that of m_bindings, which lets two results be compared as whole vectors.
std::vector<std::pair<QString, QVariant>> TfmJParametry::Values() const
{
    std::vector<std::pair<QString, QVariant>> values;
    for (const TBinding& b : m_bindings) {
        QVariant value;
        switch (b.Kind) {
            case TKind::Text: {
                const QString text = static_cast<QLineEdit*>(b.Control)->text().trimmed();
                value = text.isEmpty() ? QVariant() : QVariant(text.toUpper());
                break;
            }
            case TKind::Bool:
                value = static_cast<QCheckBox*>(b.Control)->isChecked();
                break;
            case TKind::Float:
                value = static_cast<QDoubleSpinBox*>(b.Control)->value();
                break;
        }
        values.emplace_back(b.Field, value);
    }
    return values;
}

bool TfmJParametry::CheckPage(QString& reason)
{
    reason.clear();
    // The comparison comes before the test of the company, so with none open an untouched page
    // still passes and an edited one is refused.
    if (Values() == m_loaded)
        return true;
    if (!ParamsOpen()) {
        reason = u"Není otevřena žádná firma."_s;
        return false;
    }
    return true;
}

bool TfmJParametry::SavePage(QString& reason)
{
    if (!CheckPage(reason))
        return false;
    // CheckPage returns true for an untouched page as well as for one that may be stored; this
    // second comparison tells them apart and saves a needless write.
    if (Values() == m_loaded)
        return true;
    const dataset::TRefusal refusal = dmJ->StoreParamMajValues(Values());
    // A refusal leaves m_loaded alone, so the page still counts as edited and another save tries
    // again.
    if (refusal) {
        reason = refusal.Message();
        return false;
    }
    // The stored values become the new snapshot; without this a second save would write the same
    // row again.
    m_loaded = Values();
    return true;
}

void RegisterJParametryPage()
{
    // The key must be the same one UnregisterJParametryPage uses, or the page could not be taken
    // out again.
    company::RegisterFirmaSettingsPage(u"tsMajetek"_s, 700, [](QWidget* parent) { return new TfmJParametry(parent); });
}

void UnregisterJParametryPage() { company::UnregisterFirmaSettingsPage(u"tsMajetek"_s); }

}  // namespace pelorn::assets
