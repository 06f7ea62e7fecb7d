#pragma once

#include <QString>

class QObject;

namespace pelorn {
class TFTable;
}

// Tables that windows own (not a data module's), offered to the reports
// by their component name: a report's Tabulky, ZdrojOznacenychZaznamu or
// Datamodul section finds them while the window is open. A window
// registers its table once; the entry goes when the window is destroyed.
namespace pelorn::shell {

// Registers Table under its component name (Name()) for as long as Owner
// lives. The first registration installs the lookup of the reports.
void RegisterReportTable(QObject* owner, TFTable& table);
// Takes the table out (also done when its owner is destroyed).
void UnregisterReportTable(const TFTable& table);
// The table of that name among the open windows' tables (the one
// registered first), or null.
TFTable* FindWindowReportTable(const QString& name);

}  // namespace pelorn::shell
