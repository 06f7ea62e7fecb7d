#pragma once

#include "company/forms/QFFirmaNastaveni.h"

#include <QList>
#include <QPair>
#include <QString>

#include <vector>

class QFormLayout;
class QLabel;
class QLineEdit;

namespace pelorn::data {
class TBoFirma;
}

namespace pelorn::company {

// "Firma": the identity of the open company as the companies table keeps it
// (designation, names, person, address, contacts, registration numbers and
// the VAT switches). Saving reads the company's row afresh, so that what
// another station changed meanwhile (its stations above all) is kept, and
// the open company takes the new values.
class TfmFirmaIdentPage : public TfmFirmaAbsPage {
    Q_OBJECT
public:
    explicit TfmFirmaIdentPage(QWidget* parent = nullptr);

    QString PageCaption() const override { return QStringLiteral("Firma"); }
    void LoadPage() override;
    bool CheckPage(QString& reason) override;
    bool SavePage(QString& reason) override;

    // The edit of a text field of the row, or null.
    QLineEdit* Edit(const QString& fieldName) const;

private:
    void ApplyTo(data::TBoFirma& firma) const;
};

// A page over fields of the ledger's settings row (LFIRMA): texts cut to
// their field size, switches, whole numbers, dates (d.m.yyyy, empty for no
// date) and codes from a list. Saving stores all the page's fields in one
// post of the row.
class TfmLFirmaFieldsPage : public TfmFirmaAbsPage {
    Q_OBJECT
public:
    TfmLFirmaFieldsPage(const QString& caption, QWidget* parent = nullptr);

    QString PageCaption() const override { return m_caption; }
    void LoadPage() override;
    bool CheckPage(QString& reason) override;
    bool SavePage(QString& reason) override;

    // The control of a field, or null.
    QWidget* Control(const QString& fieldName) const;

    enum class TKind { Text, Bool, Int, Date, Choice };
    void AddText(const QString& field, const QString& label, int size);
    void AddBool(const QString& field, const QString& label);
    void AddInt(const QString& field, const QString& label, int minimum, int maximum);
    void AddDate(const QString& field, const QString& label);
    void AddChoice(const QString& field, const QString& label, const QList<QPair<QString, QString>>& items);

protected:
    struct TBinding {
        QString Field;
        QString Label;
        TKind Kind;
        QWidget* Control;
    };
    // The page's values for its fields; false with the reason on a bad date.
    bool CollectValues(std::vector<QPair<QString, QVariant>>& values, QString& reason) const;
    // The date typed into a date field's edit; Valid false when unreadable.
    static QDate TypedDate(const QWidget* control, bool& valid);
    void AddRow(const QString& label, QWidget* control);

    std::vector<TBinding> m_bindings;
    QFormLayout* m_form = nullptr;
    QString m_caption;
};

// "Období": the processed, monitored, tax and VAT periods. The VAT period is
// changed only through the ledger's VAT-period rule: while it is locked the
// page shows the lock and refuses a change.
class TfmLFirmaObdobiPage : public TfmLFirmaFieldsPage {
    Q_OBJECT
public:
    explicit TfmLFirmaObdobiPage(QWidget* parent = nullptr);

    void LoadPage() override;
    bool CheckPage(QString& reason) override;
    bool SavePage(QString& reason) override;

    QLineEdit* leObdobiDPHOd;
    QLineEdit* leObdobiDPHDo;
    QLabel* lbZamek;

private:
    bool VatPeriodChanged(QDate& from, QDate& to, bool& valid) const;
};

// The pages of the ledger's settings row.
TfmLFirmaFieldsPage* NewLFirmaUctovaniPage(QWidget* parent);
TfmLFirmaFieldsPage* NewLFirmaDphPage(QWidget* parent);
TfmLFirmaFieldsPage* NewLFirmaUctyPage(QWidget* parent);

}  // namespace pelorn::company
