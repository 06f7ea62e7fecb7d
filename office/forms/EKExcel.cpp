/*
 * Runs a spreadsheet window over a TWorkbook, which holds the cells, styles, selection and
 * history; a table model and a delegate show it, and PaintSheetPages prints it. Commands change
 * m_book and then call RefreshSheet, which brings the tabs, grid size, spans, hidden sections,
 * selection and toolbar in line with the book. A selection made in the grid goes the other way
 * through SelectionChanged, and m_refreshing keeps the two directions from feeding each other. The
 * functions at the end open the one window held in fmKExcel and fill it from a database grid under
 * a progress dialog.
 */
#include "office/forms/EKExcel.h"

#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FExtPrograms.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "office/forms/EKExcelProp.h"
#include "office/forms/EKStatus.h"
#include "office/sheet/QSheetFill.h"
#include "office/sheet/QWorkbookBook.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/xlsx/XlsxBook.h"
#include "framework/QFAbsDb.h"
#include "framework/QMainCommandRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pelorn::office {

// Set in FormCreate and cleared in FormDestroy and the destructor, there only if it still points
// to the window going away. ShowKExcelForm decides by it whether to activate a window or create
// one.
QPointer<TfmKExcel> fmKExcel;

namespace {

const QString kExcelCaption = QStringLiteral("Tabulkový kalkulátor");
const QString kPrintTitle = QStringLiteral("Sešit tabulkového kalkulátoru");
// The smallest grid shown, however few cells are filled; TKSheetModel::Measure grows it from here.
constexpr int kMinRows = 200;
constexpr int kMinColumns = 40;

// Builds the font in layers: the application's font, then the book's default family, then what the
// cell sets itself. An empty family or a size of 0 leaves the layer below in force, and a null
// cell gets the first two layers. The four flags are taken from the cell even when off, so a bold
// application font does not make a styled cell bold. The grid and the printout both use this,
// which keeps them alike.
QFont CellFont(const TWorkbook& book, const TSheetCell* cell)
{
    QFont font = QApplication::font();
    if (!book.DefaultFontName().isEmpty())
        font.setFamily(book.DefaultFontName());
    if (!cell)
        return font;
    const TCellStyle& s = cell->style;
    if (!s.fontName.isEmpty())
        font.setFamily(s.fontName);
    if (s.fontSize > 0)
        font.setPointSize(s.fontSize);
    font.setBold(s.bold);
    font.setItalic(s.italic);
    font.setUnderline(s.underline);
    font.setStrikeOut(s.strike);
    return font;
}

// Anything but centre and right, unknown values included, falls to the left. The vertical part is
// the middle in all cases.
Qt::Alignment CellAlignment(int align)
{
    switch (align) {
        case haCenter:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case haRight:
            return Qt::AlignRight | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The picture of a border preset: a square with the lines the preset draws.
QIcon BorderPresetIcon(const TBorderPreset& p)
{
    // The dotted grey frame and cross go down first, so a line the preset leaves out still shows
    // as a hint of the cell grid. The preset's lines are then painted over it, and its single
    // inner style serves both the vertical and the horizontal middle line.
    QPixmap pixmap(24, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(190, 190, 190), 1, Qt::DotLine));
    painter.drawRect(3, 1, 17, 11);
    painter.drawLine(12, 1, 12, 12);
    painter.drawLine(3, 6, 20, 6);
    const auto line = [&painter](int style, QPoint a, QPoint b) {
        if (style > 0)
            PaintSheetBorder(painter, style, a, b);
    };
    line(p.left, {3, 1}, {3, 12});
    line(p.top, {3, 1}, {20, 1});
    line(p.right, {20, 1}, {20, 12});
    line(p.bottom, {3, 12}, {20, 12});
    line(p.inner, {12, 1}, {12, 12});
    line(p.inner, {3, 6}, {20, 6});
    painter.end();
    return QIcon(pixmap);
}

// The text of a range's cells as other programs take it from the
// clipboard: a line a row, a tab between cells.
QString RangeText(const TWorkbook& book, const TSheetRange& range)
{
    // Hidden rows and columns are not skipped. There is no line break after the last row: two rows
    // of three columns give four tabs and one line feed. Copy keeps this exact text, and Paste
    // compares the clipboard with it to recognise the window's own cells.
    QStringList lines;
    const int sheet = book.ActiveSheetIndex();
    for (int r = range.top; r <= range.bottom; ++r) {
        QStringList cells;
        for (int c = range.left; c <= range.right; ++c)
            cells << book.DisplayText(sheet, r, c);
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// --- the cells as a table ---------------------------------------------------------

TKSheetModel::TKSheetModel(TWorkbook& book, QObject* parent) : QAbstractTableModel(parent), m_book(book)
{
    // Fills the size members directly; no view is attached yet, so no reset signals are needed.
    Measure(m_rows, m_cols);
}

// The size is the largest of the minimum, the used range and the farthest cell reached, with 50
// free rows and 10 free columns after the last two, and never more than a sheet can hold. A last
// used row with index 180 gives max(200, 231) = 231 rows; with index 20 it stays at 200. An empty
// sheet counts as one cell at A1, so UsedRange is not asked without cells.
void TKSheetModel::Measure(int& rows, int& cols) const
{
    const TSheet& sheet = m_book.ActiveSheet();
    const TSheetRange used = sheet.Cells().empty() ? TSheetRange::Cell(0, 0) : sheet.UsedRange();
    rows = std::min(kSheetMaxRows, std::max({kMinRows, used.bottom + 51, m_reachRow + 51}));
    cols = std::min(kSheetMaxColumns, std::max({kMinColumns, used.right + 11, m_reachCol + 11}));
}

void TKSheetModel::SetShowFormulas(bool value)
{
    // An unchanged setting must not repaint the whole grid: ApplyViewToGrid calls this for a
    // change of any view setting.
    if (m_formulas == value)
        return;
    m_formulas = value;
    Refresh();
}

// Only notes the cell; the grid grows at the next Refresh, so callers must call this before they
// refresh. The marks are never lowered here, so the grid does not shrink under a user who has
// moved far out.
void TKSheetModel::Reach(int row, int col)
{
    m_reachRow = std::max(m_reachRow, row);
    m_reachCol = std::max(m_reachCol, col);
}

// A change of size needs a model reset, and a reset makes the view drop its selection, which
// RefreshSheet then puts back. With the same size it is enough to report the cells as changed. The
// report covers the whole grid because one new value can change the results of formulas anywhere.
void TKSheetModel::Refresh()
{
    int rows = 0, cols = 0;
    Measure(rows, cols);
    if (rows != m_rows || cols != m_cols) {
        beginResetModel();
        // Both sizes change between the begin and end calls, since views may ask for the counts as
        // soon as the reset ends.
        m_rows = rows;
        m_cols = cols;
        endResetModel();
        return;
    }
    emit dataChanged(index(0, 0), index(m_rows - 1, m_cols - 1));
}

// A table has no child rows, so a valid parent must give 0.
int TKSheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int TKSheetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_cols; }

// Reads straight from the active sheet on each call and caches nothing, so the book can change
// freely as long as Refresh is called afterwards. A null cell means an empty one and gets default
// answers. The two border roles are the window's own and are read by TKSheetDelegate.
QVariant TKSheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    const int col = index.column();
    const int sheet = m_book.ActiveSheetIndex();
    const TSheetCell* cell = m_book.ActiveSheet().Cell(row, col);
    switch (role) {
        case Qt::DisplayRole:
            if (!cell)
                return QVariant();
            // With formulas switched on, cells that have one show their source text; plain values
            // keep their formatted look, so a date is still shown as a date.
            return m_formulas && cell->formula ? m_book.EditText(sheet, row, col) : m_book.DisplayText(sheet, row, col);
        case Qt::EditRole:
            // An empty cell gives an empty string and not an invalid value, so the editor is
            // offered text for such cells as well.
            return cell ? m_book.EditText(sheet, row, col) : QString();
        case Qt::FontRole:
            return CellFont(m_book, cell);
        case Qt::TextAlignmentRole:
            // The effective alignment is asked instead of the stored one, because a cell with
            // general alignment is placed by its content.
            return static_cast<int>(CellAlignment(cell ? m_book.EffectiveHAlign(sheet, row, col) : haLeft));
        case LeftBorderRole:
            return cell ? cell->style.borderLeft : 0;
        case TopBorderRole:
            return cell ? cell->style.borderTop : 0;
        default:
            return QVariant();
    }
}

// Does not write to the book. The signal takes the text to the window's SetCellText, so typing in
// the grid follows the same path as the other text entries and the repaint comes from the refresh
// there.
bool TKSheetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    emit CellEdited(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags TKSheetModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant TKSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Rows are counted from 0 inside and from 1 on the screen: index 0 is headed 1.
    return orientation == Qt::Horizontal ? QVariant(SheetColumnName(section)) : QVariant(section + 1);
}

// --- edges --------------------------------------------------------------------------

void PaintSheetBorder(QPainter& painter, int style, const QPoint& from, const QPoint& to)
{
    // Draws one edge inside the cell that owns it. For a horizontal edge at y = 10, a double line
    // is painted at y = 10 and y = 12, a thick one with a pen two pixels wide at y = 11, and other
    // styles as one pixel at y = 10. Vertical edges are shifted to the right in the same way.
    // Style lsNone and anything below it draws nothing.
    if (style <= lsNone)
        return;
    // The pen belongs to the caller, who goes on painting with it, so it is put back at the end.
    painter.save();
    const bool horizontal = from.y() == to.y();
    const QPoint across = horizontal ? QPoint(0, 2) : QPoint(2, 0);
    if (style == lsDouble) {
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(from, to);
        painter.drawLine(from + across, to + across);
    } else {
        painter.setPen(QPen(Qt::black, style == lsThick ? 2 : 1, Qt::SolidLine, Qt::FlatCap));
        const QPoint shift = style == lsThick ? across / 2 : QPoint();
        painter.drawLine(from + shift, to + shift);
    }
    painter.restore();
}

// The edges go on top of the base painting, or the cell's background and selection colour would
// cover them. Only left and top are drawn, because a cell's right edge is kept as the left edge of
// its right neighbour, and its bottom edge as the top edge of the cell below.
void TKSheetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QRect& r = option.rect;
    PaintSheetBorder(*painter, index.data(TKSheetModel::LeftBorderRole).toInt(), r.topLeft(), r.bottomLeft());
    PaintSheetBorder(*painter, index.data(TKSheetModel::TopBorderRole).toInt(), r.topLeft(), r.topRight());
}

QWidget* TKSheetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    // Sent before the editor exists, so that the window has already switched off the commands that
    // must not run during an edit.
    emit EditingStarted();
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TKSheetDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    QStyledItemDelegate::destroyEditor(editor, index);
    // Counterpart of EditingStarted. It is sent however the edit ended, by Enter, by Esc or by a
    // click elsewhere, so the commands come back in each case.
    emit EditingEnded();
}

