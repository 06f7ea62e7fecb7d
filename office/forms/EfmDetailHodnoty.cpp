/*
 * Shows a set of rows in a grid whose filter fields and sums are separate widgets kept aligned
 * with the grid's columns. The caller fills Data and then calls Bind, which makes a filter field,
 * a sum label and a filter entry for each grid column, in three vectors indexed by the logical
 * column. Text typed in a field goes through SetColumnFilter into m_filters, which the record
 * filter of Data reads, and the sums are then written again. Header and scroll changes lead to
 * PlaceColumnRows, which moves the widgets and leaves the data alone.
 */
#include "office/forms/EfmDetailHodnoty.h"

#include "foundation/FStrUtils.h"
#include "foundation/forms/FDBGrids.h"
#include "office/pivot/QPivotLayout.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepPrint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pelorn::office {

reports::TGridReportPage PivotPreviewPage(const QString& caption)
{
    reports::TGridReportPage page;
    page.PreviewCaption = caption;
    page.Top = 6.35;
    page.Right = 12.7;
    page.Bottom = 12.7;
    return page;
}

TfmKDetailHodnoty::TfmKDetailHodnoty(QWidget* parent) : QDialog(parent), m_source(&Data)
{
    setObjectName(QStringLiteral("fmKDetailHodnoty"));
    setWindowTitle(QStringLiteral("Detail hodnoty"));
    auto* layout = new QVBoxLayout(this);
    auto* navigator = new QHBoxLayout;
    auto button = [this, navigator](const QString& text, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(hint);
        navigator->addWidget(b);
        return b;
    };
    btFirst = button(QStringLiteral("|<"), QStringLiteral("První záznam"));
    btPrior = button(QStringLiteral("<"), QStringLiteral("Předchozí záznam"));
    btNext = button(QStringLiteral(">"), QStringLiteral("Další záznam"));
    btLast = button(QStringLiteral(">|"), QStringLiteral("Poslední záznam"));
    btPreview = button(QStringLiteral("Náhled"), QStringLiteral("Náhled tisku"));
    navigator->addStretch();
    layout->addLayout(navigator);
    connect(btFirst, &QToolButton::clicked, this, [this] { Data.First(); });
    connect(btPrior, &QToolButton::clicked, this, [this] { Data.Prior(); });
    connect(btNext, &QToolButton::clicked, this, [this] { Data.Next(); });
    connect(btLast, &QToolButton::clicked, this, [this] { Data.Last(); });
    connect(btPreview, &QToolButton::clicked, this, &TfmKDetailHodnoty::PreviewGrid);

    pnFilterRow = new QWidget(this);
    pnFilterRow->setObjectName(QStringLiteral("pnFilterRow"));
    pnFilterRow->setFixedHeight(QLineEdit().sizeHint().height());
    lbFilterPrompt = new QLabel(QStringLiteral("Kliknutím zde definujete filtr"), pnFilterRow);
    lbFilterPrompt->setObjectName(QStringLiteral("lbFilterPrompt"));
    lbFilterPrompt->setAlignment(Qt::AlignCenter);
    lbFilterPrompt->setAutoFillBackground(true);
    // A click on the prompt reaches the field under it.
    lbFilterPrompt->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(pnFilterRow);

    grDetail = new TFDBGrid(this);
    grDetail->setObjectName(QStringLiteral("grDetail"));
    grDetail->SetReadOnly(true);
    layout->addWidget(grDetail, 1);
    QHeaderView* header = grDetail->horizontalHeader();
    // The filter fields and sums are not part of the header, so a resized, moved or scrolled
    // column must have them laid out again; these four signals cover those cases.
    connect(header, &QHeaderView::sectionResized, this, &TfmKDetailHodnoty::PlaceColumnRows);
    connect(header, &QHeaderView::sectionMoved, this, &TfmKDetailHodnoty::PlaceColumnRows);
    connect(header, &QHeaderView::geometriesChanged, this, &TfmKDetailHodnoty::PlaceColumnRows);
    connect(grDetail->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TfmKDetailHodnoty::PlaceColumnRows);
    pnFilterRow->installEventFilter(this);
    // The column titles' menu hides and shows columns.
    pmColumns = new QMenu(this);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this, header](const QPoint& pos) { PrepareColumnMenu()->popup(header->mapToGlobal(pos)); });

    pnFooter = new QWidget(this);
    pnFooter->setObjectName(QStringLiteral("pnFooter"));
    pnFooter->setFixedHeight(QLineEdit().sizeHint().height());
    pnFooter->installEventFilter(this);
    layout->addWidget(pnFooter);
    lbEmpty = new QLabel(QStringLiteral("Žádná data k zobrazení"), this);
    lbEmpty->setAlignment(Qt::AlignCenter);
    lbEmpty->hide();
    layout->addWidget(lbEmpty);
    resize(760, 420);
}

