#include "forms-official/forms/QFKDefTskp.h"

#include "foundation/FMsgBoxes.h"
#include "forms-official/forms/QFKTskpManager.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/QFMainLink.h"
#include "framework/QFMsgList.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

const char* const kTagProperty = "Tag";
const char* const kFieldProperty = "TskpField";

// The Tag of a field's edit: 0 input, 10 input amount, 1 calculated, 11
// calculated amount.
int TagOf(const TTskpFieldDef& field)
{
    const int amount = field.Kind == TTskpFieldKind::Amount ? 10 : 0;
    return amount + (field.Calculated() ? 1 : 0);
}

}  // namespace

int TMapT2P::IndexOfNode(const QTreeWidgetItem* node) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].Node == node)
            return i;
    return -1;
}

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
    const int page = m_items[size_t(index)].Page;
    int first = -1;
    for (int i = index - 1; i >= 0; --i) {
        if (m_items[size_t(i)].Page == page)
            continue;
        // The first entry of that earlier page.
        first = i;
        while (first > 0 && m_items[size_t(first - 1)].Page == m_items[size_t(i)].Page)
            --first;
        break;
    }
    return first;
}

TfmKDefTskp::TfmKDefTskp(const QString& formsDir, const TTskpLook& look, QWidget* parent)
    : QWidget(parent), m_formsDir(formsDir), m_look(look)
{
    setObjectName(u"fmKDefTskp"_s);
    auto* root = new QHBoxLayout(this);
    auto* splitter = new QSplitter(this);
    root->addWidget(splitter);

    twNavig = new QTreeWidget(splitter);
    twNavig->setObjectName(u"twNavig"_s);
    twNavig->setHeaderHidden(true);
    twNavig->setToolTip(u"Dvojitě klepněte na oddíl do kterého se chcete přepnout."_s);
    connect(twNavig, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const int index = m_map.IndexOfNode(item);
        if (index >= 0)
            ShowEntry(index);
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
        button->setText(hint.section(u' ', 0, 0));
        header->addWidget(button);
        return button;
    };
    sbtPrior = tool(u"sbtPrior"_s, u"Předchozí (PageUp)"_s);
    sbtNext = tool(u"sbtNext"_s, u"Další (PageDown)"_s);
    sbtSave = tool(u"sbtSave"_s, u"Uložit (F9)"_s);
    sbtSave->setEnabled(false);
    sbtSave->setShortcut(QKeySequence(Qt::Key_F9));
    sbtCalculateEnabled = tool(u"sbtCalculateEnabled"_s,
                               u"Zapnout/vypnout přepočet vypočtených údajů. (Ctrl F9) \r\nPřepočet probíhá ve "
                               u"stisknutém stavu při přechodu mezi údaji."_s);
    sbtCalculateEnabled->setText(u"Přepočet"_s);
    sbtCalculateEnabled->setCheckable(true);
    sbtCalculateEnabled->setChecked(true);
    sbtPrior->setShortcut(QKeySequence(Qt::Key_PageUp));
    sbtNext->setShortcut(QKeySequence(Qt::Key_PageDown));
    connect(sbtPrior, &QToolButton::clicked, this, [this] {
        const int index = m_map.PriorPageEntry(m_current);
        if (index >= 0)
            ShowEntry(index);
    });
    connect(sbtNext, &QToolButton::clicked, this, [this] {
        const int index = m_map.NextPageEntry(m_current);
        if (index >= 0)
            ShowEntry(index);
    });
    connect(sbtSave, &QToolButton::clicked, this, [this] { Save(); });
    connect(sbtCalculateEnabled, &QToolButton::toggled, this, [this](bool on) {
        for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
            const int tag = it.value()->property(kTagProperty).toInt();
            if (auto* edit = qobject_cast<TFEdit*>(it.value()); edit && (tag == 1 || tag == 11))
                edit->setReadOnly(on || m_request.Locked);
        }
        if (on) {
            m_form.Recalculate();
            ShowValues();
        }
    });

    btFunkce = new QPushButton(u"&Funkce"_s, right);
    btFunkce->setObjectName(u"btFunkce"_s);
    auto* menu = new QMenu(btFunkce);
    menu->setObjectName(u"pmHotKeys"_s);
    miPokyny = menu->addAction(u"&Pokyny"_s);
    miPokyny->setObjectName(u"miPokyny"_s);
    connect(miPokyny, &QAction::triggered, this,
            [this] { MsgBoxInfo(m_form.Definition().Title, m_form.Definition().Instructions); });
    btFunkce->setMenu(menu);
    header->addWidget(btFunkce);

    pages = new QStackedWidget(right);
    pages->setObjectName(u"pages"_s);
    column->addWidget(pages, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btApply = new QPushButton(u"&Použít"_s, right);
    btApply->setObjectName(u"btApply"_s);
    btStorno = new QPushButton(u"&Storno"_s, right);
    btStorno->setObjectName(u"btStorno"_s);
    buttons->addWidget(btApply);
    buttons->addWidget(btStorno);
    column->addLayout(buttons);
    connect(btApply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(btStorno, &QPushButton::clicked, this, [this] { Cancel(); });

    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 680});
    resize(900, 600);
}

