// The InterBase back end: data source, session, command, result data, rowset, trace log.
#pragma once

#include "ZIBCommand.h"
#include "ZIBData.h"
#include "ZIBProvider.h"
#include "ZIBRowset.h"
#include "ZIBSession.h"
#include "ZIBTraceLog.h"
