// Property storage: declaring, single values, and the OLE DB get, set and
// information calls with their statuses.
#include "OleDbProperties.h"

#include <cstdio>

#include "OleDbErrors.h"
#include "OleDbMessages.h"
#include "OleDbPropertyCatalog.h"
#include "OleDbPropertyDomains.h"
#include "windows.h"
#include "ziboledb.h"
#include "zibtext.h"

namespace {

constexpr const GUID* SetTable[] = {
    &GUID_NULL,           &DBPROPSET_COLUMN, &DBPROPSET_DATASOURCE, &DBPROPSET_DATASOURCEINFO,
    &DBPROPSET_INDEX,     &DBPROPSET_DBINIT, &DBPROPSET_ROWSET,     &DBPROPSET_SESSION,
    &DBPROPSET_TABLE,     &DBPROPSET_PROPERTIESINERROR, &DBPROPSET_VIEW,
};
static_assert(std::size(SetTable) == 11);

struct TPropertyGroup {
  const GUID* Group;
  DBPROPFLAGS Mask;
};

constexpr TPropertyGroup Groups[] = {
    {&DBPROPSET_DATASOURCEALL, DBPROPFLAGS_DATASOURCE},
    {&DBPROPSET_DATASOURCEINFOALL, DBPROPFLAGS_DATASOURCEINFO},
    {&DBPROPSET_DBINITALL, DBPROPFLAGS_DBINIT},
    {&DBPROPSET_ROWSETALL, DBPROPFLAGS_ROWSET},
    {&DBPROPSET_SESSIONALL, DBPROPFLAGS_SESSION},
};

const TPropertyGroup* FindGroup(REFGUID guid) {
  for (const TPropertyGroup& group : Groups)
    if (*group.Group == guid) return &group;
  return nullptr;
}

char16_t FoldCase(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
  return c;
}

bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

bool IsI2OrI4(VARTYPE vt) { return vt == VT_I2 || vt == VT_I4; }

bool InValidValues(const TOleVariant& validValues, const VARIANT& value) {
  if (validValues.vt != (VT_ARRAY | VT_VARIANT) || !validValues.parray) return true;
  SAFEARRAY* array = validValues.parray;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) return false;
  bool found = false;
  const auto* elements = static_cast<const VARIANT*>(data);
  for (ULONG i = 0; i < array->rgsabound[0].cElements && !found; ++i) found = VariantSameValue(elements[i], value);
  SafeArrayUnaccessData(array);
  return found;
}

void TraceNotSupported(DBPROPID propID) { OutputDebugStringA(PropertyNotSupportedText(propID).c_str()); }

// The result of an operation over many properties.
HRESULT ArrayResult(size_t total, size_t failed, bool requiredFailed, bool failOnRequired) {
  if (total == 0) return S_OK;
  if (failOnRequired && requiredFailed) return DB_E_ERRORSOCCURRED;
  return zib::ErrorsOccurredResult(failed, total);
}

std::string KeyText(const VARIANT& key) {
  if (IsI2OrI4(key.vt)) return std::to_string(VariantInteger(key));
  return zib::Utf16ToUtf8(VariantText(key));
}

}  // namespace

const GUID& PropertySetGUID(BYTE index) { return index < std::size(SetTable) ? *SetTable[index] : GUID_NULL; }

BYTE PropertySetIndex(REFGUID setGUID) {
  for (BYTE i = 1; i < std::size(SetTable); ++i)
    if (*SetTable[i] == setGUID) return i;
  return psNone;
}

std::string PropertyNotSupportedText(DBPROPID propID) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", propID);
  return OleDbMessage(omPropertyNotSupported, {hex});
}

TOleVariant ReportedValue(const TOleDbProperty& property) {
  if (property.Value.vt == property.DefaultValue.vt && VariantSameValue(property.Value, property.DefaultValue))
    return TOleVariant();
  return property.Value;
}

void FreePropertySets(ULONG count, DBPROPSET* sets) {
  if (!sets) return;
  for (ULONG i = 0; i < count; ++i) {
    for (ULONG j = 0; j < sets[i].cProperties && sets[i].rgProperties; ++j) VariantClear(&sets[i].rgProperties[j].vValue);
    CoTaskMemFree(sets[i].rgProperties);
  }
  CoTaskMemFree(sets);
}

// ---- Sets ------------------------------------------------------------------------

