// Command parameters: their descriptions, the ICommandWithParameters work
// over them, and single values read from and written to the consumer's
// DBPARAMS buffer through the parameter accessor.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OleDbVariant.h"
#include "oledb.h"

class TOleDbAccessor;
class TOleDbParameters;

class TOleDbParameter {
 public:
  explicit TOleDbParameter(TOleDbParameters* owner) : FOwner(owner) {}
  TOleDbParameter(const TOleDbParameter&) = delete;
  TOleDbParameter& operator=(const TOleDbParameter&) = delete;

  TOleDbParameters* Owner() const { return FOwner; }
  // Position in the collection plus one: removing a parameter renumbers those after it.
  DB_UPARAMS Ordinal() const;
  // A type of fixed size keeps that size, whatever was given.
  void SetTypeAndSize(DBTYPE type, ULONG size);

  DBPARAMFLAGS Flags = 0;
  std::string Name;
  // Bytes (for DBTYPE_WSTR twice the characters).
  ULONG Size = 0;
  DBTYPE Type = DBTYPE_EMPTY;
  BYTE Precision = 0;
  BYTE Scale = 0;

 private:
  TOleDbParameters* FOwner;
};

class TOleDbParameters {
 public:
  TOleDbParameters() = default;
  TOleDbParameters(const TOleDbParameters&) = delete;
  TOleDbParameters& operator=(const TOleDbParameters&) = delete;

  TOleDbParameter* Add(const std::string& name, DBTYPE type, BYTE precision, BYTE scale, DBPARAMFLAGS flags,
                       ULONG size);
  void Clear() { FItems.clear(); }
  // Frees the parameter.
  void Remove(TOleDbParameter* parameter);
  size_t Count() const { return FItems.size(); }
  TOleDbParameter* Item(size_t index) const { return FItems[index].get(); }
  // The first parameter of that name, compared without regard to case; null when none.
  TOleDbParameter* ByName(const std::string& name) const;
  TOleDbParameter* ByOrdinal(DB_UPARAMS ordinal) const;
  // Zero-based position; Count() when not in the collection.
  size_t IndexOf(const TOleDbParameter* parameter) const;

 private:
  std::vector<std::unique_ptr<TOleDbParameter>> FItems;
};

// An input value as the consumer's buffer holds it, before any conversion.
struct TOleDbParameterInput {
  DBTYPE Type = DBTYPE_EMPTY;
  // None when the binding has no value part: the consumer gave no value.
  const void* Value = nullptr;
  // Bytes of the value (the fixed size of fixed-size types).
  DBLENGTH Length = 0;
  DBSTATUS Status = DBSTATUS_S_OK;

  // The value as a VARIANT through the conversion library: VT_NULL for a
  // null value, VT_EMPTY without one.
  TOleVariant AsVariant() const;
};

// The parameters of one command.
class TOleDbParameterStorage {
 public:
  enum TInfoState : BYTE { isNone = 0, isCleared = 1, isDefined = 2 };
  // Whether the back end can derive parameters from the command, and the derivation.
  using TCanBuild = std::function<bool()>;
  using TBuild = std::function<void()>;

  // E_FAIL "Parameters must be defined" without parameters.
  TOleDbParameterStorage(std::unique_ptr<TOleDbParameters> parameters, TCanBuild canBuild = nullptr,
                         TBuild build = nullptr);

  TOleDbParameters& Parameters() const { return *FParameters; }
  TInfoState InfoState() const { return FInfoState; }

  // ICommandWithParameters; each raises its HRESULT, the two that report
  // per-entry results return S_OK or their success code.
  void GetParameterInfo(DB_UPARAMS* pcParams, DBPARAMINFO** prgParamInfo, OLECHAR** ppNamesBuffer);
  HRESULT MapParameterNames(DB_UPARAMS cParamNames, const OLECHAR* rgParamNames[], DB_LPARAMS rgParamOrdinals[]);
  HRESULT SetParameterInfo(DB_UPARAMS cParams, const DB_UPARAMS rgParamOrdinals[],
                           const DBPARAMBINDINFO rgParamBindInfo[]);

  // Takes the consumer's DBPARAMS and parameter accessor for an execution;
  // an empty collection is first filled from the "?" markers of the text.
  void Bind(const DBPARAMS& params, TOleDbAccessor* accessor, const std::string& commandText);
  // Forgets them when the execution ends: the consumer's buffer and accessor
  // are only promised for the length of the call.
  void Unbind();
  bool IsBound() const { return FBound; }
  // Reads an input value as the consumer's buffer holds it.
  TOleDbParameterInput GetInput(const TOleDbParameter& parameter) const;
  // Reads an input value as a VARIANT (VT_NULL for a null value).
  TOleVariant GetValue(const TOleDbParameter& parameter) const { return GetInput(parameter).AsVariant(); }
  // Writes an output value into the consumer's buffer.
  void SetValue(const TOleDbParameter& parameter, const VARIANT& value) const;

 private:
  // The binding of a parameter inside the current parameter set's data.
  const DBBINDING& BoundBinding(const TOleDbParameter& parameter, BYTE*& data) const;

  std::unique_ptr<TOleDbParameters> FParameters;
  TInfoState FInfoState = isNone;
  bool FBound = false;
  DBPARAMS FParams{};
  TOleDbAccessor* FAccessor = nullptr;
  DB_UPARAMS FCurrentSet = 0;
  TCanBuild FCanBuild;
  TBuild FBuild;
};