// --- printing -------------------------------------------------------------------------

int PaintSheetPages(const TWorkbook& book, int sheetIndex, QPrinter& printer, bool grid, const QString& title)
{
    // Works in printer pixels and in three passes: measure the visible rows and columns, cut them
    // into pages, paint page by page. The result is the number of pages painted, or 0 when the
    // painter cannot start on the printer.
    const TSheet& sheet = book.Sheet(sheetIndex);
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    // Pixels per millimetre, so that all sizes below keep their length on paper at any resolution.
    // At 300 dpi this is about 11.8, which makes each heading band about 75 pixels and the padding
    // 11.
    const double dpmm = printer.resolution() / 25.4;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // The painter's origin is the corner of the printable area, so the page's own offset is
    // dropped and just its size is used.
    const QRect area(0, 0, page.width(), page.height());
    const int band = static_cast<int>(6.35 * dpmm);
    // The body is what remains between the title band at the top and the page number band at the
    // bottom.
    const QRect body = area.adjusted(0, band, 0, -band);
    const int pad = static_cast<int>(1.0 * dpmm);

    // The rows and columns shown, with their sizes.
    const TSheetRange used = sheet.Cells().empty() ? TSheetRange::Cell(0, 0) : sheet.UsedRange();
    // The first two lists hold sheet indexes of what is visible, the other two sizes by position:
    // widths[i] belongs to column cols[i]. With column B hidden, cols is 0, 2, 3 and widths[1] is
    // the width of C.
    std::vector<int> rows, cols, widths, heights;
    // Starts at column 0 and not at the first used one, so empty columns and rows ahead of the
    // data are printed and the layout matches the screen.
    for (int c = 0; c <= used.right; ++c)
        if (!sheet.ColumnHidden(c))
            cols.push_back(c);
    for (int r = 0; r <= used.bottom; ++r)
        if (!sheet.RowHidden(r))
            rows.push_back(r);
    // Columns are as wide as their widest text plus padding on both sides, but at least 8 mm, so
    // an empty column stays visible.
    const int minWidth = static_cast<int>(8 * dpmm);
    for (int c : cols) {
        int w = minWidth;
        for (int r : rows)
            if (const TSheetCell* cell = sheet.Cell(r, c)) {
                // The metrics are those of the painter's current font, so the cell's font has to
                // be set before each measurement.
                painter.setFont(CellFont(book, cell));
                w = std::max(w, painter.fontMetrics().horizontalAdvance(book.DisplayText(sheetIndex, r, c)) + 2 * pad);
            }
        // A column wider than the page is cut to the page, or it could not be placed on any.
        widths.push_back(std::min(w, body.width()));
    }
    for (int r : rows) {
        int h = 0;
        // Empty cells count too, with the default font that CellFont gives for null; an empty row
        // therefore still gets the height of a line.
        for (int c : cols) {
            painter.setFont(CellFont(book, sheet.Cell(r, c)));
            h = std::max(h, painter.fontMetrics().height());
        }
        heights.push_back(std::min(h + 2 * pad, body.height()));
    }
    // Pages down, then across.
    std::vector<std::pair<size_t, size_t>> colPages, rowPages;
    // Packs columns greedily into half-open ranges [i, j). With a body 1000 wide and widths 400,
    // 500 and 300, the first page takes two columns (900) and the third starts the next, giving
    // [0, 2) and [2, 3). The test j == i lets a page take its first column whatever its width, so
    // the loop moves on each time.
    for (size_t i = 0; i < cols.size();) {
        size_t j = i;
        int w = 0;
        while (j < cols.size() && (j == i || w + widths[j] <= body.width()))
            w += widths[j++];
        colPages.emplace_back(i, j);
        i = j;
    }
    // The same packing for the rows, by height.
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        int h = 0;
        while (j < rows.size() && (j == i || h + heights[j] <= body.height()))
            h += heights[j++];
        rowPages.emplace_back(i, j);
        i = j;
    }
    // With all columns or all rows hidden, an empty range still yields a page, so the title and
    // the page number are printed.
    if (colPages.empty())
        colPages.emplace_back(0, 0);
    if (rowPages.empty())
        rowPages.emplace_back(0, 0);

    int pageNo = 0;
    QFont heading = QApplication::font();
    for (const auto& [c0, c1] : colPages)
        for (const auto& [r0, r1] : rowPages) {
            // The painter has opened the first page itself; a new one is asked for from the second
            // on, which avoids a blank page in front.
            if (pageNo > 0)
                printer.newPage();
            ++pageNo;
            painter.setFont(heading);
            painter.setPen(Qt::black);
            painter.drawText(QRect(area.left(), area.top(), area.width(), band), Qt::AlignCenter, title);
            painter.drawText(QRect(area.left(), area.bottom() - band, area.width(), band), Qt::AlignCenter,
                             QStringLiteral("Strana %1").arg(pageNo));
            int y = body.top();
            for (size_t ri = r0; ri < r1; ++ri) {
                int x = body.left();
                for (size_t ci = c0; ci < c1; ++ci) {
                    const QRect cellRect(x, y, widths[ci], heights[ri]);
                    const TSheetCell* cell = sheet.Cell(rows[ri], cols[ci]);
                    if (grid) {
                        // Width 0 is a cosmetic pen: one device pixel at any resolution, finer
                        // than the cell borders painted later.
                        painter.setPen(QPen(QColor(200, 200, 200), 0));
                        painter.drawRect(cellRect);
                    }
                    if (cell) {
                        painter.setFont(CellFont(book, cell));
                        painter.setPen(Qt::black);
                        painter.drawText(cellRect.adjusted(pad, 0, -pad, 0),
                                         CellAlignment(book.EffectiveHAlign(sheetIndex, rows[ri], cols[ci])),
                                         book.DisplayText(sheetIndex, rows[ri], cols[ci]));
                    }
                    // The cell's own left and top edges, and the edges the
                    // cells right of and below it draw for it.
                    const auto edge = [&](int style, QPoint a, QPoint b) {
                        // Lines are a quarter of a millimetre thick, thick ones half a millimetre,
                        // and a double line is two thin ones half a millimetre apart. At 12 pixels
                        // per millimetre that means 3, 6 and a distance of 6.
                        if (style > lsNone) {
                            painter.save();
                            QPen pen(Qt::black, style == lsThick ? 2 * dpmm / 4 : dpmm / 4);
                            painter.setPen(pen);
                            painter.drawLine(a, b);
                            if (style == lsDouble) {
                                const QPoint off = a.y() == b.y() ? QPoint(0, int(dpmm / 2)) : QPoint(int(dpmm / 2), 0);
                                painter.drawLine(a + off, b + off);
                            }
                            painter.restore();
                        }
                    };
                    if (cell) {
                        edge(cell->style.borderLeft, cellRect.topLeft(), cellRect.bottomLeft());
                        edge(cell->style.borderTop, cellRect.topLeft(), cellRect.topRight());
                    }
                    // The neighbour is the next one in the sheet, not the next one printed. So the
                    // edge also appears when that column is hidden or falls on another page, where
                    // its own left border would not be painted beside this cell.
                    if (const TSheetCell* right = sheet.Cell(rows[ri], cols[ci] + 1))
                        edge(right->style.borderLeft, cellRect.topRight(), cellRect.bottomRight());
                    if (const TSheetCell* below = sheet.Cell(rows[ri] + 1, cols[ci]))
                        edge(below->style.borderTop, cellRect.bottomLeft(), cellRect.bottomRight());
                    x += widths[ci];
                }
                y += heights[ri];
            }
        }
    painter.end();
    return pageNo;
}

// --- the window --------------------------------------------------------------------

std::function<QString(QWidget*)>& TfmKExcel::AskOpenFileName()
{
    // The question is a replaceable function kept in a static, shared by all windows; the caller
    // gets a reference and may assign another. An empty result means that the user cancelled.
    static std::function<QString(QWidget*)> ask = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Načtení sešitu tabulkového kalkulátoru"), QString(),
                                            QStringLiteral("Sešit aplikace Excel (*.xlsx *.xls)"));
    };
    return ask;
}

std::function<QString(QWidget*)>& TfmKExcel::AskSaveFileName()
{
    static std::function<QString(QWidget*)> ask = [](QWidget* parent) {
        // The dialog asks before overwriting.
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Uložení sešitu tabulkového kalkulátoru"), QString(),
                                            QStringLiteral("Sešit aplikace Excel (*.xlsx)"));
    };
    return ask;
}

std::function<bool(const QString&, QString&)>& TfmKExcel::OpenSavedFile()
{
    static std::function<bool(const QString&, QString&)> open = [](const QString& fileName, QString& error) {
        // xdg-open hands the file to the desktop's program and ends.
        const TRunResult run =
            RunProgramAndWait(QStringLiteral("xdg-open"), {fileName}, QFileInfo(fileName).absolutePath(), 60000);
        if (run.Succeeded())
            return true;
        error = !run.ErrorText.isEmpty() ? run.ErrorText
                                         : QStringLiteral("Program xdg-open skončil s kódem %1.").arg(run.ExitCode);
        return false;
    };
    return open;
}

