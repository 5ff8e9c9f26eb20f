// COM basics of the platform layer: the class registry, GUID text, BSTR and VARIANT, the
// counted reference and the system device enumerator.

#include "platform/baseclasses/cunknown.h"
#include "platform/classfactory.h"
#include "platform/comptr.h"
#include "platform/devenum.h"
#include "platform/dshow.h"
#include "platform/oleauto.h"

#include <QtTest>

namespace
{

inline constexpr CLSID kTestClass = {0x1D2C3B4A, 0x5E6F, 0x4011, {1, 2, 3, 4, 5, 6, 7, 8}};
inline constexpr CLSID kTestCategory = {0x7A0C1D2E, 0x3F40, 0x4152, {9, 8, 7, 6, 5, 4, 3, 2}};

// A plain object that counts its own destruction.
class Probe final : public CUnknown, public IPersist
{
public:
    // Keeps a pointer to the caller's counter, so that counter must outlive the object. The null
    // second argument leaves the object unaggregated. The destructor below adds one to the
    // counter, which lets a test see the exact Release that frees the object.
    explicit Probe(int* destroyed) : CUnknown("Probe", nullptr), m_destroyed(destroyed) {}
    ~Probe() override { ++*m_destroyed; }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // Only IPersist is added here. Every other IID falls through to CUnknown, which answers
        // IUnknown and, as referenceCountingAndIdentity expects for IBaseFilter, gives
        // E_NOINTERFACE with the out pointer cleared.
        if (riid == IID_IPersist)
            return GetInterface(static_cast<IPersist*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    // Reports kTestClass whatever class id it was created under.
    // registeredClassGoesBeforeSystemClass relies on this to tell a Probe from the system filter
    // graph.
    HRESULT GetClassID(CLSID* id) override
    {
        *id = kTestClass;
        return S_OK;
    }

private:
    int* m_destroyed;
};

} // namespace

class TestCom : public QObject
{
    Q_OBJECT

private slots:
    void referenceCountingAndIdentity();
    void smartPointerHandsOutOnlyOnDetach();
    void registeredClassGoesBeforeSystemClass();
    void unknownClassIsNotRegistered();
    void guidTextRoundTrip();
    void guidTextRefusesMalformedText_data();
    void guidTextRefusesMalformedText();
    void bstrAndVariant();
    void initializeCountsPerThread();
    void deviceEnumeratorWalksCategoryInInstallOrder();
    void emptyCategoryGivesSFalse();
    void propertyBagWithoutFriendlyName();
};

// CBaseObject::ObjectsActive counts live base objects. The test takes a baseline first, because
// objects from other tests may still be alive, and expects one more while the Probe lives.
void TestCom::referenceCountingAndIdentity()
{
    int destroyed = 0;
    long before = CBaseObject::ObjectsActive();
    IPersist* persist = nullptr;
    QCOMPARE(CreateInstanceOf<Probe>(IID_IPersist, reinterpret_cast<void**>(&persist), &destroyed),
             S_OK);
    QCOMPARE(CBaseObject::ObjectsActive(), before + 1);
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    // Both IUnknown queries must return the same pointer, since COM identity is one IUnknown per
    // object.
    QCOMPARE(persist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
    QCOMPARE(persist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
    QCOMPARE(a, b); // one identity
    // Preset to a non-null value, so the check below proves that a failed query clears the out
    // pointer.
    void* none = reinterpret_cast<void*>(1);
    QCOMPARE(persist->QueryInterface(IID_IBaseFilter, &none), E_NOINTERFACE);
    QVERIFY(none == nullptr);
    // Creation gives one reference and each QueryInterface adds one, so the count is 3. Releasing
    // a leaves 2, b leaves 1, and only the last Release, through persist, reaches 0 and runs the
    // destructor.
    QCOMPARE(a->Release(), 2u);
    QCOMPARE(b->Release(), 1u);
    QCOMPARE(destroyed, 0);
    QCOMPARE(persist->Release(), 0u);
    QCOMPARE(destroyed, 1);
    QCOMPARE(CBaseObject::ObjectsActive(), before);
}

void TestCom::smartPointerHandsOutOnlyOnDetach()
{
    int destroyed = 0;
    {
        CComPtr<IPersist> held;
        QCOMPARE(CreateInstanceOf<Probe>(IID_IPersist, reinterpret_cast<void**>(&held), &destroyed),
                 S_OK);
        // The copy and the QueryInterface into unknown each add a reference. Releasing copy drops
        // only its own, so the Probe lives until held and unknown leave scope.
        CComPtr<IPersist> copy = held;
        CComPtr<IUnknown> unknown;
        QCOMPARE(held.QueryInterface(&unknown), S_OK);
        copy.Release();
        QCOMPARE(destroyed, 0);
    }
    QCOMPARE(destroyed, 1);

    IPersist* out = nullptr;
    {
        CComPtr<IPersist> held;
        CreateInstanceOf<Probe>(IID_IPersist, reinterpret_cast<void**>(&held), &destroyed);
        // Detach hands the reference to out, so held's destructor releases nothing. destroyed
        // stays 1 until out->Release.
        out = held.Detach();
    }
    QCOMPARE(destroyed, 1);
    out->Release();
    QCOMPARE(destroyed, 2);
}

void TestCom::registeredClassGoesBeforeSystemClass()
{
    int destroyed = 0;
    CComPtr<IClassFactory> factory;
    // The factory makes a Probe for whatever class it is registered under. It captures destroyed
    // by reference, so the count covers objects made through the registration.
    factory.Attach(CClassFactory::Make([&destroyed](IUnknown*, REFIID riid, void** ppv) {
        return CreateInstanceOf<Probe>(riid, ppv, &destroyed);
    }));
    DWORD cookie = 0;
    // A class object registered for CLSID_FilterGraph is used by CoCreateInstance ahead of the
    // system filter graph, so made is a Probe, as GetClassID shows.
    QCOMPARE(CoRegisterClassObject(CLSID_FilterGraph, factory, CLSCTX_INPROC_SERVER,
                                   REGCLS_MULTIPLEUSE, &cookie),
             S_OK);
    CComPtr<IPersist> made;
    QCOMPARE(made.CoCreateInstance(CLSID_FilterGraph), S_OK);
    CLSID id;
    made->GetClassID(&id);
    QVERIFY(id == kTestClass);
    made.Release();
    QCOMPARE(CoRevokeClassObject(cookie), S_OK);
    // The cookie works once: a second revoke gives E_INVALIDARG.
    QCOMPARE(CoRevokeClassObject(cookie), E_INVALIDARG);

    CComPtr<IGraphBuilder> graph;
    // After revoking, the same class id yields the system graph, which supports IGraphBuilder.
    // destroyed is still 1, so that graph is not a Probe and the earlier Probe was freed once.
    QCOMPARE(graph.CoCreateInstance(CLSID_FilterGraph), S_OK);
    QCOMPARE(destroyed, 1);
}

void TestCom::unknownClassIsNotRegistered()
{
    // Preset to non-null so the check proves the failed creation clears the out pointer.
    void* out = reinterpret_cast<void*>(1);
    QCOMPARE(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out),
             REGDB_E_CLASSNOTREG);
    QVERIFY(out == nullptr);
}

void TestCom::guidTextRoundTrip()
{
    wchar_t text[39];
    // The braced form is 32 hex digits, 4 dashes and 2 braces, which is 38 characters plus the
    // terminator, so 39. A 38-character buffer is refused with 0, and success returns 39, counting
    // the terminator.
    QCOMPARE(StringFromGUID2(kTestClass, text, 38), 0);
    QCOMPARE(StringFromGUID2(kTestClass, text, 39), 39);
    QCOMPARE(QString::fromWCharArray(text),
             QStringLiteral("{1D2C3B4A-5E6F-4011-0102-030405060708}"));
    CLSID parsed{};
    // Lowercase hex is accepted, so parsing does not depend on case.
    QCOMPARE(CLSIDFromString(L"{1d2c3b4a-5e6f-4011-0102-030405060708}", &parsed), S_OK);
    QVERIFY(parsed == kTestClass);
}

void TestCom::guidTextRefusesMalformedText_data()
{
    QTest::addColumn<QString>("text");
    // Each row breaks one rule. The "short" row lacks one hex digit in the last group, "bad digit"
    // has a G, and "dash moved" keeps the length but shifts the first dash.
    QTest::newRow("no braces") << "1D2C3B4A-5E6F-4011-0102-030405060708";
    QTest::newRow("short") << "{1D2C3B4A-5E6F-4011-0102-03040506070}";
    QTest::newRow("bad digit") << "{1D2C3B4A-5E6F-4011-0102-03040506070G}";
    QTest::newRow("dash moved") << "{1D2C3B4A5-E6F-4011-0102-030405060708}";
    QTest::newRow("empty") << "";
}

void TestCom::guidTextRefusesMalformedText()
{
    QFETCH(QString, text);
    // Held in a local so the terminated wide buffer lives through the CLSIDFromString call.
    std::wstring w = text.toStdWString();
    CLSID parsed{};
    QCOMPARE(CLSIDFromString(w.c_str(), &parsed), CO_E_CLASSSTRING);
}

void TestCom::bstrAndVariant()
{
    long before = SysStringsOutstanding();
    BSTR s = SysAllocString(L"FriendlyName");
    // The length excludes the terminator, which is still stored at index 12.
    QCOMPARE(SysStringLen(s), 12u);
    QCOMPARE(s[12], L'\0');
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    // v now owns s, so VariantClear(&v) frees it and no SysFreeString follows.
    v.bstrVal = s;
    VARIANT copy;
    VariantInit(&copy);
    // Copying a VT_BSTR variant allocates a new string, so a different pointer and two strings
    // outstanding. Each VariantClear frees one and sets vt to VT_EMPTY.
    QCOMPARE(VariantCopy(&copy, &v), S_OK);
    QVERIFY(copy.bstrVal != s);
    QCOMPARE(QString::fromWCharArray(copy.bstrVal), QStringLiteral("FriendlyName"));
    QCOMPARE(SysStringsOutstanding(), before + 2);
    VariantClear(&v);
    VariantClear(&copy);
    QCOMPARE(v.vt, VT_EMPTY);
    QCOMPARE(SysStringsOutstanding(), before);
    // A null BSTR is read as empty, with length 0.
    QCOMPARE(SysStringLen(nullptr), 0u);
}

void TestCom::initializeCountsPerThread()
{
    int base = CoInitializeCount();
    // Counts are per thread. The first call on this thread gives S_OK, or S_FALSE if it was
    // already initialised. A later call asking for a different model gives RPC_E_CHANGED_MODE and
    // adds nothing, so the count rises by one only.
    QCOMPARE(CoInitializeEx(nullptr, COINIT_SPEED_OVER_MEMORY), base ? S_FALSE : S_OK);
    QCOMPARE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
    QCOMPARE(CoInitializeCount(), base + 1);
    int other = -1;
    // A new thread starts at zero, so the counts are not shared. CoUninitialize below balances the
    // single call that counted.
    std::thread t([&other] { other = CoInitializeCount(); });
    t.join();
    QCOMPARE(other, 0);
    CoUninitialize();
    QCOMPARE(CoInitializeCount(), base);
}

namespace
{

// Installs devices of the test category for the life of the fixture.
struct TestDevices {
    // Each name installs a device of kTestCategory whose factory always fails with E_FAIL. A null
    // name installs a device without a friendly name, and storageFails makes BindToStorage fail.
    // Cookies are kept in install order, and the destructor uninstalls each so later tests find
    // the category empty.
    explicit TestDevices(std::initializer_list<const wchar_t*> names, bool storageFails = false)
    {
        for (const wchar_t* name : names) {
            CComPtr<IClassFactory> factory;
            factory.Attach(CClassFactory::Make([](IUnknown*, REFIID, void** ppv) {
                *ppv = nullptr;
                return E_FAIL;
            }));
            cookies.push_back(InstallDevice({kTestCategory, name, factory, storageFails}));
        }
    }
    ~TestDevices()
    {
        for (DWORD c : cookies)
            UninstallDevice(c);
    }
    std::vector<DWORD> cookies;
};

// Returns an empty list unless CreateClassEnumerator gives S_OK, which covers S_FALSE for an empty
// category. Each device adds its name, "<no storage>" when binding its property bag fails, or "<no
// name>" when reading FriendlyName fails.
QStringList friendlyNames(ICreateDevEnum* devEnum)
{
    QStringList names;
    CComPtr<IEnumMoniker> monikers;
    if (devEnum->CreateClassEnumerator(kTestCategory, &monikers, 0) != S_OK)
        return names;
    CComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        CComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                          reinterpret_cast<void**>(&bag)))) {
            names << "<no storage>";
            continue;
        }
        VARIANT v;
        VariantInit(&v);
        // VT_BSTR is set before Read to ask for a string. VariantClear afterwards frees any string
        // Read put there.
        v.vt = VT_BSTR;
        names << (SUCCEEDED(bag->Read(L"FriendlyName", &v, nullptr))
                      ? QString::fromWCharArray(v.bstrVal)
                      : QStringLiteral("<no name>"));
        VariantClear(&v);
    }
    return names;
}

} // namespace

