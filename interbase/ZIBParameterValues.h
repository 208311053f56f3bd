// A consumer's input value into a statement's parameter entry: values of the
// common types move straight from the consumer's buffer into the entry, the
// others go through a variant made by the conversion library.
#pragma once

class TIBXSQLVAR;
struct TOleDbParameterInput;

void SetParameterValue(TIBXSQLVAR& target, const TOleDbParameterInput& input);
