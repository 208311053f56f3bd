// Command parameters and their storage.
#include "OleDbParameters.h"

#include <algorithm>
#include <cstring>

#include "OleDbAccessors.h"
#include "OleDbDataConvert.h"
#include "OleDbErrors.h"
#include "OleDbMessages.h"
#include "OleDbTypeNames.h"
#include "zibtypesizes.h"
#include "oledberr.h"
#include "ziboledb.h"
#include "zibtext.h"

namespace {

// Consumer buffers carry no alignment promise.
template <class T>
T LoadAt(const BYTE* base, DBBYTEOFFSET offset) {
  // Copying through memcpy reads a value at any offset without relying on alignment; T must be
  // trivially copyable.
  T value;
  std::memcpy(&value, base + offset, sizeof(T));
  return value;
}

template <class T>
void StoreAt(BYTE* base, DBBYTEOFFSET offset, const T& value) {
  // The write counterpart of LoadAt, equally indifferent to the alignment of the offset.
  std::memcpy(base + offset, &value, sizeof(T));
}

// The size a consumer gives becomes bytes: characters of DBTYPE_WSTR count twice.
ULONG StorageSize(DBTYPE type, DBLENGTH size) {
  // For example, a DBTYPE_WSTR size of 10 characters becomes 20 bytes, while a DBTYPE_STR size of
  // 10 stays 10.
  const DBLENGTH bytes = type == DBTYPE_WSTR ? size * 2 : size;
  // Sizes too big for a ULONG saturate at its maximum rather than wrapping to a small number.
  return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : ULONG(bytes);
}

// A null name becomes the empty string, which the rest of this code treats as an unnamed
// parameter.
std::string NameOf(const OLECHAR* name) { return name ? zib::Utf16ToUtf8(name) : std::string(); }

}  // namespace

// ---- TOleDbParameter --------------------------------------------------------------

DB_UPARAMS TOleDbParameter::Ordinal() const { return FOwner->IndexOf(this) + 1; }

void TOleDbParameter::SetTypeAndSize(DBTYPE type, ULONG size) {
  Type = type;
  // When DBTypeFixedSize reports a positive size, the given size is ignored, so a fixed type given
  // 100 keeps its own size.
  const int32_t fixed = DBTypeFixedSize(type);
  Size = fixed > 0 ? ULONG(fixed) : size;
}

// ---- TOleDbParameters -------------------------------------------------------------

TOleDbParameter* TOleDbParameters::Add(const std::string& name, DBTYPE type, BYTE precision, BYTE scale,
                                       DBPARAMFLAGS flags, ULONG size) {
  // The parameter keeps this collection as its owner so that Ordinal can find its position.
  auto parameter = std::make_unique<TOleDbParameter>(this);
  parameter->Name = name;
  parameter->SetTypeAndSize(type, size);
  parameter->Precision = precision;
  parameter->Scale = scale;
  parameter->Flags = flags;
  FItems.push_back(std::move(parameter));
  // The collection owns the parameter; the returned pointer stays valid until it is removed or the
  // collection is cleared.
  return FItems.back().get();
}

void TOleDbParameters::Remove(TOleDbParameter* parameter) {
  const size_t index = IndexOf(parameter);
  // IndexOf returns Count() for a pointer not held here, including null, so such a call changes
  // nothing. Erasing destroys the parameter and shifts the ordinals of all that follow down by
  // one.
  if (index < FItems.size()) FItems.erase(FItems.begin() + std::ptrdiff_t(index));
}

TOleDbParameter* TOleDbParameters::ByName(const std::string& name) const {
  // First match wins, so with duplicate names the earlier parameter is found. Only ASCII letters
  // compare without case.
  for (const auto& item : FItems)
    if (zib::EqualsIgnoringAsciiCase(item->Name, name)) return item.get();
  return nullptr;
}

TOleDbParameter* TOleDbParameters::ByOrdinal(DB_UPARAMS ordinal) const {
  // Ordinals are one-based: 0, and anything past Count(), yields null.
  return ordinal >= 1 && ordinal <= FItems.size() ? FItems[ordinal - 1].get() : nullptr;
}

size_t TOleDbParameters::IndexOf(const TOleDbParameter* parameter) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == parameter) return i;
  // Count() signals absence, which Remove and Ordinal depend on.
  return FItems.size();
}

