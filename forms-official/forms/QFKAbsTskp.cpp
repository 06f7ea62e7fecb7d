/*
 * Builds the window frame shared by the tax forms: a navigation tree with a remark field on the
 * left, a stack of pages with a toolbar and a function menu on the right. BuildPages fills the
 * stack through CreatePages and adds the attachment and notes pages. The map m_map links tree
 * nodes, page indexes and focus widgets, and ShowEntry is the one place that moves between them.
 * The enabled state of sbtSave doubles as the "unsaved changes" flag, which UpdateSaveState sets
 * and the editing clock follows. While m_filling is set, the tree and text handlers ignore changes
 * made by the code itself.
 */
#include "forms-official/forms/QFKAbsTskp.h"

#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "forms-official/data/QTskpDb.h"
#include "forms-official/data/QTskpForm.h"
#include "forms-official/forms/QFKTskpManager.h"
#include "forms-official/print/QTskpPdf.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/QFColors.h"
#include "framework/QFMainLink.h"
#include "framework/QRtfText.h"
#include "ledger/data/QaLUtils.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

const char* const kAbsTagProperty = "Tag";
// Open and editing times are kept as fractions of a day: 12 hours are 43,200,000 ms, which divided
// by this gives 0.5.
constexpr double kAbsMsPerDay = 24.0 * 60 * 60 * 1000;

// An invalid time on either side counts as no time at all, so a clock that was not started adds 0.
double DaysFromTo(const QDateTime& from, const QDateTime& to)
{
    return from.isValid() && to.isValid() ? double(from.msecsTo(to)) / kAbsMsPerDay : 0.0;
}

// With no current user set, every right is granted; otherwise the user's rights for the forms
// entity decide.
bool AbsTskpUserMay(int right) { return !data::CurrentUser || data::CurrentUser->HasRight(kEntityTiskopisy, right); }

void ShowMainStatusHint(const QString& hint)
{
    // The hint hook is optional; without one the text is dropped silently.
    if (const auto& show = TskpMainLink().StatusHint)
        show(hint);
}

}  // namespace

// A linear search by pointer. The result is -1 for a node that has no entry, and callers treat
// that as "nothing to show".
int TMapT2P::IndexOfNode(const QTreeWidgetItem* node) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].Node == node)
            return i;
    return -1;
}

// Skips the remaining sections of the same page. With entries on pages 0, 0, 1, 1, 2, both index 0
// and index 1 lead to 2, and index 4 gives -1. It relies on the entries of one page standing next
// to each other in the map.
int TMapT2P::NextPageEntry(int index) const
{
    if (index < 0 || index >= Count())
        return -1;
    for (int i = index + 1; i < Count(); ++i)
        if (m_items[size_t(i)].Page != m_items[size_t(index)].Page)
            return i;
    return -1;
}

int TMapT2P::PriorPageEntry(int index) const
{
    if (index < 0 || index >= Count())
        return -1;
    // The entry before the first one of this page: the last section of the
    // page before.
    int first = index;
    // With entries on pages 0, 0, 1, 1, 2 and index 3, first goes back to 2 and the result is 1.
    // From index 1 it reaches 0, and the result -1 means there is no page before.
    while (first > 0 && m_items[size_t(first - 1)].Page == m_items[size_t(index)].Page)
        --first;
    return first - 1;
}