void TestCom::deviceEnumeratorWalksCategoryInInstallOrder()
{
    // The order second, first shows enumeration follows install order rather than name. The null
    // entry reads back as "<no name>".
    TestDevices devices({L"second", L"first", nullptr});
    CComPtr<ICreateDevEnum> devEnum;
    QCOMPARE(devEnum.CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    QCOMPARE(friendlyNames(devEnum), QStringList({"second", "first", "<no name>"}));

    CComPtr<IEnumMoniker> monikers;
    QCOMPARE(devEnum->CreateClassEnumerator(kTestCategory, &monikers, 0), S_OK);
    IMoniker* batch[4] = {};
    ULONG fetched = 0;
    // Asking for 4 of 3 monikers gives S_FALSE with fetched set to 3.
    QCOMPARE(monikers->Next(4, batch, &fetched), S_FALSE);
    QCOMPARE(fetched, 3u);
    CComPtr<IBaseFilter> filter;
    // Binding goes through the device's factory, which fails, so the error passes through and
    // filter stays null.
    QCOMPARE(batch[0]->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                    reinterpret_cast<void**>(&filter)),
             E_FAIL);
    QVERIFY(!filter);
    // The batch array holds raw pointers, so each fetched moniker is released by hand.
    for (ULONG i = 0; i < fetched; i++)
        batch[i]->Release();
}

void TestCom::emptyCategoryGivesSFalse()
{
    CComPtr<ICreateDevEnum> devEnum;
    QCOMPARE(devEnum.CoCreateInstance(CLSID_SystemDeviceEnum), S_OK);
    CComPtr<IEnumMoniker> monikers;
    // No TestDevices fixture is alive, so the category is empty: S_FALSE with monikers left null.
    QCOMPARE(devEnum->CreateClassEnumerator(kTestCategory, &monikers, 0), S_FALSE);
    QVERIFY(!monikers);
}

void TestCom::propertyBagWithoutFriendlyName()
{
    // storageFails makes BindToStorage fail for this device, which friendlyNames reports as "<no
    // storage>".
    TestDevices broken({L"broken"}, true);
    CComPtr<ICreateDevEnum> devEnum;
    devEnum.CoCreateInstance(CLSID_SystemDeviceEnum);
    QCOMPARE(friendlyNames(devEnum), QStringList({"<no storage>"}));
}

QTEST_GUILESS_MAIN(TestCom)
#include "tst_com.moc"