// ---- TOleDbParameterStorage --------------------------------------------------------

TOleDbParameterStorage::TOleDbParameterStorage(std::unique_ptr<TOleDbParameters> parameters, TCanBuild canBuild,
                                               TBuild build)
    : FParameters(std::move(parameters)), FCanBuild(std::move(canBuild)), FBuild(std::move(build)) {
  // A storage never exists without a collection, so later members dereference FParameters without
  // checking it.
  if (!FParameters) OleDbError(E_FAIL, OleDbMessage(omParametersUndefined));
}

void TOleDbParameterStorage::GetParameterInfo(DB_UPARAMS* pcParams, DBPARAMINFO** prgParamInfo,
                                              OLECHAR** ppNamesBuffer) {
  // Outputs are reset first, so the consumer sees zero and nulls whatever failure follows.
  if (pcParams) *pcParams = 0;
  if (prgParamInfo) *prgParamInfo = nullptr;
  if (ppNamesBuffer) *ppNamesBuffer = nullptr;
  // Only the names buffer is optional.
  if (!pcParams || !prgParamInfo) OleDbError(E_INVALIDARG);
  // A collection never defined, or cleared by SetParameterInfo, is derived from the command on
  // first request. Without a way to derive it, the result is DB_E_PARAMUNAVAILABLE.
  if (FInfoState != isDefined) {
    if (!FCanBuild || !FCanBuild() || !FBuild) OleDbError(DB_E_PARAMUNAVAILABLE);
    FBuild();
    FInfoState = isDefined;
  }
  const size_t count = FParameters->Count();
  // No parameters: the call returns with zero and nulls and allocates nothing.
  if (count == 0) return;

  std::vector<std::u16string> names(count);
  size_t namesUnits = 0;
  for (size_t i = 0; i < count; ++i) {
    names[i] = zib::Utf8ToUtf16(FParameters->Item(i)->Name);
    // Unnamed parameters take no room; each named one reserves one unit beyond its characters. For
    // example, names "a", "" and "bc" need 2 + 0 + 3 = 5 units.
    if (!names[i].empty()) namesUnits += names[i].size() + 1;
  }
  auto* info = OleDbTaskMemAllocArray<DBPARAMINFO>(count);
  OLECHAR* namesBuffer = nullptr;
  if (ppNamesBuffer && namesUnits > 0) {
    try {
      // If this allocation throws, the info array is freed first so the failed call leaks nothing.
      namesBuffer = OleDbTaskMemAllocArray<OLECHAR>(namesUnits);
    } catch (...) {
      OleDbTaskMemFree(info);
      throw;
    }
  }
  OLECHAR* nextName = namesBuffer;
  for (size_t i = 0; i < count; ++i) {
    const TOleDbParameter& parameter = *FParameters->Item(i);
    DBPARAMINFO& entry = info[i];
    entry.dwFlags = parameter.Flags;
    entry.iOrdinal = i + 1;
    entry.pTypeInfo = nullptr;
    // Long parameters report the maximum DBLENGTH. DBTYPE_WSTR sizes are stored in bytes and
    // reported in characters, so 20 bytes becomes 10.
    entry.ulParamSize = (parameter.Flags & DBPARAMFLAGS_ISLONG) ? ~DBLENGTH(0)
                        : parameter.Type == DBTYPE_WSTR         ? parameter.Size / 2
                                                                : parameter.Size;
    entry.wType = parameter.Type;
    entry.bPrecision = parameter.Precision;
    entry.bScale = parameter.Scale;
    // Only named parameters, and only when a names buffer was asked for, get a pointer into the
    // shared buffer; each name starts after the previous one's reserved unit.
    if (namesBuffer && !names[i].empty()) {
      std::memcpy(nextName, names[i].data(), names[i].size() * sizeof(OLECHAR));
      entry.pwszName = nextName;
      nextName += names[i].size() + 1;
    }
  }
  *prgParamInfo = info;
  // Without ppNamesBuffer no buffer was allocated, so there is nothing to hand over.
  if (ppNamesBuffer) *ppNamesBuffer = namesBuffer;
  *pcParams = count;
}

