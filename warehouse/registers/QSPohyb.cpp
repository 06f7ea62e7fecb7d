#include "warehouse/registers/QSPohyb.h"

#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "invoicing/data/DataModS.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "warehouse/registers/QSRegisters.h"

#include <QTreeWidgetItem>

namespace pelorn::warehouse::registers {

using namespace Qt::Literals::StringLiterals;

QPointer<TfmSPohyb> fmSPohyb;

namespace {
constexpr int kSkladRole = Qt::UserRole + 1;
}

TPohybRowStyle PohybRowStyle(bool stornovano, double aktStavSkl, bool porusCasPosl)
{
    return {stornovano, aktStavSkl < 0 || porusCasPosl};
}

TfmSPohyb::TfmSPohyb(QWidget* parent) : TfmAbsDbNvg(parent)
{
    setObjectName(u"fmSPohyb"_s);
    setWindowTitle(u"Pohyby skladových položek"_s);
}

TfmSPohyb::~TfmSPohyb()
{
    if (fmSPohyb == this)
        fmSPohyb = nullptr;
}

void TfmSPohyb::InitAccessEntity()
{
    m_accessEntity = data::FindAccessEntity(kEntitySkladoveSeznamy);
}

void TfmSPohyb::FormCreate()
{
    invoicing::TdmS& s = *invoicing::dmS;
    AddDataSource(&s.dsPohyby);
    fiMaster().SetDataSource(&s.dsPohyby);
    FDBGrid1()->SetDataSource(&s.dsPohyby);
    FDBGrid1()->SetFieldsInfo(&fiMaster());
    NavigatorTable().SetDatabase(&s.SharedDatabase());
    NavigatorTable().SetTableName(s.taSklady.TableName());
    NavigatorTable().Open();
    if (!s.taPohyby.Active())
        s.taPohyby.Open();
    TfmAbsDbNvg::FormCreate();
    // Struck out when cancelled, red when the stock went below zero or the
    // time order of the item's movements is broken; the painted row is read
    // from the view.
    const auto styleOf = [](TFDBGrid* grid, int row) {
        TPohybRowStyle style;
        TFTable& t = invoicing::dmS->taPohyby;
        if (t.State() != dataset::TDataSetState::dsBrowse || !grid->DataSetModel())
            return style;
        const auto read = [&] {
            style = PohybRowStyle(t.FieldByName(u"Stornovano"_s)->AsBoolean(),
                                  t.FieldByName(u"AktStavSkl"_s)->AsFloat(),
                                  t.FieldByName(u"PorusCasPosl"_s)->AsBoolean());
        };
        if (row == grid->DataSetModel()->CurrentRow())
            read();
        else
            dataset::GuardedCall([&] {
                std::vector<dataset::TRecordBuffer> rec;
                t.PeekRecords(row, 1, rec);
                if (!rec.empty())
                    t.WithRecord(rec.front(), read);
            });
        return style;
    };
    FDBGrid1()->OnCalcCellColor = [styleOf](TFDBGrid* grid, int, int row, bool& highlighted, bool, QColor& background) {
        if (!highlighted && invoicing::dmS && styleOf(grid, row).Red)
            background = QColor(0xFF, 0xD0, 0xD0);
    };
    FDBGrid1()->OnCalcCellFont = [styleOf](TFDBGrid* grid, int, int row, QFont& font) {
        if (invoicing::dmS) {
            const TPohybRowStyle style = styleOf(grid, row);
            font.setStrikeOut(style.StrikeOut);
        }
    };
    connect(twNavig(), &QTreeWidget::currentItemChanged, this, [this] { NodeChanged(); });
    connect(twNavig(), &QTreeWidget::itemDoubleClicked, this, [] { ShowSkladyForm(); });
    FillWarehouseNavigator();
}

void TfmSPohyb::FormDestroy()
{
    NavigatorUpdating = true;
    if (invoicing::dmS) {
        TFTable& t = invoicing::dmS->taPohyby;
        dataset::GuardedCall([&] {
            if (t.MasterSource() == &NavigatorSource()) {
                t.SetMasterSource(nullptr);
                t.SetMasterFields(QString());
                t.SetIndexName(QString());
                if (t.Active())
                    t.Refresh();
            }
        });
    }
    // The base lets the grid go of its source: the field information first.
    FDBGrid1()->SetFieldsInfo(nullptr);
    TfmAbsDbNvg::FormDestroy();
}

void TfmSPohyb::FillWarehouseNavigator()
{
    NavigatorUpdating = true;
    const QString remembered = SelectedSklad();
    ClearNavigator();
    auto* root = new QTreeWidgetItem(twNavig(), {u"Vše"_s});
    invoicing::TdmS& s = *invoicing::dmS;
    db::Database& database = s.SharedDatabase();
    db::SqlBuilder q;
    q.raw(u"select "_s).identList({u"Sklad"_s, u"Nazev"_s}).raw(u" from "_s);
    q.ident(database.requireTable(s.taSklady.TableName()));
    q.append(db::SqlBuilder::orderBy({u"Sklad"_s}, {false}));
    db::Statement st = database.prepare(q);
    while (st.next()) {
        auto* node = new QTreeWidgetItem(root, {u"%1 ... %2"_s.arg(st.text(0), st.text(1))});
        node->setData(0, kSkladRole, st.text(0));
    }
    root->setExpanded(true);
    NavigatorUpdating = false;
    SelectSklad(remembered);
}

QString TfmSPohyb::SelectedSklad() const
{
    const QTreeWidgetItem* item = twNavig()->currentItem();
    return item ? item->data(0, kSkladRole).toString() : QString();
}

void TfmSPohyb::SelectSklad(const QString& sklad)
{
    QTreeWidgetItem* root = twNavig()->topLevelItem(0);
    if (!root)
        return;
    QTreeWidgetItem* target = root;
    for (int i = 0; !sklad.isEmpty() && i < root->childCount(); ++i)
        if (root->child(i)->data(0, kSkladRole).toString() == sklad) {
            target = root->child(i);
            break;
        }
    twNavig()->setCurrentItem(target);
    NodeChanged();
}

void TfmSPohyb::NodeChanged()
{
    if (NavigatorUpdating || !invoicing::dmS)
        return;
    dataset::GuardedCall([&] {
        TFTable& t = invoicing::dmS->taPohyby;
        if (t.State() == dataset::TDataSetState::dsEdit || t.State() == dataset::TDataSetState::dsInsert)
            t.Post();
        const QString sklad = SelectedSklad();
        if (sklad.isEmpty())
            ShowAllWarehouses();
        else
            ShowWarehouseMovements(sklad);
    });
}

void TfmSPohyb::ShowWarehouseMovements(const QString& sklad)
{
    TFTable& t = invoicing::dmS->taPohyby;
    NavigatorTable().Locate(u"Sklad"_s, sklad);
    t.SetIndexName(u"ixSklPol"_s);
    t.SetMasterFields(u"Sklad"_s);
    t.SetMasterSource(&NavigatorSource());
    t.Refresh();
}

void TfmSPohyb::ShowAllWarehouses()
{
    TFTable& t = invoicing::dmS->taPohyby;
    t.SetMasterSource(nullptr);
    t.SetMasterFields(QString());
    t.SetIndexName(QString());
    t.Refresh();
}

void TfmSPohyb::RefreshNavigatorFor(TFTable* table)
{
    if (table && invoicing::dmS && table->TableName().compare(invoicing::dmS->taSklady.TableName(),
                                                              Qt::CaseInsensitive) == 0) {
        NavigatorTable().Refresh();
        FillWarehouseNavigator();
    }
}

void TfmSPohyb::ReadSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::ReadSettings(ini);
    const int selected = ini.ReadInteger(GetIniSection(), u"SelectedRada"_s, 1);
    QTreeWidgetItem* root = twNavig()->topLevelItem(0);
    if (root && selected >= 1 && selected <= root->childCount())
        SelectSklad(root->child(selected - 1)->data(0, kSkladRole).toString());
    SetNavigatorWidth(ini.ReadInteger(GetIniSection(), u"SplitbarPos"_s, NavigatorWidth()));
}

void TfmSPohyb::WriteSettings(TExIniFile& ini)
{
    TfmAbsDbNvg::WriteSettings(ini);
    int index = 0;
    if (QTreeWidgetItem* item = twNavig()->currentItem())
        index = item->parent() ? item->parent()->indexOfChild(item) + 1 : 0;
    ini.WriteInteger(GetIniSection(), u"SelectedRada"_s, index);
    ini.WriteInteger(GetIniSection(), u"SplitbarPos"_s, NavigatorWidth());
}

bool ShowSPohybForm()
{
    if (fmSPohyb) {
        fmSPohyb->ShowAndActivate();
        return true;
    }
    TWaitCursorScope wait;
    try {
        fmSPohyb = shell::CreateForm<TfmSPohyb>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

}  // namespace pelorn::warehouse::registers
