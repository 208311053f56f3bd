// The published domains of property values: what SetProperties accepts
// beyond the value's type.
#pragma once

#include "oledb.h"

// False when the value lies outside the published domain of the property
// (a VT_BOOL other than VARIANT_TRUE or VARIANT_FALSE, a prompt mode that
// does not exist, a negative timeout, ...); true for properties without one.
bool InPropertyDomain(REFGUID propertySet, DBPROPID propID, const VARIANT& value);
