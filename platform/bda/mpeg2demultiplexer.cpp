/*
 * Passes on only the program-table packets of an MPEG-2 transport stream. The input pin gets
 * transport-stream samples and calls Demultiplex. Demultiplex walks each sample in 188-byte
 * packets, keeps those whose PID IsTablePid accepts, and copies them unchanged into PSI output
 * samples. IsTablePid reads PAT sections as they go by to learn the PMT PIDs, so PMT packets pass
 * only after a PAT has been seen. Nothing is processed while the PSI pin is unconnected.
 */
#include "platform/bda/mpeg2demultiplexer.h"

#include "platform/baseclasses/cbaseinputpin.h"
#include "platform/baseclasses/cbaseoutputpin.h"
#include "platform/bda/tuner.h"

#include <vector>

namespace
{
constexpr long kPacketSize = 188;
constexpr BYTE kSyncByte = 0x47;
constexpr int kPatPid = 0x0000;
constexpr int kSdtPid = 0x0011;
// Each PSI sample holds up to 64 packets: 64 × 188 = 12032 bytes.
constexpr long kPsiPacketsPerSample = 64;
} // namespace

class CMPEG2Demultiplexer::InputPin final : public CBaseInputPin
{
public:
    InputPin(CMPEG2Demultiplexer* demux, CCritSec* lock, HRESULT* phr)
        : CBaseInputPin("CMPEG2Demultiplexer input", demux, lock, phr, L"MPEG-2 Stream"),
          m_demux(demux)
    {
    }
    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        bool transport = *pmt->Subtype() == KSDATAFORMAT_SUBTYPE_BDA_MPEG2_TRANSPORT ||
                         *pmt->Subtype() == MEDIASUBTYPE_MPEG2_TRANSPORT;
        // The major type must be stream, and either the BDA or the DirectShow transport subtype is
        // accepted.
        return *pmt->Type() == MEDIATYPE_Stream && transport ? S_OK : S_FALSE;
    }
    HRESULT Receive(IMediaSample* pSample) override
    {
        HRESULT hr = CBaseInputPin::Receive(pSample);
        if (hr != S_OK)
            return hr;
        BYTE* data = nullptr;
        hr = pSample->GetPointer(&data);
        if (FAILED(hr))
            return hr;
        // The length is the sample's actual data length; any partial packet at the end is ignored.
        return m_demux->Demultiplex(data, pSample->GetActualDataLength());
    }

private:
    CMPEG2Demultiplexer* m_demux;
};

class CMPEG2Demultiplexer::PsiPin final : public CBaseOutputPin
{
public:
    PsiPin(CMPEG2Demultiplexer* demux, CCritSec* lock, HRESULT* phr)
        : CBaseOutputPin("CMPEG2Demultiplexer PSI", demux, lock, phr, L"PSI")
    {
    }
    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        return *pmt->Type() == MEDIATYPE_MPEG2_SECTIONS ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        return OfferOneMediaType(iPosition, pmt, MEDIATYPE_MPEG2_SECTIONS, GUID_NULL, kPacketSize);
    }
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* request) override
    {
        // Asks for two buffers of 12032 bytes each.
        return SetBuffers(pAlloc, request, 2, kPacketSize * kPsiPacketsPerSample);
    }
};

CMPEG2Demultiplexer::CMPEG2Demultiplexer(IUnknown* outer)
    : CBaseFilter("CMPEG2Demultiplexer", outer, &m_lock, CLSID_MPEG2Demultiplexer)
{
    HRESULT hr = S_OK;
    m_input = std::make_unique<InputPin>(this, &m_lock, &hr);
    m_psi = std::make_unique<PsiPin>(this, &m_lock, &hr);
}

CMPEG2Demultiplexer::~CMPEG2Demultiplexer() = default;

HRESULT CMPEG2Demultiplexer::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    return CreateInstanceOf<CMPEG2Demultiplexer>(riid, ppv, outer);
}