TfmKExcel::TfmKExcel(QWidget* parent) : shell::TfmAbsMdiData(parent)
{
    setObjectName(QStringLiteral("fmKExcel"));
    SetCaptionText(kExcelCaption);
    // The cells' default font is the desktop's.
    m_book.SetDefaultFontName(QApplication::font().family());
    // The model measures the active sheet in its constructor, so the book has to be set up before
    // it.
    m_book.NewBook();

    m_model = new TKSheetModel(m_book, this);
    m_delegate = new TKSheetDelegate(this);
    grSheet = new QTableView(this);
    grSheet->setObjectName(QStringLiteral("grSheet"));
    grSheet->setModel(m_model);
    grSheet->setItemDelegate(m_delegate);
    // The workbook keeps its selection as one rectangle, so the grid must not offer scattered
    // cells.
    grSheet->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grSheet->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    // Enter closes a cell's editor with what was typed and goes to the cell
    // below, so that a column is typed one value after another.
    connect(m_delegate, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // Enter closes the editor with this hint. Esc and Tab bring other hints and stay
                // with the view's own handling.
                if (hint != QAbstractItemDelegate::SubmitModelCache)
                    return;
                const QModelIndex current = grSheet->currentIndex();
                // On the last row of the grid the current cell stays where it is.
                if (current.isValid() && current.row() + 1 < m_model->rowCount())
                    grSheet->setCurrentIndex(current.sibling(current.row() + 1, current.column()));
            });
    grSheet->verticalHeader()->setMinimumWidth(50);
    grSheet->verticalHeader()->setDefaultSectionSize(grSheet->fontMetrics().height() + 6);
    grSheet->horizontalHeader()->setDefaultSectionSize(80);
    grSheet->setContextMenuPolicy(Qt::CustomContextMenu);

    tbSheets = new QTabBar(this);
    tbSheets->setObjectName(QStringLiteral("tbSheets"));
    tbSheets->setShape(QTabBar::RoundedSouth);
    tbSheets->setExpanding(false);
    tbSheets->setContextMenuPolicy(Qt::CustomContextMenu);

    lbName = new QLabel(QStringLiteral("A1"), this);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbName->setFrameShape(QFrame::StyledPanel);
    lbName->setMinimumWidth(80);
    edObsah = new QLineEdit(this);
    edObsah->setObjectName(QStringLiteral("edObsah"));
    edObsah->setToolTip(QStringLiteral("Obsah pole"));
    cbFont = new QFontComboBox(this);
    cbFont->setObjectName(QStringLiteral("cbFont"));
    cbFont->setFontFilters(QFontComboBox::ScalableFonts | QFontComboBox::NonScalableFonts);
    cbFont->setCurrentFont(QFont(m_book.DefaultFontName()));
    cbSize = new QComboBox(this);
    cbSize->setObjectName(QStringLiteral("cbSize"));
    cbSize->setEditable(true);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cbSize->addItem(QString::number(size));
    cbSize->setEditText(QStringLiteral("8"));
    cbSize->setValidator(new QIntValidator(1, 999, cbSize));
    // A size typed by hand is applied but does not join the list.
    cbSize->setInsertPolicy(QComboBox::NoInsert);

    // The order matters: BuildMenus puts the actions made here, the font box and the size box into
    // the bars, and the layout below needs the menu bar and the toolbars that BuildMenus creates.
    BuildActions();
    BuildMenus();

    auto* contentBar = new QHBoxLayout;
    contentBar->setContentsMargins(2, 0, 2, 0);
    contentBar->addWidget(lbName);
    contentBar->addWidget(edObsah, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->setMenuBar(mbMain);
    layout->addWidget(tbStandard);
    layout->addWidget(tbFormat);
    layout->addLayout(contentBar);
    layout->addWidget(grSheet, 1);
    layout->addWidget(tbSheets);
    resize(900, 600);

    // The signal gives row before column, SetCellText takes column before row; both are plain
    // integers, so a mix-up would compile.
    connect(m_model, &TKSheetModel::CellEdited, this,
            [this](int row, int col, const QString& text) { SetCellText(col, row, text); });
    connect(m_delegate, &TKSheetDelegate::EditingStarted, this, [this] {
        // While a cell editor is open its text is not yet in the book. The flag makes commands
        // such as styles, merging, sorting and undo return at once, and UpdateCommandStates greys
        // them out.
        m_cellEditing = true;
        UpdateCommandStates();
    });
    connect(m_delegate, &TKSheetDelegate::EditingEnded, this, [this] {
        m_cellEditing = false;
        UpdateCommandStates();
    });
    connect(grSheet->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfmKExcel::SelectionChanged);
    // Runs after each reset, so the connection also holds for a selection model that is new by
    // then. UniqueConnection keeps the slot from being called twice when it is the old one.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        connect(grSheet->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfmKExcel::SelectionChanged,
                Qt::UniqueConnection);
    });
    connect(grSheet, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmCell->popup(grSheet->viewport()->mapToGlobal(pos)); });
    connect(tbSheets, &QTabBar::currentChanged, this, [this](int index) {
        // RefreshSheet adds, removes and selects tabs itself, which raises this signal as well;
        // only a change made by the user may switch the sheet.
        if (!m_refreshing && index >= 0)
            SetActiveSheet(index);
    });
    connect(tbSheets, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        if (index >= 0)
            RenameSheetInPlace(index);
    });
    connect(tbSheets, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The commands of the tab menu act on the active sheet, so the tab under the mouse is made
        // active first. Beside the tabs tabAt gives -1 and the menu applies to the current sheet.
        const int index = tbSheets->tabAt(pos);
        if (index >= 0)
            SetActiveSheet(index);
        pmSheetTab->popup(tbSheets->mapToGlobal(pos));
    });
    // The signal textEdited comes for typing alone, not for setText, so RefreshToolbar can fill
    // the field without writing to the cell.
    connect(edObsah, &QLineEdit::textEdited, this, &TfmKExcel::ContentEdited);
    connect(edObsah, &QLineEdit::editingFinished, this, &TfmKExcel::ContentDone);
    connect(cbFont, &QComboBox::activated, this, [this] {
        ApplyStyleToSelection(swFontName, 0, cbFont->currentFont().family(), 0, 0);
        grSheet->setFocus();
    });
    const auto applySize = [this] {
        bool ok = false;
        // A text that is no number or not above 0 changes nothing. Focus returns to the grid
        // either way, so that the arrow keys move between cells again.
        const int size = cbSize->currentText().toInt(&ok);
        if (ok && size > 0)
            ApplyStyleToSelection(swFontSize, 0, QString(), size, 0);
        grSheet->setFocus();
    };
    connect(cbSize, &QComboBox::activated, this, applySize);
    connect(cbSize->lineEdit(), &QLineEdit::returnPressed, this, applySize);

    // Runs last, as it touches the tabs, the grid, the content field and the actions, which must
    // all exist by now.
    RefreshSheet();
}

TfmKExcel::~TfmKExcel()
{
    // Covers a window destroyed without FormDestroy; the comparison leaves another window's
    // registration alone.
    if (fmKExcel == this)
        fmKExcel = nullptr;
}

