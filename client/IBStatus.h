// The status vector of the calling thread, in which every library call of the
// client layer reports its outcome (the library's own layout: pointer-sized
// words, pairs of argument type and value ended by a type word of 0), and the
// exception made from a failed one.
#pragma once

#include <ibase.h>

#include <initializer_list>

ISC_STATUS* StatusVector();

// True when the calling thread's status vector holds any of the error codes.
bool StatusHasCode(std::initializer_list<ISC_STATUS> Codes);

// Turns the calling thread's status vector into EIBInterBaseError with the
// server's text.
[[noreturn]] void RaiseServerError();
