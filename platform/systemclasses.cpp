/*
 * Maps the identifiers of the system-provided classes to their creator functions through a fixed
 * table that systemClassCreator searches from the top. Each row pairs a pointer to a CLSID with a
 * function that builds the instance for the requested interface. Adding a system class therefore
 * means adding one row.
 */
#include "platform/systemclasses.h"

#include "platform/baseclasses/cmemallocator.h"
#include "platform/bda/dvbslocator.h"
#include "platform/bda/dvbsnetworkprovider.h"
#include "platform/bda/dvbstuningspace.h"
#include "platform/bda/inftee.h"
#include "platform/bda/mpeg2demultiplexer.h"
#include "platform/bda/systemtuningspaces.h"
#include "platform/bda/transportinformationfilter.h"
#include "platform/devenum.h"
#include "platform/filtergraph.h"
#include "platform/sysdevenum.h"

namespace
{

struct SystemClass {
    const CLSID* clsid;
    SystemClassCreator create;
};

// If a CLSID appeared twice, the first row would win.
const SystemClass kSystemClasses[] = {
    {&CLSID_FilterGraph, &CFilterGraph::CreateInstance},
    {&CLSID_SystemDeviceEnum, &CreateSystemDeviceEnum},
    {&CLSID_MemoryAllocator, &CMemAllocator::CreateInstance},
    {&CLSID_InfTee, &CInfTee::CreateInstance},
    {&CLSID_MPEG2Demultiplexer, &CMPEG2Demultiplexer::CreateInstance},
    {&CLSID_SystemTuningSpaces, &CSystemTuningSpaces::CreateInstance},
    {&CLSID_DVBSTuningSpace, &CDVBSTuningSpace::CreateInstance},
    {&CLSID_DVBSLocator, &CDVBSLocator::CreateInstance},
    {&CLSID_DVBSNetworkProvider, &CDVBSNetworkProvider::CreateInstance},
    {&CLSID_BDATransportInformation, &CTransportInformationFilter::CreateInstance},
};

} // namespace

SystemClassCreator systemClassCreator(REFCLSID clsid)
{
    for (const auto& c : kSystemClasses)
        if (*c.clsid == clsid)
            return c.create;
    // A null creator tells the caller that the class is unknown; no HRESULT is produced here.
    return nullptr;
}
