/*
 * Runs several small modal dialogs on one window class whose constructor builds a panel for each
 * use and hides them all. A routine makes the form on the stack, shows and fills its panel, sets
 * the button captions, runs exec and reads the widgets back before the form is destroyed. The
 * serial number variant also works while it is open: key presses caught by the event filter call
 * UpdateSerialKeys or PickSerialNumbers, which reach the database through two callbacks set by
 * SelectSerialNumbers. Each grid row there keeps its number as text and its key under
 * Qt::UserRole.
 */
#include "invoicing/forms/QFSelect.h"

#include "foundation/FMsgBoxes.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/forms/QSkladPickers.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"
#include "framework/QFRecordList.h"
#include "framework/QFKalkulacka.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace pelorn::invoicing::forms {

using namespace Qt::Literals::StringLiterals;

TfmSelect::TfmSelect(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"fmSelect"_s);
    setWindowTitle(u"Univerzální výběrový dialog"_s);
    auto* layout = new QVBoxLayout(this);
    paGrid = new QWidget(this);
    paGrid->setObjectName(u"paGrid"_s);
    auto* gridLayout = new QVBoxLayout(paGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    StringGrid1 = new QTableWidget(paGrid);
    StringGrid1->setObjectName(u"StringGrid1"_s);
    StringGrid1->setColumnCount(2);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    // The filter sees Enter before the grid and the dialog do, so the key can close with OK
    // wherever the grid has the focus.
    StringGrid1->installEventFilter(this);
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    gridLayout->addWidget(StringGrid1);
    layout->addWidget(paGrid, 1);
    paSQL = new QWidget(this);
    paSQL->setObjectName(u"paSQL"_s);
    auto* sqlLayout = new QVBoxLayout(paSQL);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    mmText = new QPlainTextEdit(paSQL);
    mmText->setObjectName(u"mmText"_s);
    sqlLayout->addWidget(mmText);
    layout->addWidget(paSQL, 1);
    paCheckSelect = new QWidget(this);
    paCheckSelect->setObjectName(u"paCheckSelect"_s);
    auto* checkLayout = new QVBoxLayout(paCheckSelect);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    lbCheck = new QListWidget(paCheckSelect);
    lbCheck->setObjectName(u"lbCheck"_s);
    checkLayout->addWidget(lbCheck);
    layout->addWidget(paCheckSelect, 1);
    paVyrCis = new QWidget(this);
    paVyrCis->setObjectName(u"paVyrCis"_s);
    auto* serialLayout = new QVBoxLayout(paVyrCis);
    serialLayout->setContentsMargins(0, 0, 0, 0);
    auto* serialHeader = new QHBoxLayout;
    serialHeader->addWidget(new QLabel(u"Výrobní číslo"_s, paVyrCis));
    serialHeader->addStretch(1);
    laPocet = new QLabel(paVyrCis);
    laPocet->setObjectName(u"laPocet"_s);
    serialHeader->addWidget(laPocet);
    serialLayout->addLayout(serialHeader);
    sgVyrCis = new QTableWidget(paVyrCis);
    sgVyrCis->setObjectName(u"sgVyrCis"_s);
    sgVyrCis->setColumnCount(1);
    sgVyrCis->horizontalHeader()->hide();
    sgVyrCis->horizontalHeader()->setStretchLastSection(true);
    sgVyrCis->verticalHeader()->hide();
    sgVyrCis->installEventFilter(this);
    serialLayout->addWidget(sgVyrCis);
    layout->addWidget(paVyrCis, 1);
    auto* buttons = new QHBoxLayout;
    chkImportSklad = new QCheckBox(u"Importovat sklad a číslo položky"_s, this);
    chkImportSklad->setObjectName(u"chkImportSklad"_s);
    chkImportSklad->hide();
    buttons->addWidget(chkImportSklad);
    buttons->addStretch(1);
    btnTisk = new QPushButton(u"Tisk"_s, this);
    btnTisk->setObjectName(u"btnTisk"_s);
    btnTisk->hide();
    Button2 = new QPushButton(u"&OK"_s, this);
    Button2->setObjectName(u"Button2"_s);
    Button1 = new QPushButton(u"&Cancel"_s, this);
    Button1->setObjectName(u"Button1"_s);
    buttons->addWidget(btnTisk);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnTisk, &QPushButton::clicked, this, &TfmSelect::PrintText);
    // With every panel hidden only the button row is left, and a caller must show the panel it
    // wants before exec. All the panels have the same stretch, so the visible one takes the free
    // space.
    paGrid->hide();
    paSQL->hide();
    paCheckSelect->hide();
    paVyrCis->hide();
    resize(420, 300);
}

