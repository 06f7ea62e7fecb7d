#pragma once

#include "documents/homebanking/QCHBImport.h"

namespace pelorn::documents::homebanking {

// The import of realised postal orders into the current bank statement
// (the bank statements window's "I&mport poštovních poukázek"): per batch
// the statement item carrying the post office's transfer becomes the
// postal fee and each order a new incoming item, all through the item
// rules, one unit of work per file.
class THBPostalImport {
public:
    THBPostalImport(TdmC& module, THBImportUi& ui);

    // The command for the statement (DoklRada, DoklCislo); ImportDir: the
    // window's last import folder, set to the folder of the first file.
    void ImportPostalOrders(const QString& doklRada, const QString& doklCislo, QString& importDir);
    // One file: true when orders were imported; false with the reason in
    // ErrorText, or with an empty ErrorText when nothing matched (the user
    // was told).
    bool ImportPostalOrderFile(const QString& path, const QString& doklRada, const QString& doklCislo,
                               QString& errorText);

    int Selected() const { return m_selected; }
    int Processed() const { return m_processed; }

private:
    TdmC& m_module;
    THBImportUi& m_ui;
    int m_selected = 0;
    int m_processed = 0;
};

}  // namespace pelorn::documents::homebanking
