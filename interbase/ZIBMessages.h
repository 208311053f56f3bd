// The back end's own messages, one row each; %s takes text, %d a number. The
// Portuguese texts are the system's own messages, kept byte for byte.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "zibformat.h"

enum TZIBMessageCode : int {
  zmExpected,
  zmNoTokenText,
  zmInvalidString,
  zmInvalidNumber,
  zmEndOfTextInBlanks,
  zmParameterCountMismatch,
  zmParameterValue,
  zmMessageCount
};

struct TZIBMessage {
  TZIBMessageCode Code;
  std::string_view Text;
};

inline constexpr TZIBMessage ZIBMessages[] = {
    {zmExpected, "Era esperado %s na linha %d, coluna %d."},
    {zmNoTokenText, "Não pode extrair string do token %s"},
    {zmInvalidString, "String inválida"},
    {zmInvalidNumber, "Número de ponto flutuante inválido"},
    {zmEndOfTextInBlanks, "Final de arquivo encontrado quando buscava espaço em branco"},
    {zmParameterCountMismatch, "Parameter markers in the statement: %d; input parameters of the command: %d"},
    {zmParameterValue, "Parameter %s: %s"},
};

// Every code has exactly one row.
static_assert([] {
  int rows[zmMessageCount] = {};
  for (const TZIBMessage& message : ZIBMessages) ++rows[message.Code];
  for (int count : rows)
    if (count != 1) return false;
  return true;
}());

// The message's text with its arguments filled in.
inline std::string ZIBMessage(TZIBMessageCode code, std::initializer_list<TFormatArg> args = {}) {
  for (const TZIBMessage& message : ZIBMessages)
    if (message.Code == code) return FormatText(message.Text, args);
  return std::string();
}