void TfmSelect::FillPairGrid(const QStringList& headers, const QStringList& pairs, bool boldFirstRow)
{
    paGrid->show();
    StringGrid1->setHorizontalHeaderLabels(headers);
    // Integer division drops an odd last name: 5 strings give 2 rows. Cell (r, c) then reads
    // pairs[r * 2 + c], so the value of row 1 is pairs[3].
    const int rows = static_cast<int>(pairs.size()) / 2;
    StringGrid1->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(pairs.at(r * 2 + c));
            if (c == 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (boldFirstRow && r == 0) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            StringGrid1->setItem(r, c, item);
        }
    // Selecting the first row also makes it current, so OK without a move returns 0. An empty list
    // has no current row and SelectedPairRow gives -1.
    if (rows > 0)
        StringGrid1->selectRow(0);
    StringGrid1->setFocus();
}

int TfmSelect::SelectedPairRow() const { return StringGrid1->currentRow(); }

void TfmSelect::PrintText()
{
    // The text is taken from the memo at the moment of printing, and the memo's own font goes
    // along with the lines. Without an installed printer nothing is passed on.
    const QStringList lines = mmText->toPlainText().split(u'\n');
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        MsgBoxWarning(windowTitle(), u"Text nelze vytisknout, není nainstalována žádná tiskárna."_s);
        return;
    }
    shell::PrintTape(lines, mmText->font());
}

