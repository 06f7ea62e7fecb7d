#pragma once

#include "documents/forms/QFCDocWindow.h"

#include <QPointer>

namespace pelorn::documents::forms {

// The cash book ("Pokladna", for a household "Hotovost"): cash documents and
// the items of summary documents, by cash series, with the cash balance in
// the status bar and the paired transfer into another cash series.
class TfmCPokladna : public TfmCDocWindow {
    Q_OBJECT
public:
    explicit TfmCPokladna(QWidget* parent = nullptr);
    QString AgendaCaption() override;
    // The question of a paired record in another cash series after a
    // cash document of a kind with a counter-kind was stored.
    void OfferPairedTransfer();
    // A new cash document in the series chosen from the list, filled from
    // the source document and left for the user to complete.
    void CreatePairedTransfer(const QString& varSym, const QString& parZnak, double castkaVlastni, double kurzMn,
                              double kurz, double castka, const QString& druh, const QString& text,
                              const QDate& kdyUcPripad, const QDate& kdyVystaveno);
    void BalanceToDate() override;
    void Renumber() override;

protected:
    void AdaptLayout() override;
    QVariant DefaultValue(dataset::TField* field) override;
};

// The bank statements ("Bankovní výpisy"): statements and their items by
// series of the own bank accounts, with the account's balance.
class TfmCBanka : public TfmCDocWindow {
    Q_OBJECT
public:
    explicit TfmCBanka(QWidget* parent = nullptr);
    QString AgendaCaption() override { return QStringLiteral("Bankovní výpisy"); }
    void BalanceToDate() override;
    // The message panel's progress of a long run over the statement.
    QString BeginStatusProgress(int maxSteps, const QString& text);
    void EndStatusProgress(const QString& text);
    QVariant DefaultValue(dataset::TField* field) override;
    // The statement's page of its items.
    void ShowItemsTab() { ShowPage(TDocPage::Items); }

protected:
    void AdaptLayout() override;
};

// The internal documents ("Interní doklady"); a household closes the window.
class TfmCIntDokl : public TfmCDocWindow {
    Q_OBJECT
public:
    explicit TfmCIntDokl(QWidget* parent = nullptr);
    QString AgendaCaption() override { return QStringLiteral("Interní doklady"); }
    void ShowItemsPage() { ShowPage(TDocPage::Items); }
    void ShowListPage() { ShowPage(TDocPage::List); }
    void Renumber() override;
    void FirmaChanged() override;

protected:
    void AdaptLayout() override;
};

extern QPointer<TfmCPokladna> fmCPokladna;
extern QPointer<TfmCBanka> fmCBanka;
extern QPointer<TfmCIntDokl> fmCIntDokl;

}  // namespace pelorn::documents::forms
