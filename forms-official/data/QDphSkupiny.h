#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn {
class TFTable;
}

// The groups of the VAT records ("záznamní povinnost"): each definition row
// (LSKZAZPV for the return versions 10 and 11, LSKZPV11 for 13 and 14)
// selects VAT records by its condition (QDphPodminka.h) under the condition
// of its parent group and names the template that prints them.
namespace pelorn::forms_official {

// One group in memory.
struct TSkZazPv {
    int Poradi = 0;
    QString Skupina, Nadskupina, Radky, Nazev, Podminka;
    // The template of VerzeSestavy (SestavaOfVerze); empty: not printable.
    QString Sestava;
    // The number of selected records as text, "chyba" when the condition
    // failed, empty before counting.
    QString PocetZaznamu;
    bool MaZaznamy = false;
    bool Tisknout = false;
    const TSkZazPv* NadrizenaSkupina = nullptr;  // not owned; null for a top group
};

// The template of a VerzeSestavy: 0 "ZazPvDPHv0.QR2", 1 "ZazPvDPHv1.QR2",
// 2 "ZazPvDPHv0PoDnech.QR2", 3 "ZazPvDPHv1PoDnech.QR2"; empty otherwise.
QString SestavaOfVerze(int verzeSestavy);

// The groups in definition order; owns them.
class TSkZazPvList {
public:
    TSkZazPv& AddGroup(TSkZazPv group);
    // Each group's parent: the first group whose Skupina equals its
    // Nadskupina; none when there is no such group.
    void LinkParents();
    const TSkZazPv* FindBySkupina(const QString& skupina) const;
    int Count() const { return int(m_groups.size()); }
    TSkZazPv& operator[](int i) { return *m_groups[size_t(i)]; }
    const TSkZazPv& operator[](int i) const { return *m_groups[size_t(i)]; }
    // The groups Tisknout marks (PrintAll's maximum), and those of them
    // with records (the ones printed).
    int MarkedCount() const;
    std::vector<TSkZazPv*> PrintableGroups() const;

private:
    std::vector<std::unique_ptr<TSkZazPv>> m_groups;
};

// Reads the definition rows of the table (Poradi, Skupina, Nadskupina,
// Radky, Nazev, Podminka, Tisknout, VerzeSestavy) in its order into a new
// list and links the parents. The table is walked from its first row.
std::unique_ptr<TSkZazPvList> LoadGroups(dataset::TDataSet& definitions);

// Gives the group's definition row (found by Poradi in Definitions) the
// opposite print mark and saves it as one unit under the row's lock,
// without the table's save confirmation; a closed table is opened for it
// and closed again. The group takes the stored mark. A refusal (a lock held
// by another station names its holder) or an error is raised, and the row,
// the table's state and the group stay as they were.
void ToggleGroupPrintMark(TFTable& definitions, TSkZazPv& group);

// The group's condition under its parents' (CombineGroupConditions).
QString GetFullCondition(const TSkZazPv& group);
// Nazev, ", ř. " + Radky when Radky is not empty, " (" + PocetZaznamu + ")".
QString GetNodeCaption(const TSkZazPv& group);
// The top group's Nazev with its first letter in upper case, then each
// lower group's Nazev with ", ř. " + Radky when given: the first joined by
// " - ", every further one by ", ".
QString GetReportTitle(const TSkZazPv& group);
// Tisknout and MaZaznamy.
bool IsPrintable(const TSkZazPv& group);

// The result of counting the groups.
struct TGroupCount {
    bool Completed = false;  // every group counted
    bool Stopped = false;    // the progress asked to stop
    bool AnyRecords = false;
    // The message of a failed condition ("Chyba v podmínce ..."), the
    // parser's or the engine's own reason, and the group's index; -1 for none.
    QString ErrorText;
    QString Reason;
    int ErrorGroup = -1;
};

// Counts each group's VAT records in the table Table of Work, in list
// order: PocetZaznamu and MaZaznamy. Progress(i, count) before each group
// answers false to stop. A condition outside the language or a failing
// statement leaves that group with "chyba" and no records and ends the
// counting (the following groups keep empty counts).
TGroupCount CountGroupRecords(TSkZazPvList& groups, db::Database& work, const QString& table,
                              const std::function<bool(int position, int count)>& progress = {});

}  // namespace pelorn::forms_official
