// Runtime object framework for in-process servers, one header per concern:
// the runtime's exceptions and the safecall wrapper, COM objects with
// per-class interface tables and aggregation, class factories, the server
// object that answers the four module entry points, and registry helpers.
#pragma once

#include "comobj/errors.h"
#include "comobj/factory.h"
#include "comobj/object.h"
#include "comobj/registry.h"
#include "comobj/server.h"
#include "zibexceptions.h"
