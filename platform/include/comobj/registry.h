// Registry helpers of the object framework and GUIDs in registry text form.
#pragma once

#include <string>

#include "wtypes.h"

// A GUID in registry text form: braces, upper-case hexadecimal, hyphens.
ZIB_EXPORT std::string GUIDToString(REFGUID guid);

// HKEY_CLASSES_ROOT:
// Creates the key and sets a string value (valueName empty: the default value).
ZIB_EXPORT void CreateRegKey(const std::string& key, const std::string& valueName, const std::string& value);
// Deletes the key; a missing key is not an error.
ZIB_EXPORT void DeleteRegKey(const std::string& key);
