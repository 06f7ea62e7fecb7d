/*
 * Runs a modal editor for one report template, working on its own copy of the model in m_report
 * and writing it to a file only on Save. The selection is kept as a name in m_selected, and bands
 * and components are looked up from it when needed. An edit goes through the template functions,
 * which check or apply it on the model; the tree, property table, column group and preview are
 * then filled again from the model. While the widgets are being filled, m_filling keeps their
 * signals from being taken for the user's edits. Leaving with unsaved changes goes through
 * CanLeave, which may save, drop them or stay.
 */
#include "reports/forms/QFEditorPredlohy.h"

#include "foundation/FMsgBoxes.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/engine/QqrExpr.h"
#include "reports/engine/QqrLayout.h"
#include "reports/engine/QqrProperties.h"
#include "reports/engine/QqrXml.h"
#include "reports/forms/QqrOutput.h"
#include "reports/render/QqrRender.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pelorn::reports {

using namespace Qt::Literals::StringLiterals;

namespace {
// Holds the band or component name in the template tree, the property key in the table and the
// function name in the function tree. Code reads this role because the visible texts are captions.
constexpr int kNameRole = Qt::UserRole;
constexpr int kDataSetRole = Qt::UserRole + 1;
// At 72 dpi one pixel is one point, so a page 210 mm wide comes out about 595 pixels wide.
constexpr double kPreviewDpi = 72.0;
}  // namespace

// BuildWindow must come first, as the Fill methods write into the widgets it creates. A template
// without bands leaves nothing selected and the property table empty.
TfmEditorPredlohy::TfmEditorPredlohy(const qr::TQrReport& report, const QString& fileName, qr::TQrDataSources* sources,
                                     QWidget* parent)
    : QDialog(parent), m_report(report), m_fileName(fileName), m_sources(sources)
{
    setObjectName(u"fmEditorPredlohy"_s);
    setWindowTitle(u"Úprava předlohy - %1"_s.arg(report.Title.isEmpty() ? fileName : report.Title));
    BuildWindow();
    FillTree();
    FillData();
    FillFunctions();
    FillColumns();
    if (!m_report.Bands.empty())
        SelectItem(m_report.Bands.front().Name);
    RefreshPreview();
    resize(1100, 700);
}

