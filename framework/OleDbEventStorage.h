// Connection points: a container that an object owns and exposes, and
// multi-sink points whose cookies name stable slots in their sink lists.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "comobj.h"
#include "ocidl.h"

class TOleDbEventStorage;

// Told when a sink enters (connecting true) or leaves a slot.
using TOleDbConnectEvent = std::function<void(size_t slot, bool connecting)>;

// Counted through the container's controller, so the controller lives while
// a consumer holds a point.
class TOleDbConnectionPoint : public TComObject, public IConnectionPoint {
 public:
  TOleDbConnectionPoint(TOleDbEventStorage* container, REFIID iid, TOleDbConnectEvent onConnect);
  ~TOleDbConnectionPoint() override;
  ZIB_IUNKNOWN_METHODS
  ZIB_DECLARE_INTERFACES()

  STDMETHODIMP GetConnectionInterface(IID* pIID) override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
  // The cookie is the slot number counted from 1; the first empty slot is reused.
  STDMETHODIMP Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
  // Leaves the slot empty, so that the other slots keep their numbers.
  STDMETHODIMP Unadvise(DWORD dwCookie) override;
  STDMETHODIMP EnumConnections(IEnumConnections** ppEnum) override;

  REFIID Iid() const { return FIid; }
  // Slots, empty ones included; each sink is held as the point's interface.
  size_t SlotCount() const { return FSinks.size(); }
  IUnknown* SinkAt(size_t slot) const { return FSinks[slot]; }
  size_t SinkCount() const;

 private:
  TOleDbEventStorage* FContainer;
  IID FIid;
  TOleDbConnectEvent FOnConnect;
  std::vector<IUnknown*> FSinks;
};

// The container; its IUnknown is the controller's.
class TOleDbEventStorage : public TDelegatedInterface<IConnectionPointContainer> {
 public:
  explicit TOleDbEventStorage(IUnknown* controller) : TDelegatedInterface(controller) {}
  virtual ~TOleDbEventStorage() = default;
  TOleDbEventStorage(const TOleDbEventStorage&) = delete;
  TOleDbEventStorage& operator=(const TOleDbEventStorage&) = delete;

  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
  STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

  IUnknown* Controller() const { return ControllerObject(); }
  TOleDbConnectionPoint* AddConnectionPoint(REFIID iid, TOleDbConnectEvent onConnect);

 private:
  std::vector<std::unique_ptr<TOleDbConnectionPoint>> FPoints;
};
