/*
 * Builds the data-bound edits of an asset window and decides its background colour and the
 * register a field is picked in. AddDetailColumns creates no edit itself but hands each field to
 * the adder passed in, so the window controls how its edits are made. The field lookup relies on
 * the data module dmJ and recognises a field by its dataset's address.
 */
#include "assets/forms/QJAssetWindowParts.h"

#include "assets/data/DataModJ.h"
#include "foundation/forms/FDBCtrls.h"
#include "platform/dataset/TField.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

namespace pelorn::assets {

using namespace Qt::Literals::StringLiterals;

TFDBEdit* AddAssetGridEdit(QGridLayout* layout, dataset::TDataSource* source, int row, int column, const QString& field,
                           const QString& label, int span, bool readOnly)
{
    // The layout must already belong to a widget, which becomes the parent of both the edit and
    // its caption.
    QWidget* parent = layout->parentWidget();
    auto* edit = new TFDBEdit(parent);
    edit->setObjectName(u"ed"_s + field);
    edit->SetDataSource(source);
    edit->SetDataField(field);
    if (readOnly) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        edit->setPalette(palette);
    }
    if (!label.isEmpty()) {
        auto* caption = new QLabel(label, parent);
        caption->setObjectName(u"la"_s + field);
        caption->setBuddy(edit);
        layout->addWidget(caption, row, column);
    }
    // The edit keeps column + 1 even without a caption: Nazev at column 0 with span 3 covers
    // columns 1 to 3, ending level with the edits added at column 2.
    layout->addWidget(edit, row, column + 1, 1, span);
    return edit;
}

TAssetDetailColumns AddDetailColumns(QWidget* detail, const TAssetEditAdder& add)
{
    // This installs the layout on detail, which must not have one yet.
    auto* columns = new QHBoxLayout(detail);
    columns->setObjectName(u"loDetail"_s);
    columns->setContentsMargins(2, 2, 2, 2);
    auto* porizeni = new QGroupBox(u" Pořízení "_s, detail);
    porizeni->setObjectName(u"gbPorizeni"_s);
    auto* layout = new QGridLayout(porizeni);
    layout->setVerticalSpacing(2);
    layout->setContentsMargins(4, 2, 4, 2);
    add(layout, 0, 0, u"InvCislo"_s, u"Inv. číslo"_s, 1, false);
    add(layout, 1, 0, u"Nazev"_s, u"Název"_s, 3, false);
    add(layout, 2, 0, u"Klasifikace"_s, u"Klasifikace"_s, 1, false);
    add(layout, 2, 2, u"caKlasifikaceNazev"_s, QString(), 1, true);
    add(layout, 3, 0, u"Typ"_s, u"Typ"_s, 1, false);
    add(layout, 3, 2, u"caTypNazev"_s, QString(), 1, true);
    add(layout, 4, 0, u"VyrobniCislo"_s, u"Výr. číslo"_s, 1, false);
    add(layout, 4, 2, u"Zaruka"_s, u"Záruka"_s, 1, false);
    columns->addWidget(porizeni, 3, Qt::AlignTop);
    // Rows 0 to 4 are taken, so further rows start at 5. The widgets own both layouts.
    return {columns, layout};
}

shell::TColor AssetWindowColor(shell::TColor designed)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the designed colour stays.
    return screen && screen->depth() <= 8 ? shell::clBtnFace : designed;
}

// On false, formClass and fields are left untouched.
bool AssetFieldLookup(const dataset::TField& field, QString& formClass, QString& fields)
{
    if (!dmJ)
        return false;
    const dataset::TDataSet* table = field.DataSet();
    const bool card = table == &dmJ->taMajetek;
    if (!card && table != &dmJ->taDrobMaj && table != &dmJ->taLeasing)
        return false;
    const QString name = field.FieldName();
    if (name == u"Klasifikace"_s) {
        formClass = u"TfmJKlasifikace"_s;
        fields = u"Klasifikace"_s;
    } else if (name == u"Pracoviste"_s) {
        formClass = u"TfmMPracov"_s;
        fields = u"Pracoviste"_s;
    } else if (card && name == u"OdpisovaSkupina"_s) {
        // Only taMajetek gets this register, and its key there is named differently from the
        // asset's field.
        formClass = u"TfmJOdpSazby"_s;
        fields = u"OdpSkupina"_s;
    } else {
        return false;
    }
    return true;
}

}  // namespace pelorn::assets
