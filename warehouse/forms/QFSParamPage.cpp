/*
 * Builds the warehouse page of the company settings and carries values between its controls and
 * the single parameter row. The constructor creates the field controls through NewControl, which
 * records them with field name and kind in m_bindings; loading, reading and comparing then walk
 * that list. LoadPage fills the controls and keeps a snapshot in m_loaded, so it has to run before
 * CheckPage and SavePage, which compare against it. An unchanged page passes even without an open
 * company and stores nothing; a changed one goes to the invoicing data module in one call.
 */
#include "warehouse/forms/QFSParamPage.h"

#include "invoicing/data/DataModS.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>
#include <iterator>

namespace pelorn::warehouse::forms {

using namespace Qt::Literals::StringLiterals;

namespace {

// The order of the tests matters: dmL is asked about the company after both module pointers proved
// non-null.
bool SParamFirmaOpen() { return invoicing::dmS && ledger::dmL && ledger::dmL->IsFirmaOpen(); }

QString SParamNoFirmaText() { return u"Není otevřena žádná firma."_s; }

// The item types in the order the parameters list them, with their names.
struct TParamItemType {
    // Serves as the suffix of field names: letter Z gives PTypPohybuZ in the movement group and
    // VFDruhZ in the invoice group.
    const char16_t* letter;
    const char16_t* name;
};
// The order sets the rows of both tables built from this list. The letters are parts of field
// names, so a changed letter makes FindField miss the field and its control load empty.
constexpr std::array<TParamItemType, 8> kParamItemTypes = {{{u"Z", u"Zboží"},
                                                            {u"M", u"Materiál"},
                                                            {u"V", u"Výrobky"},
                                                            {u"P", u"Polotovary"},
                                                            {u"O", u"Obaly"},
                                                            {u"L", u"Služby"},
                                                            {u"S", u"Sady"},
                                                            {u"N", u"Nezařazeno"}}};

// The layout is installed on its box, and the box goes into the page's layout, so the widget tree
// owns them and the caller just fills the grid.
QGridLayout* NewParamGroup(QVBoxLayout* page, const QString& caption)
{
    auto* box = new QGroupBox(caption);
    auto* grid = new QGridLayout(box);
    page->addWidget(box);
    return grid;
}

}  // namespace

TfmSParamPage::TfmSParamPage(QWidget* parent) : TfmFirmaAbsPage(parent)
{
    auto* page = new QVBoxLayout(PageArea());
    // Shared running row: AddFormRow advances it by reference and the lines placing a lone check
    // box advance it by row++. It returns to 0 for a further group that uses it, since a group has
    // a grid of its own.
    int row = 0;

    QGridLayout* cenik = NewParamGroup(page, u"Ceník"_s);
    AddFormRow(cenik, row, u"Výchozí sklad:"_s, u"Sklad"_s, TKind::Text, 5);
    AddFormRow(cenik, row, u"Příští číslo ceníkové položky:"_s, u"PristiCisloCenPol"_s, TKind::Text, 15);
    AddFormRow(cenik, row, u"Označení dealerských cen:"_s, u"OznDealerCeny"_s, TKind::Text, 1);
    AddFormRow(cenik, row, u"Marže (%):"_s, u"Marze"_s, TKind::Float, 0);
    // Yields the fields MarzeD1 to MarzeD4, numbered from 1 in both the caption and the field
    // name.
    for (int i = 1; i <= 4; ++i)
        AddFormRow(cenik, row, u"Marže dealerské ceny %1 (%):"_s.arg(i), u"MarzeD%1"_s.arg(i), TKind::Float, 0);
    AddFormRow(cenik, row, u"Zaokrouhlení prodejní ceny:"_s, u"PocetMistPC"_s, TKind::Int, 0);
    AddFormRow(cenik, row, u"Zaokrouhlení maloobchodní ceny:"_s, u"PocetMistMC"_s, TKind::Int, 0);
    // Check boxes carry their caption themselves, so they take both columns of the grid instead of
    // a label and a control.
    const struct {
        const char16_t *field, *caption;
    } switches[] = {{u"ZaokrPCNahoru", u"Prodejní cenu zaokrouhlovat nahoru"},
                    {u"ZaokrMCNahoru", u"Maloobchodní cenu zaokrouhlovat nahoru"},
                    {u"AktualizaceNC", u"Aktualizovat nákupní cenu"},
                    {u"AktualizacePC", u"Aktualizovat prodejní cenu"},
                    {u"AktualizaceDC", u"Aktualizovat dealerské ceny"},
                    {u"AktualDodav", u"Aktualizovat dodavatele"},
                    {u"CenyBezDPH", u"Ceny v ceníku bez DPH"},
                    {u"MinusProdej", u"Povolit výdej do záporného stavu"}};
    for (const auto& s : switches)
        cenik->addWidget(NewControl(QString::fromUtf16(s.field), TKind::Bool, 0, QString::fromUtf16(s.caption)), row++,
                         0, 1, 2);
    AddFormRow(cenik, row, u"Složka s obrázky:"_s, u"ObrRoot"_s, TKind::Text, 128);

    row = 0;
    QGridLayout* metoda = NewParamGroup(page, u"Vedení skladu"_s);
    AddFormRow(metoda, row, u"Metoda vedení skladu (A, B):"_s, u"MetodaSkladu"_s, TKind::Text, 1);
    metoda->addWidget(NewControl(u"OceneniSkladu"_s, TKind::Bool, 0, u"Oceňovat sklad průměrnými cenami"_s), row++, 0,
                      1, 2);

    // The default movement types: a row per item type, a column per kind
    // of movement.
    QGridLayout* pohyby = NewParamGroup(page, u"Výchozí typy pohybů"_s);
    // A prefix joined with an item letter names the field. Row 0 holds these captions and column 0
    // the item names, hence the r + 1 and c + 1 below.
    const struct {
        const char16_t *prefix, *caption;
    } groups[] = {{u"PTypPohybu", u"Příjem"},   {u"VTypPohybu", u"Výdej"},          {u"SPTypP", u"Převod příjem"},
                  {u"SVTypP", u"Převod výdej"}, {u"IPTypP", u"Inventura přebytek"}, {u"IVTypP", u"Inventura manko"}};
    for (int c = 0; c < int(std::size(groups)); ++c)
        pohyby->addWidget(new QLabel(QString::fromUtf16(groups[c].caption)), 0, c + 1);
    for (int r = 0; r < int(kParamItemTypes.size()); ++r) {
        pohyby->addWidget(new QLabel(QString::fromUtf16(kParamItemTypes[r].name)), r + 1, 0);
        const QString letter = QString::fromUtf16(kParamItemTypes[r].letter);
        // Eight item types by six movement kinds give 48 text fields, from PTypPohybuZ to IVTypPN.
        for (int c = 0; c < int(std::size(groups)); ++c)
            pohyby->addWidget(NewControl(QString::fromUtf16(groups[c].prefix) + letter, TKind::Text, 5), r + 1, c + 1);
    }

    // The posting kinds and texts of invoice items.
    QGridLayout* druhy = NewParamGroup(page, u"Účtování položek faktur"_s);
    const QStringList columns = {u"Druh vydané"_s, u"Text vydané"_s, u"Druh přijaté"_s, u"Text přijaté"_s};
    for (int c = 0; c < columns.size(); ++c)
        druhy->addWidget(new QLabel(columns.at(c)), 0, c + 1);
    // Starts with the eight item types and gets three further suffixes, which makes 11 rows. The
    // added ones exist in this group but have no movement types.
    std::vector<std::pair<QString, QString>> druhRows;
    for (const TParamItemType& t : kParamItemTypes)
        druhRows.emplace_back(QString::fromUtf16(t.letter), QString::fromUtf16(t.name));
    druhRows.emplace_back(u"X"_s, u"Ostatní"_s);
    druhRows.emplace_back(u"Q"_s, u"Nová položka"_s);
    druhRows.emplace_back(u"Zaokr"_s, u"Zaokrouhlení"_s);
    for (int r = 0; r < int(druhRows.size()); ++r) {
        const QString& suffix = druhRows[r].first;
        druhy->addWidget(new QLabel(druhRows[r].second), r + 1, 0);
        druhy->addWidget(NewControl(u"VFDruh"_s + suffix, TKind::Text, 5), r + 1, 1);
        druhy->addWidget(NewControl(u"VFText"_s + suffix, TKind::Text, 30), r + 1, 2);
        druhy->addWidget(NewControl(u"PFDruh"_s + suffix, TKind::Text, 5), r + 1, 3);
        druhy->addWidget(NewControl(u"PFText"_s + suffix, TKind::Text, 30), r + 1, 4);
    }
    // The 11 rows occupy grid rows 1 to 11 below the captions, so this is 12. That last row has
    // texts but no posting kinds, which leaves columns 1 and 3 empty.
    const int texts = int(druhRows.size()) + 1;
    druhy->addWidget(new QLabel(u"Text dalších položek"_s), texts, 0);
    druhy->addWidget(NewControl(u"VFTextUD"_s, TKind::Text, 30), texts, 2);
    druhy->addWidget(NewControl(u"PFTextUD"_s, TKind::Text, 30), texts, 4);

    row = 0;
    QGridLayout* faktury = NewParamGroup(page, u"Faktury"_s);
    AddFormRow(faktury, row, u"Fakturu vystavil:"_s, u"VystavilFa"_s, TKind::Text, 40);
    faktury->addWidget(NewControl(u"ZobrazitAO"_s, TKind::Bool, 0, u"Zobrazit autorský poplatek"_s), row++, 0, 1, 2);
    AddFormRow(faktury, row, u"Text autorského poplatku:"_s, u"TextAOPoplatku"_s, TKind::Text, 40);

    row = 0;
    QGridLayout* eshop = NewParamGroup(page, u"Elektronický obchod"_s);
    eshop->addWidget(NewControl(u"EObchod"_s, TKind::Bool, 0, u"Používat elektronický obchod"_s), row++, 0, 1, 2);
    AddFormRow(eshop, row, u"Dokladová řada objednávek z E-shopu:"_s, u"EDoklRadaObj"_s, TKind::Text, 5);
    // Takes up the spare height, so the groups stay together at the top of a tall page.
    page->addStretch(1);
}

// Creates the control for the kind and binds it to the field. The size counts for Text alone and
// the caption for Bool alone. The control has no parent until the caller puts it into a grid; the
// binding keeps a plain pointer and does not own it.
QWidget* TfmSParamPage::NewControl(const QString& field, TKind kind, int size, const QString& caption)
{
    QWidget* control = nullptr;
    switch (kind) {
        case TKind::Text: {
            auto* edit = new QLineEdit;
            // A length of 0 would let nothing be typed, so a Text field has to be given its real
            // length.
            edit->setMaxLength(size);
            edit->setObjectName(u"le"_s + field);
            control = edit;
            break;
        }
        case TKind::Bool:
            control = new QCheckBox(caption);
            control->setObjectName(u"cb"_s + field);
            break;
        case TKind::Int: {
            auto* spin = new QSpinBox;
            // A stored value outside the range is clamped by setValue when loaded. The snapshot is
            // read back from the control, so the clamping alone does not count as a change.
            spin->setRange(-6, 6);
            spin->setObjectName(u"se"_s + field);
            control = spin;
            break;
        }
        case TKind::Float: {
            auto* spin = new QDoubleSpinBox;
            spin->setRange(-1e6, 1e6);
            // The control rounds to two places: a stored 12.348 is shown and read back as 12.35.
            spin->setDecimals(2);
            spin->setObjectName(u"se"_s + field);
            control = spin;
            break;
        }
    }
    if (kind == TKind::Int || kind == TKind::Float) {
        // Focused by a click or a key, never by the wheel passing over it.
        control->setFocusPolicy(Qt::StrongFocus);
        // The focus policy stops the wheel from giving the focus, yet an unfocused spin box would
        // still turn its value. The filter holds that event back.
        control->installEventFilter(this);
    }
    // The order of creation becomes the order of Values, and the comparison with m_loaded relies
    // on it staying the same.
    m_bindings.push_back({field, kind, control});
    return control;
}

bool TfmSParamPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        // The cast to the common base covers both the whole-number and the decimal spin box.
        auto* spin = qobject_cast<QAbstractSpinBox*>(watched);
        if (spin && !spin->hasFocus()) {
            // Left to the page under it.
            event->ignore();
            // True keeps the event from the spin box; being ignored, it goes on to the parent
            // widgets, so the page scrolls.
            return true;
        }
    }
    return TfmFirmaAbsPage::eventFilter(watched, event);
}