void TfmKExcel::BuildActions()
{
    const auto make = [this](const char* name, const QString& caption, const QString& hint = QString(),
                             const QKeySequence& key = QKeySequence()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setStatusTip(hint);
        // The hint doubles as the tooltip; without one the caption serves, stripped of the & that
        // marks the menu key.
        a->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // The key works while the focus is in this window or a widget inside it, so the same
            // keys stay free for other windows. For that the action has to be added to the window
            // itself, since a shortcut is bound through the widgets its action belongs to.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        return a;
    };
    const QStyle* st = style();
    acNew = make("acNew", QStringLiteral("&Nový sešit"));
    acNew->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    acOpen = make("acOpen", QStringLiteral("&Otevřít sešit"), QString(), QKeySequence(Qt::CTRL | Qt::Key_O));
    acOpen->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    acSave = make("acSave", QStringLiteral("&Uložit sešit"), QString(), QKeySequence(Qt::CTRL | Qt::Key_S));
    acSave->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    acSaveOpen = make("acSaveOpen", QStringLiteral("Uložit a otevřít"));
    acPreview = make("acPreview", QStringLiteral("Náhled tisku"), QString(), QKeySequence(Qt::CTRL | Qt::Key_P));
    acPreview->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    acExit = make("acExit", QStringLiteral("Konec"), QString(), QKeySequence(Qt::ALT | Qt::Key_X));
    acCut = make("acCut", QStringLiteral("Vyjmout"), QString(), QKeySequence(Qt::CTRL | Qt::Key_X));
    acCopy = make("acCopy", QStringLiteral("Kopírovat"), QString(), QKeySequence(Qt::CTRL | Qt::Key_C));
    acPaste = make("acPaste", QStringLiteral("Vložit"), QString(), QKeySequence(Qt::CTRL | Qt::Key_V));
    acUndo = make("acUndo", QStringLiteral("Zpět"), QString(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    acUndo->setIcon(st->standardIcon(QStyle::SP_ArrowBack));
    acRedo = make("acRedo", QStringLiteral("Znovu"), QString(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    acRedo->setIcon(st->standardIcon(QStyle::SP_ArrowForward));
    acAutoRecalc = make("acAutoRecalc", QStringLiteral("Automatické výpočty"));
    acAutoRecalc->setCheckable(true);
    acRecalc = make("acRecalc", QStringLiteral("Zaktualizovat výpočty"));
    acInsertCells =
        make("acInsertCells", QStringLiteral("Vložit objekt"), QStringLiteral("Vložit objekt (sloupec, řádek)"));
    acDeleteCells =
        make("acDeleteCells", QStringLiteral("Odstranit objekt"), QStringLiteral("Odstranit objekt (řádek, sloupec)"));
    acInsertRow = make("acInsertRow", QStringLiteral("Řádek"));
    acInsertColumn = make("acInsertColumn", QStringLiteral("Sloupec"));
    acAddSheet = make("acAddSheet", QStringLiteral("Přidat list"));
    acRemoveSheet = make("acRemoveSheet", QStringLiteral("Odstranit list"));
    acRenameSheet = make("acRenameSheet", QStringLiteral("Přejmenovat list"));
    acFormat = make("acFormat", QStringLiteral("Formátovat pole"));
    acHideCells = make("acHideCells", QStringLiteral("Skrýt"));
    acShowCells = make("acShowCells", QStringLiteral("Zobrazit"));
    acHideColumn = make("acHideColumn", QStringLiteral("Skrýt"));
    acShowColumn = make("acShowColumn", QStringLiteral("Zobrazit"));
    acHideRow = make("acHideRow", QStringLiteral("Skrýt"));
    acShowRow = make("acShowRow", QStringLiteral("Zobrazit"));
    acMerge = make("acMerge", QStringLiteral("Spojit pole"));
    acSplit = make("acSplit", QStringLiteral("Rozdělit pole"));
    acSortAsc = make("acSortAsc", QStringLiteral("Třídit vzestupně"));
    acSortDesc = make("acSortDesc", QStringLiteral("Třídit sestupně"));
    acAlignLeft = make("acAlignLeft", QStringLiteral("Zarovnat vlevo"));
    acAlignCenter = make("acAlignCenter", QStringLiteral("Zarovnat na střed"));
    acAlignRight = make("acAlignRight", QStringLiteral("Zarovnat vpravo"));
    acBold = make("acBold", QStringLiteral("Tučné"));
    acItalic = make("acItalic", QStringLiteral("Kurzíva"));
    acUnderline = make("acUnderline", QStringLiteral("Podtržené"));
    acStrike = make("acStrike", QStringLiteral("Přeškrtnuté"));
    for (QAction* a : {acAlignLeft, acAlignCenter, acAlignRight, acBold, acItalic, acUnderline, acStrike})
        a->setCheckable(true);
    acDoubleBuffer = make("acDoubleBuffer", QStringLiteral("Kvalitnější překreslování"));
    acCaptions = make("acCaptions", QStringLiteral("Zobrazit popisky listů"));
    acGrid = make("acGrid", QStringLiteral("Zobrazit mřížku"));
    acHeaders = make("acHeaders", QStringLiteral("Zobrazit záhlaví sloupců"));
    acFormulas = make("acFormulas", QStringLiteral("Zobrazovat text výpočtu"));
    for (QAction* a : {acDoubleBuffer, acCaptions, acGrid, acHeaders, acFormulas})
        a->setCheckable(true);
    const std::vector<TSummaryFunction>& functions = SummaryFunctions();
    for (size_t i = 0; i < functions.size(); ++i) {
        QAction* a = make("acSummary", functions[i].caption, functions[i].hint);
        // The shared name given by make is replaced by a numbered one. The number is the index
        // into SummaryFunctions, and InsertSummaryFormula gets the same index.
        a->setObjectName(QStringLiteral("acSummary%1").arg(i));
        a->setData(static_cast<int>(i));
        connect(a, &QAction::triggered, this, [this, i] { InsertSummaryFormula(static_cast<int>(i)); });
        acSummary.push_back(a);
    }
    pmBorders = new QMenu(QStringLiteral("Ohraničení"), this);
    pmBorders->setObjectName(QStringLiteral("pmBorders"));
    const std::vector<TBorderPreset>& presets = BorderPresets();
    for (size_t i = 0; i < presets.size(); ++i) {
        // Without a caption the menu shows just the picture of the preset.
        QAction* a = pmBorders->addAction(BorderPresetIcon(presets[i]), QString());
        a->setObjectName(QStringLiteral("acBorder%1").arg(i));
        a->setToolTip(QStringLiteral("Ohraničení %1").arg(i));
        connect(a, &QAction::triggered, this, [this, i] { ApplyBorderPreset(static_cast<int>(i)); });
        acBorderPresets.push_back(a);
    }

    connect(acNew, &QAction::triggered, this, [this] {
        // A non-empty history is taken as content worth a question here, while closeEvent asks by
        // Modified. OpenBook is reached only after the question, so Cancel there keeps the present
        // book.
        if (!m_book.CanUndo() || AskToSave())
            NewBook();
    });
    connect(acOpen, &QAction::triggered, this, [this] {
        if (!m_book.CanUndo() || AskToSave())
            OpenBook();
    });
    connect(acSave, &QAction::triggered, this, [this] { SaveBook(); });
    connect(acSaveOpen, &QAction::triggered, this, &TfmKExcel::SaveAndOpen);
    connect(acPreview, &QAction::triggered, this, &TfmKExcel::PrintPreview);
    connect(acExit, &QAction::triggered, this, &QWidget::close);
    connect(acCut, &QAction::triggered, this, &TfmKExcel::Cut);
    connect(acCopy, &QAction::triggered, this, &TfmKExcel::Copy);
    connect(acPaste, &QAction::triggered, this, &TfmKExcel::Paste);
    connect(acUndo, &QAction::triggered, this, &TfmKExcel::Undo);
    connect(acRedo, &QAction::triggered, this, &TfmKExcel::Redo);
    // The commands hang on triggered, which a user's click raises and setChecked does not.
    // RefreshToolbar can therefore set the check marks without starting a command.
    connect(acAutoRecalc, &QAction::triggered, this, [this](bool on) { SetAutoRecalc(on); });
    connect(acRecalc, &QAction::triggered, this, &TfmKExcel::Recalculate);
    connect(acInsertCells, &QAction::triggered, this, &TfmKExcel::InsertCellsAsked);
    connect(acDeleteCells, &QAction::triggered, this, &TfmKExcel::DeleteCellsAsked);
    connect(acInsertRow, &QAction::triggered, this, &TfmKExcel::InsertRows);
    connect(acInsertColumn, &QAction::triggered, this, &TfmKExcel::InsertColumns);
    connect(acAddSheet, &QAction::triggered, this, &TfmKExcel::AddSheet);
    connect(acRemoveSheet, &QAction::triggered, this, &TfmKExcel::RemoveSheet);
    connect(acRenameSheet, &QAction::triggered, this, [this] { RenameSheetInPlace(m_book.ActiveSheetIndex()); });
    connect(acFormat, &QAction::triggered, this, &TfmKExcel::FormatCells);
    connect(acHideCells, &QAction::triggered, this, [this] { SetCellsHidden(true); });
    connect(acShowCells, &QAction::triggered, this, [this] { SetCellsHidden(false); });
    connect(acHideColumn, &QAction::triggered, this, [this] { SetColumnsHidden(true); });
    connect(acShowColumn, &QAction::triggered, this, [this] { SetColumnsHidden(false); });
    connect(acHideRow, &QAction::triggered, this, [this] { SetRowsHidden(true); });
    connect(acShowRow, &QAction::triggered, this, [this] { SetRowsHidden(false); });
    connect(acMerge, &QAction::triggered, this, &TfmKExcel::Merge);
    connect(acSplit, &QAction::triggered, this, &TfmKExcel::Split);
    connect(acSortAsc, &QAction::triggered, this, [this] { Sort(false); });
    connect(acSortDesc, &QAction::triggered, this, [this] { Sort(true); });
    // A click on an already checked button unchecks it; the refresh after the command sets the
    // three marks again from the cell's effective alignment.
    connect(acAlignLeft, &QAction::triggered, this, [this] { ApplyStyleToSelection(swAlign, haLeft, {}, 0, 0); });
    connect(acAlignCenter, &QAction::triggered, this, [this] { ApplyStyleToSelection(swAlign, haCenter, {}, 0, 0); });
    connect(acAlignRight, &QAction::triggered, this, [this] { ApplyStyleToSelection(swAlign, haRight, {}, 0, 0); });
    connect(acBold, &QAction::triggered, this, [this](bool down) { FontStyleToggled(swBold, down); });
    connect(acItalic, &QAction::triggered, this, [this](bool down) { FontStyleToggled(swItalic, down); });
    connect(acUnderline, &QAction::triggered, this, [this](bool down) { FontStyleToggled(swUnderline, down); });
    connect(acStrike, &QAction::triggered, this, [this](bool down) { FontStyleToggled(swStrike, down); });
    // Makes the slot for one switch of the view. It changes the given member in a copy of the
    // settings and passes the whole to SetViewSettings, so each switch takes the same path as
    // settings read from the file.
    const auto toggle = [this](bool TSheetViewSettings::*member) {
        return [this, member](bool on) {
            if (m_refreshing)
                return;
            TSheetViewSettings view = m_view;
            view.*member = on;
            SetViewSettings(view);
        };
    };
    connect(acDoubleBuffer, &QAction::triggered, this, toggle(&TSheetViewSettings::doubleBuffer));
    connect(acCaptions, &QAction::triggered, this, toggle(&TSheetViewSettings::captions));
    connect(acGrid, &QAction::triggered, this, toggle(&TSheetViewSettings::grid));
    connect(acHeaders, &QAction::triggered, this, toggle(&TSheetViewSettings::headers));
    connect(acFormulas, &QAction::triggered, this, toggle(&TSheetViewSettings::formulas));
}

void TfmKExcel::BuildMenus()
{
    mbMain = new QMenuBar(this);
    mbMain->setObjectName(QStringLiteral("mbMain"));
    // Keeps the menu bar inside this window instead of handing it to a desktop that shows menus in
    // one global bar.
    mbMain->setNativeMenuBar(false);
    QMenu* file = mbMain->addMenu(QStringLiteral("&Soubor"));
    file->addActions({acNew, acOpen, acSave, acSaveOpen});
    file->addSeparator();
    file->addAction(acPreview);
    file->addSeparator();
    file->addAction(acExit);
    QMenu* edit = mbMain->addMenu(QStringLiteral("&Úpravy"));
    edit->addActions({acUndo, acRedo});
    edit->addSeparator();
    edit->addActions({acCut, acCopy, acPaste});
    edit->addSeparator();
    edit->addActions({acDeleteCells, acRemoveSheet, acRenameSheet});
    edit->addSeparator();
    edit->addActions({acSortAsc, acSortDesc});
    QMenu* insert = mbMain->addMenu(QStringLiteral("&Vložit"));
    QAction* cells = insert->addAction(QStringLiteral("Pole"));
    cells->setObjectName(QStringLiteral("miPole"));
    // The entry has its own caption and passes the click on to the shared action; trigger does
    // nothing while that action is disabled.
    connect(cells, &QAction::triggered, acInsertCells, &QAction::trigger);
    insert->addActions({acInsertRow, acInsertColumn});
    QAction* sheet = insert->addAction(QStringLiteral("List"));
    sheet->setObjectName(QStringLiteral("miList"));
    connect(sheet, &QAction::triggered, acAddSheet, &QAction::trigger);
    insert->addSeparator();
    for (QAction* a : acSummary)
        insert->addAction(a);
    QMenu* settings = mbMain->addMenu(QStringLiteral("&Nastavení"));
    settings->addActions({acAutoRecalc, acRecalc});
    settings->addSeparator();
    settings->addActions({acDoubleBuffer, acCaptions, acGrid, acHeaders, acFormulas});

    tbStandard = new QToolBar(this);
    tbStandard->setObjectName(QStringLiteral("tbStandard"));
    tbStandard->setIconSize(QSize(16, 16));
    tbStandard->addActions({acNew, acOpen, acSave, acPreview});
    tbStandard->addSeparator();
    tbStandard->addActions({acCut, acCopy, acPaste, acUndo, acRedo});
    tbStandard->addSeparator();
    tbStandard->addActions({acInsertCells, acDeleteCells});
    tbStandard->addSeparator();
    auto* summary = new QToolButton(this);
    summary->setObjectName(QStringLiteral("btSummary"));
    summary->setText(QStringLiteral("Σ"));
    summary->setToolTip(QStringLiteral("Součet (SUM)"));
    auto* summaryMenu = new QMenu(summary);
    for (QAction* a : acSummary)
        summaryMenu->addAction(a);
    summary->setMenu(summaryMenu);
    // The button has two parts: a click on the face inserts function 0, the arrow opens the list
    // of all of them.
    summary->setPopupMode(QToolButton::MenuButtonPopup);
    connect(summary, &QToolButton::clicked, this, [this] { InsertSummaryFormula(0); });
    tbStandard->addWidget(summary);
    tbStandard->addActions({acSortAsc, acSortDesc});

    tbFormat = new QToolBar(this);
    tbFormat->setObjectName(QStringLiteral("tbFormat"));
    tbFormat->addWidget(cbFont);
    tbFormat->addWidget(cbSize);
    tbFormat->addSeparator();
    // Short faces on the format bar; the menus and hints keep the captions.
    const std::pair<QAction*, const char*> faces[] = {
        {acBold, "T"},          {acItalic, "K"},          {acUnderline, "P"},       {acStrike, "Př"},
        {acAlignLeft, "Vlevo"}, {acAlignCenter, "Střed"}, {acAlignRight, "Vpravo"},
    };
    for (const auto& [action, face] : faces)
        action->setIconText(QString::fromUtf8(face));
    QFont face = acBold->font();
    face.setBold(true);
    acBold->setFont(face);
    face = acItalic->font();
    face.setItalic(true);
    acItalic->setFont(face);
    face = acUnderline->font();
    face.setUnderline(true);
    acUnderline->setFont(face);
    face = acStrike->font();
    face.setStrikeOut(true);
    acStrike->setFont(face);
    tbFormat->addActions({acBold, acItalic, acUnderline, acStrike});
    tbFormat->addSeparator();
    tbFormat->addActions({acAlignLeft, acAlignCenter, acAlignRight});
    tbFormat->addSeparator();
    tbFormat->addActions({acMerge, acSplit});
    btBorders = new QToolButton(this);
    btBorders->setObjectName(QStringLiteral("btBorders"));
    btBorders->setText(QStringLiteral("Ohraničení"));
    // The face shows the sixth preset, so a list that is not empty must have at least six entries.
    btBorders->setIcon(acBorderPresets.empty() ? QIcon() : acBorderPresets[5]->icon());
    btBorders->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btBorders->setMenu(pmBorders);
    btBorders->setPopupMode(QToolButton::InstantPopup);
    tbFormat->addWidget(btBorders);

    // The context menus reuse the actions of the bars, so enabling or checking an action there
    // shows here as well.
    pmCell = new QMenu(this);
    pmCell->setObjectName(QStringLiteral("pmCell"));
    pmCell->addActions({acCut, acCopy, acPaste});
    pmCell->addSeparator();
    pmCell->addActions({acInsertCells, acDeleteCells, acFormat});
    pmCell->addSeparator();
    QMenu* cellsMenu = pmCell->addMenu(QStringLiteral("Pole"));
    cellsMenu->addActions({acHideCells, acShowCells});
    QMenu* columnMenu = pmCell->addMenu(QStringLiteral("Sloupec"));
    columnMenu->addActions({acHideColumn, acShowColumn});
    QMenu* rowMenu = pmCell->addMenu(QStringLiteral("Řádek"));
    rowMenu->addActions({acHideRow, acShowRow});
    pmCell->addSeparator();
    pmCell->addActions({acMerge, acSplit});

    pmSheetTab = new QMenu(this);
    pmSheetTab->setObjectName(QStringLiteral("pmSheetTab"));
    pmSheetTab->addActions({acAddSheet, acRemoveSheet, acRenameSheet});
}

void TfmKExcel::FormCreate()
{
    TfmAbsMdiData::FormCreate();
    // From here on ShowKExcelForm finds this window and activates it instead of making a second
    // one.
    fmKExcel = this;
}

void TfmKExcel::FormDestroy()
{
    TfmAbsMdiData::FormDestroy();
    // Cleared already when the form is taken down, so that nothing reaches the window through the
    // pointer until its destructor runs.
    if (fmKExcel == this)
        fmKExcel = nullptr;
}

void TfmKExcel::ReadSettings(TExIniFile& ini)
{
    TfmAbsMdiData::ReadSettings(ini);
    // Goes through SetViewSettings, so the settings read reach the book, the grid and the check
    // marks at once. WriteSettings stores m_view under the same section.
    SetViewSettings(ReadSheetViewSettings(ini, GetIniSection()));
}

void TfmKExcel::WriteSettings(TExIniFile& ini)
{
    TfmAbsMdiData::WriteSettings(ini);
    WriteSheetViewSettings(ini, GetIniSection(), m_view);
}

void TfmKExcel::closeEvent(QCloseEvent* event)
{
    // FillKExcelFromGrid disables the window and lets events through while it writes, so a close
    // may arrive in the middle; it is refused without a question, as the fill still uses the
    // window and its book. Otherwise a changed book brings up the question, and a false answer
    // from AskToSave keeps the window open.
    if (!isEnabled() || (m_book.Modified() && !AskToSave())) {
        event->ignore();
        return;
    }
    TfmAbsMdiData::closeEvent(event);
}

// True means that the caller may go on and drop the present book. Any answer other than Yes and No
// counts as Cancel. The save is handed over as a function, and its own result matters: a cancelled
// file dialog or a failed write gives false.
bool TfmKExcel::AskToSave()
{
    const int answer =
        MsgBoxQuestion(windowTitle(), QStringLiteral("Obsah dokumentu byl změněn, chcete uložit dokument"),
                       MB_YESNOCANCEL | MB_ICONQUESTION);
    const TSaveAnswer a = answer == IDYES ? TSaveAnswer::Yes : answer == IDNO ? TSaveAnswer::No : TSaveAnswer::Cancel;
    return ProceedAfterSaveQuestion(a, [this] { return SaveBook(); });
}

// --- workbook and sheets ---------------------------------------------------------------

void TfmKExcel::NewBook()
{
    m_book.NewBook();
    RefreshSheet();
}

void TfmKExcel::AddSheet()
{
    m_book.AddSheet();
    RefreshSheet();
}

void TfmKExcel::RemoveSheet()
{
    // The question is passed into the book as a callback that returns true for Yes. No is the
    // default button, so a hasty Enter does not delete the sheet.
    m_book.DeleteActiveSheet([] {
        return MsgBoxQuestion(kExcelCaption, QStringLiteral("Chcete odstranit list z tabulkového kalkulátoru"),
                              MB_YESNO | MB_DEFBUTTON2) == IDYES;
    });
    RefreshSheet();
}

bool TfmKExcel::RenameActiveSheet(const QString& name)
{
    // A message box runs its own event loop, in which a second rename could arrive before this one
    // has ended; the flag turns it away. The guard lowers the flag on all ways out.
    if (m_renaming)
        return false;
    m_renaming = true;
    const auto guard = qScopeGuard([this] { m_renaming = false; });
    const TSheetRename result = m_book.RenameSheet(m_book.ActiveSheetIndex(), name);
    if (result == TSheetRename::Duplicate)
        MsgBoxError(kSheetRenameCaption, SheetNameTakenMessage(name));
    else if (result == TSheetRename::Invalid)
        MsgBoxError(kSheetRenameCaption, QStringLiteral("Jméno listu %1 nelze použít").arg(name));
    // Needed after a refusal too, so that the tab shows the name the book really holds.
    RefreshSheet();
    return result == TSheetRename::Renamed;
}

void TfmKExcel::RenameSheetInPlace(int index)
{
    // RenameActiveSheet works on the active sheet, so the tab to be renamed has to become it
    // first.
    SetActiveSheet(index);
    // An edit over the tab; Enter or leaving it renames the sheet.
    auto* edit = new QLineEdit(m_book.ActiveSheet().Name(), tbSheets);
    edit->setObjectName(QStringLiteral("edSheetName"));
    edit->setGeometry(tbSheets->tabRect(index));
    edit->selectAll();
    edit->show();
    edit->setFocus();
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        // One edit can finish twice: once by Enter and again when the focus leaves for a message
        // box or the grid. The property lets the first pass through and stops the rest.
        if (edit->property("done").toBool())
            return;
        edit->setProperty("done", true);
        const QString name = edit->text();
        // The edit is still sending its signal, so it may not be deleted on the spot. The name is
        // copied out before.
        edit->deleteLater();
        if (name != m_book.ActiveSheet().Name())
            RenameActiveSheet(name);
        grSheet->setFocus();
    });
}

void TfmKExcel::SetActiveSheet(int index)
{
    // Returning for the sheet already active saves a full refresh, and an index outside the book,
    // such as -1 for no tab, is ignored.
    if (index < 0 || index >= m_book.SheetCount() || index == m_book.ActiveSheetIndex())
        return;
    m_book.SetActiveSheet(index);
    RefreshSheet();
}

void TfmKExcel::OpenBook()
{
    const QString fileName = AskOpenFileName()(this);
    if (!fileName.isEmpty())
        LoadFile(fileName);
    RefreshToolbar();
}

bool TfmKExcel::LoadFile(const QString& fileName)
{
    // The old content goes before the file is read. A failed load therefore ends with a new empty
    // book, and callers must have asked about saving beforehand.
    m_book.NewBook();
    bool xls = false;
    try {
        // The first eight bytes decide, not the name: a zip archive called plan.xls is read as
        // xlsx. The suffix counts only when neither signature is found, which includes a file that
        // could not be opened and leaves the buffer empty.
        QFile file(fileName);
        QByteArray head;
        if (file.open(QIODevice::ReadOnly))
            head = file.read(8);
        // The compound file of Excel 97 workbooks, else the archive of ".xlsx".
        xls = head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")) ||
              (!head.startsWith("PK") && QFileInfo(fileName).suffix().compare(u"xls", Qt::CaseInsensitive) == 0);
        const xlsx::TBook book = xls ? xlsx::ReadXlsBook(fileName) : xlsx::ReadXlsxBook(fileName);
        WorkbookFromBook(m_book, book);
    } catch (const xlsx::TBookFileError& e) {
        // The error may come halfway through the copying, so the partly filled book is replaced.
        // The window is refreshed before the message, so that no half-read cells stand behind it.
        m_book.NewBook();
        RefreshSheet();
        MsgBoxError(windowTitle(), e.message());
        return false;
    } catch (const std::exception&) {
        m_book.NewBook();
        RefreshSheet();
        MsgBoxError(windowTitle(), QStringLiteral("Chybný formát souboru %1").arg(fileName));
        return false;
    }
    // Copying cells into the book counts as a change; without this, closing a file just opened
    // would ask about saving.
    m_book.SetModified(false);
    RefreshSheet();
    if (xls)
        MsgBoxInfo(windowTitle(), QStringLiteral("Ze sešitu ve formátu Excel 97 (.xls) se načítají jen hodnoty a data; "
                                                 "vzorce a formáty buněk se nenačetly."));
    return true;
}

// Asks for a name on each save. False stands for a cancelled dialog as well as a failed write, and
// AskToSave and SaveAndOpen stop on either.
bool TfmKExcel::SaveBook()
{
    const QString chosen = AskSaveFileName()(this);
    if (chosen.isEmpty())
        return false;
    return SaveToFile(chosen);
}

bool TfmKExcel::SaveToFile(const QString& chosen)
{
    // Whatever suffix was chosen, the file gets .xlsx, the one format written. The complete base
    // name keeps inner dots: plan.2024.xls becomes plan.2024.xlsx, and plan becomes plan.xlsx.
    const QFileInfo info(chosen);
    const QString fileName = info.dir().filePath(info.completeBaseName() + QStringLiteral(".xlsx"));
    try {
        WriteWorkbookXlsx(m_book, fileName);
    } catch (const xlsx::TBookFileError& e) {
        MsgBoxError(windowTitle(), QStringLiteral("Chyba při uložení souboru:\r\n") + fileName +
                                       QStringLiteral("\r\n") + (e.detail().isEmpty() ? e.message() : e.detail()));
        return false;
    } catch (const std::exception& e) {
        MsgBoxError(windowTitle(), QStringLiteral("Chyba při uložení souboru:\r\n") + fileName +
                                       QStringLiteral("\r\n") + QString::fromUtf8(e.what()));
        return false;
    }
    // The path really written can differ from the chosen one by its suffix, so it is kept for
    // SaveAndOpen. It is set, and the change mark cleared, only after the write succeeded.
    setProperty("savedFile", fileName);
    m_book.SetModified(false);
    return true;
}

void TfmKExcel::SaveAndOpen()
{
    if (!SaveBook())
        return;
    const QString fileName = property("savedFile").toString();
    QString error;
    if (!OpenSavedFile()(fileName, error))
        MsgBoxError(windowTitle(),
                    QStringLiteral("Chyba při otevření souboru:\r\n") + fileName + QStringLiteral("\r\n") + error);
}

void TfmKExcel::PrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // A margin of 12.7 mm is half an inch; PaintSheetPages places its title and page number bands
    // inside it.
    printer.setPageMargins(QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter);
    printer.setDocName(kPrintTitle);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("dlgPreview"));
    preview.setWindowTitle(QStringLiteral("Náhled tisku"));
    const int sheet = m_book.ActiveSheetIndex();
    // The preview asks again whenever its paper or orientation changes, and each time the sheet is
    // measured and cut into pages anew for the printer passed in. The sheet index is fixed before
    // the dialog opens.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, sheet](QPrinter* p) { PaintSheetPages(m_book, sheet, *p, m_view.grid, kPrintTitle); });
    preview.exec();
}

