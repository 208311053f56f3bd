// The session object: opens table rowsets, creates commands, serves schema
// rowsets and session properties, and leads back to its data source.
#pragma once

#include <memory>
#include <vector>

#include "OleDbDatasource.h"
#include "OleDbExecParams.h"
#include "OleDbSchemas.h"

class TOleDbSession : public TOleDbBase,
                      public IOpenRowset,
                      public IGetDataSource,
                      public ISessionProperties,
                      public IDBCreateCommand,
                      public IDBSchemaRowset {
 public:
  // Feature bits of SessionFeatures.
  static constexpr BYTE sfCommands = 0x1;
  static constexpr BYTE sfSchemaRowsets = 0x2;

  TOleDbSession();
  ~TOleDbSession() override;
  ZIB_IUNKNOWN_METHODS
  ZIB_DECLARE_INTERFACES()

  void Initialize() override;
  void InitProperties() override;
  HRESULT ObjQueryInterface(REFIID riid, void** ppv) override;

  // Class-level hooks, read from the session's class reference.
  TComClass GetRowsetClass() const;
  TComClass GetCommmandClass() const;
  // The schema handler: fills schema rowset data; the framework's leaves none.
  virtual void BuildSchema(const TOleDbSchema& schema, const std::vector<TOleVariant>& restrictions,
                           IOleDbRowsetData*& data);
  virtual void CreateSchemaStorage();
  virtual IUnknown* CreateRowset(IUnknown* pUnkOuter, REFIID riid, TOleDbExecParams& execParams);
  virtual TOleDbExecParams CreateTableExecParams(const DBID* pTableID, const DBID* pIndexID);

  BYTE SessionFeatures = 0;
  TOleDbSchemaStorage* SchemaStorage() const { return FSchemaStorage.get(); }

  // IOpenRowset
  STDMETHODIMP OpenRowset(IUnknown* pUnkOuter, DBID* pTableID, DBID* pIndexID, REFIID riid, ULONG cPropertySets,
                          DBPROPSET rgPropertySets[], IUnknown** ppRowset) override;
  // IGetDataSource
  STDMETHODIMP GetDataSource(REFIID riid, IUnknown** ppDataSource) override;
  // ISessionProperties
  ZIB_PROPERTIES_METHODS
  // IDBCreateCommand (answered only with sfCommands)
  STDMETHODIMP CreateCommand(IUnknown* pUnkOuter, REFIID riid, IUnknown** ppCommand) override;
  // IDBSchemaRowset (answered only with sfSchemaRowsets)
  STDMETHODIMP GetRowset(IUnknown* pUnkOuter, REFGUID rguidSchema, ULONG cRestrictions,
                         const VARIANT rgRestrictions[], REFIID riid, ULONG cPropertySets,
                         DBPROPSET rgPropertySets[], IUnknown** ppRowset) override;
  STDMETHODIMP GetSchemas(ULONG* pcSchemas, GUID** prgSchemas, ULONG** prgRestrictionSupport) override;

 protected:
  void SetSchemaStorage(std::unique_ptr<TOleDbSchemaStorage> storage) { FSchemaStorage = std::move(storage); }

 private:
  std::unique_ptr<TOleDbSchemaStorage> FSchemaStorage;
};
