// DesignState as JSON for vantreel-design: nlohmann/json's value tree of
// the object calc_design_json lays down (calc_json.h), which escapes every
// text and writes no number that JSON lacks (NaN, infinity), and its flat
// form, the CSV of vantreel-design.  The one part of the design check that
// allocates, linked only into the command.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The object of DesignState for the wanted current as entered.
nlohmann::ordered_json design_json(int32_t wanted);
// A JSON value as one line of text.
std::string design_json_text(const nlohmann::ordered_json &value);

// The object's flat form for CSV: its columns, named by their keys (nested
// keys joined with '_'; a list of objects gives a column for each of their
// keys), and its cells under given columns (a list's items separated by
// blanks, null items as "none"; an empty cell where not given).  Every
// design's object has the same columns.
std::vector<std::string> design_csv_columns(const nlohmann::ordered_json &object);
std::vector<std::string> design_csv_cells(const nlohmann::ordered_json &object,
                                          const std::vector<std::string> &columns);
// Cells as one CSV line, each quoted where it must be.
std::string design_csv_line(const std::vector<std::string> &cells);
