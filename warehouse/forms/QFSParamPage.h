#pragma once

#include "company/forms/QFFirmaNastaveni.h"

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

class QGridLayout;
class QWidget;

namespace pelorn::warehouse::forms {

// "Sklad": the warehouse parameters of the open company on a page of the
// company settings: the defaults of new price-list items, the stock-keeping
// method, the default movement types per item type, the posting kinds and
// texts of invoice items, the issuer of invoices and the e-shop. Saving
// stores the one parameter row through the warehouse data module, so every
// check of the parameters runs before it is stored; a company without the
// row gets it with its first save.
class TfmSParamPage : public company::TfmFirmaAbsPage {
    Q_OBJECT
public:
    explicit TfmSParamPage(QWidget* parent = nullptr);

    QString PageCaption() const override { return QStringLiteral("Sklad"); }
    void LoadPage() override;
    bool CheckPage(QString& reason) override;
    bool SavePage(QString& reason) override;

    // The control of a field of the row, or null.
    QWidget* Control(const QString& fieldName) const;
    // The page's values for its fields.
    std::vector<std::pair<QString, QVariant>> Values() const;

protected:
    // A spin box changes its value by the mouse wheel only while it has the
    // focus; otherwise the wheel scrolls the page.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TKind { Text, Bool, Int, Float };
    struct TBinding {
        QString Field;
        TKind Kind;
        QWidget* Control;
    };
    QWidget* NewControl(const QString& field, TKind kind, int size, const QString& caption = {});
    void AddFormRow(QGridLayout* grid, int& row, const QString& label, const QString& field, TKind kind, int size);

    std::vector<TBinding> m_bindings;
    // The values as loaded: a page left as it was stores nothing, so the
    // other pages of a company without warehouse parameters still save.
    std::vector<std::pair<QString, QVariant>> m_loaded;
};

// Adds (removes) the page to the company settings.
void RegisterSParamPage();
void UnregisterSParamPage();

}  // namespace pelorn::warehouse::forms
