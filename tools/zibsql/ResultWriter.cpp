/*
 * Picks the writer for an output format; Table, and any value outside the enum, falls through to
 * TableWriter after the switch.
 */
#include "ResultWriter.h"

#include "CsvWriter.h"
#include "JsonWriter.h"
#include "TableWriter.h"

namespace zibsql {

std::unique_ptr<ResultWriter> MakeResultWriter(OutputFormat format, std::ostream& out) {
  switch (format) {
    case OutputFormat::Csv:
      return std::make_unique<CsvWriter>(out);
    case OutputFormat::Json:
      return std::make_unique<JsonWriter>(out);
    case OutputFormat::Table:
      break;
  }
  return std::make_unique<TableWriter>(out);
}

}  // namespace zibsql