void TfmSParamPage::AddFormRow(QGridLayout* grid, int& row, const QString& label, const QString& field, TKind kind,
                               int size)
{
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(NewControl(field, kind, size), row, 1);
    ++row;
}

// Walks the bindings and returns the first match. The name is compared exactly, including case.
QWidget* TfmSParamPage::Control(const QString& fieldName) const
{
    for (const TBinding& b : m_bindings)
        if (b.Field == fieldName)
            return b.Control;
    return nullptr;
}

void TfmSParamPage::LoadPage()
{
    TFTable* par = nullptr;
    if (SParamFirmaOpen()) {
        // A closed table is opened and one at rest is read again for fresh values. A table being
        // edited is left alone, so its pending changes are not disturbed.
        par = &invoicing::dmS->taSklPar;
        if (!par->Active())
            par->Open();
        else if (par->State() == dataset::TDataSetState::dsBrowse)
            par->Refresh();
        if (par->IsEmpty())
            par = nullptr;  // a new company: the page starts empty
        else
            par->First();
    }
    for (const TBinding& b : m_bindings) {
        // Without a row, or without this field in it, the control is reset to empty, unchecked or
        // zero, so nothing remains from a company loaded before.
        dataset::TField* field = par ? par->FindField(b.Field) : nullptr;
        switch (b.Kind) {
            case TKind::Text:
                static_cast<QLineEdit*>(b.Control)->setText(field ? field->AsString() : QString());
                break;
            case TKind::Bool:
                static_cast<QCheckBox*>(b.Control)->setChecked(field && field->AsBoolean());
                break;
            case TKind::Int:
                static_cast<QSpinBox*>(b.Control)->setValue(field ? field->AsInteger() : 0);
                break;
            case TKind::Float:
                static_cast<QDoubleSpinBox*>(b.Control)->setValue(field ? field->AsFloat() : 0.0);
                break;
        }
    }
    // Taken from the controls and not from the table, so trimming, clamping and rounding affect
    // both sides of the later comparison alike.
    m_loaded = Values();
}