// --- cells -----------------------------------------------------------------------------

void TfmKExcel::SetCellText(int col, int row, const QString& text)
{
    // The common way for text typed in the grid and in the content field: write, note how far the
    // cell lies, refresh. Reach has to come before RefreshSheet, where the grid is measured.
    m_book.SetCellText(col, row, text);
    m_model->Reach(row, col);
    RefreshSheet();
}

void TfmKExcel::SetCellDate(int col, int row, const QDateTime& value)
{
    m_book.SetCellDate(col, row, value);
    m_model->Reach(row, col);
    RefreshSheet();
}

void TfmKExcel::InsertSummaryFormula(int index)
{
    // The book picks the cell for the formula and returns it; it may lie outside the selection, so
    // the grid is told to reach it.
    const auto [row, col] = m_book.InsertSummaryFormula(Selection(), index);
    m_model->Reach(row, col);
    RefreshSheet();
}

void TfmKExcel::ApplyStyleToSelection(TStyleWhat what, int align, const QString& fontName, int fontSize,
                                      TFontStyles style)
{
    // The font and size boxes are not disabled during a cell edit, so the check is needed here as
    // well as in UpdateCommandStates.
    if (m_cellEditing)
        return;
    m_book.ApplyStyle(Selection(), what, align, fontName, fontSize, style);
    RefreshSheet();
}