void TfmEditorPredlohy::BuildWindow()
{
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);

    auto* left = new QWidget(splitter);
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(new QLabel(u"Pásy a prvky předlohy"_s, left));
    tvPredloha = new QTreeWidget(left);
    tvPredloha->setObjectName(u"tvPredloha"_s);
    tvPredloha->setHeaderHidden(true);
    ll->addWidget(tvPredloha, 1);
    auto* add = new QHBoxLayout;
    const std::pair<QString, qr::TQrComponentType> kinds[] = {
        {u"&Popisek"_s, qr::TQrComponentType::Label},
        {u"Vý&raz"_s, qr::TQrComponentType::Expression},
        {u"Č&ára"_s, qr::TQrComponentType::HLine},
    };
    for (const auto& [caption, type] : kinds) {
        auto* b = new QPushButton(caption, left);
        b->setToolTip(u"Přidat prvek do vybraného pásu"_s);
        // The type is copied into the lambda, because the array it comes from is gone by the time
        // of a click.
        connect(b, &QPushButton::clicked, this, [this, type = type] { AddComponent(type); });
        add->addWidget(b);
    }
    auto* remove = new QPushButton(u"&Odstranit"_s, left);
    remove->setObjectName(u"btOdstranit"_s);
    connect(remove, &QPushButton::clicked, this, &TfmEditorPredlohy::RemoveSelected);
    add->addWidget(remove);
    ll->addLayout(add);

    auto* columns = new QGroupBox(u"Sloupce"_s, left);
    columns->setObjectName(u"gbSloupce"_s);
    auto* cl = new QFormLayout(columns);
    seSloupce = new QSpinBox(columns);
    seSloupce->setObjectName(u"seSloupce"_s);
    seSloupce->setRange(1, qr::kMaxTemplateColumns);
    seSloupce->setToolTip(u"Kolik pásů detailu stojí vedle sebe (štítky)"_s);
    cl->addRow(u"Počet sloupců"_s, seSloupce);
    laSirkaSloupce = new QLabel(columns);
    laSirkaSloupce->setObjectName(u"laSirkaSloupce"_s);
    cl->addRow(laSirkaSloupce);
    laPresahSloupce = new QLabel(columns);
    laPresahSloupce->setObjectName(u"laPresahSloupce"_s);
    laPresahSloupce->setWordWrap(true);
    laPresahSloupce->setStyleSheet(u"color: #c00000"_s);
    cl->addRow(laPresahSloupce);
    ll->addWidget(columns);
    // Connected only after setRange, which moves the box from its default 0 to 1 and would
    // otherwise report that as a change. FillColumns sets the value under m_filling, so only the
    // user's own change reaches SetColumns.
    connect(seSloupce, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_filling)
            SetColumns(value);
    });

    auto* middle = new QWidget(splitter);
    auto* ml = new QVBoxLayout(middle);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->addWidget(new QLabel(u"Vlastnosti"_s, middle));
    tbVlastnosti = new QTableWidget(0, 2, middle);
    tbVlastnosti->setObjectName(u"tbVlastnosti"_s);
    tbVlastnosti->setHorizontalHeaderLabels({u"Vlastnost"_s, u"Hodnota"_s});
    tbVlastnosti->verticalHeader()->setVisible(false);
    tbVlastnosti->horizontalHeader()->setStretchLastSection(true);
    ml->addWidget(tbVlastnosti, 2);
    ml->addWidget(new QLabel(u"Data sestavy (poklepáním přidáte pole)"_s, middle));
    tvData = new QTreeWidget(middle);
    tvData->setObjectName(u"tvData"_s);
    tvData->setHeaderHidden(true);
    ml->addWidget(tvData, 1);
    ml->addWidget(new QLabel(u"Funkce výrazů"_s, middle));
    tvFunkce = new QTreeWidget(middle);
    tvFunkce->setObjectName(u"tvFunkce"_s);
    tvFunkce->setHeaderLabels({u"Funkce"_s, u"Popis"_s});
    ml->addWidget(tvFunkce, 1);

    auto* scroll = new QScrollArea(splitter);
    scroll->setBackgroundRole(QPalette::Dark);
    laNahled = new QLabel(scroll);
    laNahled->setObjectName(u"laNahled"_s);
    scroll->setWidget(laNahled);
    splitter->addWidget(left);
    splitter->addWidget(middle);
    splitter->addWidget(scroll);
    // Index 2 is the preview, by the order of the addWidget calls above; it takes the extra width
    // when the window grows.
    splitter->setStretchFactor(2, 1);
    layout->addWidget(splitter, 1);

    auto* buttons = new QHBoxLayout;
    auto* refresh = new QPushButton(u"Obnovit &náhled"_s, this);
    connect(refresh, &QPushButton::clicked, this, &TfmEditorPredlohy::RefreshPreview);
    auto* save = new QPushButton(u"&Uložit"_s, this);
    save->setObjectName(u"btUlozit"_s);
    connect(save, &QPushButton::clicked, this, &TfmEditorPredlohy::Save);
    auto* close = new QPushButton(u"&Zavřít"_s, this);
    close->setObjectName(u"btZavrit"_s);
    // Closing a visible QDialog calls reject(), so this button asks about unsaved changes just as
    // Esc does.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(refresh);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // The item is null when the tree loses its current item. Rebuilding the tree also moves the
    // current item, and m_filling keeps that from overwriting m_selected.
    connect(tvPredloha, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (m_filling || !item)
            return;
        m_selected = item->data(0, kNameRole).toString();
        FillProperties();
    });
    connect(tbVlastnosti, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling || item->column() != 1)
            return;
        // The key and the new text are copied now, since the queued call runs later, when this
        // table item may already have been replaced.
        const QString key = tbVlastnosti->item(item->row(), 0)->data(kNameRole).toString();
        // The table is filled anew after a change: not inside its own signal.
        QMetaObject::invokeMethod(
            this, [this, key, text = item->text()] { SetProperty(key, text); }, Qt::QueuedConnection);
    });
    // Only field nodes have a parent; a double click on a dataset node adds nothing.
    connect(tvData, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->parent())
            AddField(item->data(0, kDataSetRole).toString(), item->text(0));
    });
}

