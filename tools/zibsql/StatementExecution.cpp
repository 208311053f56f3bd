/*
 * Executes one SQL text on a new command of the connection and reads any rowset it returns. When
 * parameters are given, BoundParameters prepares the command, asks for its markers, matches a
 * value to each, and lays all values out as UTF-16 text in one client-owned buffer described by a
 * parameter accessor; Params hands that buffer to Execute. The object must outlive Execute,
 * because its destructor releases the accessor handle.
 */
#include "StatementExecution.h"

#include <algorithm>
#include <cstring>

#include "ToolError.h"
#include "oledberr.h"
#include "zibtext.h"

namespace zibsql {

namespace {

// The parameter values of one execution, bound as text by ordinal; the
// database converts them to the markers' types.
class BoundParameters {
 public:
  BoundParameters(ICommandText* command, const std::vector<Parameter>& given) {
    ComPtr<ICommandWithParameters> withParameters;
    if (FAILED(command->QueryInterface(IID_ICommandWithParameters, withParameters.OutVoid())))
      throw ToolError("the provider takes no parameters for its commands", E_NOINTERFACE);
    // Parameter information is there only once the command is prepared.
    ComPtr<ICommandPrepare> prepare;
    // Prepare is optional; without ICommandPrepare the code goes straight to GetParameterInfo.
    if (SUCCEEDED(command->QueryInterface(IID_ICommandPrepare, prepare.OutVoid())))
      Check(prepare->Prepare(1), "preparing the statement");
    DB_UPARAMS count = 0;
    DBPARAMINFO* infos = nullptr;
    OLECHAR* names = nullptr;
    HRESULT result = withParameters->GetParameterInfo(&count, &infos, &names);
    // The provider cannot describe the markers, so no accessor is made, Params returns null and
    // the command runs without parameter values.
    if (result == DB_E_PARAMUNAVAILABLE) return;
    Check(result, "reading the statement's parameters");
    std::vector<std::pair<DBORDINAL, std::string>> markers;
    for (DB_UPARAMS i = 0; i < count; ++i) markers.emplace_back(infos[i].iOrdinal, zib::Utf16ToUtf8(infos[i].pwszName));
    CoTaskMemFree(infos);
    CoTaskMemFree(names);
    if (markers.empty()) return;
    // Pairs sort by ordinal, so the bindings follow the markers' order.
    std::sort(markers.begin(), markers.end());

    std::vector<std::u16string> values;
    for (const auto& [ordinal, name] : markers) {
      const Parameter* value = FindParameter(given, name, ordinal);
      // A marker without a value stops the run before Execute; a named marker is shown as ":name",
      // an unnamed one by its ordinal.
      if (!value)
        throw ToolError("no value for parameter " + (name.empty() ? std::to_string(ordinal) : ":" + name) +
                        " (give --param " + (name.empty() ? std::to_string(ordinal) : name) + "=VALUE)");
      values.push_back(zib::Utf8ToUtf16(value->Value));
    }
    // Each binding has its status at offset, its length at +8 and its value at +16, with room for
    // the terminator, and the next binding starts at the following multiple of 8. Example: "abc"
    // needs 8 bytes at 16, so the next starts at (16 + 8 + 7) & ~7 = 24.
    DBBYTEOFFSET offset = 0;
    for (size_t i = 0; i < markers.size(); ++i) {
      DBBINDING b{};
      b.iOrdinal = markers[i].first;
      b.obStatus = offset;
      b.obLength = offset + 8;
      b.obValue = offset + 16;
      b.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
      b.dwMemOwner = DBMEMOWNER_CLIENTOWNED;
      b.eParamIO = DBPARAMIO_INPUT;
      b.wType = DBTYPE_WSTR;
      b.cbMaxLen = (values[i].size() + 1) * sizeof(char16_t);
      offset = (b.obValue + b.cbMaxLen + 7) & ~DBBYTEOFFSET(7);
      bindings_.push_back(b);
    }
    buffer_.assign(offset, 0);
    for (size_t i = 0; i < bindings_.size(); ++i) {
      const DBBINDING& b = bindings_[i];
      DBSTATUS status = DBSTATUS_S_OK;
      // The length excludes the terminator, though the copy below includes it.
      DBLENGTH length = values[i].size() * sizeof(char16_t);
      std::memcpy(buffer_.data() + b.obStatus, &status, sizeof status);
      std::memcpy(buffer_.data() + b.obLength, &length, sizeof length);
      std::memcpy(buffer_.data() + b.obValue, values[i].c_str(), b.cbMaxLen);
    }
    Check(command->QueryInterface(IID_IAccessor, accessor_.OutVoid()), "binding the parameters");
    std::vector<DBBINDSTATUS> status(bindings_.size());
    Check(accessor_->CreateAccessor(DBACCESSOR_PARAMETERDATA, bindings_.size(), bindings_.data(), offset, &handle_,
                                    status.data()),
          "binding the parameters");
  }
  ~BoundParameters() {
    if (handle_) accessor_->ReleaseAccessor(handle_, nullptr);
  }
  BoundParameters(const BoundParameters&) = delete;
  BoundParameters& operator=(const BoundParameters&) = delete;

  DBPARAMS* Params() {
    if (!handle_) return nullptr;
    // The DBPARAMS is a member, so the returned pointer lasts as long as this object; one
    // parameter set is passed.
    params_ = DBPARAMS{buffer_.data(), 1, handle_};
    return &params_;
  }

 private:
  ComPtr<IAccessor> accessor_;
  HACCESSOR handle_ = DB_NULL_HACCESSOR;
  std::vector<DBBINDING> bindings_;
  std::vector<BYTE> buffer_;
  DBPARAMS params_{};
};

}  // namespace

Execution ExecuteStatement(Connection& connection, const std::string& sql, const std::vector<Parameter>& parameters,
                           ResultWriter& writer, const ReadOptions& options) {
  ComPtr<ICommandText> command = connection.CreateCommand();
  Check(command->SetCommandText(DBGUID_DEFAULT, zib::Utf8ToUtf16(sql).c_str()), "");
  std::optional<BoundParameters> bound;
  // Without given parameters no binding is attempted, whatever markers the text holds.
  if (!parameters.empty()) bound.emplace(command.Get(), parameters);
  Execution execution;
  ComPtr<IUnknown> rowset;
  Check(command->Execute(nullptr, IID_IRowset, bound ? bound->Params() : nullptr, &execution.RowsAffected,
                         rowset.OutUnknown()),
        "");
  // A statement without a rowset reports only RowsAffected.
  if (rowset) {
    ReadResult read = ReadRowset(rowset.Get(), writer, options);
    execution.HasResult = read.HasColumns;
    execution.Rows = read.Rows;
  }
  return execution;
}

}  // namespace zibsql