void TfmKExcel::FontStyleToggled(unsigned flag, bool down)
{
    // The flag names the attribute to change and the bits carry its new state. Switching bold on
    // passes swBold with fsBold; switching it off passes swBold with 0, so the other three
    // attributes are not touched.
    TFontStyles bits = 0;
    if (down)
        bits = flag == swBold ? fsBold : flag == swItalic ? fsItalic : flag == swUnderline ? fsUnderline : fsStrike;
    ApplyStyleToSelection(flag, 0, QString(), 0, bits);
}

void TfmKExcel::ApplyBorderPreset(int entry)
{
    m_book.ApplyBorderPreset(Selection(), entry);
    RefreshSheet();
}

void TfmKExcel::InsertCellsAsked()
{
    int kind = 0;
    // The dialog writes the chosen kind; on a cancel neither the book nor the history is touched.
    if (m_refreshing || !TfmKExcelProp::Execute(true, kind, this))
        return;
    m_book.InsertCells(Selection(), kind);
    RefreshSheet();
}

void TfmKExcel::DeleteCellsAsked()
{
    int kind = 0;
    if (m_refreshing || !TfmKExcelProp::Execute(false, kind, this))
        return;
    m_book.DeleteCells(Selection(), kind);
    RefreshSheet();
}

void TfmKExcel::InsertRows()
{
    // Kind 3 inserts rows and kind 2 columns, in the same numbering that InsertCellsAsked gets
    // from its dialog.
    m_book.InsertCells(Selection(), 3);
    RefreshSheet();
}

void TfmKExcel::InsertColumns()
{
    m_book.InsertCells(Selection(), 2);
    RefreshSheet();
}

void TfmKExcel::Undo()
{
    // The check repeats the enabled state of acUndo, because Undo can also be called without the
    // action.
    if (m_cellEditing || !m_book.CanUndo())
        return;
    m_book.Undo();
    RefreshSheet();
}

void TfmKExcel::Redo()
{
    if (!m_book.CanRedo())
        return;
    m_book.Redo();
    RefreshSheet();
}

void TfmKExcel::Copy()
{
    // Two copies are made: m_clip with the cells themselves for pasting within this window, and
    // plain text for the clipboard and other programs.
    const TSheetRange range = Selection();
    m_clip = m_book.CopyCells(range);
    m_clipText = RangeText(m_book, range);
    m_clipCut = false;
    // The sheet's id is kept instead of its index, as sheets may be added or removed before the
    // paste.
    m_clipSheetId = m_book.ActiveSheet().Id();
    QGuiApplication::clipboard()->setText(m_clipText);
}

void TfmKExcel::Cut()
{
    Copy();
    // Nothing is cleared yet. The source cells go at the paste, so a cut that is never pasted
    // leaves the sheet as it was.
    m_clipCut = true;
}

void TfmKExcel::Paste()
{
    // Own cells are recognised by the clipboard still holding the text that Copy put there. Once
    // another program has replaced it, the clipboard's text is pasted and m_clip is ignored.
    const QString text = QGuiApplication::clipboard()->text();
    const TSheetRange at = Selection();
    // Clearing the source and writing the target become one step, so a single undo takes back the
    // whole paste.
    m_book.BeginStep();
    if (!m_clipText.isEmpty() && text == m_clipText) {
        // Our own cells: values, looks and formulas moved.
        if (m_clipCut) {
            // The source is cleared before the target is written because the two may overlap. When
            // A1:A2 is cut and pasted at A2, clearing afterwards would wipe the new A2. If the
            // source sheet is gone the index is negative and there is nothing to clear.
            const int sheet = m_book.SheetIndexOfId(m_clipSheetId);
            if (sheet >= 0)
                m_book.ClearCells(sheet,
                                  TSheetRange{m_clip.sourceRow, m_clip.sourceColumn, m_clip.sourceRow + m_clip.rows - 1,
                                              m_clip.sourceColumn + m_clip.columns - 1});
        }
        m_book.PasteCells(m_clip, at.top, at.left);
        m_model->Reach(at.top + m_clip.rows, at.left + m_clip.columns);
        if (m_clipCut) {
            // Cut cells are pasted once.
            m_clipCut = false;
            m_clipText.clear();
        }
    } else if (!text.isEmpty()) {
        // Text of another program: a line a row, a tab between cells, each
        // read as typed.
        QString plain = text;
        // Windows line ends become plain ones, and one closing line feed is dropped, because
        // programs end the last row with it. Otherwise an extra empty line would overwrite the
        // cell below: "1\t2\r\n3\t4\r\n" must fill two rows of two cells, not three rows.
        plain.remove(QLatin1Char('\r'));
        if (plain.endsWith(QLatin1Char('\n')))
            plain.chop(1);
        const QStringList lines = plain.split(QLatin1Char('\n'));
        // What would fall beyond the last row or column of a sheet is left out, while the rest is
        // still pasted.
        for (int r = 0; r < lines.size() && at.top + r < kSheetMaxRows; ++r) {
            const QStringList cells = lines[r].split(QLatin1Char('\t'));
            for (int c = 0; c < cells.size() && at.left + c < kSheetMaxColumns; ++c)
                m_book.SetCellText(at.left + c, at.top + r, cells[c]);
            m_model->Reach(at.top + r, at.left + static_cast<int>(cells.size()));
        }
    }
    // Closes the step opened above on both paths, and also when the clipboard was empty.
    m_book.EndStep();
    RefreshSheet();
}