// Creates the frame only: the page stack stays empty, and the attachment and notes editors do not
// exist until BuildPages has run.
TfmKAbsTskp::TfmKAbsTskp(const TTskpLook& look, QWidget* parent) : shell::TfmAbsMdiData(parent), m_look(look)
{
    setObjectName(u"fmKAbsTskp"_s);
    SetCaptionText(u"Tiskopis"_s);
    auto* root = new QHBoxLayout(this);
    auto* splitter = new QSplitter(this);
    m_splitter = splitter;
    root->addWidget(splitter);

    auto* paLeft = new QWidget(splitter);
    paLeft->setObjectName(u"paLeft"_s);
    auto* leftColumn = new QVBoxLayout(paLeft);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    twNavig = new QTreeWidget(paLeft);
    twNavig->setObjectName(u"twNavig"_s);
    twNavig->setHeaderHidden(true);
    twNavig->setToolTip(u"Dvojitě klepněte na oddíl do kterého se chcete přepnout."_s);
    leftColumn->addWidget(twNavig, 1);
    auto* laPoznamka = new QLabel(u"&Poznámka"_s, paLeft);
    leftColumn->addWidget(laPoznamka);
    fedPoznamka = new TFEdit(paLeft);
    fedPoznamka->setObjectName(u"fedPoznamka"_s);
    fedPoznamka->setMaxLength(30);
    fedPoznamka->setToolTip(
        u"Zadejte libovolný text. Ve Správci tiskopisů Vám\r\npomůže rozlišit tiskopisy stejného typu."_s);
    laPoznamka->setBuddy(fedPoznamka);
    leftColumn->addWidget(fedPoznamka);
    imZamek = new QLabel(paLeft);
    imZamek->setObjectName(u"imZamek"_s);
    imZamek->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
    imZamek->setToolTip(u"Tiskopis lze pouze prohlížet."_s);
    imZamek->setVisible(false);
    leftColumn->addWidget(imZamek);
    // textEdited reports typing only, so the setText in LoadTexts does not come through here.
    connect(fedPoznamka, &QLineEdit::textEdited, this, [this] { UpdateSaveState(); });
    // A double click also works on the entry already shown, for which currentItemChanged sends
    // nothing, and it takes the focus from the tree into the page.
    connect(twNavig, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const int index = m_map.IndexOfNode(item);
        if (index >= 0) {
            ShowEntry(index);
            if (m_map.Item(index).Focus)
                m_map.Item(index).Focus->setFocus();
        }
    });
    connect(twNavig, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // ShowEntry selects the tree node itself. The m_filling test and the comparison with
        // m_current keep that selection from calling ShowEntry again.
        const int index = m_filling ? -1 : m_map.IndexOfNode(item);
        if (index >= 0 && index != m_current)
            ShowEntry(index);
    });
    // Selecting the child goes on through currentItemChanged, which shows its page. The m_filling
    // test stops the expandAll of BuildPages from jumping through the sections.
    connect(twNavig, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Expanding a section shows its first child.
        if (!m_filling && item->childCount() > 0)
            twNavig->setCurrentItem(item->child(0));
    });

    auto* right = new QWidget(splitter);
    auto* column = new QVBoxLayout(right);
    auto* header = new QHBoxLayout;
    column->addLayout(header);
    laHeader = new QLabel(right);
    laHeader->setObjectName(u"laHeader"_s);
    QFont bold = laHeader->font();
    bold.setBold(true);
    laHeader->setFont(bold);
    header->addWidget(laHeader, 1);
    auto tool = [&](const QString& name, const QString& hint) {
        auto* button = new QToolButton(right);
        button->setObjectName(name);
        button->setToolTip(hint);
        // The caption is the hint's first word, so "Předchozí (PageUp)" gives "Předchozí".
        button->setText(hint.section(u' ', 0, 0));
        header->addWidget(button);
        return button;
    };
    sbtPrior = tool(u"sbtPrior"_s, u"Předchozí (PageUp)"_s);
    sbtNext = tool(u"sbtNext"_s, u"Další (PageDown)"_s);
    sbtSave = tool(u"sbtSave"_s, u"Uložit (F9)"_s);
    // IsEditing, the F9 key and the editing clock all read this button's enabled state, so it has
    // to start disabled.
    sbtSave->setEnabled(false);
    sbtCalculateEnabled = tool(u"sbtCalculateEnabled"_s,
                               u"Zapnout/vypnout přepočet vypočtených údajů. (Ctrl F9) \r\nPřepočet probíhá ve "
                               u"stisknutém stavu při přechodu mezi údaji."_s);
    // The first word of this hint would be "Zapnout/vypnout", so the caption is set by hand.
    sbtCalculateEnabled->setText(u"Přepočet"_s);
    sbtCalculateEnabled->setCheckable(true);
    // Checked before the toggled handler is connected, so that no recalculation starts while the
    // window is still being built.
    sbtCalculateEnabled->setChecked(true);
    connect(sbtPrior, &QToolButton::clicked, this, [this] { PriorPage(); });
    connect(sbtNext, &QToolButton::clicked, this, [this] { NextPage(); });
    connect(sbtSave, &QToolButton::clicked, this, [this] { SaveForm(true); });
    connect(sbtCalculateEnabled, &QToolButton::toggled, this, [this](bool on) {
        // Calculated edits are read-only while the calculation is on.
        for (TFEdit* edit : findChildren<TFEdit*>()) {
            const int tag = edit->property(kAbsTagProperty).toInt();
            // Tags 1 and 11 mark the calculated edits. Switching the calculation off opens them
            // for typing, but a read-only form keeps them locked.
            if (tag == 1 || tag == 11)
                edit->setReadOnly(on || m_readOnly);
        }
        // Values typed while the calculation was off are brought in line again as soon as it is
        // switched on.
        if (on)
            Recalculate();
    });

    btFunkce = new QPushButton(u"&Funkce"_s, right);
    btFunkce->setObjectName(u"btFunkce"_s);
    pmHotKeys = new QMenu(btFunkce);
    pmHotKeys->setObjectName(u"pmHotKeys"_s);
    miPokyny = pmHotKeys->addAction(u"&Pokyny"_s);
    miPokyny->setObjectName(u"miPokyny"_s);
    miInformace = pmHotKeys->addAction(u"I&nformace o čase"_s);
    miInformace->setObjectName(u"miInformace"_s);
    miTisk = pmHotKeys->addAction(u"&Tisk"_s);
    miTisk->setObjectName(u"miTisk"_s);
    miTisk->setShortcut(QKeySequence(Qt::Key_F6));
    // Limits F6 to this window and its children, so several open forms do not compete for the same
    // key.
    miTisk->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The action is added to the window as well as to the menu, so that the shortcut works while
    // the menu is closed.
    addAction(miTisk);
    connect(miTisk, &QAction::triggered, this, [this] { PreviewDefaultReport(); });
    miOpenPDF = pmHotKeys->addAction(u"&Zobrazit v PDF"_s);
    miOpenPDF->setObjectName(u"miOpenPDF"_s);
    miOpenPDF->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    miOpenPDF->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Stays hidden until UpdatePopupMenu learns from ResetPageObject that the form has a PDF work
    // file.
    miOpenPDF->setVisible(false);
    addAction(miOpenPDF);
    connect(miOpenPDF, &QAction::triggered, this, [this] { OpenPdf(); });
    miSendViaEmailWithPDF = pmHotKeys->addAction(u"&Odeslat e-mailem v PDF"_s);
    miSendViaEmailWithPDF->setObjectName(u"miSendViaEmailWithPDF"_s);
    miSendViaEmailWithPDF->setVisible(false);
    connect(miSendViaEmailWithPDF, &QAction::triggered, this, [this] { SendPdfByMail(); });
    miVykaz = pmHotKeys->addAction(u"&Načíst z výkazu"_s);
    miVykaz->setObjectName(u"miVykaz"_s);
    miVykaz->setVisible(false);
    miExport = pmHotKeys->addAction(u"&Export"_s);
    miExport->setObjectName(u"miExport"_s);
    miImport = pmHotKeys->addAction(u"&Import"_s);
    miImport->setObjectName(u"miImport"_s);
    connect(pmHotKeys, &QMenu::aboutToShow, this, [this] { UpdatePopupMenu(); });
    btFunkce->setMenu(pmHotKeys);
    header->addWidget(btFunkce);
    btTisk = new QPushButton(u"&Tisk"_s, right);
    btTisk->setObjectName(u"btTisk"_s);
    btTisk->setVisible(AbsTskpUserMay(kRightTskpPrint));
    // The window is not on screen yet, so isVisible would be false here. isVisibleTo tells whether
    // the button would show together with the window.
    miTisk->setVisible(btTisk->isVisibleTo(this));
    connect(btTisk, &QPushButton::clicked, this, [this] { PreviewDefaultReport(); });
    header->addWidget(btTisk);

    pages = new QStackedWidget(right);
    pages->setObjectName(u"pages"_s);
    column->addWidget(pages, 1);

    const QString exports = data::PrgParam ? data::PrgParam->ExportsDir() : QString();
    // Starting values only; ReadSettings replaces both folders with the stored ones and uses the
    // same folder as the default.
    m_dirExport = m_dirImport = exports;
    m_openedAt = QDateTime::currentDateTime();
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 560});
}

