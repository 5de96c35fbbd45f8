/*
 * Starts the game with fork and exec, talks to it line by line over two pipes and collects its
 * wait status. When a start fails, pid_ stays at -1, and the methods check it or their stream
 * before acting. runGame covers one whole run: start, read the output to its end, wait, then read
 * the error file.
 */
#include "tests/reliability/game_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "tests/support/game_timeout.h"

namespace th::test {

GameProcess::GameProcess(const std::vector<std::string>& args,
                         const std::filesystem::path& stderrFile) {
    // Close-on-exec drops these descriptors in the game, which keeps only the dup2 copies. A write
    // end left open there would keep its own input from ever ending.
    int toGame[2], fromGame[2];
    if (pipe2(toGame, O_CLOEXEC) != 0) return;
    if (pipe2(fromGame, O_CLOEXEC) != 0) {
        close(toGame[0]);
        close(toGame[1]);
        return;
    }
    std::vector<std::string> argv = {kBinary.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
        const int err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (dup2(toGame[0], 0) < 0 || dup2(fromGame[1], 1) < 0 || err < 0 || dup2(err, 2) < 0)
            _exit(127);
        // A game that hangs is ended by the alarm (kept across exec) instead of stalling the run.
        alarm(kGameTimeoutSeconds);
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    // If the parent kept its copy of the output's write end, line() would never see the end of
    // output.
    close(toGame[0]);
    close(fromGame[1]);
    in_ = fdopen(toGame[1], "w");
    out_ = fdopen(fromGame[0], "r");
}

GameProcess::~GameProcess() {
    if (in_) std::fclose(in_);
    if (pid_ > 0 && !waited_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
    if (out_) std::fclose(out_);
}

bool GameProcess::send(const std::string& line) {
    // The stream is buffered: without the flush a request could stay here while answer() waits for
    // its reply.
    return in_ && std::fputs(line.c_str(), in_) >= 0 && std::fputc('\n', in_) != EOF &&
           std::fflush(in_) == 0;
}

std::optional<std::string> GameProcess::line() {
    if (!out_) return std::nullopt;
    std::string line;
    int c;
    while ((c = std::fgetc(out_)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    if (c == EOF && line.empty()) return std::nullopt;
    return line;
}

std::optional<nlohmann::json> GameProcess::answer() {
    const std::optional<std::string> text = line();
    if (!text || text->empty()) return std::nullopt;
    // Malformed text does not throw; it comes back as a discarded json value, not as nothing.
    return nlohmann::json::parse(*text, nullptr, false);
}

void GameProcess::kill(int signal) {
    // Once reaped, the pid may belong to another process.
    if (pid_ > 0 && !waited_) ::kill(pid_, signal);
}

int GameProcess::wait() {
    if (pid_ > 0 && !waited_) {
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
    }
    return status_;
}

int runGame(const std::vector<std::string>& args, std::string& stderrText,
            std::string* stdoutText) {
    const std::filesystem::path err =
        std::filesystem::temp_directory_path() / ("tenheap-stderr-" + std::to_string(getpid()));
    // The name repeats within one test process and the game's error file is opened for appending,
    // so an earlier run's text has to go.
    std::filesystem::remove(err);
    int status;
    {
        GameProcess game(args, err);
        if (!game.started()) return -1;
        // Read to the end first, so that a game with much to say is not blocked on a full pipe.
        for (std::optional<std::string> line; (line = game.line());)
            if (stdoutText) *stdoutText += *line + "\n";
        status = game.wait();
    }
    std::ifstream in(err);
    stderrText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(err);
    // A signal maps to 128 plus its number: a game ended by the alarm (SIGALRM, 14) gives 142.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace th::test