HRESULT TOleDbParameterStorage::MapParameterNames(DB_UPARAMS cParamNames, const OLECHAR* rgParamNames[],
                                                  DB_LPARAMS rgParamOrdinals[]) {
  // With no names, the arrays are neither checked nor touched.
  if (cParamNames == 0) return S_OK;
  if (!rgParamNames || !rgParamOrdinals) OleDbError(E_INVALIDARG);
  // Ordinals start at zero, so null or unmatched names report 0.
  std::fill_n(rgParamOrdinals, cParamNames, 0);
  DB_UPARAMS found = 0;
  for (DB_UPARAMS i = 0; i < cParamNames; ++i) {
    // A null name counts as not found.
    if (!rgParamNames[i]) continue;
    if (const TOleDbParameter* parameter = FParameters->ByName(NameOf(rgParamNames[i]))) {
      rgParamOrdinals[i] = DB_LPARAMS(parameter->Ordinal());
      ++found;
    }
  }
  // The helper receives the number of names not found and the total, and picks the result from
  // them.
  return zib::ErrorsOccurredResult(cParamNames - found, cParamNames);
}

HRESULT TOleDbParameterStorage::SetParameterInfo(DB_UPARAMS cParams, const DB_UPARAMS rgParamOrdinals[],
                                                 const DBPARAMBINDINFO rgParamBindInfo[]) {
  // A count of zero drops every definition and marks them cleared, so the next GetParameterInfo
  // derives them again.
  if (cParams == 0) {
    FParameters->Clear();
    FInfoState = isCleared;
    return S_OK;
  }
  // Every check runs before anything changes.
  if (!rgParamOrdinals) OleDbError(E_INVALIDARG);
  for (DB_UPARAMS i = 0; i < cParams; ++i)
    if (rgParamOrdinals[i] == 0) OleDbError(E_INVALIDARG);
  if (rgParamBindInfo) {
    for (DB_UPARAMS i = 0; i < cParams; ++i)
      if (!rgParamBindInfo[i].pwszDataSourceType || rgParamBindInfo[i].dwFlags >= 257) OleDbError(E_INVALIDARG);
  }
  // An empty collection takes new definitions; a non-empty one only accepts ordinals it already
  // has.
  const bool isNew = FParameters->Count() == 0;
  if (!isNew) {
    for (DB_UPARAMS i = 0; i < cParams; ++i)
      if (!FParameters->ByOrdinal(rgParamOrdinals[i])) OleDbError(DB_E_BADORDINAL);
  }
  std::vector<DBTYPE> types(cParams, DBTYPE_EMPTY);
  if (rgParamBindInfo) {
    // Either every entry carries a name or none does, as decided by the first entry.
    const bool named = rgParamBindInfo[0].pwszName != nullptr;
    for (DB_UPARAMS i = 0; i < cParams; ++i)
      if ((rgParamBindInfo[i].pwszName != nullptr) != named) OleDbError(DB_E_BADPARAMETERNAME);
    for (size_t p = 0; p < FParameters->Count(); ++p) {
      const TOleDbParameter& parameter = *FParameters->Item(p);
      // Parameters left out of this call must match as well: a named call refuses an unnamed one
      // left out, and an unnamed call refuses a named one.
      const bool given = std::find(rgParamOrdinals, rgParamOrdinals + cParams, p + 1) != rgParamOrdinals + cParams;
      if (!given && parameter.Name.empty() == named) OleDbError(DB_E_BADPARAMETERNAME);
    }
    // Each type name must map to a DBTYPE, which is stored in types for the add or override below.
    for (DB_UPARAMS i = 0; i < cParams; ++i)
      if (!TDBTypeNameMap::Find(NameOf(rgParamBindInfo[i].pwszDataSourceType), types[i]))
        OleDbError(DB_E_BADTYPENAME);
    // New definitions come in ordinal order: 1, 2, 3, ...
    if (isNew) {
      for (DB_UPARAMS i = 0; i < cParams; ++i)
        if (rgParamOrdinals[i] != i + 1) OleDbError(DB_E_BADORDINAL);
    }
  }

  HRESULT status = S_OK;
  if (rgParamBindInfo && isNew) {
    for (DB_UPARAMS i = 0; i < cParams; ++i) {
      const DBPARAMBINDINFO& info = rgParamBindInfo[i];
      FParameters->Add(NameOf(info.pwszName), types[i], info.bPrecision, info.bScale, info.dwFlags,
                       StorageSize(types[i], info.ulParamSize));
    }
    // The success code signals that definitions the back end could have derived were replaced by
    // the consumer's.
    if (FCanBuild && FCanBuild()) status = DB_S_TYPEINFOOVERRIDDEN;
  } else if (rgParamBindInfo) {
    for (DB_UPARAMS i = 0; i < cParams; ++i) {
      const DBPARAMBINDINFO& info = rgParamBindInfo[i];
      // Non-null: every ordinal was checked against the collection above.
      TOleDbParameter& parameter = *FParameters->ByOrdinal(rgParamOrdinals[i]);
      parameter.Name = NameOf(info.pwszName);
      parameter.SetTypeAndSize(types[i], StorageSize(types[i], info.ulParamSize));
      parameter.Flags = info.dwFlags;
      parameter.Precision = info.bPrecision;
      parameter.Scale = info.bScale;
    }
    // Overriding existing definitions always reports DB_S_TYPEINFOOVERRIDDEN.
    status = DB_S_TYPEINFOOVERRIDDEN;
  } else {
    // The ordinals name the parameters as they are before any is removed.
    std::vector<TOleDbParameter*> discarded;
    // Pointers are collected before any removal, since each Remove renumbers the parameters after
    // it. On an empty collection ByOrdinal yields nulls, which Remove ignores.
    for (DB_UPARAMS i = 0; i < cParams; ++i) discarded.push_back(FParameters->ByOrdinal(rgParamOrdinals[i]));
    std::sort(discarded.begin(), discarded.end());
    // Sorting and de-duplicating ensures an ordinal given twice is removed only once.
    discarded.erase(std::unique(discarded.begin(), discarded.end()), discarded.end());
    for (TOleDbParameter* parameter : discarded) FParameters->Remove(parameter);
  }
  // Every successful path marks the definitions as given, so GetParameterInfo will not derive
  // them.
  FInfoState = isDefined;
  return status;
}

