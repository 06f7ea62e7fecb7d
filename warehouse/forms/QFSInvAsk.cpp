/*
 * Asks for the document series, date and warehouse scope of a stock inventory and has the
 * invoicing data module create it. ShowInventoryDialog runs the dialog modally; the constructor
 * builds the controls and ties the warehouse fields to the radio buttons. OK goes through Confirm,
 * which calls CreateInventory only when Errors returns an empty list. The series and warehouse can
 * be typed or picked from a list by key, and both routes end in the same line edits, so Errors
 * checks them alike.
 */
#include "warehouse/forms/QFSInvAsk.h"

#include "foundation/FMsgBoxes.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/forms/QSkladPickers.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "framework/QFMsgList.h"
#include "framework/QFRecordList.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace pelorn::warehouse::forms {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCaption = u"Inventura skladu"_s;

// The first column of the row the user picks from a bound statement.
bool PickInto(const QString& caption, const db::SqlBuilder& query, QLineEdit* target)
{
    // Without the data module there is no database to list from; the target keeps its text, as it
    // does when the selection is given up.
    if (!invoicing::dmS)
        return false;
    QVariantList values;
    if (!shell::SelectFromRecordList(caption, invoicing::RecordListQuery(invoicing::dmS->SharedDatabase(), query), {},
                                     false, values) ||
        values.isEmpty())
        return false;
    // Only the first column is taken, so a caller's select must name the code first and
    // descriptive columns after it.
    target->setText(values.front().toString());
    return true;
}

}  // namespace

TfmSInvAsk::TfmSInvAsk(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"fmSInvAsk"_s);
    setWindowTitle(u"Vytvoření inventury"_s);
    auto* grid = new QGridLayout(this);
    feDoklRada = new QLineEdit(this);
    feDoklRada->setObjectName(u"feDoklRada"_s);
    feDatumInv = new QDateEdit(QDate::currentDate(), this);
    feDatumInv->setObjectName(u"feDatumInv"_s);
    feDatumInv->setDisplayFormat(u"dd.MM.yyyy"_s);
    feDatumInv->setCalendarPopup(true);
    rbSelSklad = new QRadioButton(u"Vybraný sklad"_s, this);
    rbAllSklad = new QRadioButton(u"Všechny sklady"_s, this);
    laSklad = new QLabel(u"Sklad"_s, this);
    feSklad = new QLineEdit(this);
    feSklad->setObjectName(u"feSklad"_s);
    laSklad->setBuddy(feSklad);
    chkDivSkl = new QCheckBox(u"Rozdělit po skladech"_s, this);
    pbSklady = new QProgressBar(this);
    pbPolozky = new QProgressBar(this);
    Button2 = new QPushButton(u"&OK"_s, this);
    Button1 = new QPushButton(u"&Storno"_s, this);
    // The second widget of a two-column row advances the counter, so a new row goes in without
    // renumbering the ones below.
    int row = 0;
    grid->addWidget(new QLabel(u"Dokladová řada"_s, this), row, 0);
    grid->addWidget(feDoklRada, row++, 1);
    grid->addWidget(new QLabel(u"Datum inventury"_s, this), row, 0);
    grid->addWidget(feDatumInv, row++, 1);
    grid->addWidget(rbSelSklad, row, 0);
    grid->addWidget(rbAllSklad, row++, 1);
    grid->addWidget(laSklad, row, 0);
    grid->addWidget(feSklad, row++, 1);
    grid->addWidget(chkDivSkl, row++, 1);
    grid->addWidget(pbSklady, row++, 0, 1, 2);
    grid->addWidget(pbPolozky, row++, 0, 1, 2);
    grid->addWidget(Button2, row, 0);
    grid->addWidget(Button1, row, 1);
    rbSelSklad->setChecked(true);
    // The two radio buttons share a parent and so exclude each other; listening to one covers both
    // directions.
    connect(rbSelSklad, &QRadioButton::toggled, this, [this] { ApplyWarehouseChoice(); });
    connect(Button2, &QPushButton::clicked, this, &TfmSInvAsk::Confirm);
    connect(Button1, &QPushButton::clicked, this, &TfmSInvAsk::Cancel);
    // The initial check was set before the connection existed, so the first enabling has to be
    // done by hand.
    ApplyWarehouseChoice();
}

// One warehouse needs its code, while the division by warehouses applies only to all of them.
// Disabling a control keeps its value, so a code typed earlier is still there after switching
// back.
void TfmSInvAsk::ApplyWarehouseChoice()
{
    const bool selected = rbSelSklad->isChecked();
    laSklad->setEnabled(selected);
    feSklad->setEnabled(selected);
    chkDivSkl->setEnabled(!selected);
}