TfmKAbsTskp::~TfmKAbsTskp() = default;

void TfmKAbsTskp::FormDestroy()
{
    ShowMainStatusHint(QString());
    shell::TfmAbsMdiData::FormDestroy();
    // The manager no longer marks the form as shown.
    if (fmKTiskopisy)
        fmKTiskopisy->RefreshList();
}

// May be called again on a filled window: the old pages are deleted and the map is emptied,
// because its entries point into them. Afterwards m_current is -1 and no entry is chosen, so
// NextPage and PriorPage do nothing until ShowEntry is called. The text editors are new and empty
// and need LoadTexts.
void TfmKAbsTskp::BuildPages()
{
    while (pages->count() > 0) {
        QWidget* page = pages->widget(0);
        pages->removeWidget(page);
        delete page;
    }
    twNavig->clear();
    m_map.Clear();
    m_current = -1;
    const bool filling = std::exchange(m_filling, true);  // the tree's notifications wait until the pages stand
    CreatePages();
    AddTextPages();
    twNavig->expandAll();
    // The earlier value is put back instead of false, so that a caller which is itself filling
    // stays in that state.
    m_filling = filling;
}

void TfmKAbsTskp::AddTextPages()
{
    const bool mayPrint = AbsTskpUserMay(kRightTskpPrint);
    // Builds one text page and hands its editor and print button back through the reference
    // parameters, which are the window's own fields.
    auto textPage = [&](const QString& node, const QString& name, const QString& label, const QString& printName,
                        const QString& printText, QTextEdit*& edit, QPushButton*& print) {
        auto* page = new QWidget(pages);
        page->setObjectName(name);
        auto* layout = new QVBoxLayout(page);
        auto* caption = new QLabel(label, page);
        edit = new QTextEdit(page);
        edit->setObjectName(name == u"FScrollBoxPrilohy"_s ? u"rePrilohy"_s : u"rePoznamky"_s);
        edit->setAcceptRichText(true);
        edit->setReadOnly(m_readOnly);
        edit->installEventFilter(this);
        caption->setBuddy(edit);
        caption->setWordWrap(true);
        layout->addWidget(caption);
        layout->addWidget(edit, 1);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        print = new QPushButton(printText, page);
        print->setObjectName(printName);
        print->setVisible(mayPrint);
        row->addWidget(print);
        layout->addLayout(row);
        QTextEdit* target = edit;
        // Unlike textEdited of the remark field, textChanged also fires for texts set by code,
        // hence the m_filling test.
        connect(edit, &QTextEdit::textChanged, this, [this] {
            if (!m_filling)
                UpdateSaveState();
        });
        connect(print, &QPushButton::clicked, this, [this, target] { PrintText(target); });
        const int index = pages->addWidget(page);
        auto* item = new QTreeWidgetItem(twNavig);
        item->setText(0, node);
        // The index returned by the stack is stored with the node, so a tree choice leads straight
        // to the page. The text pages come after those of CreatePages and are therefore the last
        // entries of the map.
        m_map.Add({item, index, edit, nullptr});
    };
    textPage(u"Textová příloha"_s, u"FScrollBoxPrilohy"_s,
             u"&Zde můžete zadat informace, které tvoří součást tiskopisu, ale pro které ve formuláři chybí řádek \r\n"
             u"nebo tabulka. Přílohu vytisknete tlačítkem 'Tisk přílohy' vpravo dole."_s,
             u"btTiskPrilohy"_s, u"Ti&sk přílohy"_s, rePrilohy, btTiskPrilohy);
    textPage(u"Poznámky"_s, u"FScrollBoxPoznamky"_s,
             u"&Zde můžete zadat libovolné poznámky k tiskopisu, které nejsou jeho součástí ani přílohou, ale které "
             u"\r\nchcete mít s tiskopisem uložené. Poznámky vytisknete tlačítkem 'Tisk poznámek' vpravo dole."_s,
             u"btTiskPoznamky"_s, u"Ti&sk poznámek"_s, rePoznamky, btTiskPoznamky);
}