TOleDbPropertySet::TOleDbPropertySet(TOleDbPropertySets* owner, REFGUID setGUID)
    : SetGUID(setGUID), SetIndex(PropertySetIndex(setGUID)), Owner(owner) {}

TOleDbProperty* TOleDbPropertySet::Find(DBPROPID propID) const {
  for (const auto& property : Properties)
    if (property->PropID == propID) return property.get();
  return nullptr;
}

TOleDbProperty* TOleDbPropertySet::FindByDescription(std::u16string_view description) const {
  for (const auto& property : Properties)
    if (SameTextIgnoringCase(property->Description, description)) return property.get();
  return nullptr;
}

TOleDbProperty* TOleDbPropertySet::Add(std::unique_ptr<TOleDbProperty> property) {
  property->Owner = this;
  Properties.push_back(std::move(property));
  return Properties.back().get();
}

TOleDbPropertySet* TOleDbPropertySets::Find(REFGUID setGUID) const {
  for (const auto& set : Sets)
    if (set->SetGUID == setGUID) return set.get();
  return nullptr;
}

TOleDbPropertySet* TOleDbPropertySets::GetOrAdd(REFGUID setGUID) {
  if (TOleDbPropertySet* set = Find(setGUID)) return set;
  Sets.push_back(std::make_unique<TOleDbPropertySet>(this, setGUID));
  return Sets.back().get();
}

// ---- Storage: declaring and single values --------------------------------------------

TOleDbPropertyStorage::TOleDbPropertyStorage(std::unique_ptr<TOleDbPropertySets> sets) : FSets(std::move(sets)) {
  if (!FSets) OleDbError(E_FAIL, OleDbMessage(omPropertySetsUndefined));
}

TOleDbProperty* TOleDbPropertyStorage::DeclareProperty(TOleDbPropertySet* set, DBPROPID propID, bool keepDefault) {
  const TPropertyRecord* record = FindPropertyRecord(set->SetGUID, propID);
  if (!record) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", propID);
    OleDbError(E_FAIL, OleDbMessage(omPropertyDefaultUndefined, {hex}));
  }
  TOleVariant value = PropertyDefaultValue(*record);
  TOleDbProperty* property = set->Find(propID);
  if (!property) property = set->Add(std::make_unique<TOleDbProperty>());
  property->Description = record->Description;
  property->PropID = propID;
  property->Flags = record->Flags;
  property->Options = record->Options;
  property->VarType = record->VarType;
  property->ValidValues.Clear();
  property->DefaultValue.Clear();
  if (keepDefault) property->DefaultValue = value;
  property->Value = std::move(value);
  return property;
}

TOleDbProperty* TOleDbPropertyStorage::DeclareCustomProperty(TOleDbPropertySet* set, DBPROPID propID,
                                                             std::u16string_view description, DBPROPFLAGS flags,
                                                             DBPROPOPTIONS options, VARTYPE varType,
                                                             const VARIANT& validValues, const VARIANT& value) {
  TOleDbProperty* property = set->Find(propID);
  if (!property) property = set->Add(std::make_unique<TOleDbProperty>());
  property->Description = description;
  property->PropID = propID;
  property->Flags = flags;
  property->Options = options;
  property->VarType = varType;
  property->ValidValues = validValues;
  property->DefaultValue.Clear();
  property->Value = value;
  return property;
}

void TOleDbPropertyStorage::SetPropertyValue(TOleDbProperty* property, const VARIANT& value, TRequired required) {
  property->Value = value;
  if (required == TRequired::Set) property->Flags |= DBPROPFLAGS_REQUIRED;
  if (required == TRequired::Clear) property->Flags &= ~static_cast<DBPROPFLAGS>(DBPROPFLAGS_REQUIRED);
}

namespace {

TOleDbProperty* FindByKey(const TOleDbPropertySet* set, const VARIANT& key) {
  if (!set) return nullptr;
  if (IsI2OrI4(key.vt)) return set->Find(static_cast<DBPROPID>(VariantInteger(key)));
  if (key.vt == VT_BSTR) return set->FindByDescription(VariantText(key));
  return nullptr;
}

}  // namespace

bool TOleDbPropertyStorage::GetValue(REFGUID setGUID, const VARIANT& key, VARIANT* value) const {
  TOleDbProperty* property = FindByKey(FSets->Find(setGUID), key);
  if (!property) return false;
  OleDbCheck(VariantCopy(value, &property->Value));
  return true;
}