std::vector<std::pair<QString, QVariant>> TfmSParamPage::Values() const
{
    std::vector<std::pair<QString, QVariant>> values;
    for (const TBinding& b : m_bindings) {
        QVariant value;
        switch (b.Kind) {
            case TKind::Text:
                // Trimmed, so blanks added around a text are neither a change nor stored.
                value = static_cast<QLineEdit*>(b.Control)->text().trimmed();
                break;
            case TKind::Bool:
                value = static_cast<QCheckBox*>(b.Control)->isChecked();
                break;
            case TKind::Int:
                value = static_cast<QSpinBox*>(b.Control)->value();
                break;
            case TKind::Float:
                value = static_cast<QDoubleSpinBox*>(b.Control)->value();
                break;
        }
        values.emplace_back(b.Field, value);
    }
    return values;
}

// An unchanged page passes before the company is looked at; a changed one is refused with a reason
// when no company is open. The values themselves are not judged here.
bool TfmSParamPage::CheckPage(QString& reason)
{
    reason.clear();
    if (Values() == m_loaded)
        return true;
    if (!SParamFirmaOpen()) {
        reason = SParamNoFirmaText();
        return false;
    }
    return true;
}

bool TfmSParamPage::SavePage(QString& reason)
{
    if (!CheckPage(reason))
        return false;
    // CheckPage answers true for an unchanged page as well as for a changed one that may be
    // stored. This second comparison tells them apart and keeps the first from writing.
    if (Values() == m_loaded)
        return true;
    // The parameters' own checks show their discrepancies; a refusal ends
    // the save without a further message.
    invoicing::dmS->StoreSklParValues(Values());
    return true;
}

void RegisterSParamPage()
{
    // The settings create the page through this function and supply its parent. The key must be
    // the one used for removal.
    company::RegisterFirmaSettingsPage(u"tsSklad"_s, 800, [](QWidget* parent) { return new TfmSParamPage(parent); });
}

void UnregisterSParamPage() { company::UnregisterFirmaSettingsPage(u"tsSklad"_s); }

}  // namespace pelorn::warehouse::forms