namespace {

// The text on the printer Name (empty: the system's default).
bool PrintTextOnPrinter(QTextDocument& document, const QString& name)
{
    // Without any installed printer the attempt ends here and PrintText reports the failure.
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    if (!name.isEmpty())
        printer.setPrinterName(name);
    // A printer name that is no longer known to the system may leave the printer invalid, so this
    // is checked before anything is drawn.
    if (!printer.isValid())
        return false;
    printer.setDocName(document.metaInformation(QTextDocument::DocumentTitle));
    document.print(&printer);
    return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

// One function for the whole program, shared by all form windows. While it is empty, PrintText
// uses the real printer.
std::function<bool(QTextDocument&, const QString&)>& TextPrinter()
{
    static std::function<bool(QTextDocument&, const QString&)> print;
    return print;
}

}  // namespace

// Replaces the printing for every form window at once; an empty function brings the real printer
// back.
void TfmKAbsTskp::SetTextPrinter(std::function<bool(QTextDocument&, const QString&)> print)
{
    TextPrinter() = std::move(print);
}

bool TfmKAbsTskp::PrintText(QTextEdit* edit)
{
    // These two cases return false without a message; only a print that was tried and failed is
    // reported to the user.
    if (!edit || !AbsTskpUserMay(kRightTskpPrint))
        return false;
    const bool notes = edit == rePoznamky;
    // The title is set on a copy, so the editor's own document stays as it was. The clone has no
    // parent, and the unique_ptr frees it.
    std::unique_ptr<QTextDocument> document(edit->document()->clone());
    document->setMetaInformation(QTextDocument::DocumentTitle,
                                 windowTitle() + (notes ? u" - poznámky"_s : u" - textová příloha"_s));
    bool printed = false;
    try {
        const QString printer = TskpCurrentPrinterName();
        printed = TextPrinter() ? TextPrinter()(*document, printer) : PrintTextOnPrinter(*document, printer);
    } catch (const std::exception& e) {
        // An exception counts as a failed print: its text goes to the log, and the user gets the
        // general message below.
        qWarning().noquote() << e.what();
    }
    if (!printed)
        MsgBoxError(windowTitle(), notes ? u"Poznámky se nepodařilo vytisknout, tiskárna není dostupná."_s
                                         : u"Přílohu se nepodařilo vytisknout, tiskárna není dostupná."_s);
    return printed;
}

// May be called before or after BuildPages: editors that do not exist yet are skipped here, and
// AddTextPages reads m_readOnly when it creates them. Disabling the calculation button also turns
// off Ctrl F9, because HandleKey checks it.
void TfmKAbsTskp::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    imZamek->setVisible(readOnly);
    sbtCalculateEnabled->setEnabled(!readOnly);
    fedPoznamka->setReadOnly(readOnly);
    for (QTextEdit* edit : {rePrilohy, rePoznamky})
        if (edit)
            edit->setReadOnly(readOnly);
}

