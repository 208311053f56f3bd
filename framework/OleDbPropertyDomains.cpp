// The property value domains: one table, walked by one check.
#include "OleDbPropertyDomains.h"

#include <array>

#include "OleDbVariant.h"

namespace {

enum class TDomainKind {
  OneOf,        // one of Values
  Flags,        // any combination of the bits of Values[0]
  NonNegative,  // zero or more
};

struct TPropertyDomain {
  const GUID* PropertySet;
  DBPROPID PropID;
  TDomainKind Kind;
  std::array<LONG, 4> Values;
  size_t Count;
};

constexpr TPropertyDomain Domains[] = {
    {&DBPROPSET_DBINIT, DBPROP_INIT_PROMPT, TDomainKind::OneOf,
     {DBPROMPT_PROMPT, DBPROMPT_COMPLETE, DBPROMPT_COMPLETEREQUIRED, DBPROMPT_NOPROMPT}, 4},
    {&DBPROPSET_DBINIT, DBPROP_INIT_TIMEOUT, TDomainKind::NonNegative, {}, 0},
    {&DBPROPSET_DBINIT, DBPROP_INIT_MODE, TDomainKind::Flags,
     {DB_MODE_READWRITE | DB_MODE_SHARE_EXCLUSIVE | DB_MODE_SHARE_DENY_NONE}, 1},
    {&DBPROPSET_ROWSET, DBPROP_COMMANDTIMEOUT, TDomainKind::NonNegative, {}, 0},
    {&DBPROPSET_ROWSET, DBPROP_MAXROWS, TDomainKind::NonNegative, {}, 0},
    {&DBPROPSET_ROWSET, DBPROP_UPDATABILITY, TDomainKind::Flags,
     {DBPROPVAL_UP_CHANGE | DBPROPVAL_UP_DELETE | DBPROPVAL_UP_INSERT}, 1},
    {&DBPROPSET_ROWSET, DBPROP_NOTIFICATIONGRANULARITY, TDomainKind::OneOf,
     {DBPROPVAL_NT_SINGLEROW, DBPROPVAL_NT_MULTIPLEROWS}, 2},
    {&DBPROPSET_ROWSET, DBPROP_ACCESSORDER, TDomainKind::OneOf,
     {DBPROPVAL_AO_SEQUENTIAL, DBPROPVAL_AO_SEQUENTIALSTORAGEOBJECTS, DBPROPVAL_AO_RANDOM}, 3},
};

bool InDomain(const TPropertyDomain& domain, LONG value) {
  switch (domain.Kind) {
    case TDomainKind::OneOf:
      for (size_t i = 0; i < domain.Count; ++i)
        if (domain.Values[i] == value) return true;
      return false;
    case TDomainKind::Flags: return (value & ~domain.Values[0]) == 0;
    case TDomainKind::NonNegative: return value >= 0;
  }
  return false;
}

}  // namespace

bool InPropertyDomain(REFGUID propertySet, DBPROPID propID, const VARIANT& value) {
  if (value.vt == VT_BOOL) return value.boolVal == VARIANT_TRUE || value.boolVal == VARIANT_FALSE;
  if (value.vt != VT_I2 && value.vt != VT_I4) return true;
  for (const TPropertyDomain& domain : Domains)
    if (domain.PropID == propID && *domain.PropertySet == propertySet) return InDomain(domain, VariantInteger(value));
  return true;
}
