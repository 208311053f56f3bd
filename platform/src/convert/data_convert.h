// The IDataConvert algorithms, free of COM plumbing.
#pragma once

#include "convert/value.h"

namespace zib::convert {

// IDataConvert::DataConvert: the status and length of the conversion and the
// HRESULT that goes with them (S_OK for DBSTATUS_S_*, DB_E_ERRORSOCCURRED for
// a value that cannot be converted, DB_E_UNSUPPORTEDCONVERSION for a pair the
// tables do not allow, E_INVALIDARG for a missing source). A null destination
// asks for the length only: S_OK and the length, nothing else written.
HRESULT ConvertData(DBTYPE sourceType, DBTYPE destinationType, DBLENGTH sourceLength, DBLENGTH* destinationLength,
                    const void* source, void* destination, DBLENGTH destinationMaxLength, DBSTATUS sourceStatus,
                    DBSTATUS* status, BYTE precision, BYTE scale, DBDATACONVERT flags);

// IDataConvert::GetConversionSize.
HRESULT ConversionSize(DBTYPE sourceType, DBTYPE destinationType, const DBLENGTH* sourceLength,
                       DBLENGTH* destinationLength, const void* source);

}  // namespace zib::convert