TfmKDefTskp::~TfmKDefTskp() = default;

bool TfmKDefTskp::OpenForm(const TFormFillerRequest& request, QString& errorText)
{
    m_request = request;
    const bool dataText = true;
    TTskpDataText data;
    if (!ParseTskpDataText(request.DataText, data, errorText))
        return false;
    const QString defId = data.DefID();
    QString loadError;  // without its definition the form shows its values in the fallback section
    m_haveDefinition = LoadTskpDefinition(m_formsDir, defId, m_definition, loadError);
    if (!m_form.Load(request.DataText, dataText, m_haveDefinition ? &m_definition : nullptr, errorText))
        return false;
    m_savedOnce = false;
    setWindowTitle(m_form.Definition().Title);
    BuildPages();
    ShowValues();
    miPokyny->setVisible(!m_form.Definition().Instructions.trimmed().isEmpty());
    btApply->setEnabled(!m_request.Locked);
    UpdateSaveState();
    if (m_map.Count() > 0)
        ShowEntry(0);
    return true;
}

QWidget* TfmKDefTskp::NewFieldControl(const TTskpFieldDef& field, QWidget* parent)
{
    if (field.Kind == TTskpFieldKind::Flag) {
        auto* box = new TFCheckBox(field.Label, parent);
        box->setObjectName(field.Name);
        const int kind = m_form.FilingKindOf(field.Name);
        box->setProperty(kTagProperty, kind != 0 ? 1 : 0);
        box->setEnabled(!m_request.Locked);
        connect(box, &QCheckBox::clicked, this, [this, name = field.Name, box, kind](bool on) {
            if (m_filling)
                return;
            if (kind != 0) {
                if (!m_form.SetFilingKind(kind))
                    box->setChecked(!on);
            } else {
                m_form.SetValue(name, on ? u"TRUE"_s : u"FALSE"_s);
                box->setText(on ? u"ano"_s : u"ne"_s);
            }
            FieldChanged(name);
        });
        return box;
    }
    auto* edit = new TFEdit(parent);
    edit->setObjectName(field.Name);
    const int tag = TagOf(field);
    edit->setProperty(kTagProperty, tag);
    edit->setMaxLength(field.MaxLength > 0 ? field.MaxLength : 300);
    if (field.Kind == TTskpFieldKind::Amount) {
        edit->SetEditValueType(TEditValueType::evtFloat);
        QString format = m_look.TwoDecimals ? u"0.00"_s : u"0"_s;
        if (m_look.ThousandsMode)
            format.prepend(u',');
        edit->SetDisplayFormat(format);
        edit->SetDecimalPlaces(m_look.TwoDecimals ? 2 : 0);
    }
    if (tag == 1 || tag == 11) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, QColor(Qt::lightGray));
        palette.setColor(QPalette::Text, m_look.CalcColour);
        edit->setPalette(palette);
        edit->setFocusPolicy(Qt::ClickFocus);
        edit->setReadOnly(true);
        edit->setToolTip(
            u"Vypočtený údaj na základě jiných údajů.\r\nNápovědu k obsahu údaje zobrazíte klávesou F1."_s);
    } else {
        edit->setToolTip(field.Help.isEmpty() ? u"Zadejte hodnotu.\r\nPokyny k vyplnění zobrazíte klávesou F1."_s
                                              : field.Help);
    }
    if (m_request.Locked)
        edit->setReadOnly(true);
    connect(edit, &QLineEdit::textEdited, this, [this, name = field.Name](const QString& text) {
        if (m_filling)
            return;
        m_form.SetValue(name, text);
        FieldChanged(name);
    });
    return edit;
}