// Collects every failed check in one pass. The messages and the controls are appended in pairs, so
// position i in one list belongs to position i in the other; a new check must add to both. With a
// good series and date but an unknown warehouse, message 0 leads to feSklad.
QStringList TfmSInvAsk::Errors(QList<QWidget*>* controls) const
{
    QStringList errors;
    QList<QWidget*> where;
    invoicing::TdmS* dm = invoicing::dmS;
    // A missing data module counts as a failed check, which is what lets Confirm use dmS without
    // testing it again.
    if (!dm || !dm->IsRadaTypDokladuI(feDoklRada->text().trimmed())) {
        errors << u"Dokladová řada není rada pro inventuru. Vyberte jinou dokladovou řadu."_s;
        where << feDoklRada;
    }
    if (!feDatumInv->date().isValid()) {
        errors << u"Není vyplněno datum inventury. Zadejte datum inventury."_s;
        where << feDatumInv;
    }
    if (rbSelSklad->isChecked()) {
        bool exists = false;
        if (dm) {
            db::Database& database = dm->SharedDatabase();
            db::SqlBuilder q;
            q.raw(u"select count(*) from "_s).ident(database.requireTable(dm->taSklady.TableName()));
            q.where(db::SqlBuilder::equals({u"Sklad"_s}, {feSklad->text().trimmed()}));
            exists = database.scalar(q).toLongLong() > 0;
        }
        if (!exists) {
            errors << u"Zadaný sklad neexistuje v seznamu skladů. Vyberte existující sklad."_s;
            where << feSklad;
        }
    }
    if (controls)
        *controls = where;
    return errors;
}

void TfmSInvAsk::Confirm()
{
    QList<QWidget*> controls;
    const QStringList errors = Errors(&controls);
    if (!errors.isEmpty()) {
        int index = -1;
        // The index stays -1 when no message was chosen, hence the range test before the focus
        // moves to the control of that message.
        if (shell::ShowMsgListNoIgnore(u"Inventura skladu - chyby"_s, errors, index) == IDOK && index >= 0 &&
            index < controls.size())
            controls.at(index)->setFocus();
        return;
    }
    Button1->setEnabled(false);
    // A range of 0 to 0 makes a Qt progress bar show a busy indicator instead of a percentage.
    pbSklady->setRange(0, 0);
    pbPolozky->setRange(0, 0);
    bool made = false;
    try {
        TWaitCursorScope wait;
        made = invoicing::dmS->CreateInventory(feSklad->text().trimmed(), feDoklRada->text().trimmed(),
                                               feDatumInv->date(), chkDivSkl->isChecked(), rbAllSklad->isChecked());
    } catch (const dataset::EAbort&) {
        // An abort exception is reported as an interruption, the same as a false result; other
        // exceptions pass on to the caller.
        made = false;
    }
    MsgBoxInfo(kCaption, made ? u"Inventura byla vytvořena"_s : u"Inventura byla přerušena uživatelem"_s);
    accept();
}

void TfmSInvAsk::Cancel()
{
    MsgBoxInfo(kCaption, u"Inventura byla přerušena uživatelem"_s);
    reject();
}

void TfmSInvAsk::PickSeries()
{
    if (!invoicing::dmS || !ledger::dmL)
        return;
    db::Database& database = invoicing::dmS->SharedDatabase();
    db::SqlBuilder q;
    q.raw(u"select "_s).identList({u"Rada"_s, u"Nazev"_s}).raw(u" from "_s);
    q.ident(database.requireTable(ledger::dmL->taDoklRady.TableName()));
    // The list is narrowed to one agenda and document type, but a typed series bypasses this
    // filter, so Errors still has to check it.
    q.where(db::SqlBuilder::equals({u"Agenda"_s, u"TypDokladu"_s}, {u"SO"_s, u"I"_s}));
    PickInto(u"Vyberte dokladovou řadu inventur"_s, q, feDoklRada);
}

void TfmSInvAsk::PickWarehouse()
{
    if (!invoicing::dmS)
        return;
    db::Database& database = invoicing::dmS->SharedDatabase();
    db::SqlBuilder q;
    q.raw(u"select "_s).identList({u"Sklad"_s, u"Nazev"_s}).raw(u" from "_s);
    q.ident(database.requireTable(invoicing::dmS->taSklady.TableName()));
    PickInto(u"Vyberte sklad"_s, q, feSklad);
}

void TfmSInvAsk::keyPressEvent(QKeyEvent* event)
{
    // The modifiers must equal Ctrl exactly, so Ctrl+Shift+Up does not open a list.
    const bool pick =
        event->key() == Qt::Key_F12 || (event->key() == Qt::Key_Up && event->modifiers() == Qt::ControlModifier);
    if (pick) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == feDoklRada)
            PickSeries();
        else if (focus == feSklad)
            PickWarehouse();
        // The pick keys are consumed even when the focus is on another control, where they do
        // nothing.
        event->accept();
        return;
    }
    // Esc asks nothing more than Storno does.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own Esc handling would reject without the message that Cancel shows.
        Cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowInventoryDialog()
{
    TfmSInvAsk dialog(QApplication::activeWindow());
    // Blocks until the dialog closes; the result is not needed because Confirm and Cancel have
    // already told the user the outcome.
    dialog.exec();
}

}  // namespace pelorn::warehouse::forms
