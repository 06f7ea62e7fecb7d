/*
 * Shows messages in a modal dialog and reports which line the user picked and how the dialog
 * ended. The entry functions build the form on the stack, set its texts and pass the lines to
 * SetMessages, directly or through LoadErrorList; it keeps copies, which ReloadItems turns into
 * list items. The line delegate draws them, taking the kind from the item and the bold switch from
 * the form. Run executes the form and then reads the selection. Closing goes through done, which
 * saves the size and place for the next first showing.
 */
#include "framework/QFMsgList.h"

#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FExIniFiles.h"
#include "platform/dataset/TField.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace pelorn::shell {

namespace {

// The arrow in front of every line: 6 × 9 pixels.
constexpr int kArrowWidth = 6;
constexpr int kArrowHeight = 9;
constexpr int kArrowLeft = 2;
constexpr int kTextGap = 4;
constexpr int kKindRole = Qt::UserRole + 1;

std::function<bool()>& ReportWarningsSource()
{
    // A function-local static is built on first use, so a source can be set whatever the order of
    // static initialisation.
    static std::function<bool()> source;
    return source;
}

// Draws a message line: the arrow, then the text word-wrapped up to the
// right edge, bold for an error line while the window shows errors bold.
class TMsgLineDelegate : public QStyledItemDelegate {
public:
    // The list becomes the Qt parent and deletes the delegate; the form is only referenced.
    TMsgLineDelegate(TfmMsgList& form, QListWidget* list) : QStyledItemDelegate(list), m_form(form), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        const QColor ink = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
        const QFont font = LineFont(option.font, index);
        const QFontMetrics metrics(font);
        // Centres the arrow on the first text line: a 16 pixel font gives (16 - 9 + 2) / 2 = 4.
        // Very small fonts would give a negative offset, hence the 0.
        const int offset = std::max(0, (metrics.height() - kArrowHeight + 2) / 2);
        const int top = option.rect.top() + offset;
        const QPolygon arrow({QPoint(kArrowLeft, top), QPoint(kArrowLeft + kArrowWidth - 1, top + kArrowHeight / 2),
                              QPoint(kArrowLeft, top + kArrowHeight - 1)});
        painter->setPen(ink);
        painter->setBrush(ink);
        painter->drawPolygon(arrow.translated(option.rect.left(), 0));
        painter->setFont(font);
        // The text starts 2 + 6 + 4 = 12 pixels in. sizeHint subtracts the same 12, so text wraps
        // here as it was measured there.
        const QRect text = option.rect.adjusted(kArrowLeft + kArrowWidth + kTextGap, 0, 0, 0);
        painter->drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int width = std::max(1, m_list->viewport()->width() - kArrowLeft - kArrowWidth - kTextGap);
        // Measured with the font paint uses: bold text is wider and may need more lines than the
        // normal font would.
        const QFontMetrics metrics(LineFont(option.font, index));
        const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft,
                                                  index.data(Qt::DisplayRole).toString());
        return QSize(width, std::max(bounds.height(), metrics.height()) + 2);
    }

private:
    QFont LineFont(QFont font, const QModelIndex& index) const
    {
        if (m_form.ErrorsBold() && index.data(kKindRole).toInt() == TfmMsgList::kErrorLine)
            font.setBold(true);
        return font;
    }

    TfmMsgList& m_form;
    QListWidget* m_list;
};

// The data layer's list window of a record's check results.
class TMsgListErrorWarningView : public data::TErrorWarningListView {
public:
    // The qualified name reaches the free function; the bare one would find this member and call
    // itself without end.
    bool ReportWarnings() const override { return shell::ReportWarnings(); }
    data::TErrorWarningAnswer Show(const QString& title, const QStringList& errors,
                                   const QStringList& warnings) override
    {
        data::TErrorWarningAnswer answer;
        int index = -1;
        bool isWarning = false;
        const int result = ShowErrorWarningList(title, &errors, &warnings, index, isWarning);
        // Only OK with a line counts. Ignore (5), closing (2) and a list with nothing to show (0)
        // give Ok false, PickedIndex -1 and PickedWarning false.
        answer.Ok = result == TfmMsgList::kResultOk && index >= 0;
        answer.PickedIndex = answer.Ok ? index : -1;
        answer.PickedWarning = answer.Ok && isWarning;
        return answer;
    }
    void FocusField(dataset::TField* field) override
    {
        if (field)
            field->FocusControl();
    }
};

}  // namespace