namespace {

// A stored text of the attachment or the notes into its editor: an RTF text
// as its plain text, HTML as rich text, anything else as plain text.
void LoadTskpRichText(QTextEdit* edit, const QString& text)
{
    if (!edit)
        return;
    if (shell::IsRtfText(text))
        edit->setPlainText(shell::RtfToPlainText(text));
    else if (Qt::mightBeRichText(text))
        edit->setHtml(text);
    else
        edit->setPlainText(text);
    // IsModified and StoredTskpRichText rely on this flag, so a text just loaded has to count as
    // unchanged.
    edit->document()->setModified(false);
}

// An untouched text is returned exactly as it was stored, so opening and saving a form does not
// turn an RTF or plain text into HTML. A text the user has emptied gives an empty string, not the
// HTML frame that toHtml would produce.
QString StoredTskpRichText(const QTextEdit* edit, const QString& stored)
{
    if (!edit || !edit->document()->isModified())
        return stored;
    return edit->document()->isEmpty() ? QString() : edit->toHtml();
}

}  // namespace

void TfmKAbsTskp::LoadTexts(const QString& usrPozn, const QString& priloha, const QString& poznamka)
{
    // Keeps the textChanged handlers quiet, so that loading does not enable the save button or
    // start the editing clock.
    const bool filling = std::exchange(m_filling, true);
    fedPoznamka->setText(usrPozn);
    LoadTskpRichText(rePrilohy, priloha);
    LoadTskpRichText(rePoznamky, poznamka);
    m_filling = filling;
    // These copies are the baseline: IsModified compares the remark with it, and unchanged rich
    // texts are returned from it.
    m_storedPoznamka = usrPozn;
    m_storedPriloha = priloha;
    m_storedNotes = poznamka;
}

// Appends the text to the attachment on a new line: "A" with "B\r\nC" becomes the lines A, B and
// C. The result goes in through LoadTexts, so it becomes the new baseline and does not count as an
// unsaved change. LoadTexts also puts the stored remark and notes back into their editors, so this
// belongs before any typing.
void TfmKAbsTskp::AddCompanyIdentification(const QString& text)
{
    if (text.isEmpty() || !rePrilohy)
        return;
    QString plain = rePrilohy->toPlainText();
    if (!plain.isEmpty())
        plain += u'\n';
    plain += QString(text).replace(u"\r\n"_s, u"\n"_s);
    // New texts are kept as HTML.
    QTextDocument document;
    document.setPlainText(plain);
    LoadTexts(m_storedPoznamka, document.toHtml(), m_storedNotes);
}

// Makes the texts just saved the new baseline without reloading the editors. The save button is
// not refreshed here; that takes a call of UpdateSaveState.
void TfmKAbsTskp::TextsStored(const QString& usrPozn, const QString& priloha, const QString& poznamka)
{
    m_storedPoznamka = usrPozn;
    m_storedPriloha = priloha;
    m_storedNotes = poznamka;
    for (QTextEdit* edit : {rePrilohy, rePoznamky})
        if (edit)
            edit->document()->setModified(false);
}

QString TfmKAbsTskp::PrilohaText() const { return StoredTskpRichText(rePrilohy, m_storedPriloha); }

QString TfmKAbsTskp::PoznamkaText() const { return StoredTskpRichText(rePoznamky, m_storedNotes); }

// The remark is compared by its content, so typing a letter and deleting it again leaves the form
// unchanged. The two rich texts go by their documents' modified flag.
bool TfmKAbsTskp::IsModified() const
{
    return fedPoznamka->text() != m_storedPoznamka || (rePrilohy && rePrilohy->document()->isModified()) ||
           (rePoznamky && rePoznamky->document()->isModified());
}

// Takes over the totals already stored in the row and sets this window's own counters to zero. The
// two parts are added together only for display, in TimeInfoText.
void TfmKAbsTskp::StartTimes(double openDays, double editDays)
{
    m_rowOpenDays = openDays;
    m_rowEditDays = editDays;
    m_openedAt = QDateTime::currentDateTime();
    m_editDays = m_editDaysStored = m_openDaysStored = 0;
    m_editStartedAt = {};
}

// The finished editing spans plus the one still running. With 0.25 days finished and a span begun
// 6 hours ago the result is 0.5.
double TfmKAbsTskp::EditingDays() const
{
    return m_editDays + (m_editStartedAt.isValid() ? DaysFromTo(m_editStartedAt, QDateTime::currentDateTime()) : 0.0);
}

double TfmKAbsTskp::OpenDaysUntil(const QDateTime& now) const { return DaysFromTo(m_openedAt, now); }

double TfmKAbsTskp::EditDaysSinceStore() const { return EditingDays() - m_editDaysStored; }

// The two clocks are advanced differently. The editing total keeps growing and the stored part is
// subtracted: 0.10 stored of 0.15 leaves 0.05 for the next store. The open time restarts at now,
// which should be the same moment that was given to OpenDaysUntil, or time is lost or counted
// twice.
void TfmKAbsTskp::MarkTimesStored(double editDays, double openDays, const QDateTime& now)
{
    m_editDaysStored += editDays;
    m_openDaysStored += openDays;
    m_openedAt = now;
}