void TfmKDefTskp::BuildPages()
{
    while (pages->count() > 0) {
        QWidget* page = pages->widget(0);
        pages->removeWidget(page);
        delete page;
    }
    twNavig->clear();
    m_controls.clear();
    m_map.Clear();
    m_current = -1;

    const TTskpDefinition& def = m_form.Definition();
    QHash<QString, QTreeWidgetItem*> nodes;
    for (const TTskpSectionDef& section : def.Sections) {
        QTreeWidgetItem* parent = nodes.value(section.Parent);
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(twNavig);
        node->setText(0, section.Title);
        nodes.insert(section.Id, node);
    }
    twNavig->expandAll();

    for (const TTskpPageDef& pageDef : def.Pages) {
        auto* scroll = new QScrollArea(pages);
        scroll->setObjectName(u"FScrollBox%1"_s.arg(pageDef.Number));
        scroll->setWidgetResizable(true);
        auto* body = new QWidget(scroll);
        auto* layout = new QVBoxLayout(body);
        const int pageIndex = pages->addWidget(scroll);
        if (pageIndex == 0 && def.HasFilingKinds()) {
            // The filing kind heads the first page.
            auto* kinds = new QGroupBox(u"Typ přiznání"_s, body);
            auto* row = new QHBoxLayout(kinds);
            for (const QString& name : {def.FilingRegular, def.FilingSupplementary, def.FilingCorrective}) {
                if (const TTskpFieldDef* field = def.Field(name)) {
                    QWidget* control = NewFieldControl(*field, kinds);
                    row->addWidget(control);
                    m_controls.insert(name, control);
                }
            }
            row->addStretch(1);
            layout->addWidget(kinds);
        }
        for (const QString& sectionId : pageDef.Sections) {
            const TTskpSectionDef* section = def.Section(sectionId);
            auto* box = new QGroupBox(section ? section->Title : sectionId, body);
            auto* form = new QFormLayout(box);
            QWidget* first = nullptr;
            for (const TTskpFieldDef& field : def.Fields) {
                if (field.Section != sectionId || m_controls.contains(field.Name))
                    continue;
                QWidget* control = NewFieldControl(field, box);
                control->setProperty(kFieldProperty, field.Name);
                m_controls.insert(field.Name, control);
                form->addRow(field.Label.isEmpty() ? field.Name : field.Label, control);
                if (!first && control->focusPolicy() & Qt::TabFocus)
                    first = control;
            }
            layout->addWidget(box);
            m_map.Add({nodes.value(sectionId), pageIndex, first, box});
        }
        layout->addStretch(1);
        scroll->setWidget(body);
    }
}

void TfmKDefTskp::AttachSession(std::unique_ptr<TTskpFillSession> session)
{
    m_session = std::move(session);
    if (m_session)
        m_session->Attach(*this);
}

void TfmKDefTskp::ShowValues()
{
    m_filling = true;
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        const QString text = m_form.Value(it.key());
        if (auto* box = qobject_cast<QCheckBox*>(it.value())) {
            const bool on = TskpFlagTicked(text);
            box->setChecked(on);
            if (box->property(kTagProperty).toInt() == 0)
                box->setText(on ? u"ano"_s : u"ne"_s);
        } else if (auto* edit = qobject_cast<TFEdit*>(it.value())) {
            edit->setText(text);
        }
    }
    m_filling = false;
}

void TfmKDefTskp::ShowEntry(int index)
{
    if (index < 0 || index >= m_map.Count())
        return;
    const TItemT2P& item = m_map.Item(index);
    m_current = index;
    pages->setCurrentIndex(item.Page);
    if (item.Node) {
        twNavig->setCurrentItem(item.Node);
        laHeader->setText(item.Node->text(0));
    }
    if (auto* scroll = qobject_cast<QScrollArea*>(pages->currentWidget()); scroll && item.Section)
        scroll->verticalScrollBar()->setValue(item.Section->y());  // the section's top first
    if (item.Focus)
        item.Focus->setFocus();
    sbtPrior->setEnabled(m_map.PriorPageEntry(index) >= 0);
    sbtNext->setEnabled(m_map.NextPageEntry(index) >= 0);
}