// The grid is a child widget, deleted by the QWidget base only after the members Data and m_source
// are gone, so it lets go of the source first. The record filter captures this and reads
// m_filters, which is destroyed before Data, so it is taken off here too.
TfmKDetailHodnoty::~TfmKDetailHodnoty()
{
    grDetail->SetDataSource(nullptr);
    Data.SetOnFilterRecord({});
}

void TfmKDetailHodnoty::Bind()
{
    // The callback reads m_filters at the time a record is tested, so a changed text needs a new
    // filter pass but no new callback.
    Data.SetReadOnly(true);
    Data.SetOnFilterRecord(
        [this](dataset::TDataSet& ds, bool& accept) { accept = PivotDetailRecordPasses(ds, m_filters); });
    grDetail->SetDataSource(&m_source);
    // A new model shows every column: the hidden ones are hidden again.
    if (dataset::TDataSetModel* model = grDetail->DataSetModel())
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            // The columns are hidden first, because PlaceColumnRows reads the section positions
            // that hiding changes.
            ApplyHiddenColumns();
            PlaceColumnRows();
        });
    // A second Bind starts afresh: the old fields and sums are deleted and their vectors emptied,
    // or the new columns would be appended behind the old ones and the indexes would no longer
    // match.
    for (QLineEdit* editor : edFilters)
        delete editor;
    edFilters.clear();
    for (QLabel* sum : lbSums)
        delete sum;
    lbSums.clear();
    m_filters.clear();
    m_hidden.clear();
    // Each pass appends one entry to edFilters, lbSums and m_filters, also for a column without a
    // field, which gets an empty name. That keeps index c the same in all three and lets the
    // textChanged handler capture it.
    for (int c = 0; c < grDetail->ColumnCount(); ++c) {
        const dataset::TField* field = grDetail->ColumnField(c);
        auto* editor = new QLineEdit(pnFilterRow);
        editor->setObjectName(QStringLiteral("edFilter%1").arg(c));
        editor->setToolTip(field ? field->DisplayLabel() : QString());
        editor->installEventFilter(this);
        connect(editor, &QLineEdit::textChanged, this, [this, c](const QString& text) { SetColumnFilter(c, text); });
        edFilters.push_back(editor);
        auto* sum = new QLabel(pnFooter);
        sum->setObjectName(QStringLiteral("lbSum%1").arg(c));
        sum->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        sum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sum->setMargin(2);
        lbSums.push_back(sum);
        m_filters.emplace_back(field ? field->FieldName() : QString(), QString());
    }
    // The fields were created after the prompt and would otherwise lie above it and cover its
    // text.
    lbFilterPrompt->raise();
    PlaceColumnRows();
    UpdateFilterPrompt();
    UpdateFooter();
}

// Stores the text and runs the filter again over the rows. Texts of blanks alone do not switch
// filtering on: with "abc" in one column and " " in another it is on, with only " " it is off. The
// cursor then goes to the first row left, and the sums are written last because they count the
// filtered rows.
void TfmKDetailHodnoty::SetColumnFilter(int column, const QString& text)
{
    if (column < 0 || column >= int(m_filters.size()))
        return;
    m_filters[size_t(column)].second = text;
    const bool any =
        std::any_of(m_filters.begin(), m_filters.end(), [](const auto& f) { return !f.second.trimmed().isEmpty(); });
    // Filtering goes off before it goes on, so that the rows are tested against the new texts even
    // when the filter was on already.
    Data.SetFiltered(false);
    Data.SetFiltered(any);
    Data.First();
    UpdateFilterPrompt();
    UpdateFooter();
}

bool TfmKDetailHodnoty::ColumnShown(int column) const
{
    return column >= 0 && column < grDetail->ColumnCount() && !grDetail->isColumnHidden(column);
}

// Does nothing when the column already has the wanted state, which also ends the call for an index
// out of range. The name goes into m_hidden before the grid is touched, so a model reset on the
// way hides the column again instead of bringing it back. Clearing the field's text fires
// textChanged and so runs SetColumnFilter for this column.
void TfmKDetailHodnoty::SetColumnShown(int column, bool shown)
{
    if (column < 0 || column >= int(m_filters.size()) || ColumnShown(column) == shown)
        return;
    const QString name = m_filters[size_t(column)].first;
    if (shown) {
        m_hidden.remove(name.toUpper());
    } else {
        m_hidden.insert(name.toUpper());
        // A hidden column filters nothing: no row goes missing unseen.
        if (!edFilters[size_t(column)]->text().isEmpty())
            edFilters[size_t(column)]->clear();
    }
    grDetail->setColumnHidden(column, !shown);
    PlaceColumnRows();
    UpdateFilterPrompt();
}

// Columns are matched by field name in upper case, the form SetColumnShown stores, and not by
// index. A column without a field is always shown.
void TfmKDetailHodnoty::ApplyHiddenColumns()
{
    for (int c = 0; c < grDetail->ColumnCount(); ++c) {
        const dataset::TField* field = grDetail->ColumnField(c);
        const bool hide = field && m_hidden.contains(field->FieldName().toUpper());
        if (grDetail->isColumnHidden(c) != hide)
            grDetail->setColumnHidden(c, hide);
    }
}