bool TOleDbPropertyStorage::SetValue(REFGUID setGUID, const VARIANT& key, const VARIANT& value) {
  TOleDbProperty* property = FindByKey(FSets->Find(setGUID), key);
  if (!property) return false;
  property->Value = value;
  return true;
}

TOleVariant TOleDbPropertyStorage::GetValueOrRaise(BYTE setIndex, const VARIANT& key) const {
  TOleVariant value;
  if (!GetValue(setIndex, key, &value)) OleDbError(E_FAIL, OleDbMessage(omPropertyNotSupported, {KeyText(key)}));
  return value;
}

TOleVariant TOleDbPropertyStorage::GetValueOrRaise(BYTE setIndex, DBPROPID propID) const {
  return GetValueOrRaise(setIndex, TOleVariant::FromI4(static_cast<LONG>(propID)));
}

TOleVariant TOleDbPropertyStorage::GetValueOrRaise(BYTE setIndex, std::u16string_view description) const {
  return GetValueOrRaise(setIndex, TOleVariant::FromText(description));
}

void TOleDbPropertyStorage::SetValueOrRaise(BYTE setIndex, const VARIANT& key, const VARIANT& value) {
  if (!SetValue(setIndex, key, value)) OleDbError(E_FAIL, OleDbMessage(omPropertyNotSupported, {KeyText(key)}));
}

void TOleDbPropertyStorage::SetValueOrRaise(BYTE setIndex, DBPROPID propID, const VARIANT& value) {
  SetValueOrRaise(setIndex, TOleVariant::FromI4(static_cast<LONG>(propID)), value);
}

void TOleDbPropertyStorage::SetAllStates(BYTE state) {
  for (const auto& set : FSets->Sets) set->SetState = state;
}

void TOleDbPropertyStorage::InstallCheckHook(const TPropertyCheck& hook) {
  for (const auto& set : FSets->Sets)
    for (const auto& property : set->Properties) property->CheckValue = hook;
}

// ---- Storage: consumer calls ------------------------------------------------------------

namespace {

void ValidateIDSets(ULONG count, const DBPROPIDSET idSets[]) {
  if (count && !idSets) OleDbError(E_INVALIDARG);
  for (ULONG i = 0; i < count; ++i)
    if (idSets[i].cPropertyIDs && !idSets[i].rgPropertyIDs) OleDbError(E_INVALIDARG);
  // Group sets ask for whole groups: mixed with plain sets, in any order, the
  // request is invalid.
  ULONG groups = 0;
  for (ULONG i = 0; i < count; ++i) groups += FindGroup(idSets[i].guidPropertySet) != nullptr;
  if (groups != 0 && groups != count) OleDbError(E_INVALIDARG);
}

}  // namespace

void TOleDbPropertyStorage::ValidateInfoIDSets(ULONG count, const DBPROPIDSET idSets[]) { ValidateIDSets(count, idSets); }

void TOleDbPropertyStorage::ValidateGetIDSets(ULONG count, const DBPROPIDSET idSets[]) {
  ValidateIDSets(count, idSets);
  for (ULONG i = 0; i < count; ++i) {
    if (idSets[i].guidPropertySet != DBPROPSET_PROPERTIESINERROR) continue;
    if (idSets[i].cPropertyIDs != 0 || idSets[i].rgPropertyIDs != nullptr || count != 1) OleDbError(E_INVALIDARG);
  }
}

void TOleDbPropertyStorage::ValidateSetSets(ULONG count, const DBPROPSET sets[]) {
  if (count && !sets) OleDbError(E_INVALIDARG);
  for (ULONG i = 0; i < count; ++i)
    if (sets[i].cProperties && !sets[i].rgProperties) OleDbError(E_INVALIDARG);
}

// One set to report: a chosen existing set, or a set the consumer named.
struct TOleDbPropertyStorage::TReportEntry {
  GUID Guid;
  TOleDbPropertySet* Set;
  bool Chosen;
  const DBPROPID* Ids;
  ULONG IdCount;
};

