#pragma once

namespace pelorn::data {

// What the rights and the user at work need to know of a company: its ID
// and its rights kind (0 single-entry, 1 double-entry and other, 2
// household). The company business object implements it, so that neither
// the rights nor the user depend on the company's whole declaration.
class TFirmaIdentity {
public:
    virtual ~TFirmaIdentity() = default;
    virtual int FirmaId() const = 0;
    virtual int RightsKind() const = 0;
};

}  // namespace pelorn::data