// Rebuilds the whole tree and makes the item named m_selected current. The signal this sends is
// ignored, so a caller that changed the selection must call FillProperties itself. It ends by
// setting m_filling to false, so it must not be called inside a wider filling section.
void TfmEditorPredlohy::FillTree()
{
    m_filling = true;
    tvPredloha->clear();
    QTreeWidgetItem* current = nullptr;
    for (const qr::TQrBand& band : m_report.Bands) {
        auto* b = new QTreeWidgetItem(tvPredloha, {u"%1 (%2)"_s.arg(band.Name, qr::BandTypeCaption(band.Type))});
        b->setData(0, kNameRole, band.Name);
        if (!band.Enabled)
            b->setForeground(0, Qt::gray);
        if (band.Name == m_selected)
            current = b;
        for (const qr::TQrComponent& c : band.Components) {
            // A label Txt with the caption Total ends in: Txt "Total"; a data field F1 bound to
            // Orders.Price ends in: F1 [Orders.Price].
            QString text = u"%1: %2"_s.arg(qr::ComponentTypeCaption(c.Type), c.Name);
            if (c.Type == qr::TQrComponentType::Label && !c.Caption.isEmpty())
                text += u" \"%1\""_s.arg(c.Caption);
            else if (c.Type == qr::TQrComponentType::DataField)
                text += u" [%1.%2]"_s.arg(c.DataSet, c.Field);
            auto* ci = new QTreeWidgetItem(b, {text});
            ci->setData(0, kNameRole, c.Name);
            if (c.Name == m_selected)
                current = ci;
        }
    }
    tvPredloha->expandAll();
    if (current)
        tvPredloha->setCurrentItem(current);
    m_filling = false;
}

// Shows the properties of the selected component, or of the band when the component is null. With
// no selection the table stays empty. Values marked read-only lose the editable flag, and so does
// the caption column.
void TfmEditorPredlohy::FillProperties()
{
    m_filling = true;
    tbVlastnosti->setRowCount(0);
    qr::TQrBand* band = SelectedBand();
    if (band) {
        const auto properties = qr::TemplateProperties(*band, SelectedComponent());
        tbVlastnosti->setRowCount(int(properties.size()));
        for (int i = 0; i < int(properties.size()); ++i) {
            auto* k = new QTableWidgetItem(properties[std::size_t(i)].Caption);
            k->setData(kNameRole, properties[std::size_t(i)].Key);
            k->setFlags(Qt::ItemIsEnabled);
            auto* v = new QTableWidgetItem(properties[std::size_t(i)].Value);
            if (properties[std::size_t(i)].ReadOnly)
                v->setFlags(Qt::ItemIsEnabled);
            tbVlastnosti->setItem(i, 0, k);
            tbVlastnosti->setItem(i, 1, v);
        }
        tbVlastnosti->resizeColumnToContents(0);
    }
    m_filling = false;
}

void TfmEditorPredlohy::FillColumns()
{
    // The earlier state is put back at the end instead of false, so this can run inside another
    // filling section.
    const bool filling = m_filling;
    m_filling = true;
    seSloupce->setValue(m_report.Columns);
    // One decimal with a Czech comma, dropped when it is zero: 63.5 is shown as 63,5 and 70.0 as
    // 70.
    QString width = QString::number(qr::TemplateColumnWidth(m_report), 'f', 1);
    if (width.endsWith(u".0"_s))
        width.chop(2);
    laSirkaSloupce->setText(u"Šířka sloupce: %1 mm"_s.arg(width.replace(u'.', u',')));
    // Components reaching past the column are only listed as a warning; they do not block editing
    // here.
    const QStringList beyond = qr::ComponentsBeyondColumn(m_report);
    laPresahSloupce->setText(beyond.isEmpty() ? QString() : u"Přesahují šířku sloupce: %1"_s.arg(beyond.join(u", "_s)));
    laPresahSloupce->setVisible(!beyond.isEmpty());
    m_filling = filling;
}

// An unchanged count returns true without marking the template modified. A refused count shows the
// error, and FillColumns puts the model's value back into the spin box.
bool TfmEditorPredlohy::SetColumns(int columns)
{
    if (columns == m_report.Columns)
        return true;
    QString error;
    if (!qr::SetTemplateColumns(m_report, columns, error)) {
        MsgBoxError(windowTitle(), error);
        FillColumns();
        return false;
    }
    Changed();
    return true;
}

