// Reading a driver request's arguments: every key checked against those the request takes, every
// value against the type and range it must have, and a failure thrown as the request's answer.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace th::driver_detail {

// Thrown by a request's handler; the answer becomes {"error": message}.
struct RequestError {
    std::string message;
};

[[noreturn]] void fail(std::string message);
// Compact JSON, invalid UTF-8 replaced rather than thrown on.
std::string dumped(const nlohmann::json& j);
// Names in messages are JSON-quoted, so that blanks and odd characters stay visible.
std::string quote(std::string_view s);
// A request value as it was sent, shortened for a message.
std::string shown(const nlohmann::json& v);
std::string joined(const std::vector<std::string>& names);  // "none" for an empty list

// A request's arguments (or a nested part of them); every key must be one the request takes.
class Args {
  public:
    enum class Level { Request, Nested };
    Args(const nlohmann::json& request, std::string_view cmd,
         const std::vector<std::string_view>& keys, Level level = Level::Request);

    const std::string& cmd() const { return cmd_; }
    const nlohmann::json* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }
    [[noreturn]] void bad(std::string_view key, std::string_view expected) const;
    [[noreturn]] void missing(std::string_view what) const;

    std::optional<std::string> string(std::string_view key) const;  // non-empty
    std::string requiredString(std::string_view key) const;
    std::optional<int64_t> integer(std::string_view key, int64_t lo, int64_t hi) const;
    std::optional<double> number(std::string_view key, double lo, double hi) const;
    std::optional<bool> boolean(std::string_view key) const;
    template <int N>
    std::optional<glm::vec<N, float>> vector(std::string_view key) const;
    // Exactly one of `keys` must be present; returns it.
    std::string_view oneOf(const std::vector<std::string_view>& keys) const;

  private:
    const nlohmann::json& request_;
    std::string cmd_;
};

template <int N>
std::optional<glm::vec<N, float>> Args::vector(std::string_view key) const {
    const nlohmann::json* v = find(key);
    if (!v) return std::nullopt;
    const std::string expected = "an array of " + std::to_string(N) + " finite numbers";
    if (!v->is_array() || v->size() != N) bad(key, expected);
    glm::vec<N, float> out;
    for (int i = 0; i < N; ++i) {
        const nlohmann::json& e = (*v)[static_cast<size_t>(i)];
        const double d = e.is_number() ? e.get<double>() : std::nan("");
        if (!std::isfinite(d) || std::abs(d) > 1e30) bad(key, expected);
        out[i] = static_cast<float>(d);
    }
    return out;
}

}  // namespace th::driver_detail