void SetReportWarningsSource(std::function<bool()> source) { ReportWarningsSource() = std::move(source); }

bool ReportWarnings()
{
    const auto& source = ReportWarningsSource();
    // Calling an empty std::function would throw, so the default is answered without a call.
    return source ? source() : true;
}

TfmMsgList::TfmMsgList(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmMsgList"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    lbMsgs = new QListWidget(this);
    lbMsgs->setObjectName(QStringLiteral("lbMsgs"));
    lbMsgs->setToolTip(QStringLiteral("Seznam hlášení"));
    lbMsgs->setSelectionMode(QAbstractItemView::SingleSelection);
    // Wrapped lines differ in height, so the view must not take one row's size for all.
    lbMsgs->setUniformItemSizes(false);
    lbMsgs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbMsgs->setItemDelegate(new TMsgLineDelegate(*this, lbMsgs));

    btOpravit = new QPushButton(QStringLiteral("&Opravit"), this);
    btOpravit->setObjectName(QStringLiteral("btOpravit"));
    btOpravit->setToolTip(QStringLiteral("Opravit vybranou chybu"));
    btOpravit->setDefault(true);
    btIgnorovat = new QPushButton(QStringLiteral("&Ignorovat"), this);
    btIgnorovat->setObjectName(QStringLiteral("btIgnorovat"));
    btIgnorovat->setToolTip(QStringLiteral("Ignorovat všechna chybová hlášení"));
    // Otherwise this button would become the default one while it has the focus, and Enter would
    // press it instead of btOpravit.
    btIgnorovat->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOpravit);
    buttons->addWidget(btIgnorovat);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(lbMsgs, 1);
    layout->addLayout(buttons);
    resize(295, 156);

    connect(btOpravit, &QPushButton::clicked, this, [this] {
        if (SelectedIndex() >= 0)
            done(kResultOk);
    });
    connect(btIgnorovat, &QPushButton::clicked, this, [this] { done(kResultIgnore); });
    // This path does not go through the button, whose disabled state would stop it, so it tests
    // the selection itself.
    connect(lbMsgs, &QListWidget::itemDoubleClicked, this, [this] {
        if (SelectedIndex() >= 0)
            done(kResultOk);
    });
    // SelectedIndex depends on the current row and on its selected state. Either can change alone,
    // so both signals refresh the button.
    connect(lbMsgs, &QListWidget::itemSelectionChanged, this, &TfmMsgList::UpdateButtons);
    connect(lbMsgs, &QListWidget::currentRowChanged, this, &TfmMsgList::UpdateButtons);
    UpdateButtons();
}

TfmMsgList::~TfmMsgList() = default;

int TfmMsgList::SelectedIndex() const
{
    QListWidgetItem* item = lbMsgs->currentItem();
    // Being current is not enough: a line can be deselected and stay current, and then no line
    // counts as picked.
    return item && item->isSelected() ? lbMsgs->row(item) : -1;
}

void TfmMsgList::UpdateButtons() { btOpravit->setEnabled(SelectedIndex() >= 0); }

void TfmMsgList::SetErrorsBold(bool bold)
{
    m_errorsBold = bold;
    lbMsgs->viewport()->update();
}

void TfmMsgList::SetStandardStyle(bool standard)
{
    // setItemDelegate does not delete the former delegate, which stays a child of the list. Asking
    // for the present style again therefore creates nothing.
    if (m_standardStyle == standard)
        return;
    m_standardStyle = standard;
    // The list box's own drawing: one line per item.
    lbMsgs->setItemDelegate(standard ? new QStyledItemDelegate(lbMsgs)
                                     : static_cast<QStyledItemDelegate*>(new TMsgLineDelegate(*this, lbMsgs)));
    ReloadItems();
}