std::vector<TOleDbPropertyStorage::TReportEntry> TOleDbPropertyStorage::ChooseSets(ULONG count,
                                                                                   const DBPROPIDSET idSets[],
                                                                                   bool forGet,
                                                                                   HRESULT& result) const {
  std::vector<TReportEntry> entries;
  result = S_OK;
  auto visible = [](const TOleDbPropertySet& set) {
    return set.SetState != ssNotAvailable && !set.Properties.empty() && set.SetGUID != DBPROPSET_PROPERTIESINERROR;
  };
  if (count == 0) {
    for (const auto& set : FSets->Sets)
      if (visible(*set)) entries.push_back({set->SetGUID, set.get(), true, nullptr, 0});
    if (entries.empty()) result = DB_E_ERRORSOCCURRED;
    return entries;
  }
  if (forGet && idSets[0].guidPropertySet == DBPROPSET_PROPERTIESINERROR) {
    TOleDbPropertySet* set = FSets->Find(DBPROPSET_PROPERTIESINERROR);
    if (!set) {
      result = DB_E_ERRORSOCCURRED;
    } else {
      entries.push_back({set->SetGUID, set, true, nullptr, 0});
    }
    return entries;
  }
  if (FindGroup(idSets[0].guidPropertySet)) {
    for (ULONG i = 0; i < count; ++i) {
      DBPROPFLAGS mask = FindGroup(idSets[i].guidPropertySet)->Mask;
      for (const auto& set : FSets->Sets)
        if (visible(*set) && (set->Properties.front()->Flags & mask))
          entries.push_back({set->SetGUID, set.get(), true, nullptr, 0});
    }
    return entries;
  }
  for (ULONG i = 0; i < count; ++i)
    entries.push_back({idSets[i].guidPropertySet, FSets->Find(idSets[i].guidPropertySet), false,
                       idSets[i].rgPropertyIDs, idSets[i].cPropertyIDs});
  return entries;
}

TOleDbProperty* TOleDbPropertyStorage::Supported(REFGUID setGUID, DBPROPID propID) const {
  TOleDbPropertySet* set = FSets->Find(setGUID);
  if (!set || set->SetState == ssNotAvailable) return nullptr;
  return set->Find(propID);
}

namespace {

// The identifiers reported for one entry: the named ones, or all of the set's.
template <class Entry>
std::vector<DBPROPID> ReportedIDs(const Entry& entry) {
  std::vector<DBPROPID> ids;
  if (entry.IdCount == 0) {
    if (entry.Set)
      for (const auto& property : entry.Set->Properties) ids.push_back(property->PropID);
  } else {
    ids.assign(entry.Ids, entry.Ids + entry.IdCount);
  }
  return ids;
}

}  // namespace

HRESULT TOleDbPropertyStorage::GetProperties(ULONG count, const DBPROPIDSET idSets[], ULONG* setCount,
                                             DBPROPSET** sets) {
  if (setCount) *setCount = 0;
  if (sets) *sets = nullptr;
  if (!setCount || !sets) OleDbError(E_INVALIDARG);
  ValidateGetIDSets(count, idSets);
  HRESULT chosen;
  std::vector<TReportEntry> entries = ChooseSets(count, idSets, true, chosen);
  if (FAILED(chosen)) return chosen;
  if (entries.empty()) return S_OK;

  DBPROPSET* out = OleDbTaskMemAllocArray<DBPROPSET>(entries.size());
  ULONG filled = 0;
  size_t requested = 0, failed = 0;
  bool anyRequestedSet = false;
  try {
    for (const TReportEntry& entry : entries) {
      DBPROPSET& target = out[filled++];
      target.guidPropertySet = entry.Guid;
      std::vector<DBPROPID> ids = ReportedIDs(entry);
      if (!entry.Chosen) anyRequestedSet = true;
      if (ids.empty()) continue;
      target.rgProperties = OleDbTaskMemAllocArray<DBPROP>(ids.size());
      target.cProperties = static_cast<ULONG>(ids.size());
      for (ULONG j = 0; j < ids.size(); ++j) {
        DBPROP& prop = target.rgProperties[j];
        prop.dwPropertyID = ids[j];
        prop.colid = DB_NULLID;
        VariantInit(&prop.vValue);
        TOleDbProperty* property = Supported(entry.Guid, ids[j]);
        if (!entry.Chosen) ++requested;
        if (!property) {
          prop.dwStatus = DBPROPSTATUS_NOTSUPPORTED;
          TraceNotSupported(ids[j]);
          if (!entry.Chosen) ++failed;
          continue;
        }
        prop.dwOptions = property->Options;
        const auto* error = dynamic_cast<const TOleDbErrorProperty*>(property);
        prop.dwStatus = error ? error->Status : DBPROPSTATUS_OK;
        ReportedValue(*property).Detach(&prop.vValue);
      }
    }
  } catch (...) {
    FreePropertySets(filled, out);
    throw;
  }
  *setCount = filled;
  *sets = out;
  if (!anyRequestedSet) return S_OK;
  return zib::ErrorsOccurredResult(failed, requested);
}