void TfmKDefTskp::FieldChanged(const QString& name)
{
    Q_UNUSED(name);
    if (sbtCalculateEnabled->isChecked()) {
        m_form.Recalculate();
        ShowValues();
    }
    UpdateSaveState();
}

void TfmKDefTskp::UpdateSaveState()
{
    const bool isNew = m_request.IsNew() && !m_savedOnce;
    sbtSave->setEnabled(!m_request.Locked && (isNew || m_form.IsChanged()));
}

void TfmKDefTskp::ImportValues(const QStringList& lines)
{
    m_form.ApplyValues(lines, sbtCalculateEnabled->isChecked());
    ShowValues();
    UpdateSaveState();
}

bool TfmKDefTskp::Store(bool close)
{
    if (m_request.Locked)
        return false;
    const auto& handler = close ? OnSave : OnApply;
    if (!handler)
        return false;
    const TTskpResult result = m_form.Result();
    dataset::TRefusal refusal;
    try {
        refusal = handler(result);
        if (refusal.IsDecision() && m_session) {
            // Changed at another station since it was read: overwrite only on yes.
            if (MsgBoxQuestion(refusal.Caption().isEmpty() ? m_form.Definition().Title : refusal.Caption(),
                               refusal.Message()) != IDYES)
                return false;
            m_session->OverwriteOthersChange();
            refusal = handler(result);
        }
    } catch (const dataset::EAbort&) {
        return false;  // the reason was shown
    } catch (const std::exception& e) {
        // Nothing was stored: the window keeps the values for another try.
        MsgBoxError(m_form.Definition().Title, u"Chyba při ukládání tiskopisu.\n%1"_s.arg(QString::fromUtf8(e.what())));
        return false;
    }
    if (refusal) {
        MsgBoxError(m_form.Definition().Title, refusal.Message());
        return false;
    }
    // The stored text is the form's text from now on.
    QString errorText;
    m_form.Load(m_form.Text(), m_form.IsDataText(), m_haveDefinition ? &m_definition : nullptr, errorText);
    m_savedOnce = true;
    UpdateSaveState();
    if (fmKTiskopisy)
        fmKTiskopisy->RefreshList();
    if (close)
        CloseWindow();
    return true;
}

void TfmKDefTskp::CloseWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

bool TfmKDefTskp::Apply() { return Store(false); }

bool TfmKDefTskp::Save() { return Store(true); }

void TfmKDefTskp::Cancel()
{
    if (OnCancel)
        OnCancel();
    CloseWindow();
}

TfmKDefTskp* OpenTskpDefWindow(db::Database& shared, const QString& formsDir, const TFormFillerRequest& request)
{
    TTskpLook look;
    shell::TMainFormLink* main = shell::MainFormLink();
    if (main)
        look.ThousandsMode = main->SepThousand();
    auto* window = new TfmKDefTskp(formsDir, look);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QString errorText;
    if (!window->OpenForm(request, errorText)) {
        delete window;
        MsgBoxError(u"Tiskopisy"_s, u"Tiskopis nelze otevřít.\n%1"_s.arg(errorText));
        return nullptr;
    }
    window->AttachSession(std::make_unique<TTskpFillSession>(shared, request));
    if (main && main->MdiArea()) {
        QMdiSubWindow* sub = main->MdiArea()->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    } else {
        window->show();
    }
    window->activateWindow();
    return window;
}

TfmKDefTskp* OpenNewTskpForm(db::Database& shared, const QString& formsDir)
{
    const std::vector<TTskpCatalogueEntry> entries = TskpDefinitionsValidOn(formsDir, QDate::currentDate());
    if (entries.empty()) {
        MsgBoxError(u"Tiskopisy"_s, u"Není nainstalována žádná platná definice tiskopisu."_s);
        return nullptr;
    }
    QStringList lines;
    for (const TTskpCatalogueEntry& entry : entries)
        lines << (entry.Group.isEmpty() ? entry.Title : entry.Group + u" - "_s + entry.Title);
    int index = 0;
    shell::ShowMsgListOkCancel(u"Nový tiskopis"_s, lines, index);  // Index -1 unless chosen
    if (index < 0 || index >= int(entries.size()))
        return nullptr;
    TFormFillerRequest request;
    request.DataText = u"[FormHead]\r\nDefID=%1\r\n[Values]\r\n"_s.arg(entries[size_t(index)].DefID);
    return OpenTskpDefWindow(shared, formsDir, request);
}

}  // namespace pelorn::forms_official
