// The client error number an action raises, for the client layer's tests.
#pragma once

#include "IBErrors.h"

// The SQLCode of the EIBClientError the action raises; -1 when it raises none.
template <typename F>
int ClientErrorOf(F&& action) {
  try {
    action();
  } catch (const EIBClientError& e) {
    return e.SQLCode;
  }
  return -1;
}
