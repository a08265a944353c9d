// DesignState as a JSON object, and that object flattened into CSV cells.
#include "app/design_json.h"

#include <map>

#include "app/calc_design.h"

using Json = nlohmann::ordered_json;

namespace {

// A number, written as a whole one where it is one (470, not 470.0).
Json number(double value)
{
    const double whole_limit = 1e15; // below it, every whole double is an exact int64_t
    const bool whole = value == double(int64_t(value)) && value < whole_limit && value > -whole_limit;
    return whole ? Json(int64_t(value)) : Json(value);
}

// A figure as written: rounded; or null where not given.
Json rounded(double value, int32_t decimals)
{
    return number(calc_rounded(value, decimals));
}

Json figure(bool given, double value, int32_t decimals)
{
    return given ? rounded(value, decimals) : Json(nullptr);
}

Json figures(const double *values, int32_t count, int32_t decimals)
{
    Json list = Json::array();
    for (int32_t k = 0; k < count; k++)
        list.push_back(rounded(values[k], decimals));
    return list;
}

// Ratings as sold; null for a power above every rating.
Json ratings(const double *values, int32_t count)
{
    Json list = Json::array();
    for (int32_t k = 0; k < count; k++)
        list.push_back(figure(values[k] > 0.0, values[k], CALC_W_DECIMALS));
    return list;
}

Json texts(const char (*text)[CALC_TEXT_SIZE], int32_t count)
{
    Json list = Json::array();
    for (int32_t k = 0; k < count; k++)
        list.push_back(text[k]);
    return list;
}

// The nominal values have two decimals at most (0.12 ohm).
constexpr int32_t ohms_decimals = 3;

Json parts(const DesignNetwork &network)
{
    Json list = Json::array();
    for (int32_t k = 0; k < network.part_count; k++) {
        const DesignPart &part = network.parts[k];
        list.push_back({{"count", part.count},
                        {"ohms", rounded(part.ohms, ohms_decimals)},
                        {"value", part.text},
                        {"rating_w", figure(part.rating_w > 0.0, part.rating_w, CALC_W_DECIMALS)},
                        {"tolerance_pct", number(DesignState.tolerance_pct)}});
    }
    return list;
}

// The network's values, as texts and as numbers.
void put_network(Json &object, const DesignNetwork &network)
{
    object["resistors"] = texts(network.resistor_text, network.resistor_count);
    object["ohms"] = figures(network.ohms, network.resistor_count, ohms_decimals);
}

Json safe_network()
{
    const DesignRecord &d = DesignState;
    const DesignNetwork &safe = d.safe;
    const int32_t count = d.safe_found ? safe.resistor_count : 0;
    Json object;
    object["resistors"] = texts(safe.resistor_text, count);
    object["ohms"] = figures(safe.ohms, count, ohms_decimals);
    object["i_min_ma"] = figure(d.safe_found, safe.i_min_ma, CALC_MA_DECIMALS);
    object["i_typ_ma"] = figure(d.safe_found, safe.i_typ_ma, CALC_MA_DECIMALS);
    object["i_max_ma"] = figure(d.safe_found, safe.i_max_ma, CALC_MA_DECIMALS);
    object["excess_pct"] = figure(d.safe_found, safe.excess_pct, CALC_PCT_DECIMALS);
    object["p_max_w"] = figures(safe.p_max_w, count, CALC_W_DECIMALS);
    object["rating_w"] = ratings(safe.rating_w, count);
    object["parts"] = d.safe_found ? parts(safe) : Json::array();
    return object;
}

Json inputs()
{
    const DesignRecord &d = DesignState;
    Json object;
    object["regulator"] = calc_regulator_name(d.regulator_used);
    object["tolerance_pct"] = number(d.tolerance_pct);
    object["tcr_ppm"] = number(d.tcr_ppm);
    object["vin_v"] = d.voltages_given ? number(d.vin_v) : Json(nullptr);
    object["vload_v"] = d.voltages_given ? number(d.vload_v) : Json(nullptr);
    object["package"] = calc_package_name(d.package_used);
    object["ambient_c"] = number(d.ambient_c);
    object["heatsink_k_per_w"] = d.heatsink_given ? number(d.heatsink_k_per_w) : Json(nullptr);
    return object;
}

// The regulator's figures that the design used, its package's among them.
Json constants()
{
    const DesignRecord &d = DesignState;
    const CalcRegulatorData &reg = calc_regulator(d.regulator_used);
    const CalcPackageData &package = *calc_regulator_package(d.regulator_used, d.package_used);
    Json object;
    object["vref_v"] = {number(reg.vref_v[CALC_VREF_MIN]), number(reg.vref_v[CALC_VREF_TYP]),
                        number(reg.vref_v[CALC_VREF_MAX])};
    object["adjust_ma"] = {number(reg.adjust_typ_ma), number(reg.adjust_max_ma)};
    object["max_ma"] = number(reg.max_ma);
    object["min_load_ma"] = number(reg.min_load_ma);
    object["vdiff_max_v"] = number(reg.vdiff_max_v);
    object["p_spec_w"] = package.p_spec_w > 0.0 ? number(package.p_spec_w) : Json(nullptr);
    object["tj_max_c"] = number(reg.tj_max_c);
    object["theta_ja"] = number(package.theta_ja);
    object["theta_jc"] = package.theta_jc > 0.0 ? number(package.theta_jc) : Json(nullptr);
    return object;
}

// A scalar as a CSV cell, or an item of a list in one.
std::string cell_text(const Json &value, const char *null_text)
{
    if (value.is_null())
        return null_text;
    if (value.is_string())
        return value.get<std::string>();
    return design_json_text(value);
}

// The cells of `value` under `name`, into `cells`, in order.  A list of
// objects gives a list for each of their keys; an empty list of them, none
// (the row's lookup leaves its cells empty).
void flatten(const Json &value, const std::string &name, std::vector<std::pair<std::string, std::string>> &cells)
{
    if (value.is_object()) {
        for (const auto &item : value.items())
            flatten(item.value(), name.empty() ? item.key() : name + "_" + item.key(), cells);
        return;
    }
    if (!value.is_array()) {
        cells.emplace_back(name, cell_text(value, ""));
        return;
    }
    if (!value.empty() && value.front().is_object()) {
        for (const auto &key : value.front().items()) {
            Json column = Json::array();
            for (const Json &object : value)
                column.push_back(object.at(key.key()));
            flatten(column, name + "_" + key.key(), cells);
        }
        return;
    }
    std::string items;
    for (const Json &item : value) {
        if (!items.empty())
            items += ' ';
        items += cell_text(item, "none");
    }
    cells.emplace_back(name, items);
}

} // namespace