QString TfmKAbsTskp::TimeInfoText() const
{
    // The open time needs the stored part added, since m_openedAt moves with each store.
    // EditingDays covers the whole session already, so adding m_editDaysStored to it would count
    // that time twice.
    const double open = m_rowOpenDays + m_openDaysStored + DaysFromTo(m_openedAt, QDateTime::currentDateTime());
    return TskpTimeInfoText(open, m_rowEditDays + EditingDays());
}

// Acts on the change of state only: the clock starts when the form becomes unsaved and stops when
// it is saved or unchanged again. Unsaved from 10:00 to 10:30 adds 30 / 1440, about 0.021 days.
// Repeated calls in the same state do not restart the span.
void TfmKAbsTskp::UpdateSaveState()
{
    const bool was = sbtSave->isEnabled();
    const bool now = !m_readOnly && (IsNewUnsaved() || IsModified());
    sbtSave->setEnabled(now);
    // The time with unsaved changes.
    if (now && !was) {
        m_editStartedAt = QDateTime::currentDateTime();
    } else if (!now && was && m_editStartedAt.isValid()) {
        m_editDays += DaysFromTo(m_editStartedAt, QDateTime::currentDateTime());
        m_editStartedAt = {};
    }
}

void TfmKAbsTskp::ShowEntry(int index)
{
    if (index < 0 || index >= m_map.Count())
        return;
    const TItemT2P& item = m_map.Item(index);
    // Set before the tree selection below, so the handlers already see the new entry as the
    // current one.
    m_current = index;
    pages->setCurrentIndex(item.Page);
    if (item.Node) {
        const bool filling = std::exchange(m_filling, true);
        twNavig->setCurrentItem(item.Node);
        m_filling = filling;
        // A section below another gets both names, as in "parent - child"; a top-level node shows
        // its own name alone.
        QTreeWidgetItem* parent = item.Node->parent();
        laHeader->setText(parent ? parent->text(0) + u" - "_s + item.Node->text(0) : item.Node->text(0));
    }
    if (auto* scroll = qobject_cast<QScrollArea*>(pages->currentWidget()); scroll && item.Section)
        scroll->verticalScrollBar()->setValue(item.Section->y());  // the section's top first
    if (item.Focus && item.Focus->isEnabled())
        item.Focus->setFocus();
    // HandleKey checks these two buttons, so their state also decides whether the PageUp and
    // PageDown keys move.
    sbtPrior->setEnabled(m_map.PriorPageEntry(index) >= 0);
    sbtNext->setEnabled(m_map.NextPageEntry(index) >= 0);
}

void TfmKAbsTskp::NextPage()
{
    const int index = m_map.NextPageEntry(m_current);
    if (index >= 0)
        ShowEntry(index);
}

void TfmKAbsTskp::PriorPage()
{
    const int index = m_map.PriorPageEntry(m_current);
    if (index >= 0)
        ShowEntry(index);
}

void TfmKAbsTskp::FirstPage()
{
    if (m_map.Count() > 0 && m_current != 0)
        ShowEntry(0);
}

// Goes to the last entry of the map, which is the last section of the last page and not that
// page's top. If it is current already, nothing is shown again and the scroll position stays.
void TfmKAbsTskp::LastPage()
{
    if (m_map.Count() > 0 && m_current != m_map.Count() - 1)
        ShowEntry(m_map.Count() - 1);
}

// Reports that there is no PDF template. UpdatePopupMenu takes the empty work file name as the
// sign to hide the PDF commands.
void TfmKAbsTskp::ResetPageObject(QStringList& templates, QString& workFileName) const
{
    templates.clear();
    workFileName.clear();
}

bool TfmKAbsTskp::FillPdfTemplates(const QStringList&, const QString&, QString& errorText)
{
    errorText = u"Tiskopis nemá předlohu PDF."_s;
    return false;
}

// Fills the PDF templates into a work file and returns its path; an empty result means failure,
// with the reason in errorText. All template names are checked before the folder is created.
QString TfmKAbsTskp::ExportToPdf(const QStringList& templates, const QString& fileName, QString& errorText)
{
    errorText.clear();
    QStringList paths;
    for (const QString& name : templates) {
        const QString path = TskpBlankPdfPath(name);
        if (path.isEmpty()) {
            errorText = u"Předloha PDF %1 nemá platný název souboru."_s.arg(name);
            return {};
        }
        paths.append(path);
    }
    const QString folder = data::CurrentWorkDir();
    QDir().mkpath(folder);
    const QFileInfo info(fileName);
    // Name and suffix are passed separately: "a.b.pdf" gives "a.b" and ".pdf", and a name without
    // a suffix gets no trailing dot.
    const QString suffix = info.suffix().isEmpty() ? QString() : u"."_s + info.suffix();
    const QString workFile = ledger::NumberedFileName(folder, info.completeBaseName(), suffix);
    if (workFile.isEmpty()) {
        errorText =
            u"Nelze vytvořit pracovní soubor %1."_s.arg(QDir::toNativeSeparators(QDir(folder).filePath(fileName)));
        return {};
    }
    const TWaitCursorScope wait;
    if (!FillPdfTemplates(paths, workFile, errorText))
        return {};
    return workFile;
}