HRESULT TOleDbPropertyStorage::GetPropertyInfo(ULONG count, const DBPROPIDSET idSets[], ULONG* infoCount,
                                               DBPROPINFOSET** infoSets, OLECHAR** descriptions) {
  if (infoCount) *infoCount = 0;
  if (infoSets) *infoSets = nullptr;
  if (descriptions) *descriptions = nullptr;
  if (!infoCount || !infoSets) OleDbError(E_INVALIDARG);
  ValidateInfoIDSets(count, idSets);
  HRESULT chosen;
  std::vector<TReportEntry> entries = ChooseSets(count, idSets, false, chosen);
  if (FAILED(chosen)) return chosen;
  if (entries.empty()) return S_OK;

  // Descriptions of every reported identifier that its set holds, in one block.
  std::vector<std::vector<DBPROPID>> idLists;
  size_t blockChars = 0;
  for (const TReportEntry& entry : entries) {
    idLists.push_back(ReportedIDs(entry));
    if (!descriptions || !entry.Set) continue;
    for (DBPROPID id : idLists.back())
      if (TOleDbProperty* holder = entry.Set->Find(id); holder && !holder->Description.empty())
        blockChars += holder->Description.size() + 1;
  }

  DBPROPINFOSET* out = OleDbTaskMemAllocArray<DBPROPINFOSET>(entries.size());
  OLECHAR* block = nullptr;
  ULONG filled = 0;
  size_t requested = 0, failed = 0;
  bool anyRequestedSet = false;
  auto release = [&] {
    for (ULONG i = 0; i < filled; ++i) {
      for (ULONG j = 0; j < out[i].cPropertyInfos; ++j) VariantClear(&out[i].rgPropertyInfos[j].vValues);
      CoTaskMemFree(out[i].rgPropertyInfos);
    }
    CoTaskMemFree(out);
    CoTaskMemFree(block);
  };
  try {
    if (blockChars) block = OleDbTaskMemAllocArray<OLECHAR>(blockChars);
    OLECHAR* next = block;
    for (size_t e = 0; e < entries.size(); ++e) {
      const TReportEntry& entry = entries[e];
      const std::vector<DBPROPID>& ids = idLists[e];
      DBPROPINFOSET& target = out[filled++];
      target.guidPropertySet = entry.Guid;
      if (!entry.Chosen) anyRequestedSet = true;
      if (ids.empty()) continue;
      target.rgPropertyInfos = OleDbTaskMemAllocArray<DBPROPINFO>(ids.size());
      target.cPropertyInfos = static_cast<ULONG>(ids.size());
      for (ULONG j = 0; j < ids.size(); ++j) {
        DBPROPINFO& info = target.rgPropertyInfos[j];
        info.dwPropertyID = ids[j];
        VariantInit(&info.vValues);
        if (block && entry.Set) {
          if (TOleDbProperty* holder = entry.Set->Find(ids[j]); holder && !holder->Description.empty()) {
            info.pwszDescription = next;
            next = std::copy(holder->Description.begin(), holder->Description.end(), next);
            *next++ = 0;
          }
        }
        TOleDbProperty* property = Supported(entry.Guid, ids[j]);
        if (!entry.Chosen) ++requested;
        if (!property) {
          info.dwFlags = DBPROPFLAGS_NOTSUPPORTED;
          info.vtType = VT_EMPTY;
          if (!entry.Chosen) ++failed;
          continue;
        }
        info.dwFlags = property->Flags;
        info.vtType = property->VarType;
        OleDbCheck(VariantCopy(&info.vValues, &property->ValidValues));
      }
    }
  } catch (...) {
    release();
    throw;
  }
  *infoCount = filled;
  *infoSets = out;
  if (descriptions) *descriptions = block;
  else CoTaskMemFree(block);
  if (!anyRequestedSet) return S_OK;
  return zib::ErrorsOccurredResult(failed, requested);
}

