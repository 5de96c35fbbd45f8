// The real executable as a child process with pipes on its standard input and output, for tests
// that drive it, kill it and start it again.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace th::test {

inline const std::filesystem::path kRepo = std::filesystem::path(TENHEAP_ASSETS_DIR).parent_path();
inline const std::filesystem::path kBinary =
    std::filesystem::path(TENHEAP_BINARY_DIR) / "apps/tenheap";

class GameProcess {
  public:
    // Starts tenheap with `args`; its standard error goes to `stderrFile`.
    GameProcess(const std::vector<std::string>& args, const std::filesystem::path& stderrFile);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // Writes one request line; false when the game has gone.
    bool send(const std::string& line);
    // The next line of standard output, or nothing at its end.
    std::optional<std::string> line();
    // The next answer line, or nothing at the end of output.
    std::optional<nlohmann::json> answer();
    std::optional<nlohmann::json> request(const std::string& line) {
        if (!send(line)) return std::nullopt;
        return answer();
    }
    void kill(int signal = SIGKILL);
    // Waits for the end; the raw wait status.
    int wait();

  private:
    pid_t pid_ = -1;
    std::FILE* in_ = nullptr;   // the game's standard input
    std::FILE* out_ = nullptr;  // the game's standard output
    bool waited_ = false;
    int status_ = 0;
};

// Runs tenheap to the end and returns its exit status; standard error lands in `stderrText`,
// standard output in `stdoutText` when given.
int runGame(const std::vector<std::string>& args, std::string& stderrText,
            std::string* stdoutText = nullptr);

}  // namespace th::test