Json design_json(int32_t wanted)
{
    const DesignRecord &d = DesignState;
    const DesignNetwork &chosen = d.chosen;
    const int32_t count = chosen.resistor_count;
    const bool voltages = d.voltages_given;
    const bool heat = d.heat_given;
    Json object;
    object["wanted_ma"] = wanted;
    object["network"] = calc_network_name(d.network);
    put_network(object, chosen);
    object["actual_ma"] = rounded(d.actual_ma, CALC_MA_DECIMALS);
    object["i_min_ma"] = rounded(chosen.i_min_ma, CALC_MA_DECIMALS);
    object["i_typ_ma"] = rounded(chosen.i_typ_ma, CALC_MA_DECIMALS);
    object["i_max_ma"] = rounded(chosen.i_max_ma, CALC_MA_DECIMALS);
    object["excess_pct"] = rounded(chosen.excess_pct, CALC_PCT_DECIMALS);
    object["p_max_w"] = figures(chosen.p_max_w, count, CALC_W_DECIMALS);
    object["rating_w"] = ratings(chosen.rating_w, count);
    object["p_total_w"] = rounded(d.p_total_w, CALC_W_DECIMALS);
    object["parts"] = parts(chosen);
    object["headroom_v"] = figure(voltages, d.headroom_v, CALC_V_DECIMALS);
    object["vin_min_v"] = figure(voltages, d.vin_min_v, CALC_V_DECIMALS);
    object["regulator_w"] = figure(heat, d.regulator_w, CALC_W_DECIMALS);
    object["tj_bare_c"] = figure(heat, d.tj_bare_c, CALC_C_DECIMALS);
    object["tj_sink_c"] = figure(heat && d.heatsink_given, d.tj_sink_c, CALC_C_DECIMALS);
    object["sink_needed_k_per_w"] = figure(d.sink_needed_given, d.sink_needed_k_per_w, CALC_K_PER_W_DECIMALS);
    object["vin_max_v"] = figure(voltages && d.vin_max_given, d.vin_max_v, CALC_V_DECIMALS);
    object["safe"] = safe_network();
    Json warnings = Json::array();
    for (int32_t w = 0; w < CALC_WARNING_COUNT; w++)
        if (d.warning[w])
            warnings.push_back(calc_warning_name(w));
    object["warnings"] = warnings;
    object["inputs"] = inputs();
    object["constants"] = constants();
    return object;
}

std::string design_json_text(const Json &value)
{
    // Texts that are not UTF-8 (none of the program's are) would be
    // written with U+FFFD in their place, never as they are.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<std::string> design_csv_columns(const Json &object)
{
    std::vector<std::pair<std::string, std::string>> cells;
    flatten(object, "", cells);
    std::vector<std::string> columns;
    for (const auto &cell : cells)
        columns.push_back(cell.first);
    return columns;
}

std::vector<std::string> design_csv_cells(const Json &object, const std::vector<std::string> &columns)
{
    std::vector<std::pair<std::string, std::string>> flat;
    flatten(object, "", flat);
    const std::map<std::string, std::string> by_name(flat.begin(), flat.end());
    std::vector<std::string> cells;
    for (const std::string &column : columns) {
        const auto found = by_name.find(column);
        cells.push_back(found == by_name.end() ? "" : found->second);
    }
    return cells;
}

std::string design_csv_line(const std::vector<std::string> &cells)
{
    std::string line;
    for (size_t k = 0; k < cells.size(); k++) {
        const std::string &cell = cells[k];
        if (k > 0)
            line += ',';
        if (cell.find_first_of(",\"\r\n") == std::string::npos) {
            line += cell;
            continue;
        }
        line += '"';
        for (char ch : cell)
            line.append(ch == '"' ? 2 : 1, ch);
        line += '"';
    }
    return line + "\n";
}