void TfmMsgList::SetMessages(const QStringList& lines, int index, const QList<int>& kinds)
{
    m_lines = lines;
    m_kinds = kinds;
    ReloadItems();
    const int count = m_lines.size();
    // The count itself stands for "no line", so it is a valid upper bound. With 3 lines, -1
    // becomes 0 (the first line), 2 stays 2, and 7 becomes 3 (none). An empty list gives 0, which
    // equals the count, so again none.
    const int row = std::clamp(index, 0, count);
    if (row < count) {
        lbMsgs->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    } else {
        // ReloadItems may have restored the line selected before, so the selection is dropped
        // explicitly.
        lbMsgs->setCurrentRow(-1);
        lbMsgs->clearSelection();
    }
    UpdateButtons();
}

void TfmMsgList::LoadErrorList(const QStringList& lines, const QList<int>& kinds, bool enableIgnore)
{
    // Set before the rows are built, so that their heights are measured in bold.
    m_errorsBold = true;
    // This also decides what Esc does: with the button disabled, reject ends with kResultCancel
    // instead of kResultIgnore.
    btIgnorovat->setEnabled(enableIgnore);
    SetMessages(lines, -1, kinds);
}

void TfmMsgList::ReloadItems()
{
    // Must be read before clear, which loses the selection.
    const int selected = SelectedIndex();
    // Keeps the list's signals from running UpdateButtons on half-filled states; the call at the
    // end sets the button once.
    const QSignalBlocker block(lbMsgs);
    lbMsgs->clear();
    for (int i = 0; i < m_lines.size(); ++i) {
        auto* item = new QListWidgetItem(m_lines.at(i), lbMsgs);
        item->setData(kKindRole, LineKind(i));
    }
    if (selected >= 0 && selected < lbMsgs->count())
        lbMsgs->setCurrentRow(selected, QItemSelectionModel::ClearAndSelect);
    else
        lbMsgs->setCurrentRow(-1);
    UpdateButtons();
}

void TfmMsgList::reject()
{
    // Esc presses the cancel button while it can be pressed; otherwise, and
    // for the close box, the window ends as closed.
    if (!m_closingByBox && btIgnorovat->isVisible() && btIgnorovat->isEnabled())
        done(kResultIgnore);
    else
        done(kResultCancel);
}

QString TfmMsgList::IniSection() const
{
    const QString name = objectName();
    // "fmMsgList" gives "MsgList", and "fmAbcdefghij" would give "Abcdefgh". A name without the
    // prefix is returned whole, whatever its length.
    return name.startsWith(QStringLiteral("fm")) ? name.mid(2, 8) : name;
}

QString TfmMsgList::GetIniFileName() const
{
    return data::CurrentUser && data::CurrentUser->LoggedOn() ? data::CurrentUser->GetIniFileName() : QString();
}

void TfmMsgList::showEvent(QShowEvent* event)
{
    // Later showings keep the size and place the window has by then. WriteGeometry tests the same
    // flag, so a form that was never shown does not overwrite the saved values with its designed
    // size.
    if (!m_geometryRead) {
        m_geometryRead = true;
        ReadGeometry();
    }
    QDialog::showEvent(event);
}

void TfmMsgList::ReadGeometry()
{
    const QString file = GetIniFileName();
    if (file.isEmpty())
        return;
    TExIniFile ini(file);
    const QString section = IniSection();
    // The present size is the default, so a missing key changes nothing.
    const int w = ini.ReadInteger(section, QStringLiteral("W"), width());
    const int h = ini.ReadInteger(section, QStringLiteral("H"), height());
    if (w > 0 && h > 0)
        resize(w, h);
    // Without a place of its own the window stands where Qt puts a dialog.
    const int l = ini.ReadInteger(section, QStringLiteral("L"), -1);
    const int t = ini.ReadInteger(section, QStringLiteral("T"), -1);
    if (l >= 0 && t >= 0)
        move(l, t);
}

void TfmMsgList::WriteGeometry()
{
    const QString file = GetIniFileName();
    if (file.isEmpty() || !m_geometryRead)
        return;
    TExIniFile ini(file);
    const QString section = IniSection();
    ini.WriteInteger(section, QStringLiteral("W"), width());
    ini.WriteInteger(section, QStringLiteral("H"), height());
    if (isVisible()) {
        ini.WriteInteger(section, QStringLiteral("L"), x());
        ini.WriteInteger(section, QStringLiteral("T"), y());
    }
    ini.UpdateFile();
}