// Runs each time the menu is about to open, so rights, the read-only state and the PDF templates
// are taken as they are at that moment.
void TfmKAbsTskp::UpdatePopupMenu()
{
    QStringList templates;
    QString workFile;
    ResetPageObject(templates, workFile);
    const bool pdf = !workFile.isEmpty() && AbsTskpUserMay(kRightTskpPrint);
    miOpenPDF->setVisible(pdf);
    miSendViaEmailWithPDF->setVisible(pdf);
    miTisk->setVisible(AbsTskpUserMay(kRightTskpPrint));
    miExport->setVisible(AbsTskpUserMay(kRightTskpExport));
    miImport->setVisible(AbsTskpUserMay(kRightTskpImport));
    miImport->setEnabled(!m_readOnly);
    miInformace->setEnabled(Klic() > 0);
    bool anyItem = false;
    for (QAction* action : pmHotKeys->actions())
        anyItem = anyItem || action->isVisible();
    btFunkce->setEnabled(anyItem);
}

void TfmKAbsTskp::SetDisplayMode(bool thousands)
{
    if (thousands == m_look.ThousandsMode)
        return;
    m_look.ThousandsMode = thousands;
    for (TFEdit* edit : findChildren<TFEdit*>()) {
        const int tag = edit->property(kAbsTagProperty).toInt();
        const QString format = edit->DisplayFormat();
        // Tags 10 and 11 mark the amounts that follow the thousands mode; an edit without a
        // display format is left alone.
        if ((tag != 10 && tag != 11) || format.isEmpty())
            continue;
        // The leading comma switches the separator on: "0.00" becomes ",0.00", and mid(1) takes it
        // off again. Testing for it first prevents a second comma.
        if (thousands && !format.startsWith(u','))
            edit->SetDisplayFormat(u',' + format);
        else if (!thousands && format.startsWith(u','))
            edit->SetDisplayFormat(format.mid(1));
    }
}

void TfmKAbsTskp::ApplyThousandSeparator()
{
    shell::TfmAbsMdiData::ApplyThousandSeparator();
    if (shell::TMainFormLink* main = shell::MainFormLink())
        SetDisplayMode(main->SepThousand());
}

// Unlike the overload with templates, this one prints the form's own pages through PrintPages into
// a PDF printer.
bool TfmKAbsTskp::ExportToPdf(const QString& fileName, QString& errorText) const
{
    errorText.clear();
    // Written beside the target first, so that a failed print leaves an
    // existing file as it was.
    const QString part = fileName + u".part"_s;
    QFile::remove(part);
    bool printed = false;
    {
        // The inner block ends the printer's life before the file is measured and renamed.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(part);
        printer.setDocName(windowTitle());
        printed = PrintPages(printer, {}, errorText);
    }
    // A missing file also has size 0, so this covers a print that claimed success but wrote
    // nothing.
    if (!printed || QFileInfo(part).size() <= 0) {
        QFile::remove(part);
        if (errorText.isEmpty())
            errorText = u"Dokument PDF se nepodařilo vytvořit."_s;
        return false;
    }
    // QFile::rename does not overwrite an existing file, so the target has to be removed first.
    QFile::remove(fileName);
    if (!QFile::rename(part, fileName)) {
        QFile::remove(part);
        errorText = u"Soubor nelze zapsat."_s;
        return false;
    }
    return true;
}

void TfmKAbsTskp::SetColorCalc(TColor color)
{
    shell::TfmAbsMdiData::SetColorCalc(color);
    m_look.CalcColour = shell::ColorToQColor(color);
    for (TFEdit* edit : findChildren<TFEdit*>()) {
        const int tag = edit->property(kAbsTagProperty).toInt();
        // The same tags 1 and 11 as in the calculation switch: only the calculated edits take the
        // colour.
        if (tag == 1 || tag == 11) {
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Text, m_look.CalcColour);
            edit->setPalette(palette);
        }
    }
}

QString TfmKAbsTskp::GetIniSection() { return objectName(); }