void TOleDbParameterStorage::Bind(const DBPARAMS& params, TOleDbAccessor* accessor, const std::string& commandText) {
  FParams = params;
  FAccessor = accessor;
  // Each execution starts at the first parameter set.
  FCurrentSet = 0;
  FBound = true;
  // Existing definitions are kept; only an empty collection is derived from the text.
  if (FParameters->Count() > 0) return;
  // One quote flag for the three quote characters.
  bool quoted = false;
  int found = 0;
  for (char c : commandText) {
    if (c == '"' || c == '\'' || c == '`') {
      // Any of the three quote characters opens or closes the quoted state, so they do not nest.
      quoted = !quoted;
    } else if (c == '?' && !quoted) {
      // For example, "x = ? AND y = '?'" yields a single VARIANT parameter named Parameter0.
      FParameters->Add("Parameter" + std::to_string(found), DBTYPE_VARIANT, 0, 0, 0, sizeof(VARIANT));
      ++found;
    }
  }
}

void TOleDbParameterStorage::Unbind() {
  FBound = false;
  FParams = DBPARAMS{};
  FAccessor = nullptr;
  FCurrentSet = 0;
}

const DBBINDING& TOleDbParameterStorage::BoundBinding(const TOleDbParameter& parameter, BYTE*& data) const {
  // Fails when nothing is bound, when there is no accessor or data, or when the current set lies
  // past cParamSets.
  if (!FBound || !FAccessor || FParams.cParamSets <= FCurrentSet || !FParams.pData)
    OleDbError(E_FAIL, OleDbMessage(omParameterNotAccessible));
  // Sets are laid out one accessor row apart; for example, with a row size of 48, set 2 starts 96
  // bytes into pData.
  data = static_cast<BYTE*>(FParams.pData) + FAccessor->RowSize() * FCurrentSet;
  // The accessor binds the parameters in ordinal order.
  const DB_UPARAMS ordinal = parameter.Ordinal();
  // The binding at position ordinal minus one must carry that same ordinal; otherwise the result
  // is DB_E_BADORDINAL.
  if (ordinal > FAccessor->BindingCount() || FAccessor->Binding(ordinal - 1).iOrdinal != ordinal)
    OleDbError(DB_E_BADORDINAL);
  return FAccessor->Binding(ordinal - 1);
}

