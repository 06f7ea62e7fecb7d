#pragma once

#include "foundation/FDBTable.h"
#include "framework/QFAbsPage.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace pelorn {
class TFDBGrid;
}
namespace pelorn::dataset {
class TDataSource;
}
namespace pelorn::shell {
class TfmAbsMdiData;
}

namespace pelorn::ledger {

class TZauctovaniSource;

// The fields of the document (or document item) table that name its journal
// lines: the series and number of the document and, for a page over one
// item, the item's key. Empty Klic: the lines of the whole document.
struct TZauctovaniFields {
    QString DoklRada = QStringLiteral("DoklRada");
    QString DoklCislo = QStringLiteral("DoklCislo");
    QString Klic;
};

// What a hand edit of the posting page is told while the journal's rules
// are not part of the program: lines are changed through their document.
inline constexpr const char* kZauctovaniReadOnlyText =
    "Řádky zaúčtování nelze upravovat ručně. Zaúčtování se mění úpravou dokladu.";

// The rules of hand changes of the journal, installed by the accounting
// documents module at start-up: attached to the page's table, they save a
// changed line with its totals and the mark of its source document in one
// unit of work. Without them the page is read-only.
using TZauctovaniRules = std::function<void(TFTable& journal)>;
void SetZauctovaniRules(TZauctovaniRules rules);

// The posting page of a document window: the journal lines (CDENIK) of the
// window's current document or item, in journal order, following the
// document as the window moves. With the journal's rules installed a line
// is changed or deleted under them; without them inserting, editing or
// deleting a line is refused with kZauctovaniReadOnlyText and a silent abort.
//
// The page's data source (dsZauctovani) is listed among the window's data
// sources; it belongs to the window and outlives a page that is replaced.
class TfmZauctovani : public shell::TfmAbsPage {
    Q_OBJECT
public:
    explicit TfmZauctovani(QWidget* parent = nullptr);
    ~TfmZauctovani() override;

    // Shows the lines of Document's current record (its table holds the
    // named fields; the journal lies in the same company database), the
    // journal's fields under the labels their descriptions give them.
    void Link(dataset::TDataSource* document, const TZauctovaniFields& fields, const QString& agenda);

    TFTable taZauctovani;
    dataset::TDataSource& dsZauctovani() const;
    TFDBGrid* FDBGridZauctovani() const { return m_grid; }
    const QString& Agenda() const { return m_agenda; }

    // Reads the lines again.
    void RefreshData() override;

private:
    friend TfmZauctovani* CreateZauctovaniPage(shell::TfmAbsMdiData*, TfmZauctovani*, QWidget*,
                                               const TZauctovaniFields&, const QString&, dataset::TDataSource*);
    void RefuseHandEdit();

    TFDBGrid* m_grid = nullptr;
    QPointer<TZauctovaniSource> m_source;  // owned by the host window
    QString m_agenda;
};

// Creates the posting page inside Panel of the document window Form (filling
// the panel), frees OldPage (its data source passes to the new page) and
// lists the page's data source with the window. Document is the window's
// data source of the documents (or items) whose lines the page shows. In an
// agenda window the page takes OldPage's entry FPostingPage1/FPostingPage2,
// else the first free one, and shows the window's colours and interface mode.
TfmZauctovani* CreateZauctovaniPage(shell::TfmAbsMdiData* form, TfmZauctovani* oldPage, QWidget* panel,
                                    const TZauctovaniFields& fields, const QString& agenda,
                                    dataset::TDataSource* document);
// Frees the page and clears the pointer; its data source stays listed with
// the window, showing nothing.
void FreeZauctovaniPage(TfmZauctovani*& page);

}  // namespace pelorn::ledger