// The test for an empty name is needed because QDir of an empty string means the current
// directory, which would pass as existing.
QString TfmKAbsTskp::ExistingDir(const QString& folder)
{
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

void TfmKAbsTskp::ReadSettings(TExIniFile& ini)
{
    shell::TfmAbsMdiData::ReadSettings(ini);
    const QString exports = data::PrgParam ? data::PrgParam->ExportsDir() : QString();
    m_dirExport = ini.ReadString(GetLocalIniSection(), u"DirExport"_s, exports);
    m_dirImport = ini.ReadString(GetLocalIniSection(), u"DirImport"_s, exports);
    // If this changes the state, the toggled handler runs too and unlocks or locks the calculated
    // edits.
    sbtCalculateEnabled->setChecked(ini.ReadBool(GetIniSection(), u"CalcEn"_s, true));
    // A stored number outside the range is pulled to its edge: 0 becomes 1 and 250 becomes 99.
    m_copies = std::clamp(ini.ReadInteger(GetIniSection(), u"Kopii"_s, 1), 1, 99);
    m_colourPrint = ini.ReadBool(GetIniSection(), u"ClrPrn"_s, false);
    const int left = ini.ReadInteger(GetIniSection(), u"paLeft"_s, 200);
    // The rest of the window goes to the pages: at a width of 800 and a left part of 200 they get
    // 600, and at least 1 when the window is narrower. A stored 0, from a collapsed panel, is
    // skipped and the present widths stay.
    if (left > 0)
        m_splitter->setSizes({left, std::max(width() - left, 1)});
}

// The section and key names have to match those in ReadSettings, with the two folders in the local
// section and the rest in the window's own.
void TfmKAbsTskp::WriteSettings(TExIniFile& ini)
{
    shell::TfmAbsMdiData::WriteSettings(ini);
    ini.WriteString(GetLocalIniSection(), u"DirExport"_s, m_dirExport);
    ini.WriteString(GetLocalIniSection(), u"DirImport"_s, m_dirImport);
    ini.WriteBool(GetIniSection(), u"CalcEn"_s, sbtCalculateEnabled->isChecked());
    ini.WriteInteger(GetIniSection(), u"Kopii"_s, m_copies);
    ini.WriteBool(GetIniSection(), u"ClrPrn"_s, m_colourPrint);
    const QList<int> sizes = m_splitter->sizes();
    if (!sizes.isEmpty())
        ini.WriteInteger(GetIniSection(), u"paLeft"_s, sizes.first());
}

void TfmKAbsTskp::ActiveFormChanged()
{
    shell::TfmAbsMdiData::ActiveFormChanged();
    // focusWidget gives the child that last had the focus in this window, so its hint returns when
    // the user comes back to the form.
    if (QWidget* focus = focusWidget())
        ShowMainStatusHint(focus->toolTip());
}

void TfmKAbsTskp::CloseIfNoAccess()
{
    shell::TfmAbsMdiData::CloseIfNoAccess();
    if (AbsTskpUserMay(kRightTskpOpenSave))
        return;
    // Nothing may be stored: the window goes without a question.
    m_closedForNoAccess = true;
    CloseWindow();
}

void TfmKAbsTskp::CloseWindow()
{
    m_closing = true;
    // Inside the MDI area the surrounding subwindow is closed, so that no empty frame is left
    // behind; a window standing alone closes itself.
    if (QMdiSubWindow* sub = SubWindow())
        sub->close();
    else
        close();
}

bool TfmKAbsTskp::IsEditing() { return sbtSave->isEnabled(); }

bool TfmKAbsTskp::OpenFieldLookup() { return OpenFieldAid(false); }

bool TfmKAbsTskp::OpenCalculator() { return OpenFieldAid(true); }

// Keys arrive on three ways, here, through eventFilter and through keyPressEvent. Each asks
// HandleKey first and passes on only what it did not take.
void TfmKAbsTskp::FormKeyDown(QKeyEvent* event)
{
    if (!HandleKey(event))
        shell::TfmAbsMdiData::FormKeyDown(event);
}

bool TfmKAbsTskp::eventFilter(QObject* watched, QEvent* event)
{
    // The pages' scroll boxes, the rich edits and the navigator would take
    // the window's page keys for themselves.
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return shell::TfmAbsMdiData::eventFilter(watched, event);
}

void TfmKAbsTskp::keyPressEvent(QKeyEvent* event)
{
    if (!HandleKey(event))
        shell::TfmAbsMdiData::keyPressEvent(event);
}

// True means the key is used up. A page key counts as used even when there is no further page, so
// it does not scroll the page instead.
bool TfmKAbsTskp::HandleKey(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
        case Qt::Key_PageDown:
            if (sbtNext->isEnabled()) {
                if (ctrl)
                    LastPage();
                else
                    NextPage();
            }
            break;
        case Qt::Key_PageUp:
            if (sbtPrior->isEnabled()) {
                if (ctrl)
                    FirstPage();
                else
                    PriorPage();
            }
            break;
        case Qt::Key_F9:
            if (ctrl) {
                if (sbtCalculateEnabled->isEnabled())
                    sbtCalculateEnabled->toggle();
            } else if (!m_readOnly && sbtSave->isEnabled()) {
                SaveForm(true);
            }
            break;
        // A plain S has to go on as typed text. Ctrl S asks only for a form that is not read-only,
        // while F9 also needs the save button enabled.
        case Qt::Key_S:
            if (!ctrl)
                return false;
            if (!m_readOnly)
                SaveForm(true);
            break;
        case Qt::Key_F1:
            ShowFieldHelp();
            break;
        case Qt::Key_F12:
            if (ctrl)
                return false;
            OpenFieldLookup();
            break;
        // Ctrl Up and Ctrl F5 open the same lookup as F12; without Ctrl both keys are passed on.
        case Qt::Key_Up:
        case Qt::Key_F5:
            if (!ctrl)
                return false;
            OpenFieldLookup();
            break;
        default:
            return false;
    }
    event->accept();
    return true;
}

}  // namespace pelorn::forms_official
