// The command line: every option, its check and its --help line are declared once, here.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>

#include "apps/app.h"

namespace th {

namespace {

// The whole text must be the number: "12x", " 5", "+5" and an empty text fail, and a value too
// large for T fails instead of wrapping. After a failure `out` may have changed ("12x" leaves 12),
// so callers must refuse the option and not go on with it.
template <class T>
bool parseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

// The option callbacks run inside app.parse, so this lands in a handler of parseOptions and the
// message becomes `error`. The message must therefore name its flag itself.
[[noreturn]] void refuse(const std::string& message) {
    throw CLI::ValidationError(message);
}

// One valued option: its flag, what it expects (for the "needs ..." error and the help's value
// name), and how its text is taken.
struct Valued {
    std::string flag;
    // Completes the sentence "--frames needs ...", so it is worded as a noun phrase.
    std::string needs;
};

// Options that would be silently ignored in the mode asked for; empty when none is.
std::string clashOf(const CLI::App& app, const AppOptions& o) {
    // Searched in this order, so the message does not depend on the command line's: "--drive
    // --replay F" gives "--replay and --drive are two modes; give one".
    const char* modes[] = {"--replay", "--verify-levels", "--play-level", "--drive"};
    const char* mode = nullptr;
    for (const char* m : modes)
        if (app.count(m) > 0) {
            if (mode) return std::string(mode) + " and " + m + " are two modes; give one";
            mode = m;
        }
    if (app.count("--record") > 0 && o.verify)
        return "--record does not record --verify-levels (its runs are replayed with "
               "--play-level N --seed S --record FILE)";
    if (app.count("--record") > 0 && !o.replay.empty())
        return "--record does not record a --replay";
    if (o.playLevel >= 0 && o.paces.size() > 1)
        return "--play-level plays at one --pace (slow, typical or fast), got " +
               std::to_string(o.paces.size()) + " of them";
    // Asks whether the flag was given, not what its value is: "--runs 5" equals the default and is
    // still refused without --verify-levels.
    for (const char* verifyOnly : {"--runs", "--jobs", "--json", "--svg", "--min-left"})
        if (app.count(verifyOnly) > 0 && !o.verify)
            return std::string(verifyOnly) + " is an option of --verify-levels";
    return {};
}

}  // namespace

// Works in three steps: declare the options with callbacks that check a text and write it into
// `o`, parse, then look for combinations that clash. The callbacks hold references into `o`, which
// must stay in place until parsing is over. --help and --version return before the clash check and
// the default pace, so a caller has to look at `help` and `version` before it uses the rest.
std::optional<AppOptions> parseOptions(int argc, char** argv, std::string& error,
                                       std::string* helpText) {
    AppOptions o;
    o.scene = std::filesystem::path(TENHEAP_ASSETS_DIR) / "scenes" / "game.json";

    CLI::App app(
        "tenheap: drag numbered pieces onto three slots; two or three of one family "
        "that add up to ten merge.",
        "tenheap");
    app.set_help_flag("-h,--help", "this text");
    app.set_version_flag("--version",
                         std::string("tenheap ") + TENHEAP_VERSION + " (replay format " +
                             std::to_string(kReplayVersion) + ")",
                         "print the version and exit");
    // Makes CLI11 gather unknown arguments instead of throwing, so that the check after parsing
    // can name the first of them in its own words.
    app.allow_extras();
    app.get_formatter()->column_width(26);

    // Read when a value is missing. A new valued option needs an entry here, or its missing value
    // gets the general message; --verify-levels has none because its value may be left out.
    std::vector<Valued> valued;
    auto path = [&](const std::string& flag, std::filesystem::path& into, const std::string& help) {
        valued.push_back({flag, "a path"});
        // The callback runs later, in app.parse: `into` refers to a field of `o` and is still
        // there, while `flag` is a parameter of this lambda and has to be copied.
        app.add_option_function<std::string>(
               flag,
               [&into, flag](const std::string& v) {
                   if (v.empty()) refuse(flag + " needs a non-empty path");
                   into = v;
               },
               help)
            ->type_name("FILE");
    };
    auto count = [&](const std::string& flag, int& into, const std::string& name, int least,
                     const std::string& help, int most = std::numeric_limits<int>::max()) {
        // The wording fits a `least` of 0 or 1. With 1 and a `most` of 1000, a value of 0 is
        // answered with "expects a positive integer up to 1000, got "0"".
        std::string what = least > 0 ? "a positive integer" : "a non-negative integer";
        if (most < std::numeric_limits<int>::max()) what += " up to " + std::to_string(most);
        valued.push_back({flag, what});
        app.add_option_function<std::string>(
               flag,
               [&into, flag, what, least, most](const std::string& v) {
                   // Parsed into a local first, so the option's field changes after the range
                   // check and keeps its default until then.
                   int n = 0;
                   if (!parseNumber(v, n) || n < least || n > most)
                       refuse(flag + " expects " + what + ", got \"" + v + "\"");
                   into = n;
               },
               help)
            ->type_name(name);
    };

    // A number from `least` to `most`.
    auto real = [&](const std::string& flag, float& into, const std::string& name, float least,
                    float most, const std::string& what, const std::string& help) {
        valued.push_back({flag, what});
        app.add_option_function<std::string>(
               flag,
               [&into, flag, what, least, most](const std::string& v) {
                   char* end = nullptr;
                   const float f = std::strtof(v.c_str(), &end);
                   // !(f >= least) also refuses "nan", for which every comparison is false; f <
                   // least would let it through. An empty text needs its own test, because strtof
                   // then leaves `end` at the terminator, just as after a full number.
                   if (v.empty() || *end || !(f >= least) || f > most)
                       refuse(flag + " expects " + what + ", got \"" + v + "\"");
                   into = f;
               },
               help)
            ->type_name(name);
    };

    path("--scene", o.scene, "scene file to load (default: assets/scenes/game.json)");
    valued.push_back({"--save-dir", "a path"});
    app.add_option_function<std::string>(
           "--save-dir",
           [&o](const std::string& v) {
               if (v.empty()) refuse("--save-dir needs a non-empty path");
               o.saveDir = v;
           },
           "folder of the progress store and analytics log (else $TENHEAP_SAVE_DIR, "
           "$XDG_DATA_HOME/tenheap, ~/.local/share/tenheap)")
        ->type_name("DIR");
    valued.push_back({"--seed", "a non-negative integer"});
    app.add_option_function<std::string>(
           "--seed",
           [&o](const std::string& v) {
               // The field is unsigned and 64 bits wide, so "-1" is refused instead of becoming a
               // huge seed.
               if (!parseNumber(v, o.seed))
                   refuse("--seed expects a non-negative integer, got \"" + v + "\"");
           },
           "seed of the random source (default 1)")
        ->type_name("N");
    // The later of the two wins, as they come on the command line.
    app.add_flag_callback(
           "--window", [&o] { o.window = true; }, "open a window (default when a display is there)")
        ->trigger_on_parse();
    // CLI11 otherwise runs callbacks once parsing is over, in the order of declaration, and
    // --headless would win every time. Run as they are met, "--headless --window" opens a window.
    app.add_flag_callback(
           "--headless", [&o] { o.window = false; }, "run without a window")
        ->trigger_on_parse();
    count("--frames", o.frames, "N", 0, "stop after N frames");
    real("--seconds", o.seconds, "S", 0.0f, 1e7f, "a non-negative number",
         "stop after S seconds of game time");
    path("--script", o.script, "scripted pointer and key input (text or JSON)");
    path("--screenshot", o.screenshot,
         "write a PNG of the last frame (window or offscreen rendering)");
    count("--play-level", o.playLevel, "N", 0,
          "headless: the bot plays level N (merges, payouts) and reports");
    valued.push_back({"--pace", "slow, typical or fast"});
    app.add_option_function<std::string>(
           "--pace",
           [&o](const std::string& v) {
               o.paces.clear();
               std::stringstream list(v);
               // "slow,fast" gives two names in that order. A comma at the end adds no empty name,
               // since getline finds nothing after it.
               for (std::string name; std::getline(list, name, ',');) {
                   if (!BotPace::preset(name))
                       refuse(
                           "--pace expects slow, typical or fast (or a list: slow,fast), got \"" +
                           v + "\"");
                   o.paces.push_back(name);
               }
               // An empty text never enters the loop, so it has to be refused here.
               if (o.paces.empty()) refuse("--pace needs slow, typical or fast");
           },
           "the bot's pace: slow, typical or fast (--verify-levels takes a list; default "
           "typical)")
        ->type_name("PACE");
    app.add_option_function<std::string>(
           "--verify-levels",
           [&o](const std::string& v) {
               o.verify = true;
               // No range given: verifyFirst stays 0 and verifyLast -1, which means up to the last
               // definition.
               if (v.empty()) return;
               // "3-7" splits into 3 and 7, and "4" stands for both ends. "3-" leaves an empty
               // second half, which does not parse, and "7-3" fails the order check.
               const auto dash = v.find('-');
               const std::string a = v.substr(0, dash);
               const std::string b = dash == std::string::npos ? a : v.substr(dash + 1);
               if (!parseNumber(a, o.verifyFirst) || !parseNumber(b, o.verifyLast) ||
                   o.verifyFirst < 0 || o.verifyLast < o.verifyFirst)
                   refuse("--verify-levels expects a level or a range FIRST-LAST, got \"" + v +
                          "\"");
           },
           "the bot plays every level (or FIRST-LAST) --runs times per pace, headless, in "
           "parallel; prints a table, writes --json and --svg; fails when a level misses its bar")
        ->expected(0, 1)
        ->type_name("[FIRST-LAST]");
    count("--runs", o.runs, "K", 1,
          "verify: runs per level and pace, each with its own seed "
          "(default 5, at most " +
              std::to_string(kMaxVerifyRuns) + ")",
          kMaxVerifyRuns);
    // The least is 1, so the field's default of 0, meaning the cores, cannot be typed.
    count(
        "--jobs", o.jobs, "N", 1,
        "verify: runs at once (default: the cores, at most " + std::to_string(kMaxVerifyJobs) + ")",
        kMaxVerifyJobs);
    path("--json", o.json, "verify: write the results as JSON");
    path("--svg", o.svg, "verify: draw the difficulty curve as an SVG");
    real("--min-left", o.minLeft, "F", 0.0f, 0.999f, "a fraction from 0 to below 1",
         "verify: the bar, the least share of a level's time left in every run (default 0.2)");
    path("--record", o.record,
         "record the session (seed, scene, options, input, state digests) to FILE");
    path("--replay", o.replay, "play a recorded session again and check its digests");
    app.add_flag_callback(
        "--drive", [&o] { o.drive = true; },
        "automation driver: JSON requests on stdin, answers on stdout");
    app.add_flag_callback(
        "--verbose", [&o] { o.verbose = true; },
        "print the debug log on stderr (and draw the debug lines)");
    app.add_flag_callback(
        "--timings", [&o] { o.timings = true; }, "print frame timings at exit");

    // Made once all options are declared and before parsing, so the caller has the text even when
    // the command line is refused.
    if (helpText) *helpText = app.help();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        o.help = true;
        return o;
    } catch (const CLI::CallForVersion& v) {
        // The exception carries the text given to set_version_flag.
        o.version = v.what();
        return o;
    } catch (const CLI::ArgumentMismatch&) {
        // A valued option at the end, or followed by another option.
        for (int i = 1; i < argc; ++i)
            for (const Valued& v : valued)
                if (argv[i] == v.flag &&
                    (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0)) {
                    // "--frames --drive" ends here with "--frames needs a non-negative integer".
                    // Two dashes mark the next option, so "-1" is taken for a value and left to
                    // the option's own check.
                    error = v.flag + " needs " + v.needs;
                    return std::nullopt;
                }
        error = "an option is missing its value (see --help)";
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        // CallForHelp, CallForVersion and ArgumentMismatch derive from ParseError, so this handler
        // must stay last. The messages of refuse arrive here.
        error = e.what();
        return std::nullopt;
    }
    // A stray word without dashes ends up here too, and is reported in the same way.
    if (const auto rest = app.remaining(); !rest.empty()) {
        error = "unknown option \"" + rest.front() + "\" (see --help)";
        return std::nullopt;
    }
    // Needs the finished parse, since a clash depends on which options came together and not on
    // their order.
    if (std::string clash = clashOf(app, o); !clash.empty()) {
        error = clash;
        return std::nullopt;
    }
    // A run's options thus hold at least one pace, and code that takes the first needs no check
    // for an empty list.
    if (o.paces.empty()) o.paces.push_back("typical");
    return o;
}

}  // namespace th