bool TOleDbPropertyStorage::CheckAndStore(TOleDbProperty* property, const VARIANT& value, DBPROPSTATUS& status) {
  bool empty = value.vt == VT_EMPTY;
  if (!empty) {
    bool typeMatches = value.vt == property->VarType || (IsI2OrI4(value.vt) && IsI2OrI4(property->VarType));
    if (!typeMatches || !InValidValues(property->ValidValues, value) ||
        !InPropertyDomain(property->Owner->SetGUID, property->PropID, value)) {
      status = DBPROPSTATUS_BADVALUE;
      return false;
    }
  }
  bool readOnly = !(property->Flags & DBPROPFLAGS_WRITE) || property->Owner->SetState == ssReadOnly;
  if (readOnly) {
    // A read-only property keeps its value; VT_EMPTY may only "restore" the
    // value it already has.
    bool changes = empty ? !property->Value.IsEmpty() && !(property->Value.vt == property->DefaultValue.vt &&
                                                           VariantSameValue(property->Value, property->DefaultValue))
                         : !VariantSameValue(value, property->Value);
    if (changes) {
      status = DBPROPSTATUS_NOTSETTABLE;
      return false;
    }
  }
  if (!empty && property->CheckValue) {
    DBPROPSTATUS hookStatus = DBPROPSTATUS_OK;
    property->CheckValue(property, value, hookStatus);
    status = hookStatus;
    if (hookStatus != DBPROPSTATUS_OK) return false;
  }
  if (!empty) {
    property->Value = value;
  } else if (!property->Value.IsEmpty()) {
    property->Value = property->DefaultValue;
  }
  status = DBPROPSTATUS_OK;
  return true;
}

HRESULT TOleDbPropertyStorage::SetProperties(ULONG count, DBPROPSET sets[], bool failOnRequired) {
  ValidateSetSets(count, sets);
  size_t total = 0, failed = 0;
  bool requiredFailed = false;
  for (ULONG i = 0; i < count; ++i) {
    for (ULONG j = 0; j < sets[i].cProperties; ++j) {
      DBPROP& prop = sets[i].rgProperties[j];
      ++total;
      bool required = prop.dwOptions == DBPROPOPTIONS_REQUIRED;
      TOleDbProperty* property = Supported(sets[i].guidPropertySet, prop.dwPropertyID);
      bool ok;
      if (!property) {
        prop.dwStatus = DBPROPSTATUS_NOTSUPPORTED;
        TraceNotSupported(prop.dwPropertyID);
        ok = false;
      } else if (prop.dwOptions != DBPROPOPTIONS_REQUIRED && prop.dwOptions != DBPROPOPTIONS_OPTIONAL) {
        prop.dwStatus = DBPROPSTATUS_BADOPTION;
        ok = false;
      } else {
        DBPROPSTATUS status = DBPROPSTATUS_OK;
        ok = CheckAndStore(property, prop.vValue, status);
        prop.dwStatus = status;
      }
      if (!ok) {
        ++failed;
        if (required) requiredFailed = true;
      }
    }
  }
  return ArrayResult(total, failed, requiredFailed, failOnRequired);
}

HRESULT TOleDbPropertyStorage::ApplyProperties(TOleDbPropertySets& source, bool failOnRequired) {
  TOleDbPropertySet* errors = source.GetOrAdd(DBPROPSET_PROPERTIESINERROR);
  errors->Properties.clear();
  auto addError = [errors](const TOleDbProperty& property, DBPROPSTATUS status) {
    auto copy = std::make_unique<TOleDbErrorProperty>();
    copy->Description = property.Description;
    copy->PropID = property.PropID;
    copy->Flags = property.Flags;
    copy->VarType = property.VarType;
    copy->ValidValues = property.ValidValues;
    copy->Value = property.Value;
    copy->DefaultValue = property.DefaultValue;
    copy->Options = property.Options;
    copy->Status = status;
    errors->Add(std::move(copy));
  };
  size_t total = 0, failed = 0;
  bool requiredFailed = false;
  for (const auto& set : source.Sets) {
    if (set.get() == errors) continue;
    for (const auto& property : set->Properties) {
      ++total;
      TOleDbProperty* target = Supported(set->SetGUID, property->PropID);
      DBPROPSTATUS status = DBPROPSTATUS_NOTSUPPORTED;
      bool ok = false;
      if (target) {
        TOleVariant value = ReportedValue(*property);
        ok = CheckAndStore(target, value, status);
      }
      if (!ok) {
        addError(*property, status);
        ++failed;
        if (property->Options == DBPROPOPTIONS_REQUIRED) requiredFailed = true;
      }
    }
  }
  return ArrayResult(total, failed, requiredFailed, failOnRequired);
}
