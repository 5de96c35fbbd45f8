/*
 * Turns the JSON of one request into typed C++ values, or into the text of an error. Building an
 * Args checks the key names first; the typed readers then look their value up through find, giving
 * an empty optional for an absent key and calling bad for a value of the wrong type. Each
 * rejection ends in fail, which throws, so code after a reader runs only with a usable result.
 */
#include "platform/driver/request_args.h"

#include <algorithm>
#include <cmath>

namespace th::driver_detail {

using nlohmann::json;

void fail(std::string message) {
    // RequestError does not derive from std::exception, so a handler for that type alone would
    // miss it.
    throw RequestError{std::move(message)};
}

std::string dumped(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string quote(std::string_view s) {
    return dumped(json(std::string(s)));
}

std::string shown(const json& v) {
    // Text over 60 bytes keeps its first 57 plus "...", so the result is never longer than 60.
    std::string s = dumped(v);
    return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

// Keeps a reference to the request, which must outlive this object.
Args::Args(const json& request, std::string_view cmd, const std::vector<std::string_view>& keys,
           Level level)
    : request_(request), cmd_(cmd) {
    for (const auto& [key, value] : request.items()) {
        // A nested object gets no such exemption: "cmd" or "id" there is unknown unless listed in
        // keys.
        if (level == Level::Request && (key == "cmd" || key == "id")) continue;
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            std::vector<std::string> takes(keys.begin(), keys.end());
            fail(std::string(cmd) + ": unknown key " + quote(key) + " (takes: " + joined(takes) +
                 ")");
        }
    }
}

// A key sent as null is still found, so the typed readers reject it instead of treating it as
// absent.
const json* Args::find(std::string_view key) const {
    const auto it = request_.find(key);
    return it == request_.end() ? nullptr : &*it;
}

// The key must be present, since its value is dereferenced for the message.
void Args::bad(std::string_view key, std::string_view expected) const {
    fail(cmd_ + ": " + quote(key) + " must be " + std::string(expected) + ", got " +
         shown(*find(key)));
}

void Args::missing(std::string_view what) const {
    fail(cmd_ + " needs " + std::string(what));
}

std::optional<std::string> Args::string(std::string_view key) const {
    const json* v = find(key);
    if (!v) return std::nullopt;
    if (!v->is_string() || v->get_ref<const std::string&>().empty()) bad(key, "a non-empty string");
    return v->get<std::string>();
}

std::string Args::requiredString(std::string_view key) const {
    if (auto s = string(key)) return *s;
    missing(quote(key));
}

std::optional<int64_t> Args::integer(std::string_view key, int64_t lo, int64_t hi) const {
    const json* v = find(key);
    if (!v) return std::nullopt;
    const std::string range = "an integer from " + std::to_string(lo) + " to " + std::to_string(hi);
    if (v->is_number_unsigned()) {
        const uint64_t u = v->get<uint64_t>();
        if (u > static_cast<uint64_t>(hi)) bad(key, range);
        return static_cast<int64_t>(u);
    }
    // A float is refused even when whole: 2.0 is not an integer here.
    if (!v->is_number_integer()) bad(key, range);
    const int64_t i = v->get<int64_t>();
    if (i < lo || i > hi) bad(key, range);
    return i;
}

std::optional<double> Args::number(std::string_view key, double lo, double hi) const {
    const json* v = find(key);
    if (!v) return std::nullopt;
    // NaN stands in for a non-number. It fails both comparisons, so the negated test below rejects
    // it, where "d < lo || d > hi" would let it through.
    const double d = v->is_number() ? v->get<double>() : std::nan("");
    if (!(d >= lo && d <= hi)) bad(key, "a number from " + dumped(lo) + " to " + dumped(hi));
    return d;
}

std::optional<bool> Args::boolean(std::string_view key) const {
    const json* v = find(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) bad(key, "true or false");
    return v->get<bool>();
}

// The returned view refers to the caller's key text, not to the request.
std::string_view Args::oneOf(const std::vector<std::string_view>& keys) const {
    std::vector<std::string> names;
    std::vector<std::string_view> present;
    for (std::string_view k : keys) {
        names.push_back(quote(k));
        if (has(k)) present.push_back(k);
    }
    if (present.empty()) missing("one of " + joined(names));
    if (present.size() > 1) fail(cmd_ + ": give only one of " + joined(names));
    return present.front();
}

}  // namespace th::driver_detail
