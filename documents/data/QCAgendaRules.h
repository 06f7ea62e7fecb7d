#pragma once

// The base of an agenda of the documents module: one class per agenda holds
// the rules of its tables and the state of their saves, over the module's
// tables and shared services. TdmC makes each agenda when it is made, before
// its Create(), and calls AttachRules once; the agenda registers every rule
// through data::Rules, so the module's Create() sees them as it sees its own.

namespace pelorn::documents {

class TdmC;

class TCAgendaRules {
public:
    explicit TCAgendaRules(TdmC& module) : m_module(module) {}
    TCAgendaRules(const TCAgendaRules&) = delete;
    TCAgendaRules& operator=(const TCAgendaRules&) = delete;
    virtual ~TCAgendaRules() = default;

    // Registers the agenda's rules on its tables, in the order they run.
    virtual void AttachRules() = 0;

protected:
    TdmC& m_module;
};

}  // namespace pelorn::documents
