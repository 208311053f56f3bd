// Connection points and their enumerators.
#include "OleDbEventStorage.h"

namespace {

// An enumerator over a snapshot; each item holds a counted reference.
template <class Intf, class Item, const IID& Iid>
class TEnumSnapshot : public TComObject, public Intf {
 public:
  explicit TEnumSnapshot(std::vector<Item> items) : FItems(std::move(items)) {
    for (Item& item : FItems) Unknown(item)->AddRef();
  }
  ~TEnumSnapshot() override {
    for (Item& item : FItems) Unknown(item)->Release();
  }
  ZIB_IUNKNOWN_METHODS
  ZIB_DECLARE_INTERFACES()

  STDMETHODIMP Next(ULONG count, Item* items, ULONG* fetched) override {
    return SafeCall([&] {
      if (!items || (count > 1 && !fetched)) OleError(E_POINTER);
      ULONG n = 0;
      for (; n < count && FPosition < FItems.size(); ++n, ++FPosition) {
        items[n] = FItems[FPosition];
        Unknown(items[n])->AddRef();
      }
      if (fetched) *fetched = n;
      return n == count ? S_OK : S_FALSE;
    });
  }
  STDMETHODIMP Skip(ULONG count) override {
    const size_t left = FItems.size() - FPosition;
    FPosition += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    FPosition = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(Intf** ppEnum) override {
    return SafeCall([&] {
      if (!ppEnum) OleError(E_POINTER);
      auto* clone = new TEnumSnapshot(FItems);
      clone->FPosition = FPosition;
      return clone->HandOut(Iid, reinterpret_cast<void**>(ppEnum));
    });
  }

 private:
  static IUnknown* Unknown(const CONNECTDATA& data) { return data.pUnk; }
  static IUnknown* Unknown(IConnectionPoint* point) { return point; }

  std::vector<Item> FItems;
  size_t FPosition = 0;
};

template <class Intf, class Item, const IID& Iid>
const TInterfaceTable& TEnumSnapshot<Intf, Item, Iid>::ClassInterfaces() {
  static constexpr TInterfaceEntry entries[] = {
      {&Iid, [](TComObject* o) -> void* { return static_cast<Intf*>(static_cast<TEnumSnapshot*>(o)); }},
  };
  static const TInterfaceTable table{entries, &TComObject::ClassInterfaces()};
  return table;
}

using TEnumConnections = TEnumSnapshot<IEnumConnections, CONNECTDATA, IID_IEnumConnections>;
using TEnumConnectionPoints = TEnumSnapshot<IEnumConnectionPoints, IConnectionPoint*, IID_IEnumConnectionPoints>;

template <class Intf>
void AddRefInto(Intf* object, Intf** out) {
  object->AddRef();
  *out = object;
}

}  // namespace

TOleDbConnectionPoint::TOleDbConnectionPoint(TOleDbEventStorage* container, REFIID iid, TOleDbConnectEvent onConnect)
    : FContainer(container), FIid(iid), FOnConnect(std::move(onConnect)) {
  ShareLifetime(container->Controller());
}

TOleDbConnectionPoint::~TOleDbConnectionPoint() {
  for (IUnknown* sink : FSinks)
    if (sink) sink->Release();
}

const TInterfaceTable& TOleDbConnectionPoint::ClassInterfaces() {
  static constexpr TInterfaceEntry entries[] = {
      ZIB_INTERFACE_ENTRY(TOleDbConnectionPoint, IConnectionPoint),
  };
  static const TInterfaceTable table{entries, &TComObject::ClassInterfaces()};
  return table;
}

HRESULT TOleDbConnectionPoint::GetConnectionInterface(IID* pIID) {
  return SafeCall([&] {
    if (!pIID) OleError(E_POINTER);
    *pIID = FIid;
  });
}

HRESULT TOleDbConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
  return SafeCall([&] {
    if (!ppCPC) OleError(E_POINTER);
    AddRefInto<IConnectionPointContainer>(FContainer, ppCPC);
  });
}

HRESULT TOleDbConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
  return SafeCall([&] {
    if (!pdwCookie) OleError(E_POINTER);
    *pdwCookie = 0;
    if (!pUnkSink) OleError(E_POINTER);
    void* sink = nullptr;
    if (FAILED(pUnkSink->QueryInterface(FIid, &sink)) || !sink) OleError(CONNECT_E_CANNOTCONNECT);
    size_t slot = 0;
    while (slot < FSinks.size() && FSinks[slot]) ++slot;
    if (slot == FSinks.size()) FSinks.push_back(nullptr);
    FSinks[slot] = static_cast<IUnknown*>(sink);
    if (FOnConnect) FOnConnect(slot, true);
    *pdwCookie = DWORD(slot + 1);
  });
}

HRESULT TOleDbConnectionPoint::Unadvise(DWORD dwCookie) {
  return SafeCall([&] {
    if (dwCookie == 0 || dwCookie > FSinks.size() || !FSinks[dwCookie - 1]) OleError(CONNECT_E_NOCONNECTION);
    const size_t slot = dwCookie - 1;
    if (FOnConnect) FOnConnect(slot, false);
    IUnknown* sink = FSinks[slot];
    FSinks[slot] = nullptr;
    sink->Release();
  });
}

HRESULT TOleDbConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
  return SafeCall([&] {
    if (!ppEnum) OleError(E_POINTER);
    *ppEnum = nullptr;
    std::vector<CONNECTDATA> connections;
    for (size_t slot = 0; slot < FSinks.size(); ++slot)
      if (FSinks[slot]) connections.push_back({FSinks[slot], DWORD(slot + 1)});
    return (new TEnumConnections(std::move(connections)))->HandOut(IID_IEnumConnections, reinterpret_cast<void**>(ppEnum));
  });
}

size_t TOleDbConnectionPoint::SinkCount() const {
  size_t count = 0;
  for (IUnknown* sink : FSinks) count += sink != nullptr;
  return count;
}

HRESULT TOleDbEventStorage::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
  return ComSafeCall([&] {
    if (!ppEnum) OleError(E_POINTER);
    *ppEnum = nullptr;
    std::vector<IConnectionPoint*> points;
    for (const auto& point : FPoints) points.push_back(point.get());
    return (new TEnumConnectionPoints(std::move(points)))
        ->HandOut(IID_IEnumConnectionPoints, reinterpret_cast<void**>(ppEnum));
  });
}

HRESULT TOleDbEventStorage::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  return ComSafeCall([&] {
    if (!ppCP) OleError(E_POINTER);
    *ppCP = nullptr;
    for (const auto& point : FPoints)
      if (point->Iid() == riid) return AddRefInto<IConnectionPoint>(point.get(), ppCP);
    OleError(CONNECT_E_NOCONNECTION);
  });
}

TOleDbConnectionPoint* TOleDbEventStorage::AddConnectionPoint(REFIID iid, TOleDbConnectEvent onConnect) {
  FPoints.push_back(std::make_unique<TOleDbConnectionPoint>(this, iid, std::move(onConnect)));
  return FPoints.back().get();
}
