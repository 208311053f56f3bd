// The class factory of the data source.
#include "OleDbDatasourceFactory.h"

#include "OleDbMessages.h"
#include "OleDbSchemas.h"
#include "winreg.h"
#include "zibtext.h"

TOleDbDatasourceFactory::TOleDbDatasourceFactory(TComServer* comServer, TComClass datasourceClass, REFCLSID classID,
                                                 std::string className, std::string description,
                                                 TThreadingModel threadingModel)
    : TComObjectFactory(comServer, datasourceClass, classID, std::move(className), std::move(description),
                        ciMultiInstance, threadingModel > tmApartment ? tmApartment : threadingModel) {
  RegisterInternalClasses(comServer);
}

void TOleDbDatasourceFactory::RegisterInternalClass(TComServer* comServer, TComClass comClass) {
  if (!comClass || comServer->FindFactory(comClass)) return;
  GUID classID;
  OleDbCheck(CoCreateGuid(&classID));
  new TComObjectFactory(comServer, comClass, classID, comClass->ClassName, comClass->ClassName, ciInternal, tmSingle);
}

void TOleDbDatasourceFactory::RegisterInternalClasses(TComServer* comServer) {
  const TOleDbClassInfo* datasource = OleDbClassInfo(ComClass());
  RegisterInternalClass(comServer, SchemaRowsetClass());
  TComClass session = datasource->SessionClass ? datasource->SessionClass() : nullptr;
  if (!session) return;
  RegisterInternalClass(comServer, session);
  const TOleDbClassInfo* sessionInfo = OleDbClassInfo(session);
  TComClass sessionRowset = sessionInfo->RowsetClass ? sessionInfo->RowsetClass() : nullptr;
  RegisterInternalClass(comServer, sessionRowset);
  TComClass command = sessionInfo->CommandClass ? sessionInfo->CommandClass() : nullptr;
  RegisterInternalClass(comServer, command);
  if (command) {
    const TOleDbClassInfo* commandInfo = OleDbClassInfo(command);
    TComClass commandRowset = commandInfo->RowsetClass ? commandInfo->RowsetClass() : nullptr;
    if (commandRowset != sessionRowset) RegisterInternalClass(comServer, commandRowset);
  }
}

void TOleDbDatasourceFactory::UpdateRegistry(bool doRegister) {
  std::string providerKey = "CLSID\\" + GUIDToString(ClassID()) + "\\OLE DB Provider";
  if (!doRegister) {
    DeleteRegKey(providerKey);
    TComObjectFactory::UpdateRegistry(false);
    return;
  }
  TComObjectFactory::UpdateRegistry(true);
  CreateRegKey(providerKey, "", Description());
  std::u16string key = zib::Utf8ToUtf16(providerKey);
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                      nullptr, &handle, nullptr) != ERROR_SUCCESS)
    throw EOleRegistrationError(OleDbMessage(omRegistryEntryFailed));
  const DWORD services = 0xFFFFFFFF;
  LSTATUS status = RegSetValueExW(handle, u"OLEDB_SERVICES", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&services),
                                  sizeof services);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) throw EOleRegistrationError(OleDbMessage(omRegistryEntryFailed));
}
