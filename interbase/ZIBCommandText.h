// The text processing of the InterBase command: procedure calls written as
// "{call P(...)}" or "exec P (...)" become EXECUTE PROCEDURE statements,
// parameter markers become named ones, and the processed text is kept from
// the deriving of parameters to the next execution.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Without leading and trailing blanks and control characters.
std::string TrimCommandText(std::string_view text);

// "{call P(1, 2)}", "{ CALL P }" and "exec P (...)" as "EXECUTE PROCEDURE "
// followed by the name and the bracketed argument list; anything after the
// list is dropped. Other text comes back unchanged. The scanner's errors
// (with line and column) pass through.
std::string RewriteProcedureCall(const std::string& text);

struct TZIBMarkedText {
  std::string Text;                // every "?" written as ":Parameter<n>"
  std::vector<std::string> Names;  // one per marker, in order
};

// The markers ":name" and "?" outside quoted stretches (", ', `), in order. A
// "?" is named "Parameter" and the number of markers before it.
TZIBMarkedText NameParameterMarkers(std::string_view text);

// Before an execution: a "?" outside quoted stretches becomes ":" and the name
// at its place among all markers (a generated one when that name is not plain
// or is taken). Fails, when there is a "?", if there are more markers than
// names.
std::string NameQuestionMarks(std::string_view text, const std::vector<std::string>& names);

// The number of ":name" and "?" markers outside quoted stretches.
int CountParameterMarkers(std::string_view text);

// False for texts that define objects (their first word, after blanks and
// comments, is CREATE, ALTER or RECREATE): the server takes no parameters in
// them, and a ":name" in a procedure's or trigger's body is its variable.
bool TakesParameters(std::string_view text);

// The command's processed text (FSQLText) and its parameters-built mark. Each
// step writes its line to the trace log.
class TZIBCommandText {
 public:
  // After the framework has stored a new text: the text the command stores
  // instead (trimmed, procedure calls rewritten). While parameters are built
  // from the same text, the processed text is kept and the given one returned.
  std::string SetCommandText(const std::string& stored);
  // Derives the parameters from the processed text (the stored one when none
  // is kept): their names, in order. SQLText() is then the text to store.
  std::vector<std::string> BuildParameters(const std::string& stored);
  // An execution clears the mark and runs SQLText().
  const std::string& StartCommandExecution();
  const std::string& StartRowsetExecution();

  const std::string& SQLText() const { return FSQLText; }
  bool ParamsBuilt() const { return FParamsBuilt; }

 private:
  std::string FSQLText;
  // The text BuildParameters began from.
  std::string FBuiltFrom;
  bool FParamsBuilt = false;
};