TOleDbParameterInput TOleDbParameterStorage::GetInput(const TOleDbParameter& parameter) const {
  BYTE* data = nullptr;
  const DBBINDING& binding = BoundBinding(parameter, data);
  // Only input and input-output bindings can be read.
  if (binding.eParamIO != DBPARAMIO_INPUT && binding.eParamIO != (DBPARAMIO_INPUT | DBPARAMIO_OUTPUT))
    OleDbError(E_FAIL, OleDbMessage(omParameterNotReadable));
  TOleDbParameterInput input;
  input.Type = binding.wType;
  // Without a status part, the value counts as present.
  input.Status = (binding.dwPart & DBPART_STATUS) ? LoadAt<DBSTATUS>(data, binding.obStatus) : DBSTATUS_S_OK;
  input.Value = (binding.dwPart & DBPART_VALUE) ? data + binding.obValue : nullptr;
  const int32_t fixed = DBTypeFixedSize(binding.wType);
  // Length comes from the fixed size of fixed-size types, else from the length part, else from
  // ValueLength on the value, else 0.
  input.Length = fixed > 0                              ? DBLENGTH(fixed)
                 : (binding.dwPart & DBPART_LENGTH)      ? LoadAt<DBLENGTH>(data, binding.obLength)
                 : input.Value                           ? ValueLength(binding, input.Value)
                                                         : 0;
  return input;
}

TOleVariant TOleDbParameterInput::AsVariant() const {
  TOleVariant result;
  // A null status short-circuits to VT_NULL without any conversion.
  if (Status == DBSTATUS_S_ISNULL) {
    result.vt = VT_NULL;
    return result;
  }
  // Without a value part the consumer gave no value: the variant stays empty.
  if (!Value) return result;
  IDataConvert* converter = OleDbDataConvert();
  if (!converter) NotImplemented("TOleDbRowsetData.ConvertData");
  DBLENGTH converted = 0;
  DBSTATUS convertedStatus = DBSTATUS_S_OK;
  // The consumer's status goes in with the value so the library can honour it.
  const HRESULT hr = converter->DataConvert(Type, DBTYPE_VARIANT, Length, &converted, const_cast<void*>(Value),
                                            static_cast<VARIANT*>(&result), sizeof(VARIANT), Status, &convertedStatus,
                                            0, 0, 0);
  if (FAILED(hr)) OleDbError(hr, OleDbMessage(omConversionFailed));
  // A conversion that reports null yields VT_NULL rather than a partly filled variant.
  if (convertedStatus == DBSTATUS_S_ISNULL) {
    result.Clear();
    result.vt = VT_NULL;
  }
  return result;
}

void TOleDbParameterStorage::SetValue(const TOleDbParameter& parameter, const VARIANT& value) const {
  BYTE* data = nullptr;
  const DBBINDING& binding = BoundBinding(parameter, data);
  // Only output and input-output bindings can be written.
  if (binding.eParamIO != DBPARAMIO_OUTPUT && binding.eParamIO != (DBPARAMIO_INPUT | DBPARAMIO_OUTPUT))
    OleDbError(E_FAIL, OleDbMessage(omParameterNotWritable));
  // Without a value part nothing is written, not even the status or the length.
  if (!(binding.dwPart & DBPART_VALUE)) return;
  IDataConvert* converter = OleDbDataConvert();
  if (!converter) NotImplemented("TOleDbRowsetData.ConvertData");
  DBLENGTH length = 0;
  DBSTATUS status = DBSTATUS_S_OK;
  // The conversion writes straight into the consumer's buffer, bounded by cbMaxLen and using the
  // binding's precision and scale.
  const HRESULT hr =
      converter->DataConvert(DBTYPE_VARIANT, binding.wType, sizeof(VARIANT), &length, const_cast<VARIANT*>(&value),
                             data + binding.obValue, binding.cbMaxLen, DBSTATUS_S_OK, &status, binding.bPrecision,
                             binding.bScale, 0);
  if (FAILED(hr)) OleDbError(hr, OleDbMessage(omConversionFailed));
  // The status and length are stored only after a successful conversion, and only in the parts the
  // binding has.
  if (binding.dwPart & DBPART_STATUS) StoreAt(data, binding.obStatus, status);
  if (binding.dwPart & DBPART_LENGTH) StoreAt(data, binding.obLength, length);
}
