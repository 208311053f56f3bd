// The InterBase back end: data source, session, result data, rowset, trace log.
#pragma once

#include "ZIBData.h"
#include "ZIBProvider.h"
#include "ZIBRowset.h"
#include "ZIBSession.h"
#include "ZIBTraceLog.h"
