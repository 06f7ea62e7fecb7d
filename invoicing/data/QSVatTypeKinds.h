#pragma once

#include "platform/dataset/TDataSource.h"

#include <QHash>
#include <QString>

namespace pelorn::dataset {
class TTable;
}

namespace pelorn::invoicing {

// The marks of the VAT types (the register LSDPH) that the invoice lists
// show for every row: a delivery to or from the EU, one abroad, and the
// kind of supply. Each
// type is read from the database once and kept while the register's dataset
// is open and unchanged: a type stored or deleted through it, a refresh or
// a reopen (another company) forgets them all, so a changed register is
// read again. While the dataset is closed every question reads the database.
// The marks serve what the lists show; the rules read the register itself.
class TVatTypeKinds : private dataset::TDataLink {
public:
    struct TKinds {
        bool EU = false;
        bool Zahranicni = false;
        QString Plneni;  // the supply kind: "P", "U", "V"
    };

    // VatTypes: the ledger's dataset of the VAT types register (not owned).
    explicit TVatTypeKinds(dataset::TTable& vatTypes);
    ~TVatTypeKinds() override;

    // The marks of the type; an empty code or a type not in the register
    // has neither.
    TKinds Of(const QString& typDPH);

private:
    void ActiveChanged() override { m_kinds.clear(); }
    void DataSetChanged() override { m_kinds.clear(); }
    void DataSetScrolled(int) override {}
    void RecordChanged(dataset::TField*) override {}

    dataset::TTable& m_vatTypes;
    dataset::TDataSource m_source;
    QHash<QString, TKinds> m_kinds;
};

}  // namespace pelorn::invoicing