CBasePin* CMPEG2Demultiplexer::GetPin(int n)
{
    if (n == 0)
        return m_input.get();
    if (n == 1)
        return m_psi.get();
    return nullptr;
}

bool CMPEG2Demultiplexer::IsTablePid(int pid, const BYTE* packet)
{
    if (pid == kPatPid) {
        // A PAT section starting in this packet names the PMT PIDs.
        bool start = (packet[1] & 0x40) != 0;
        int afc = (packet[3] >> 4) & 0x3;
        if (start && (afc & 0x1)) {
            int offset = 4;
            // Skips the adaptation field: its length byte plus that many bytes.
            if (afc & 0x2)
                offset += 1 + packet[4];
            if (offset < kPacketSize)
                offset += 1 + packet[offset]; // pointer field
            // At least 8 bytes of section header must fit in the packet, and the table id must be
            // 0x00 (PAT).
            if (offset + 8 <= kPacketSize && packet[offset] == 0x00) {
                int sectionLength = ((packet[offset + 1] & 0x0F) << 8) | packet[offset + 2];
                // The section length counts the bytes after its own field, so the end is offset +
                // 3 + length, minus the 4-byte CRC. For example, offset 5 and length 13 give end
                // 17, so there is one 4-byte entry, starting at 13.
                int end = offset + 3 + sectionLength - 4; // without the CRC
                // The list is rebuilt from each new PAT section, so PMT PIDs that the latest PAT
                // no longer names stop passing.
                m_pmtPids.clear();
                for (int p = offset + 8; p + 4 <= end && p + 4 <= kPacketSize; p += 4) {
                    int program = (packet[p] << 8) | packet[p + 1];
                    // Program 0 is skipped. For other programs, the low 13 bits of the second word
                    // are the PMT PID.
                    if (program != 0)
                        m_pmtPids.insert(((packet[p + 2] & 0x1F) << 8) | packet[p + 3]);
                }
            }
        }
        return true;
    }
    // PAT packets always pass. The SDT PID is fixed, and PMT PIDs pass only once a PAT has listed
    // them.
    return pid == kSdtPid || m_pmtPids.count(pid) != 0;
}

HRESULT CMPEG2Demultiplexer::Demultiplex(const BYTE* data, long length)
{
    if (!m_psi->IsConnected())
        return S_OK;
    IMediaSample* out = nullptr;
    BYTE* outData = nullptr;
    long used = 0;
    // Sends a partly filled output sample and releases it, then resets the fill count so a new
    // buffer is taken for the next table packet.
    auto flush = [&]() {
        if (out) {
            out->SetActualDataLength(used);
            m_psi->Deliver(out);
            out->Release();
            out = nullptr;
        }
        used = 0;
    };
    for (long pos = 0; pos + kPacketSize <= length; pos += kPacketSize) {
        const BYTE* packet = data + pos;
        // A packet without the sync byte is skipped without searching for a new start, so packets
        // are expected at multiples of 188.
        if (packet[0] != kSyncByte)
            continue;
        int pid = ((packet[1] & 0x1F) << 8) | packet[2];
        if (!IsTablePid(pid, packet))
            continue;
        if (!out) {
            if (FAILED(m_psi->GetDeliveryBuffer(&out, nullptr, nullptr, 0)))
                return S_OK;
            out->GetPointer(&outData);
        }
        std::memcpy(outData + used, packet, kPacketSize);
        used += kPacketSize;
        // Sends the sample as soon as the next packet would not fit. For example, with a
        // 12032-byte buffer, after 64 packets used is 12032, and 12032 + 188 is more than 12032,
        // so the sample is delivered.
        if (used + kPacketSize > out->GetSize())
            flush();
    }
    // Sends any partly filled sample before returning, so no table packet waits for the next input
    // sample.
    flush();
    return S_OK;
}
