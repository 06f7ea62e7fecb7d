#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace pelorn::data {
class TBoFirma;
}

// What the companies manager, the new-company wizard and the company
// settings need of the main window, which owns the open company. The program
// fills it once the main window exists; without it no company can be opened
// from these windows (the functions then answer as with no company open).
namespace pelorn::company {

struct TFirmaEnvironment {
    // Opens the company (the object passes to the main window whatever the
    // outcome) and stores its time of last use; false with the reason in
    // ErrorText (empty when the refusal was already shown).
    std::function<bool(std::unique_ptr<data::TBoFirma> firma, QString& errorText)> OpenFirma;
    // The open company (owned by the main window), or null.
    std::function<data::TBoFirma*()> CurrentFirma;
    // Closes the open company; true when none is open afterwards.
    std::function<bool()> CloseFirma;
    // The open company's stored row changed (its name in the caption).
    std::function<void()> FirmaDataChanged;
    // The companies of the station changed (created, connected, deleted) or
    // another company was opened: the client management follows (its list
    // rebuilt, the open company's row current).
    std::function<void()> FirmyChanged;
    // Opens the client management or brings it to front, on the open
    // company's row; true when it was open.
    std::function<bool()> ShowClientsForm;
};

TFirmaEnvironment& FirmaEnvironment();

// The open company through the environment, or null.
data::TBoFirma* OpenedFirma();

}  // namespace pelorn::company