void TfmKExcel::Sort(bool descending)
{
    if (m_cellEditing)
        return;
    m_book.SortRange(Selection(), descending);
    RefreshSheet();
}

void TfmKExcel::Merge()
{
    if (m_cellEditing)
        return;
    m_book.Merge(Selection());
    RefreshSheet();
}

void TfmKExcel::Split()
{
    if (m_cellEditing)
        return;
    m_book.Split(Selection());
    RefreshSheet();
}

void TfmKExcel::SetCellsHidden(bool hidden)
{
    if (m_refreshing)
        return;
    m_book.SetCellsHidden(Selection(), hidden);
    RefreshSheet();
}

void TfmKExcel::SetColumnsHidden(bool hidden)
{
    if (m_refreshing)
        return;
    const TSheetRange s = Selection();
    // Works on all columns between the edges of the selection, hidden ones included. To bring back
    // C, select B to D and show: the range 1 to 3 contains the hidden column 2.
    m_book.SetColumnsHidden(s.left, s.right, hidden);
    RefreshSheet();
}

void TfmKExcel::SetRowsHidden(bool hidden)
{
    if (m_refreshing)
        return;
    const TSheetRange s = Selection();
    // As with columns, a hidden row is shown again by selecting across it.
    m_book.SetRowsHidden(s.top, s.bottom, hidden);
    RefreshSheet();
}

void TfmKExcel::FormatCells()
{
    const TSheetRange s = Selection();
    // The dialog starts from the top left cell of the selection; if that cell is empty, from the
    // defaults.
    const TSheetCell* cell = m_book.ActiveSheet().Cell(s.top, s.left);
    const TCellStyle style = cell ? cell->style : TCellStyle();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("fmFormatPole"));
    dialog.setWindowTitle(QStringLiteral("Formátovat pole"));
    auto* font = new QFontComboBox(&dialog);
    font->setCurrentFont(QFont(style.fontName.isEmpty() ? m_book.DefaultFontName() : style.fontName));
    auto* size = new QSpinBox(&dialog);
    size->setRange(1, 409);
    size->setValue(style.fontSize > 0 ? style.fontSize : QApplication::font().pointSize());
    auto* align = new QComboBox(&dialog);
    align->addItems(
        {QStringLiteral("Obecně"), QStringLiteral("Vlevo"), QStringLiteral("Na střed"), QStringLiteral("Vpravo")});
    // The position in the list is the alignment value itself and is handed to ApplyStyle as such,
    // so the order of the entries must follow the ha constants.
    align->setCurrentIndex(std::clamp(style.hAlign, 0, 3));
    auto* bold = new QCheckBox(QStringLiteral("Tučné"), &dialog);
    bold->setChecked(style.bold);
    auto* italic = new QCheckBox(QStringLiteral("Kurzíva"), &dialog);
    italic->setChecked(style.italic);
    auto* underline = new QCheckBox(QStringLiteral("Podtržené"), &dialog);
    underline->setChecked(style.underline);
    auto* strike = new QCheckBox(QStringLiteral("Přeškrtnuté"), &dialog);
    strike->setChecked(style.strike);
    // The formats a workbook file carries: general, and the three date formats.
    auto* number = new QComboBox(&dialog);
    number->setObjectName(QStringLiteral("cbFormatCisla"));
    number->addItem(QStringLiteral("Obecný"), nfGeneral);
    number->addItem(QStringLiteral("Datum"), nfDate);
    number->addItem(QStringLiteral("Datum a čas"), nfDateTime);
    number->addItem(QStringLiteral("Čas"), nfTime);
    // A cell may hold a date without having a date format. The format that suits its value is then
    // preselected, so the dialog does not call a visible date general.
    const int shownFormat = cell && cell->value.kind == TSheetValue::Date && !IsDateNumFmt(style.numFmt)
                                ? SheetDateFormatOf(cell->value.number)
                                : style.numFmt;
    // A format missing from the list gives -1 and is shown as the first entry.
    number->setCurrentIndex(std::max(0, number->findData(shownFormat)));
    const int formatBefore = number->currentIndex();
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("Písmo:"), font);
    form->addRow(QStringLiteral("Velikost:"), size);
    form->addRow(QStringLiteral("Zarovnání:"), align);
    form->addRow(QStringLiteral("Formát čísla:"), number);
    form->addRow(bold);
    form->addRow(italic);
    form->addRow(underline);
    form->addRow(strike);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Storno"), &dialog);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    TFontStyles bits = 0;
    bits |= bold->isChecked() ? fsBold : 0u;
    bits |= italic->isChecked() ? fsItalic : 0u;
    bits |= underline->isChecked() ? fsUnderline : 0u;
    bits |= strike->isChecked() ? fsStrike : 0u;
    if (m_cellEditing)
        return;
    // The style and the number format together are one step of the history.
    m_book.BeginStep();
    if (number->currentIndex() != formatBefore)
        m_book.SetNumberFormat(Selection(), number->currentData().toInt());
    // All these attributes are written to the whole selection, changed or not, so cells that
    // differed before end up with the look shown in the dialog.
    m_book.ApplyStyle(Selection(), swAlign | swFontName | swFontSize | swBold | swItalic | swUnderline | swStrike,
                      align->currentIndex(), font->currentFont().family(), size->value(), bits);
    m_book.EndStep();
    RefreshSheet();
}

void TfmKExcel::SetAutoRecalc(bool value)
{
    // The value is kept twice: in m_view, which WriteSettings stores, and in the book, which
    // calculates by it and from which the check mark is read.
    m_view.autoRecalc = value;
    m_book.SetAutoRecalc(value);
    RefreshSheet();
}

void TfmKExcel::Recalculate()
{
    m_book.Recalculate();
    RefreshSheet();
}

void TfmKExcel::SetViewSettings(const TSheetViewSettings& settings)
{
    // The settings go to the book first and then to the widgets. The closing refresh redraws the
    // cells and updates the check marks.
    m_view = settings;
    ApplySheetViewSettings(m_book, m_view);
    ApplyViewToGrid();
    RefreshSheet();
}

void TfmKExcel::ApplyViewToGrid()
{
    tbSheets->setVisible(m_view.captions);
    grSheet->setShowGrid(m_view.grid);
    grSheet->horizontalHeader()->setVisible(m_view.headers);
    grSheet->verticalHeader()->setVisible(m_view.headers);
    // Comes through the model because showing formulas changes the text of cells, while the other
    // settings here are mere properties of widgets.
    m_model->SetShowFormulas(m_view.formulas);
}

// --- the view ----------------------------------------------------------------------------

void TfmKExcel::Select(const TSheetRange& range)
{
    // Sets the selection in the book, and the refresh carries it to the grid. Reach makes the grid
    // large enough first; RefreshSheet would otherwise clamp the range to the rows and columns
    // shown.
    m_book.SetSelection(range);
    m_model->Reach(range.bottom, range.right);
    RefreshSheet();
}

void TfmKExcel::RefreshSheet()
{
    // Changing tabs and selection raises signals whose handlers call back into this class; with
    // the flag up they return at once, and a nested refresh does too.
    if (m_refreshing)
        return;
    m_refreshing = true;
    const auto guard = qScopeGuard([this] { m_refreshing = false; });
    // The sheet tabs.
    while (tbSheets->count() > m_book.SheetCount())
        tbSheets->removeTab(tbSheets->count() - 1);
    while (tbSheets->count() < m_book.SheetCount())
        tbSheets->addTab(QString());
    for (int i = 0; i < m_book.SheetCount(); ++i)
        tbSheets->setTabText(i, m_book.Sheet(i).Name());
    tbSheets->setCurrentIndex(m_book.ActiveSheetIndex());
    // The cells.
    m_model->Refresh();
    const TSheet& sheet = m_book.ActiveSheet();
    // Spans are rebuilt from the sheet's merges each time, because the view would keep those of a
    // sheet shown before or of cells split since.
    grSheet->clearSpans();
    // Merges that do not fit in the shown grid are left out. Rows 1 to 3 give a span of 3 - 1 + 1
    // = 3.
    for (const TSheetRange& m : sheet.Merges())
        if (m.bottom < m_model->rowCount() && m.right < m_model->columnCount())
            grSheet->setSpan(m.top, m.left, m.bottom - m.top + 1, m.right - m.left + 1);
    const int rows = m_model->rowCount();
    const int cols = m_model->columnCount();
    QHeaderView* vh = grSheet->verticalHeader();
    QHeaderView* hh = grSheet->horizontalHeader();
    // The state is compared before it is set, since each real change makes the header lay out its
    // sections again and there are hundreds of them.
    for (int r = 0; r < rows; ++r)
        if (vh->isSectionHidden(r) != sheet.RowHidden(r))
            grSheet->setRowHidden(r, sheet.RowHidden(r));
    for (int c = 0; c < cols; ++c)
        if (hh->isSectionHidden(c) != sheet.ColumnHidden(c))
            grSheet->setColumnHidden(c, sheet.ColumnHidden(c));
    // The selection.
    const TSheetRange s = sheet.Selection();
    QItemSelectionModel* sm = grSheet->selectionModel();
    // The book's selection may reach past the grid, which shows only part of the sheet, so its
    // corners are moved to the last row and column shown.
    const QModelIndex tl = m_model->index(std::min(s.top, rows - 1), std::min(s.left, cols - 1));
    const QModelIndex br = m_model->index(std::min(s.bottom, rows - 1), std::min(s.right, cols - 1));
    // The grid's selection is touched only if it differs from the book's. The current cell is
    // moved first with NoUpdate, which leaves the selection alone, and then one call replaces the
    // selection as a whole.
    if (!sm->isSelected(tl) || sm->currentIndex() != tl || sm->selection().size() != 1 ||
        sm->selection().first().topLeft() != tl || sm->selection().first().bottomRight() != br) {
        sm->setCurrentIndex(tl, QItemSelectionModel::NoUpdate);
        sm->select(QItemSelection(tl, br), QItemSelectionModel::ClearAndSelect);
    }
    // Lowered by hand before the toolbar is refreshed; the guard covers an exception on the way
    // here.
    m_refreshing = false;
    RefreshToolbar();
}

