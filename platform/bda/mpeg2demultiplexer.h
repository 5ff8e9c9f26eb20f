#pragma once
// The MPEG-2 demultiplexer (CLSID_MPEG2Demultiplexer) as a BDA graph configures it: the
// transport stream arrives at "MPEG-2 Stream"; the packets of the program tables (the PAT, the
// PMTs it names and the SDT) leave at "PSI" for the transport information filter.

#include "platform/baseclasses/cbasefilter.h"

#include <memory>
#include <set>

class CMPEG2Demultiplexer final : public CBaseFilter
{
public:
    explicit CMPEG2Demultiplexer(IUnknown* outer);
    ~CMPEG2Demultiplexer() override;

    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;

private:
    class InputPin;
    class PsiPin;

    // Streaming thread: picks the table packets out of a sample and delivers them.
    HRESULT Demultiplex(const BYTE* data, long length);
    bool IsTablePid(int pid, const BYTE* packet);

    CCritSec m_lock;
    std::unique_ptr<InputPin> m_input;
    std::unique_ptr<PsiPin> m_psi;
    std::set<int> m_pmtPids; // learnt from the PAT; streaming thread only
};