// Fills the one menu again at each call, so the ticks and captions match the grid at that moment.
// Entries follow the visual order of the columns, while the index given to SetColumnShown is the
// logical one. With three columns of which one shows, that one's entry is disabled and the other
// two can be ticked.
QMenu* TfmKDetailHodnoty::PrepareColumnMenu()
{
    pmColumns->clear();
    int shown = 0;
    for (int c = 0; c < grDetail->ColumnCount(); ++c)
        shown += ColumnShown(c) ? 1 : 0;
    const QHeaderView* header = grDetail->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        const dataset::TField* field = grDetail->ColumnField(c);
        if (!field)
            continue;
        QAction* a = pmColumns->addAction(field->DisplayLabel());
        a->setCheckable(true);
        // Ticked before the toggled signal is connected, so building the menu does not call
        // SetColumnShown.
        a->setChecked(ColumnShown(c));
        a->setEnabled(!(ColumnShown(c) && shown == 1));
        connect(a, &QAction::toggled, this, [this, c](bool on) { SetColumnShown(c, on); });
    }
    return pmColumns;
}

// Cuts each cell to the visible part of its column. In a viewport 300 wide, a column at x = -40
// with width 100 gets a cell from 0 to 60, and one at 280 with width 100 a cell from 280 to 300.
// The left offset adds the frame and the row header, since section positions count from the
// viewport's edge.
void TfmKDetailHodnoty::PlaceColumnRows()
{
    const QHeaderView* header = grDetail->horizontalHeader();
    const int left =
        grDetail->frameWidth() + (grDetail->verticalHeader()->isHidden() ? 0 : grDetail->verticalHeader()->width());
    const int width = grDetail->viewport()->width();
    for (int c = 0; c < int(edFilters.size()); ++c) {
        const int x = header->sectionViewportPosition(c);
        const int w = header->sectionSize(c);
        // A column scrolled out of sight takes its field and its sum along.
        const bool shown = !header->isSectionHidden(c) && w > 0 && x + w > 0 && x < width;
        for (QWidget* cell : {static_cast<QWidget*>(edFilters[size_t(c)]), static_cast<QWidget*>(lbSums[size_t(c)])}) {
            cell->setVisible(shown);
            if (shown) {
                const int from = std::max(0, x), to = std::min(width, x + w);
                cell->setGeometry(left + from, 0, to - from, cell->parentWidget()->height());
            }
        }
    }
    lbFilterPrompt->setGeometry(left, 0, width, pnFilterRow->height());
}

// A field holding only the focus hides the prompt too, so the user sees where the typing goes.
void TfmKDetailHodnoty::UpdateFilterPrompt()
{
    const bool used = std::any_of(edFilters.begin(), edFilters.end(),
                                  [](const QLineEdit* e) { return !e->text().isEmpty() || e->hasFocus(); });
    lbFilterPrompt->setVisible(!used);
}

// Watches the filter row, the footer and the filter fields without consuming anything: the event
// goes on to the base class in each case.
bool TfmKDetailHodnoty::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == pnFilterRow || watched == pnFooter) && event->type() == QEvent::Resize)
        PlaceColumnRows();
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        UpdateFilterPrompt();
    return QDialog::eventFilter(watched, event);
}

// Old sums are cleared first, because a column missing from the new list would otherwise keep its
// former number. Sums are matched to columns by field name.
void TfmKDetailHodnoty::UpdateFooter()
{
    for (QLabel* sum : lbSums)
        sum->clear();
    for (const TPivotDetailSum& s : PivotDetailSums(Data))
        for (int c = 0; c < int(lbSums.size()); ++c)
            if (m_filters[size_t(c)].first == s.fieldName)
                lbSums[size_t(c)]->setText(FloatToStrGeneral(s.sum, QLatin1Char(',')));
    lbEmpty->setVisible(Data.IsEmpty());
}

QString TfmKDetailHodnoty::FooterText(int column) const
{
    return column >= 0 && column < int(lbSums.size()) ? lbSums[size_t(column)]->text() : QString();
}

void TfmKDetailHodnoty::PreviewGrid()
{
    // The columns the grid shows, in its order.
    std::vector<reports::TGridColumn> columns;
    const QHeaderView* header = grDetail->horizontalHeader();
    // Walks the header by visual position, so columns the user has dragged elsewhere print where
    // they stand; a hidden column yields a null field and is left out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (const dataset::TField* field = ColumnShown(c) ? grDetail->ColumnField(c) : nullptr)
            columns.push_back({field->FieldName(), 1.0});
    }
    reports::PrintGridAutoReport(Data, QStringLiteral("Sestava detailu"), QStringLiteral("Žádná data k zobrazení"),
                                 true, columns, PivotPreviewPage(QString()));
}

}  // namespace pelorn::office