void TfmEditorPredlohy::FillFunctions()
{
    tvFunkce->clear();
    QHash<QString, QTreeWidgetItem*> categories;
    for (const qr::TQrFunctionEntry& entry : qr::TQrFunctionLibrary::Instance().Entries()) {
        const QString category = entry.CategoryText.isEmpty() ? u"Jiné"_s : entry.CategoryText;
        // The hash inserts a null pointer for a new category, and the reference lets the node made
        // below be stored in that same slot, so each category gets one node.
        QTreeWidgetItem*& parent = categories[category];
        if (!parent)
            parent = new QTreeWidgetItem(tvFunkce, {category});
        // The description is split at its first bar: "F(X)|Text" gives the syntax F(X) and the
        // explanation Text. Without a bar the whole text is the syntax, and an empty syntax falls
        // back to the function's name.
        const qsizetype bar = entry.Description.indexOf(u'|');
        const QString syntax = bar < 0 ? entry.Description : entry.Description.left(bar);
        const QString explanation = bar < 0 ? QString() : entry.Description.mid(bar + 1);
        auto* item = new QTreeWidgetItem(parent, {syntax.isEmpty() ? entry.Name : syntax, explanation});
        item->setData(0, kNameRole, entry.Name);
        item->setToolTip(1, explanation);
    }
}

void TfmEditorPredlohy::FillData()
{
    tvData->clear();
    if (!m_sources)
        return;
    for (const auto& [name, dataSet] : m_sources->Entries()) {
        if (!dataSet)
            continue;
        auto* d = new QTreeWidgetItem(tvData, {name});
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            // Column 0 must hold the field name itself, because a double click passes this text to
            // AddField; the display label goes only into the tooltip.
            auto* f = new QTreeWidgetItem(d, {dataSet->Fields(i)->FieldName()});
            f->setData(0, kDataSetRole, name);
            f->setToolTip(0, dataSet->Fields(i)->DisplayLabel());
        }
    }
}

qr::TQrComponent* TfmEditorPredlohy::SelectedComponent()
{
    qr::TQrComponent* c = m_report.FindComponent(m_selected);
    return c;
}

// For a component this is the band that holds it, so new components can be added while either is
// selected. Null when m_selected matches nothing.
qr::TQrBand* TfmEditorPredlohy::SelectedBand()
{
    if (qr::TQrComponent* c = SelectedComponent())
        return m_report.BandOf(*c);
    return m_report.FindBand(m_selected);
}

// An unknown name returns false and keeps the current selection. The name is taken from the model,
// not from the argument, because FillTree compares it exactly.
bool TfmEditorPredlohy::SelectItem(const QString& name)
{
    if (!m_report.FindBand(name) && !m_report.FindComponent(name))
        return false;
    m_selected = m_report.FindBand(name) ? m_report.FindBand(name)->Name : m_report.FindComponent(name)->Name;
    FillTree();
    FillProperties();
    return true;
}

QString TfmEditorPredlohy::SelectedName() const { return m_selected; }

// Reads the text shown in the table, not the model. An unknown key gives an empty string, just
// like an empty value.
QString TfmEditorPredlohy::PropertyValue(const QString& key) const
{
    for (int i = 0; i < tbVlastnosti->rowCount(); ++i)
        if (tbVlastnosti->item(i, 0)->data(kNameRole).toString() == key)
            return tbVlastnosti->item(i, 1)->text();
    return {};
}

bool TfmEditorPredlohy::SetProperty(const QString& key, const QString& text)
{
    qr::TQrBand* band = SelectedBand();
    if (!band)
        return false;
    qr::TQrComponent* component = SelectedComponent();
    QString error;
    const bool ok = qr::SetTemplateProperty(m_report, *band, component, key, text, error);
    if (!ok) {
        MsgBoxError(windowTitle(), error);
    } else {
        m_modified = true;
        // The selection is a name, so a rename must carry it along before FillTree looks for it;
        // typing " Txt2 " selects Txt2.
        if (key == u"Name"_s)
            m_selected = text.trimmed();
        FillTree();
        FillColumns();
        RefreshPreview();
    }
    // Also runs after a refusal, so that the model's value replaces the rejected text in the
    // table.
    FillProperties();
    return ok;
}

bool TfmEditorPredlohy::AddComponent(qr::TQrComponentType type) { return Add(type, {}, {}); }

bool TfmEditorPredlohy::AddField(const QString& dataSet, const QString& field)
{
    return Add(qr::TQrComponentType::DataField, dataSet, field);
}

