// The catalogue of every OLE DB property the provider knows: set, identifier,
// description, flags, default options, value type and default value.
#pragma once

#include <span>

#include "OleDbVariant.h"
#include "oledb.h"

struct TPropertyRecord {
  const GUID* PropertySet;
  DBPROPID PropID;
  const char16_t* Description;
  DBPROPFLAGS Flags;      // the set's group flag, READ, and WRITE for read-write ones
  DBPROPOPTIONS Options;  // REQUIRED for the five mandatory rowset interfaces
  VARTYPE VarType;
  double Number;          // default of numeric, boolean, currency and date types
  const char16_t* Text;   // default of VT_BSTR (null: empty string)
};

std::span<const TPropertyRecord> PropertyCatalog();
// The record of (set, identifier), or null.
const TPropertyRecord* FindPropertyRecord(REFGUID propertySet, DBPROPID propID);
// The record's default as a variant of its type; "Unsupported property data type"
// for a type outside VT_I2, VT_I4, VT_I8, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BSTR, VT_BOOL, VT_UI1.
TOleVariant PropertyDefaultValue(const TPropertyRecord& record);

// The standard rowset group, in declaration order (data source, command, rowset).
std::span<const DBPROPID> RowsetGroupProperties();
