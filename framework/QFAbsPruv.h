#pragma once

#include "framework/QFAbs.h"
#include "framework/QFAbsMdi.h"

class QFrame;
class QLabel;
class QPixmap;
class QPushButton;

namespace pelorn::shell {

// The parts both wizards share: the picture column on the left, paMain for
// the pages and the bottom strip with "<< &Zpět", "&Další >>" and
// "&Storno". The picture column is shown only with a picture in it; a
// wizard without one gives its pages the whole width.
struct TWizardLayout {
    QWidget* paButtons = nullptr;
    QPushButton* bibZpet = nullptr;
    QPushButton* bibDalsi = nullptr;
    QPushButton* bibStorno = nullptr;
    QLabel* Image1 = nullptr;
    QWidget* paImage = nullptr;
    QWidget* paMain = nullptr;
    void Build(QWidget* form);
    // Puts the picture into Image1 and shows the column; a null picture
    // hides it.
    static void SetPicture(QLabel* image, QWidget* column, const QPixmap& picture);
};

// A modal step-by-step wizard. Pages are numbered 0 to LastPage. Next past
// LastPage finishes: the wizard closes with IDOK; Storno, Esc and the close
// box close it with IDCANCEL. ShowModal answers that result. PageIndex never
// stays above LastPage, and no page is shown once the wizard has closed.
// The base never enables or disables its buttons: descendants do that in
// UpdateWizardButtons, typically with SetNextCaption(PageIndex == LastPage).
class TfmAbsPruv : public TfmAbs {
    Q_OBJECT
public:
    explicit TfmAbsPruv(QWidget* parent = nullptr);

    virtual void NextPage();
    virtual void PriorPage();
    virtual void CancelWizard();
    // "&Dokončit" on the last page, else "&Další >>".
    virtual void SetNextCaption(bool isLast);
    virtual void ShowPage() {}
    virtual void UpdateWizardButtons() {}
    // PageIndex := 0, LastPage := 0, UpdateWizardButtons, ShowPage.
    virtual void StartWizard();

    // Shows the wizard modally and answers IDOK (finished) or IDCANCEL.
    int ShowModal();
    int ModalResult() const { return m_modalResult; }
    bool IsClosed() const { return m_closed; }

    int PageIndex = 0;
    int LastPage = 0;

    void bibDalsiClick();
    void bibZpetClick();
    void bibStornoClick() { CancelWizard(); }

    void FormKeyDown(QKeyEvent* event) override;
    // The wizard's picture in the column left of the pages (none: no column).
    void SetWizardPicture(const QPixmap& picture);

    QWidget* paButtons;
    QPushButton* bibZpet;
    QPushButton* bibDalsi;
    QPushButton* bibStorno;
    QLabel* Image1;
    QWidget* paImage;
    QWidget* paMain;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Ends the wizard with Result.
    void CloseWithResult(int result);

private:
    int m_modalResult = 0;
    bool m_closed = false;
};

// The same kind of wizard as an MDI child, with a richer page protocol:
// every page change runs LeavePage for the old page, changes PageIndex and
// then ShowCurrentPage, UpdateButtons and AfterPageChange for the new one.
// Next on the last page ("&Dokončit") ends in CloseWizard(true); Storno and
// Esc in CloseWizard(false). When CloseWizard does not close the window (a
// descendant's work failed), PageIndex goes back to LastPage.
class TfmAbsMdiPruv : public TfmAbsMdi {
    Q_OBJECT
public:
    explicit TfmAbsMdiPruv(QWidget* parent = nullptr);

    virtual bool NextPage();
    virtual bool PriorPage();
    // Closes the window; Finished: the wizard ran past its last page.
    virtual void CloseWizard(bool finished);
    virtual void AfterPageChange() {}
    // Next enabled while LastPage >= PageIndex, Back while PageIndex > 0,
    // then SetNextCaption(PageIndex == LastPage).
    virtual void UpdateButtons();
    virtual void ShowCurrentPage() {}
    virtual void LeavePage() {}
    // Runs while the window is destroyed, however it was closed.
    virtual void DoneWizard() {}
    // PageIndex := 0, LastPage := 0, ShowCurrentPage, UpdateButtons,
    // AfterPageChange.
    virtual void StartWizard();
    virtual void SetNextCaption(bool isLast);

    bool IsClosed() const { return m_closed; }

    int PageIndex = 0;
    int LastPage = 0;

    void bibDalsiClick() { NextPage(); }
    void bibZpetClick() { PriorPage(); }
    void bibStornoClick() { CloseWizard(false); }

    void FormKeyDown(QKeyEvent* event) override;
    // The wizard's picture in the column left of the pages (none: no column).
    void SetWizardPicture(const QPixmap& picture);

    QPushButton* bibZpet;
    QPushButton* bibDalsi;
    QPushButton* bibStorno;
    QLabel* Image1;
    QWidget* paImage;
    QWidget* paMain;

protected:
    void FormDestroy() override;
    // Closes the window frame; records whether it closed.
    void CloseForm();

private:
    bool m_closed = false;
};

}  // namespace pelorn::shell