void TfmSelect::keyPressEvent(QKeyEvent* event)
{
    // Plain Esc ends with an explicit result, so the caller can tell Ignore (5) from Rejected (0).
    // Closing by the title bar does not come through here and still rejects, also in the ignore
    // variant.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        done(m_escapeIgnores ? kResultIgnore : QDialog::Rejected);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfmSelect::eventFilter(QObject* watched, QEvent* event)
{
    // In the serial numbers Enter moves to the next row (from the last back
    // to the first) and looks the numbers up; F12 or Ctrl+Up picks.
    if (watched == sgVyrCis && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (QWidget* editor = sgVyrCis->findChild<QLineEdit*>(); editor && editor->isVisible())
                sgVyrCis->setFocus();  // commits the cell being typed
            const int rows = sgVyrCis->rowCount();
            // The modulo wraps the move: with 3 rows, row 2 goes to (2 + 1) % 3 = 0, and no
            // current row (-1) also goes to 0. The test for rows keeps an empty grid from dividing
            // by zero.
            if (rows > 0)
                sgVyrCis->setCurrentCell((sgVyrCis->currentRow() + 1) % rows, 0);
            UpdateSerialKeys();
            // Swallowing the key keeps Enter from reaching the dialog, where it would press a
            // button and could close the form in the middle of the entry.
            return true;
        }
        if (key->key() == Qt::Key_F12 || (key->key() == Qt::Key_Up && key->modifiers() == Qt::ControlModifier)) {
            PickSerialNumbers();
            return true;
        }
    }
    // Enter in the pair grid closes with OK, Esc with Cancel.
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmSelect::FillSerialGrid(int rowCount, const std::vector<TSerialNumber>& recorded)
{
    paVyrCis->show();
    sgVyrCis->setRowCount(std::max(rowCount, 0));
    for (int r = 0; r < sgVyrCis->rowCount(); ++r) {
        // Recorded numbers fill the grid from the top and the rest get empty text with key 0: with
        // 4 rows and 2 numbers, rows 2 and 3 wait for input. Numbers beyond the row count are not
        // shown, so SerialNumbers will not return them either. Every row gets an item, which gives
        // the key a place to live before anything is typed.
        const bool known = r < static_cast<int>(recorded.size());
        auto* item = new QTableWidgetItem(known ? recorded[static_cast<size_t>(r)].VyrCislo : QString());
        item->setData(Qt::UserRole, known ? recorded[static_cast<size_t>(r)].Klic : 0);
        sgVyrCis->setItem(r, 0, item);
    }
    if (sgVyrCis->rowCount() > 0)
        sgVyrCis->setCurrentCell(0, 0);
    sgVyrCis->setFocus();
}

void TfmSelect::UpdateSerialKeys()
{
    // Counts each non-blank row, whether its number has a key or not, so the label turns black
    // once all rows are filled even with unrecorded numbers.
    int count = 0;
    for (int r = 0; r < sgVyrCis->rowCount(); ++r) {
        QTableWidgetItem* item = sgVyrCis->item(r, 0);
        const QString text = item ? item->text().trimmed() : QString();
        if (text.isEmpty())
            continue;
        ++count;
        // Only a row whose stored key is 0 is looked up, so a key found earlier costs no further
        // query. An empty SerialKeyOf must be tested first, because calling an empty std::function
        // throws. A lookup that gives 0 leaves the row as it is, and the next pass asks again.
        if (item->data(Qt::UserRole).toInt() == 0 && SerialKeyOf)
            if (const int klic = SerialKeyOf(text); klic != 0)
                item->setData(Qt::UserRole, klic);
    }
    QPalette palette = laPocet->palette();
    palette.setColor(QPalette::WindowText, count != sgVyrCis->rowCount() ? QColor(Qt::red) : QColor(Qt::black));
    laPocet->setPalette(palette);
    laPocet->setText(u"Počet: (%1/%2)"_s.arg(count).arg(sgVyrCis->rowCount()));
}

void TfmSelect::PickSerialNumbers()
{
    std::vector<TSerialNumber> picked;
    // Without a callback, or when the pick list is cancelled, the grid and the counter stay as
    // they were.
    if (!PickSerials || !PickSerials(picked))
        return;
    // A grid without a current row reports -1, which would be an invalid row, so filling then
    // starts at row 0.
    int row = std::max(sgVyrCis->currentRow(), 0);
    const int rows = sgVyrCis->rowCount();
    for (const TSerialNumber& n : picked) {
        if (row >= rows)
            break;
        QTableWidgetItem* item = sgVyrCis->item(row, 0);
        if (!item) {
            item = new QTableWidgetItem;
            sgVyrCis->setItem(row, 0, item);
        }
        // Text and key are written together, so a number from the list arrives with its key and
        // the lookup at the end skips it unless that key is 0.
        if (item->text().trimmed().isEmpty()) {
            item->setText(n.VyrCislo);
            item->setData(Qt::UserRole, n.Klic);
        }
        // Filling stops at the last row instead of wrapping as Enter does, so picked numbers that
        // no longer fit are dropped.
        if (row + 1 < rows)
            sgVyrCis->setCurrentCell(++row, 0);
        else
            break;
    }
    UpdateSerialKeys();
}

std::vector<TSerialNumber> TfmSelect::SerialNumbers() const
{
    std::vector<TSerialNumber> list;
    for (int r = 0; r < sgVyrCis->rowCount(); ++r) {
        const QTableWidgetItem* item = sgVyrCis->item(r, 0);
        const QString text = item ? item->text().trimmed() : QString();
        // Blank rows are left out, so an index in the result need not be a grid row: rows "A1",
        // "", "B2" give two entries, with "B2" at index 1. The text is trimmed here, as in
        // UpdateSerialKeys, so both agree on which rows are blank.
        if (!text.isEmpty())
            list.push_back({text, item->data(Qt::UserRole).toInt()});
    }
    return list;
}

namespace {

bool PairDialog(const QString& caption, const QStringList& headers, const QStringList& pairs, bool bold,
                bool withCancel, int& row)
{
    TfmSelect form;
    form.setWindowTitle(caption);
    form.FillPairGrid(headers, pairs, bold);
    form.Button2->setText(u"&OK"_s);
    form.Button1->setText(u"&Storno"_s);
    form.Button1->setVisible(withCancel);
    // Esc still rejects when Button1 is hidden, so even the variant with OK alone can return
    // false; row is then left unchanged.
    if (form.exec() != QDialog::Accepted)
        return false;
    row = form.SelectedPairRow();
    return true;
}

int TextDialog(const QString& caption, const QString& text, bool readOnly, const QString& ok, const QString& cancel,
               bool print, bool escapeIgnores, QString* out = nullptr)
{
    TfmSelect form;
    form.setWindowTitle(caption);
    form.paSQL->show();
    form.mmText->setPlainText(text);
    form.mmText->setReadOnly(readOnly);
    form.Button2->setText(ok);
    // An empty OK caption leaves Button1 as the only closing button. It keeps its link to reject,
    // so such a dialog ends with Rejected even when its caption reads "&OK".
    form.Button2->setVisible(!ok.isEmpty());
    form.Button1->setText(cancel);
    form.btnTisk->setVisible(print);
    form.SetEscapeIgnores(escapeIgnores);
    const int result = form.exec();
    // The text is copied out only when the caller gave a target and the dialog was accepted;
    // otherwise the target keeps its content.
    if (out && result == QDialog::Accepted)
        *out = form.mmText->toPlainText();
    return result;
}

}  // namespace

bool SelectFromPairList(const QString& caption, const QStringList& pairs, int& row)
{
    return PairDialog(caption, {u"Jednotka"_s, u"Počet jednotek"_s}, pairs, false, true, row);
}

bool ShowPairList(const QString& caption, const QStringList& pairs, int& row)
{
    return PairDialog(caption, {u"Vlastnost"_s, u"Množství"_s}, pairs, true, false, row);
}

bool InputTextDialog(const QString& caption, QString& text)
{
    return TextDialog(caption, QString(), false, u"&Provést"_s, u"&Storno"_s, false, false, &text) == QDialog::Accepted;
}

bool ConfirmTextDialog(const QString& caption, const QString& text)
{
    // No target is passed, so what the user edits here reaches the printout but not the caller.
    return TextDialog(caption, text, false, u"&Provést"_s, u"&Storno"_s, true, false) == QDialog::Accepted;
}

void ShowTextDialog(const QString& caption, const QString& text)
{
    // One button, "&OK", that closes the dialog.
    TextDialog(caption, text, true, QString(), u"&OK"_s, true, false);
}

bool ShowTextIgnoreDialog(const QString& caption, const QString& text)
{
    TfmSelect form;
    form.setWindowTitle(caption);
    form.paSQL->show();
    form.mmText->setPlainText(text);
    form.mmText->setReadOnly(true);
    form.Button1->setText(u"&Zrušit"_s);
    form.Button2->setText(u"&Ignorovat"_s);
    // The constructor tied this button to accept. That link must go first, or a click would run
    // accept as well as the done call connected next.
    QObject::disconnect(form.Button2, nullptr, &form, nullptr);
    QObject::connect(form.Button2, &QPushButton::clicked, &form, [&form] { form.done(TfmSelect::kResultIgnore); });
    form.btnTisk->show();
    form.SetEscapeIgnores(true);
    // The zero timer fires once exec runs its event loop, when the window is already up, so the
    // focus ends on "&Zrušit" and not on the memo. The button is the timer's context object, so
    // the call is dropped if the button is gone.
    QTimer::singleShot(0, form.Button1, [b = form.Button1] { b->setFocus(); });
    return form.exec() == TfmSelect::kResultIgnore;
}

bool SelectDocumentsToImport(const QString& caption, std::vector<TImportChoice>& documents, int& importWarehouse,
                             bool preset)
{
    TfmSelect form;
    form.setWindowTitle(caption);
    form.paCheckSelect->show();
    // Remembered before the dialog runs, because importWarehouse serves as input here and is
    // overwritten with 1 or 0 on OK.
    const bool offerWarehouse = importWarehouse > 0;
    form.chkImportSklad->setVisible(offerWarehouse);
    form.chkImportSklad->setChecked(offerWarehouse && preset);
    for (const TImportChoice& d : documents) {
        auto* item = new QListWidgetItem(d.Text, form.lbCheck);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    form.Button2->setText(u"&Vybrat"_s);
    form.Button1->setText(u"&Storno"_s);
    QTimer::singleShot(0, form.Button2, [b = form.Button2] { b->setFocus(); });
    if (form.exec() != QDialog::Accepted)
        return false;
    // The items were added in document order and the list is not sorted, so item i belongs to
    // documents[i]. Sorting the list would break this pairing.
    for (int i = 0; i < form.lbCheck->count() && i < static_cast<int>(documents.size()); ++i)
        if (form.lbCheck->item(i)->checkState() != Qt::Checked)
            documents[static_cast<size_t>(i)].Selected = false;
    // An entry value of 12 with the box ticked comes back as 1. When the box was not offered the
    // result is 0.
    importWarehouse = offerWarehouse && form.chkImportSklad->isChecked() ? 1 : 0;
    return true;
}

namespace {

// The work table of the pick list in the instance's work database, made
// fresh for every list with the columns of the side.
const QString kSerialWorkTable = QStringLiteral("SSelTbl");

void MakeSerialWorkTable(bool receipt)
{
    db::Database work(u"PelornSerialWork"_s);
    work.setPath(shell::WorkFolderDatabaseFile());
    db::DatabaseOptions options = work.options();
    options.create = true;
    work.setOptions(options);
    work.open();
    // A table left from an earlier list may have the columns of the other side, so it is dropped
    // and not just emptied. The drop has to come before createTable, which uses the same name.
    if (!work.findTable(kSerialWorkTable).isEmpty())
        work.exec(u"DROP TABLE "_s + db::quoteIdentifier(work.requireTable(kSerialWorkTable)));
    db::TableDescBuilder b;
    b.NewTableDesc(kSerialWorkTable + u".DB"_s, 2048);
    // The order of the columns matters: SelectSerialNumbers reads a picked row by position, the
    // key at 0 and the number at 2. The side changes only the names of the date and warranty
    // columns, not their places.
    b.AddFieldDesc(u"Klic"_s, db::FieldType::Int32);
    b.AddFieldDesc(receipt ? u"DatumP"_s : u"DatumV"_s, db::FieldType::Date);
    b.AddFieldDesc(u"VyrCislo"_s, db::FieldType::String, 40);
    b.AddFieldDesc(receipt ? u"ZarukaDoV"_s : u"ZarukaDoP"_s, db::FieldType::String, 20);
    b.AddPrimaryKey({u"Klic"_s});
    work.createTable(b.Finish());
}

}  // namespace

int SelectSerialNumbers(const QString& caption, int rowCount, std::vector<TSerialNumber>& list, const TSerialLine& line)
{
    TfmSelect form;
    form.setWindowTitle(caption);
    form.Button1->hide();
    form.Button2->setText(u"&OK"_s);
    form.FillSerialGrid(rowCount, list);
    // Without the data module both callbacks stay empty: numbers can still be typed and counted,
    // but they get no keys and F12 does nothing.
    if (dmS) {
        form.SerialKeyOf = [line](const QString& vyrCislo) {
            return SerialNumberKey(*dmS, line.Sklad, line.PolozkaSkladu, vyrCislo);
        };
        form.PickSerials = [line](std::vector<TSerialNumber>& picked) {
            // Must run before the list opens, because the list is given this table by name and its
            // columns have to match the side of the line.
            MakeSerialWorkTable(line.Receipt);
            QVariantList values;
            int count = 0;
            const std::vector<const dataset::TDataSet*> labels{&dmS->taVyrCis};
            if (!shell::SelectMarkedFromRecordList(
                    u"Seznam výrobních čísel"_s,
                    RecordListQuery(dmS->SharedDatabase(), SerialNumberPickQuery(*dmS, line.Receipt, line.DokladS,
                                                                                 line.Sklad, line.PolozkaSkladu)),
                    kSerialWorkTable, labels, false, values, count, true, false))
                return false;
            // The work table's columns: Klic, the date, VyrCislo, the warranty end.
            const auto take = [&picked](const QVariantList& row) {
                // The size is tested because at(2) needs at least three values; a shorter row is
                // passed over.
                if (row.size() >= 3)
                    picked.push_back({row.at(2).toString(), row.at(0).toInt()});
            };
            // The shape of values depends on count. With 0 it is one flat row, so {17, date,
            // "SN5", date} adds the number "SN5" with key 17; otherwise each element is itself
            // such a row.
            if (count == 0)
                take(values);
            else
                for (const QVariant& row : values)
                    take(row.toList());
            return true;
        };
    }
    // Called once before exec so that the counter is right from the start and numbers that came in
    // without a key are looked up.
    form.UpdateSerialKeys();
    const int result = form.exec() == QDialog::Accepted ? 1 : 2;
    list = form.SerialNumbers();
    return result;
}

}  // namespace pelorn::invoicing::forms