void TfmMsgList::done(int result)
{
    // Must come before QDialog::done, which hides the window: WriteGeometry stores the place only
    // while it is visible.
    WriteGeometry();
    QDialog::done(result);
}

void TfmMsgList::closeEvent(QCloseEvent* event)
{
    // QDialog::closeEvent calls reject on a visible dialog. The flag lets reject tell the close
    // box from Esc and end with kResultCancel even if Ignore could be pressed.
    m_closingByBox = true;
    QDialog::closeEvent(event);
    m_closingByBox = false;
}

void TfmMsgList::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The heights of the wrapped lines follow the width.
    ReloadItems();
}

// --- entry functions ------------------------------------------------------------------

namespace {

int Run(TfmMsgList& form, int& index)
{
    const int result = form.exec();
    // exec only hides the form, so its selection can still be read. It is read for every result;
    // callers for which only OK counts reset it to -1.
    index = form.SelectedIndex();
    return result;
}

}  // namespace

int ShowMsgListOkCancel(const QString& caption, const QStringList& messages, int& index)
{
    TfmMsgList form(QApplication::activeWindow());
    form.setWindowTitle(caption);
    form.setWindowIcon(form.style()->standardIcon(QStyle::SP_MessageBoxWarning));
    form.btOpravit->setText(QStringLiteral("&OK"));
    // Only the text changes: the button still ends with kResultIgnore (5), while the close box
    // gives kResultCancel (2).
    form.btIgnorovat->setText(QStringLiteral("&Storno"));
    form.SetMessages(messages, index);
    const int result = Run(form, index);
    if (result != TfmMsgList::kResultOk)
        index = -1;
    return result;
}

int ShowMsgListDelete(const QString& caption, const QStringList& names, int& index)
{
    TfmMsgList form(QApplication::activeWindow());
    form.setWindowTitle(caption);
    form.setWindowIcon(form.style()->standardIcon(QStyle::SP_TrashIcon));
    form.btOpravit->setText(QStringLiteral("S&mazat"));
    form.btIgnorovat->setText(QStringLiteral("&Storno"));
    // Done while the list is still empty, so the names are laid out once, with the plain delegate.
    form.SetStandardStyle(true);
    // The caller's index is not read as a starting line here; it only receives the answer.
    form.SetMessages(names, -1);
    const int result = Run(form, index);
    if (result != TfmMsgList::kResultOk)
        index = -1;
    return result;
}

int ShowMsgListNoIgnore(const QString& caption, const QStringList& messages, int& index)
{
    TfmMsgList form(QApplication::activeWindow());
    form.setWindowTitle(caption);
    // reject tests visibility too, so Esc now ends with kResultCancel.
    form.btIgnorovat->hide();
    form.SetMessages(messages, index);
    return Run(form, index);
}

int ShowErrorWarningList(const QString& caption, const QStringList* errors, const QStringList* warnings, int& index,
                         bool& isWarning)
{
    // Set first, so that the early return and every result but OK leave defined values.
    index = -1;
    isWarning = false;
    QStringList lines;
    QList<int> kinds;
    if (errors) {
        lines << *errors;
        kinds << QList<int>(errors->size(), TfmMsgList::kErrorLine);
    }
    // Taken before the warnings are appended: it marks where they begin in the joined list.
    const int errorCount = lines.size();
    if (warnings && ReportWarnings()) {
        lines << *warnings;
        kinds << QList<int>(warnings->size(), 0);
    }
    if (lines.isEmpty())
        return 0;

    TfmMsgList form(QApplication::activeWindow());
    form.setWindowTitle(caption);
    form.LoadErrorList(lines, kinds, errorCount == 0);
    int selected = -1;
    const int result = Run(form, selected);
    if (result == TfmMsgList::kResultOk && selected >= 0) {
        isWarning = selected > errorCount - 1;
        index = isWarning ? selected - errorCount : selected;
    }
    return result;
}

void InstallErrorWarningListView()
{
    // Static, so the pointer handed over stays valid after the return; a second call passes the
    // same object.
    static TMsgListErrorWarningView view;
    data::SetErrorWarningListView(&view);
}

}  // namespace pelorn::shell
