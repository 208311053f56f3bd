#include "IBXSQLDA.h"

#include <algorithm>
#include <cstring>

#include "IBBuffers.h"
#include "IBErrors.h"
#include "IBIdentifiers.h"
#include "IBSQL.h"

namespace {

constexpr size_t MaxNameLength = 31;

size_t AreaBytes(int Entries) { return XSQLDA_LENGTH(static_cast<size_t>(Entries)); }

// A name field is read up to its first zero byte, and never past its end.
std::string FieldText(const char* Field, short Length) {
  size_t limit = Length > 0 && static_cast<size_t>(Length) < 32 ? static_cast<size_t>(Length) : 32;
  return std::string(Field, strnlen(Field, limit));
}

}  // namespace

TIBXSQLDA::TIBXSQLDA(TIBSQL* Query) : FQuery(Query) {}

TIBXSQLDA::~TIBXSQLDA() {
  FVars.clear();  // each frees its buffers
  GrowZeroed(FXSQLDA, AreaBytes(FSize), 0);
}

void TIBXSQLDA::SetCount(int Value) {
  FNames.clear();
  FSharedNames = snUnknown;
  FCount = Value;
  if (Value == 0) FUniqueRelationName.clear();
  if (Value > FSize) {
    GrowZeroed(FXSQLDA, FSize > 0 ? AreaBytes(FSize) : 0, AreaBytes(Value));
    FXSQLDA->version = SQLDA_VERSION1;
    while (static_cast<int>(FVars.size()) < Value) FVars.push_back(std::make_unique<TIBXSQLVAR>(this, FQuery));
    // The block may have moved.
    for (int i = 0; i < Value; ++i) FVars[static_cast<size_t>(i)]->SetEntry(&FXSQLDA->sqlvar[i]);
    FSize = Value;
  }
  if (FSize > 0) FXSQLDA->sqln = FXSQLDA->sqld = static_cast<ISC_SHORT>(Value);
}

TIBXSQLVAR& TIBXSQLDA::Vars(int Index) const {
  if (Index < 0 || Index >= FCount) RaiseClientError(ceXSQLDAIndexOutOfRange);
  return *FVars[static_cast<size_t>(Index)];
}

TIBXSQLVAR* TIBXSQLDA::FindByName(const std::string& Name) const {
  std::string name = FormatIdentifier(FQuery->SQLDialect(), Name);
  for (size_t i = 0; i < FNames.size(); ++i)
    if (FNames[i] == name) return FVars[i].get();
  return nullptr;
}

TIBXSQLVAR& TIBXSQLDA::ByName(const std::string& Name) const {
  TIBXSQLVAR* entry = FindByName(Name);
  if (!entry) RaiseClientError(ceFieldNotFound, {Name});
  return *entry;
}

void TIBXSQLDA::AddName(const std::string& Name, int Index) {
  if (Index < 0 || Index >= FSize) RaiseClientError(ceXSQLDAIndexOutOfRange);
  std::string name = FormatIdentifier(FQuery->SQLDialect(), Name);
  while (static_cast<int>(FNames.size()) <= Index) FNames.emplace_back();
  FNames[static_cast<size_t>(Index)] = name;
  FVars[static_cast<size_t>(Index)]->SetName(name, Index);
  FSharedNames = snUnknown;
}

bool TIBXSQLDA::HasSharedNames() const {
  if (FSharedNames == snUnknown) {
    std::vector<const std::string*> names;
    for (int i = 0; i < FCount; ++i)
      if (!FVars[static_cast<size_t>(i)]->Name().empty()) names.push_back(&FVars[static_cast<size_t>(i)]->Name());
    std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    const bool shared = std::adjacent_find(names.begin(), names.end(), [](const std::string* a, const std::string* b) {
                          return *a == *b;
                        }) != names.end();
    FSharedNames = shared ? snSome : snNone;
  }
  return FSharedNames == snSome;
}

void TIBXSQLDA::PrepareBuffers() {
  if (FNames.empty()) NameOutputColumns();
  for (int i = 0; i < FCount; ++i) FVars[static_cast<size_t>(i)]->PrepareBuffer();
}

// Each column answers to its alias, made unique with a number (ID, ID1, ...);
// a column without alias becomes F_1, F_2, ... The name is written back into
// the alias field.
void TIBXSQLDA::NameOutputColumns() {
  bool trackRelation = true;
  FUniqueRelationName.clear();
  for (int i = 0; i < FCount; ++i) {
    XSQLVAR& entry = FXSQLDA->sqlvar[i];
    std::string relation = FieldText(entry.relname, entry.relname_length);
    if (trackRelation && !relation.empty()) {
      if (FUniqueRelationName.empty()) {
        FUniqueRelationName = relation;
      } else if (relation != FUniqueRelationName) {
        FUniqueRelationName.clear();
        trackRelation = false;
      }
    }
    std::string alias = FieldText(entry.aliasname, entry.aliasname_length);
    auto candidate = [&](int Number) {
      if (alias.empty()) return "F_" + std::to_string(Number);
      if (Number == 0) return alias;
      std::string suffix = std::to_string(Number);
      return alias.substr(0, MaxNameLength - std::min(MaxNameLength, suffix.size())) + suffix;
    };
    int number = alias.empty() ? 1 : 0;
    std::string name = candidate(number);
    while (FindByName(name)) name = candidate(++number);
    name.resize(std::min(name.size(), MaxNameLength));
    std::memset(entry.aliasname, 0, sizeof entry.aliasname);
    std::memcpy(entry.aliasname, name.data(), name.size());
    entry.aliasname_length = static_cast<ISC_SHORT>(name.size());
    AddName(name, i);
  }
}
