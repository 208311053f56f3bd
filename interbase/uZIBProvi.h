// The InterBase back end: data source, session, command, trace log.
#pragma once

#include "ZIBCommand.h"
#include "ZIBProvider.h"
#include "ZIBSession.h"
#include "ZIBTraceLog.h"
