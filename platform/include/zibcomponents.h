// The runtime's object and owned-component classes, and the connection
// component: an owner frees the components it owns; setting Connected runs
// the connect or disconnect step between its Before and After events.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "wtypes.h"

class ZIB_EXPORT TObject {
 public:
  virtual ~TObject();
};

class TComponent;
using TNotifyEvent = std::function<void(TComponent& sender)>;

class ZIB_EXPORT TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& value) { FName = value; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }

 protected:
  // Frees every owned component, newest first. Derived destructors call it
  // while the owner is still whole, so owned components may still talk to it.
  void DestroyComponents();

 private:
  TComponent* FOwner;
  std::string FName;
  std::vector<TComponent*> FComponents;
};

// Setting Connected to the value it has does nothing.
class ZIB_EXPORT TCustomConnection : public TComponent {
 public:
  using TComponent::TComponent;
  ~TCustomConnection() override;

  bool Connected() { return GetConnected(); }
  void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  TNotifyEvent BeforeConnect;
  TNotifyEvent AfterConnect;
  TNotifyEvent BeforeDisconnect;
  TNotifyEvent AfterDisconnect;

 protected:
  virtual void DoConnect() {}
  virtual void DoDisconnect() {}
  virtual bool GetConnected() { return false; }
};