void TfmKExcel::SelectionChanged()
{
    if (m_refreshing)
        return;
    const QItemSelection selection = grSheet->selectionModel()->selection();
    if (selection.isEmpty())
        return;
    // The grid can report a selection in several pieces, while the book takes one rectangle, so
    // the smallest one around all pieces is used. Rows 0 to 1 of column A and rows 0 to 3 of
    // column B give A1:B4.
    TSheetRange range{selection.first().top(), selection.first().left(), selection.first().bottom(),
                      selection.first().right()};
    for (const QItemSelectionRange& r : selection) {
        range.top = std::min(range.top, r.top());
        range.left = std::min(range.left, r.left());
        range.bottom = std::max(range.bottom, r.bottom());
        range.right = std::max(range.right, r.right());
    }
    m_book.SetSelection(range);
    // Only the toolbar is refreshed. A full refresh would move the current cell to the top left
    // corner while the user may still be extending the selection.
    RefreshToolbar();
}

void TfmKExcel::RefreshToolbar()
{
    // The earlier value is restored instead of false, so a call from within a refresh would not
    // lower the flag too early.
    const bool was = m_refreshing;
    m_refreshing = true;
    const auto guard = qScopeGuard([this, was] { m_refreshing = was; });
    const TSheetRange s = Selection();
    const int sheet = m_book.ActiveSheetIndex();
    const TSheetCell* cell = m_book.ActiveSheet().Cell(s.top, s.left);
    const TCellStyle style = cell ? cell->style : TCellStyle();
    // The effective alignment is used, so for a cell with general alignment the button matching
    // its actual position is checked.
    const int align = m_book.EffectiveHAlign(sheet, s.top, s.left);
    acAlignLeft->setChecked(align == haLeft);
    acAlignCenter->setChecked(align == haCenter);
    acAlignRight->setChecked(align == haRight);
    acBold->setChecked(style.bold);
    acItalic->setChecked(style.italic);
    acUnderline->setChecked(style.underline);
    acStrike->setChecked(style.strike);
    // During typing the field belongs to the user; rewriting it would move the cursor and lose
    // what was typed.
    if (!edObsah->property("typing").toBool())
        edObsah->setText(m_book.EditText(sheet, s.top, s.left));
    {
        // Keeps the box from reporting the font shown here as a change.
        const QSignalBlocker block(cbFont);
        cbFont->setCurrentFont(QFont(style.fontName.isEmpty() ? m_book.DefaultFontName() : style.fontName));
    }
    cbSize->setEditText(QString::number(style.fontSize > 0 ? style.fontSize : QApplication::font().pointSize()));
    acDoubleBuffer->setChecked(m_view.doubleBuffer);
    acCaptions->setChecked(m_view.captions);
    acGrid->setChecked(m_view.grid);
    acHeaders->setChecked(m_view.headers);
    acFormulas->setChecked(m_view.formulas);
    acAutoRecalc->setChecked(m_book.AutoRecalc());
    // A defined name of exactly the selection, else the selection's reference.
    const QString defined = m_book.NameOfRange(sheet, s);
    lbName->setText(defined.isEmpty() ? SheetRangeName(s) : defined);
    UpdateCommandStates();
}

void TfmKExcel::UpdateCommandStates()
{
    // Also called when a cell editor opens or closes, without the rest of the toolbar refresh.
    // Recalculating by hand is offered only while automatic calculation is off.
    acUndo->setEnabled(m_book.CanUndo() && !m_cellEditing);
    acRedo->setEnabled(m_book.CanRedo());
    acRecalc->setEnabled(!m_book.AutoRecalc());
    for (QAction* a : {acAlignLeft, acAlignCenter, acAlignRight, acBold, acItalic, acUnderline, acStrike, acMerge,
                       acSplit, acSortAsc, acSortDesc})
        a->setEnabled(!m_cellEditing);
}

// The content field: what is typed shows in the cell at once as text; Enter
// or leaving the field enters it as typed (one step of the history).
void TfmKExcel::ContentEdited(const QString& text)
{
    const TSheetRange s = Selection();
    // The first keystroke saves the cell as it was; later ones must not, since by then the cell
    // holds the half-typed text.
    if (!edObsah->property("typing").toBool()) {
        edObsah->setProperty("typing", true);
        m_typingClip = m_book.CopyCells(TSheetRange::Cell(s.top, s.left));
    }
    // The previews written at each keystroke stay out of the history; ContentDone records the
    // result as one step.
    m_book.LockUndo();
    m_book.SetCellValue(m_book.ActiveSheetIndex(), s.top, s.left,
                        text.isEmpty() ? TSheetValue() : TSheetValue::FromText(text));
    m_book.UnlockUndo();
    m_model->Refresh();
}

void TfmKExcel::ContentDone()
{
    // The field reports an end of editing also when it merely loses the focus, and a second time
    // when Enter passes the focus to the grid. Without typing there is nothing to enter.
    if (!edObsah->property("typing").toBool())
        return;
    // Lowered before SetCellText, whose refresh may then put the cell's final text into the field.
    edObsah->setProperty("typing", false);
    const TSheetRange s = Selection();
    // The cell as it was, unrecorded; then the text entered as one step.
    m_book.LockUndo();
    // Puts the old content back first, so that the recorded step leads from it to the new text. If
    // 12 was changed to 123, undo returns to 12 and not to the preview of 123.
    m_book.PasteCells(m_typingClip, s.top, s.left);
    m_book.UnlockUndo();
    SetCellText(s.left, s.top, edObsah->text());
    grSheet->setFocus();
}

// --- the fill ------------------------------------------------------------------------------

bool ShowKExcelForm()
{
    // True means that a window was already open, false that one was created or refused. The caller
    // tells those two apart by fmKExcel, which is null after a refusal.
    if (fmKExcel) {
        fmKExcel->ShowAndActivate();
        return true;
    }
    try {
        shell::CreateForm<TfmKExcel>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

void FillKExcelFromGrid(TFDBGrid* grid, const TKExcelOpener& opener, const std::function<bool(double)>& progress,
                        TfmKStatus* /*dialog*/)
{
    if (!grid || !opener || !grid->DataSet())
        return;
    dataset::TDataSet& dataSet = *grid->DataSet();
    // The opener's answer says whether the window was there before, and the fill gets it along
    // with the book. The window itself is then taken from fmKExcel, as opening may have been
    // refused.
    const bool existed = opener();
    TfmKExcel* window = fmKExcel.data();
    if (!window)
        return;
    // Every column of the grid, hidden ones too, with its title.
    std::vector<TSheetFillColumn> columns;
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        const dataset::TField* field = grid->ColumnField(c);
        // A column without a field keeps its place and title and gets the index -1.
        columns.push_back({grid->model()->headerData(c, Qt::Horizontal).toString(), field ? field->Index() : -1});
    }
    // The marks the grid shows, else those of its table; the grid offers no
    // selection of rows of its own beside the marks.
    TMarkedRows* marked = grid->MarkedRows().MarkedRows();
    // A table that is no TFTable has no marks of its own, and the pointer stays null.
    if (!marked)
        if (auto* table = dynamic_cast<TFTable*>(&dataSet))
            marked = &table->MarkedRows();
    const std::unique_ptr<TSheetFillRows> rows = ChooseSheetFillRows(dataSet, marked, {});
    // The fill lets events through, so the user could otherwise type into the book while it is
    // being written. Disabling also makes closeEvent refuse to close.
    window->setEnabled(false);
    TWaitCursorScope wait;
    // Runs on a normal end, a stop and an exception alike, so the window never stays locked, and
    // cells written before a stop are shown.
    const auto restore = qScopeGuard([window] {
        window->setEnabled(true);
        window->RefreshSheet();
    });
    FillSheetFromDataSet(window->Book(), existed, dataSet, columns, *rows, [&progress](double step) {
        // True asks the fill to stop. The progress function may be empty, in which case nothing
        // stops it.
        const bool stop = progress && progress(step);
        // One turn of the message loop, so that the stop button can be
        // pressed; the next report sees it.
        QCoreApplication::processEvents();
        return stop;
    });
}

void OpenGridInKExcel(TFDBGrid* grid, const TKExcelOpener& opener)
{
    TfmKStatus dialog;
    // The dialog gets the fill as its callback and stays modal around it. References can be
    // captured because the dialog and the opener both outlive exec.
    dialog.SetCallback([&dialog, grid, &opener] {
        FillKExcelFromGrid(
            grid, opener,
            [&dialog](double step) {
                // StepProgress returns the stop request through its first argument, which is
                // turned into the result the fill expects.
                bool stop = false;
                dialog.StepProgress(stop, step);
                return stop;
            },
            &dialog);
    });
    dialog.exec();
}

void InstallKExcelCommand()
{
    // The grid is looked up from the form's active data source at the moment of the command. If
    // there is none, FillKExcelFromGrid returns before a window is opened.
    shell::TfmAbsDb::SetExcelCommand([](shell::TfmAbsDb& form) {
        OpenGridInKExcel(form.FindGridOfDataSource(form.GetActiveDataSource()), ShowKExcelForm);
    });
    shell::RegisterMainCommand(QStringLiteral("miExcel"), [] { ShowKExcelForm(); });
}

void UninstallKExcelCommand()
{
    // Empty functions take the place of both commands, so neither can reach this code afterwards.
    shell::TfmAbsDb::SetExcelCommand({});
    shell::RegisterMainCommand(QStringLiteral("miExcel"), {});
}

}  // namespace pelorn::office
