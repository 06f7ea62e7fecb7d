#pragma once

#include "company/forms/QFFirmaNastaveni.h"

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

class QGridLayout;

namespace pelorn::assets {

// "Majetek": the parameters of the fixed assets of the open company on a
// page of the company settings: the document series of the postings, the
// switches of posting per asset, the default accounts by kind of asset,
// the part of a small asset's price written off at entry, and the leasing
// accounts and VAT. Saving stores the one row through the fixed-assets
// data module, which checks the series and accounts and the right.
class TfmJParametry : public company::TfmFirmaAbsPage {
    Q_OBJECT
public:
    explicit TfmJParametry(QWidget* parent = nullptr);

    QString PageCaption() const override { return QStringLiteral("Majetek"); }
    void LoadPage() override;
    bool CheckPage(QString& reason) override;
    bool SavePage(QString& reason) override;

    // The control of a field of the row, or null.
    QWidget* Control(const QString& fieldName) const;
    // The page's values for its fields.
    std::vector<std::pair<QString, QVariant>> Values() const;

private:
    enum class TKind { Text, Bool, Float };
    struct TBinding {
        QString Field;
        TKind Kind;
        QWidget* Control;
    };
    QWidget* NewControl(const QString& field, TKind kind, int size, const QString& caption = {});
    void AddRow(QGridLayout* grid, int& row, const QString& label, const QString& field, TKind kind, int size);

    std::vector<TBinding> m_bindings;
    // The values as loaded: a page left as it was stores nothing.
    std::vector<std::pair<QString, QVariant>> m_loaded;
};

// Adds (removes) the page to the company settings.
void RegisterJParametryPage();
void UnregisterJParametryPage();

}  // namespace pelorn::assets