// Adds to the band of the current selection and selects the new component by name before Changed
// rebuilds the views. Returns false when there is no band to add to.
bool TfmEditorPredlohy::Add(qr::TQrComponentType type, const QString& dataSet, const QString& field)
{
    qr::TQrBand* band = SelectedBand();
    if (!band)
        return false;
    m_selected = qr::AddTemplateComponent(m_report, *band, type, dataSet, field).Name;
    Changed();
    return true;
}

// Called after a change to the model's structure. m_selected must already name the item to show,
// as the tree and the table are filled from it.
void TfmEditorPredlohy::Changed()
{
    m_modified = true;
    FillTree();
    FillProperties();
    FillColumns();
    RefreshPreview();
}

// Removes components only; with a band selected it returns false without asking.
bool TfmEditorPredlohy::RemoveSelected()
{
    qr::TQrComponent* c = SelectedComponent();
    if (!c)
        return false;
    if (MsgBoxQuestion(windowTitle(), u"Odstranit prvek %1?"_s.arg(c->Name), MB_YESNO) != IDYES)
        return false;
    // The band has to be found while the component still exists. The selection then moves to it,
    // so the next component can be added in the same place.
    qr::TQrBand* band = m_report.BandOf(*c);
    qr::RemoveTemplateComponent(m_report, c->Name);
    m_selected = band ? band->Name : QString();
    Changed();
    return true;
}

// When writing fails, m_modified stays set, so leaving asks again and the edits remain in the
// window.
bool TfmEditorPredlohy::Save()
{
    try {
        qr::SaveTemplateFile(m_report, m_fileName);
    } catch (const std::exception& e) {
        MsgBoxError(windowTitle(), QString::fromUtf8(e.what()));
        return false;
    }
    m_modified = false;
    m_saved = true;
    return true;
}

void TfmEditorPredlohy::RefreshPreview()
{
    // Page 1 from the run's data; the master dataset keeps its row.
    qr::TQrDataSources none;
    qr::TQrDataSources& sources = m_sources ? *m_sources : none;
    dataset::TDataSet* master = m_report.DataSet.isEmpty() ? nullptr : sources.Find(m_report.DataSet);
    dataset::TBookmark position;
    if (master && master->Active() && !master->IsEmpty())
        position = master->GetBookmark();
    // Running the layout may move through the master's rows; controls bound to it stay still until
    // EnableControls below.
    if (master)
        master->DisableControls();
    // The layout is given a copy, so the run does not work on the model being edited.
    qr::TQrReport copy = m_report;
    {
        qr::TQrLayout layout(copy, qr::ReportMeasurer(), sources);
        // Steps only until the first page is finished or the run ends, so a long dataset is not
        // run through for the preview. No page at all gives an empty image.
        while (layout.Pages().empty() && layout.Step()) {
        }
        m_preview = layout.Pages().empty() ? QImage() : qr::RenderPageImage(layout.Pages().front(), kPreviewDpi);
    }
    if (master) {
        // The row is restored before the controls are enabled, so they wake up on the row they
        // showed before. The bookmark is empty when the dataset was closed or had no rows.
        if (!position.isEmpty() && master->BookmarkValid(position))
            master->GotoBookmark(position);
        master->EnableControls();
    }
    laNahled->setPixmap(QPixmap::fromImage(m_preview));
    // The scroll area does not resize its widget by default, so the label must take the image's
    // size itself.
    laNahled->resize(m_preview.size());
}

// Tells whether the window may close. Yes leaves only if Save succeeds, No drops the changes, and
// any other answer stays in the editor.
bool TfmEditorPredlohy::CanLeave()
{
    if (!m_modified)
        return true;
    switch (MsgBoxQuestion(windowTitle(), u"Předloha sestavy byla změněna.\nUložit změny?"_s, MB_YESNOCANCEL)) {
        case IDYES:
            return Save();
        case IDNO:
            return true;
        default:
            return false;
    }
}

void TfmEditorPredlohy::reject()
{
    if (CanLeave())
        QDialog::reject();
}

// The caller's report is not changed; edits reach only the file. The result tells whether a save
// took place, even if later changes were then dropped. The sources are not owned and must outlive
// the dialog.
bool EditReportTemplate(const qr::TQrReport& report, const QString& fileName, qr::TQrDataSources* sources)
{
    TfmEditorPredlohy editor(report, fileName, sources);
    editor.exec();
    return editor.Saved();
}

}  // namespace pelorn::reports
