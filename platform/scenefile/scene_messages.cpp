/*
 * Builds the text fragments that scene-file messages and written references use: quoted strings,
 * short descriptions of JSON values, name lists, near-miss suggestions and object references. The
 * functions keep no state. Text taken from a file goes through quote, which describe and suggest
 * both call, so long or badly encoded input still gives a short printable result.
 */
#include "platform/scenefile/scene_messages.h"

#include <algorithm>
#include <cctype>

namespace th::scenefile_detail {

using Json = nlohmann::ordered_json;

std::string quote(std::string_view s) {
    // The cut counts bytes, so it can split a multi-byte UTF-8 character. The replace handler
    // below turns the broken tail into a replacement character, where the default handler would
    // throw.
    std::string cut(s.substr(0, 60));
    if (s.size() > 60) cut += "...";
    return Json(cut).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string describe(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return v.get<bool>() ? "true" : "false";
        case Json::value_t::string:
            return quote(v.get_ref<const std::string&>());
        case Json::value_t::array:
            return "an array of " + std::to_string(v.size()) +
                   (v.size() == 1 ? " value" : " values");
        case Json::value_t::object:
            return "an object";
        default:
            return v.dump();
    }
}

std::string joined(const std::vector<std::string>& names, size_t max) {
    std::string out;
    for (size_t i = 0; i < names.size() && i < max; ++i) out += (i ? ", " : "") + names[i];
    if (names.size() > max) out += ", ...";
    return out;
}

namespace {

// Levenshtein distance ignoring ASCII case, kept in one row: before pass i, row[j] is the cost of
// turning the first i-1 characters of a into the first j of b. A swapped pair costs 2, as in
// "scroe" and "score".
size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saves the old value before it is overwritten, since the next column needs it as its
            // diagonal.
            const size_t up = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

}  // namespace

// The allowed distance grows with the length of the name: 9 characters allow max(2, 3) = 3 edits,
// 3 characters allow 2. On a tie the earlier entry of known wins, because only a strictly smaller
// distance replaces it.
std::string suggest(std::string_view given, const std::vector<std::string>& known) {
    if (given.size() > 64) return "";
    const std::string* best = nullptr;
    size_t bestDistance = std::max<size_t>(2, given.size() / 3) + 1;
    for (const std::string& k : known) {
        const size_t d = editDistance(given, k);
        if (d < bestDistance) {
            best = &k;
            bestDistance = d;
        }
    }
    return best ? " (did you mean " + quote(*best) + "?)" : "";
}

const Object* rootOf(const Object& o) {
    const Object* r = &o;
    while (const Object* p = r->parent().get()) r = p;
    return r;
}

std::string referenceText(const Object& o) {
    return (rootOf(o)->isTemplate() ? std::string(kTemplatePrefix) : std::string()) + o.path();
}

}  // namespace th::scenefile_detail
