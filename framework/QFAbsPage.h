#pragma once

#include "framework/QFAbs.h"

namespace pelorn {
class TFScrollBox;
}

namespace pelorn::shell {

// A page embedded in a host window (the pages of a settings window, the
// posting page of a document window) rather than shown on its own. Its
// controls lie on sbAllPage, a borderless scroll box filling the page, so
// that a page larger than its host scrolls.
//
// A page keeps no window settings of its own: its host does.
class TfmAbsPage : public TfmAbs {
    Q_OBJECT
public:
    explicit TfmAbsPage(QWidget* parent = nullptr);
    ~TfmAbsPage() override;

    TFScrollBox* sbAllPage() const { return m_sbAllPage; }
    // The widget on which descendants place their controls (inside sbAllPage).
    QWidget* PageArea() const { return m_pageArea; }

    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    // The colour of marked records: nothing when it is the page's colour
    // already; otherwise it is kept, every TFTable shown by the page's data
    // controls takes it as its mark colour and the grid showing that table
    // is repainted.
    void SetColorSel(TColor color) override;

private:
    TFScrollBox* m_sbAllPage = nullptr;
    QWidget* m_pageArea = nullptr;
};

}  // namespace pelorn::shell
