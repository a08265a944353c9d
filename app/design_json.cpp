// DesignState as nlohmann/json's value tree, as calc_design_json lays it
// down, and that object flattened into CSV cells.
#include "app/design_json.h"

#include <map>

#include "app/calc_design.h"
#include "app/calc_json.h"

using Json = nlohmann::ordered_json;

namespace {

// The writer of nlohmann's value tree: the values open so far, innermost
// last, and the key of the next value in an object.  The ancestors of the
// innermost stay where they are, as nothing is added to them meanwhile.
struct TreeWriter {
    Json root;
    std::vector<Json *> open;
    std::string key;
};

Json *place(TreeWriter &tree, Json value)
{
    if (tree.open.empty()) {
        tree.root = std::move(value);
        return &tree.root;
    }
    Json &top = *tree.open.back();
    if (top.is_array()) {
        top.push_back(std::move(value));
        return &top.back();
    }
    Json &member = top[tree.key];
    member = std::move(value);
    return &member;
}

TreeWriter &tree_of(void *context)
{
    return *static_cast<TreeWriter *>(context);
}

const CalcJsonSink tree_sink = {
    [](void *context, bool object) {
        TreeWriter &tree = tree_of(context);
        tree.open.push_back(place(tree, object ? Json::object() : Json::array()));
    },
    [](void *context) { tree_of(context).open.pop_back(); },
    [](void *context, const char *name) { tree_of(context).key = name; },
    [](void *context, const char *text) { place(tree_of(context), text); },
    // NaN and infinities become null as nlohmann writes them.
    [](void *context, double value) { place(tree_of(context), value); },
    [](void *context, int64_t value) { place(tree_of(context), value); },
    [](void *context) { place(tree_of(context), nullptr); },
};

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
    TreeWriter tree;
    calc_design_json(CalcJson{&tree_sink, &tree}, wanted);
    return tree.root;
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
