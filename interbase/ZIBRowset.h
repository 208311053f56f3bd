// The rowset of the InterBase back end: a result read into memory, with
// bookmarks, scrolling, notifications and changes that stay in the rowset.
#pragma once

#include "OleDbProv.h"

class TZIBRowset : public TOleDbRowset {
 public:
  void InitProperties() override;
  // A new TZIBData on the data source's connection.
  IOleDbRowsetData* CreateRowsetData(TOleDbExecParams& execParams) override;
};

extern const TOleDbClassInfo TZIBRowsetClass;
