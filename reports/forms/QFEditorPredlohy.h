#pragma once

#include "reports/engine/QqrModel.h"

#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;
class QSpinBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace pelorn::reports::qr {
class TQrDataSources;
}

// The template editor: the bands and components of a report template in a
// tree, the properties of the selected one in a table (captions,
// expressions, data fields, positions and sizes in mm, fonts, alignment,
// printing and print conditions), the columns of a sheet of labels,
// adding and removing components, the
// datasets and fields of the prepared run to choose from, the functions
// expressions may call (by category, each with its syntax and what it
// does), and page 1 as the engine draws it from the prepared data. Saved through the template
// writer.
namespace pelorn::reports {

class TfmEditorPredlohy : public QDialog {
    Q_OBJECT
public:
    // Edits a copy of Report; Save writes it to FileName. Sources (may be
    // null, not owned) are the run's datasets for the field list and the
    // page drawn.
    TfmEditorPredlohy(const qr::TQrReport& report, const QString& fileName, qr::TQrDataSources* sources,
                      QWidget* parent = nullptr);

    const qr::TQrReport& Report() const { return m_report; }
    bool Modified() const { return m_modified; }
    // True once the template was written.
    bool Saved() const { return m_saved; }

    // Selects the band or component of that name; false when none.
    bool SelectItem(const QString& name);
    QString SelectedName() const;
    // Sets a property of the selected item from its text; a refused value
    // is shown in an error box and changes nothing.
    bool SetProperty(const QString& key, const QString& text);
    QString PropertyValue(const QString& key) const;
    // A new component in the selected band (or the selected component's).
    bool AddComponent(qr::TQrComponentType type);
    // A data field of the dataset's field in the selected band.
    bool AddField(const QString& dataSet, const QString& field);
    // Removes the selected component ("Odstranit prvek %s?").
    bool RemoveSelected();
    // The number of columns the detail bands stand in (a sheet of labels):
    // the panel shows the width of one column and the detail components
    // that reach past it. A refused number is shown in an error box.
    bool SetColumns(int columns);
    // Writes the template; an error box and false when it cannot be written.
    bool Save();
    // Page 1 drawn anew from the template and the run's data.
    void RefreshPreview();
    QImage PreviewImage() const { return m_preview; }

    QTreeWidget* tvPredloha;
    QTableWidget* tbVlastnosti;
    QTreeWidget* tvData;
    // The function registry by category: the syntax line of each function
    // in the first column, its explanation in the second.
    QTreeWidget* tvFunkce;
    QLabel* laNahled;
    // The columns panel.
    QSpinBox* seSloupce;
    QLabel* laSirkaSloupce;
    QLabel* laPresahSloupce;

protected:
    // Closing (Esc, "Zavřít", the frame) asks about unsaved changes:
    // "Předloha sestavy byla změněna.\nUložit změny?" (Storno stays).
    void reject() override;

private:
    void BuildWindow();
    void FillTree();
    void FillProperties();
    void FillData();
    void FillFunctions();
    void FillColumns();
    bool CanLeave();
    bool Add(qr::TQrComponentType type, const QString& dataSet, const QString& field);
    // After a change of the template: marked, the tree, the properties and
    // the page drawn anew.
    void Changed();
    qr::TQrBand* SelectedBand();
    qr::TQrComponent* SelectedComponent();

    qr::TQrReport m_report;
    QString m_fileName;
    qr::TQrDataSources* m_sources;
    QString m_selected;
    bool m_modified = false;
    bool m_saved = false;
    bool m_filling = false;
    QImage m_preview;
};

// Opens the editor modally over the template; true when it was saved.
bool EditReportTemplate(const qr::TQrReport& report, const QString& fileName, qr::TQrDataSources* sources);

}  // namespace pelorn::reports
