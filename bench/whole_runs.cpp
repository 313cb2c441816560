// Times whole runs of the program against the same runs with the literal pass loop and against the
// I/O floor (reading the source once and writing a file of the destination's size, and the same
// with the file written durably, as the program writes its destination), on sources
// made by the example-sound generator. Every case runs with random offsets and with /R, on all the
// machine's processors and on two of them (the program and its floors alike held to two
// processors, as taskset does); the literal loop runs once a case, on all of them. Prints the
// median wall time of each, the peak memory, and the ratios. Then the browser build, run as a
// whole process by its launcher (node), against this build's program on B1 and B4: with all the
// processors, and with the one thread that the browser build has; skipped, saying so, where
// LOOPMIX_WASM_PROGRAM names no file.
//   whole_runs BUILD_DIR [RUNS] [CASE...]    (CASE: B1 to B6; all when none is named)
//   LOOPMIX_WASM_PROGRAM=build-web/loopmix.wasm LOOPMIX_WASM_LAUNCHER="node tools/wasi_run.mjs"
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* label;
  const char* what;
  double seconds;  // source length
  int channels;
  std::vector<std::string> options;
  // The literal loop is timed at passes / literalDivisor and scaled back up: at /T=65535 it would
  // run for minutes.
  int literalDivisor;
};

struct Timing {
  double seconds = 0;      // median wall time
  long peakKilobytes = 0;  // largest resident set of any run
  bool ok = true;
};

std::string gBuild;

// The processors a run may use: all, or the two that the two-processor rows are held to.
bool gTwoProcessors = false;

// Holds the calling process (a child about to start a run) to two processors: the last two of
// those it may use, away from the first, where the system's own work tends to go.
void holdToTwoProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return;
  cpu_set_t two;
  CPU_ZERO(&two);
  int taken = 0;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && taken < 2; --cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  sched_setaffinity(0, sizeof(two), &two);
}

constexpr int SHORT_RUNS = 31;
constexpr double SHORT_SECONDS = 0.05;

struct Run {
  double seconds = 0;
  long peakKilobytes = 0;
  bool ok = true;
};

Run runOnce(const std::vector<std::string>& argv, const std::string& directory) {
  std::fflush(stdout);  // or the child would print what is still buffered here
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    if (gTwoProcessors) holdToTwoProcessors();
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "r", stdin);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());  // a launcher's command (node) is found on PATH
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKilobytes = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

Timing timeCommand(const std::vector<std::string>& argv, const std::string& directory, int runs) {
  std::vector<double> walls;
  Timing timing;
  // A run of a few milliseconds varies by as much again on a busy machine: those are run more
  // often, so that the median holds still.
  for (int r = 0; r < runs || (r < SHORT_RUNS && walls.front() < SHORT_SECONDS); ++r) {
    Run run = runOnce(argv, directory);
    walls.push_back(run.seconds);
    timing.peakKilobytes = std::max(timing.peakKilobytes, run.peakKilobytes);
    timing.ok = timing.ok && run.ok;
  }
  timing.seconds = median(walls);
  return timing;
}

// The program and its floors, run in turn round after round, so that a machine that speeds up or
// slows down while they run moves them all alike: the ratios are the medians of each round's.
struct Together {
  Timing program, floor, durable;
  double overFloor = 0, overDurable = 0;
};

Together timeAgainstFloors(const std::vector<std::string>& program,
                           const std::vector<std::string>& floor,
                           const std::vector<std::string>& durable, const std::string& directory,
                           int runs) {
  std::vector<double> programWalls, floorWalls, durableWalls, overFloor, overDurable;
  Together together;
  for (int r = 0; r < runs || (r < SHORT_RUNS && programWalls.front() < SHORT_SECONDS); ++r) {
    Run p = runOnce(program, directory);
    Run f = runOnce(floor, directory);
    Run d = runOnce(durable, directory);
    programWalls.push_back(p.seconds);
    floorWalls.push_back(f.seconds);
    durableWalls.push_back(d.seconds);
    overFloor.push_back(p.seconds / f.seconds);
    overDurable.push_back(p.seconds / d.seconds);
    together.program.peakKilobytes = std::max(together.program.peakKilobytes, p.peakKilobytes);
    together.program.ok = together.program.ok && p.ok;
    together.floor.ok = together.floor.ok && f.ok && d.ok;
  }
  together.program.seconds = median(programWalls);
  together.floor.seconds = median(floorWalls);
  together.durable.seconds = median(durableWalls);
  together.overFloor = median(overFloor);
  together.overDurable = median(overDurable);
  return together;
}

// The words of a setting, split at blanks.
std::vector<std::string> words(const char* text) {
  std::vector<std::string> result;
  std::string word;
  for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
    if (*c != ' ') {
      word += *c;
    } else if (!word.empty()) {
      result.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) result.push_back(word);
  return result;
}

// The browser build against this build's program, on the cases of its row (B1 and B4, with random
// offsets), each in turn round after round as the floors are: the native program on all the
// processors, the same with LOOPMIX_THREADS=1, and the browser build under its launcher; and the
// browser build's start alone (node, the module compiled, the syntax text of a run without
// arguments), which a page pays once, not at every run. The ratios are the medians of each
// round's.
void timeBrowserBuild(const std::vector<std::string>& wanted, int runs, const std::string& work) {
  const char* named = std::getenv("LOOPMIX_WASM_PROGRAM");
  std::vector<std::string> wasm = words(std::getenv("LOOPMIX_WASM_LAUNCHER"));
  std::printf("\nThe browser build under its launcher against this program (times in ms):\n");
  if (named == nullptr || access(named, R_OK) != 0 || wasm.empty()) {
    std::printf("  skipped: %s\n",
                named == nullptr || access(named, R_OK) != 0
                    ? "no browser build (LOOPMIX_WASM_PROGRAM; make web builds it)"
                    : "LOOPMIX_WASM_LAUNCHER does not say what runs it");
    return;
  }
  // The runs start in the work folder: the program's name is made absolute first.
  std::string program = named;
  if (program[0] != '/') program = std::string(getcwd(nullptr, 0)) + "/" + program;
  wasm.push_back(program);
  std::printf("%-3s %-42s %10s %10s %10s %10s %8s %9s %9s\n", "", "case", "native", "1 thread",
              "wasm", "its start", "wasm MB", "wasm/nat", "wasm/1th");
  struct Row {
    const char* label;
    const char* what;
    const char* source;
    std::vector<std::string> options;
  };
  const Row rows[] = {{"B1", "10 s stereo, defaults", "SRC10_2.WAV", {}},
                      {"B4", "10 s stereo, /T=65535", "SRC10_2.WAV", {"/T=65535"}}};
  for (const Row& row : rows) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), row.label) == wanted.end()) {
      continue;
    }
    std::vector<std::string> arguments = {row.source, "OUT.WAV"};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    std::vector<std::string> native = {gBuild + "/loopmix"};
    native.insert(native.end(), arguments.begin(), arguments.end());
    std::vector<std::string> browser = wasm;
    browser.insert(browser.end(), arguments.begin(), arguments.end());
    std::vector<double> all, one, web, start, overAll, overOne;
    long peak = 0;
    bool ok = true;
    for (int r = 0; r < runs; ++r) {
      Run a = runOnce(native, work);
      setenv("LOOPMIX_THREADS", "1", 1);
      Run o = runOnce(native, work);
      unsetenv("LOOPMIX_THREADS");
      Run w = runOnce(browser, work);
      start.push_back(runOnce(wasm, work).seconds);  // ends with the syntax text and status 1
      all.push_back(a.seconds);
      one.push_back(o.seconds);
      web.push_back(w.seconds);
      overAll.push_back(w.seconds / a.seconds);
      overOne.push_back(w.seconds / o.seconds);
      peak = std::max(peak, w.peakKilobytes);
      ok = ok && a.ok && o.ok && w.ok;
    }
    std::printf("%-3s %-42s %10.1f %10.1f %10.1f %10.1f %8.1f %9.2f %9.2f%s\n", row.label, row.what,
                median(all) * 1e3, median(one) * 1e3, median(web) * 1e3, median(start) * 1e3,
                static_cast<double>(peak) / 1024.0, median(overAll), median(overOne),
                ok ? "" : "  (a run failed)");
    std::fflush(stdout);
  }
}

uint32_t optionNumber(const std::vector<std::string>& options, const char* prefix, uint32_t value) {
  for (const std::string& o : options) {
    if (o.rfind(prefix, 0) == 0) value = static_cast<uint32_t>(std::stoul(o.substr(3)));
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BUILD_DIR [RUNS] [CASE...]\n", argv[0]);
    return 2;
  }
  gBuild = argv[1];
  if (gBuild[0] != '/') gBuild = std::string(getcwd(nullptr, 0)) + "/" + gBuild;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::vector<std::string> wanted(argv + std::min(argc, 3), argv + argc);
  const std::string work = gBuild + "/bench-runs";
  std::system(("mkdir -p '" + work + "'").c_str());

  // The options without /R; each case also runs with it.
  const std::vector<Case> cases = {
      {"B1", "10 s stereo, defaults", 10, 2, {}, 1},
      {"B2", "60 s mono, /T=65535 /S=441000", 60, 1, {"/T=65535", "/S=441000"}, 655},
      {"B3", "10 min stereo, defaults", 600, 2, {}, 1},
      {"B4", "10 s stereo, /T=65535", 10, 2, {"/T=65535"}, 65},
      {"B5", "10 min stereo, /T=65535 /S=2646000", 600, 2, {"/T=65535", "/S=2646000"}, 655},
      {"B6", "10 min stereo, /T=65535 /S=100000000", 600, 2, {"/T=65535", "/S=100000000"}, 655},
  };

  std::printf("%-3s %-42s %5s %10s %13s %10s %10s %8s %9s %9s %9s\n", "", "case (times in ms)",
              "cpus", "program", "literal", "I/O floor", "durable", "peak MB", "lit/prog",
              "prog/I/O", "prog/dur");
  for (const Case& c : cases) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), c.label) == wanted.end()) {
      continue;
    }
    std::string source = "SRC" + std::to_string(static_cast<int>(c.seconds)) + "_" +
                         std::to_string(c.channels) + ".WAV";
    std::string sourcePath = work + "/" + source;
    if (access(sourcePath.c_str(), R_OK) != 0) {
      std::string make = "'" + gBuild + "/make_demo_sound' '" + sourcePath + "' " +
                         std::to_string(c.seconds) + " " + std::to_string(c.channels);
      if (std::system(make.c_str()) != 0) return 1;
    }
    uint32_t size = optionNumber(c.options, "/S=", 10240);
    std::string bytes = std::to_string(44ull + 2ull * (size + 1ull));
    for (bool spaced : {false, true}) {
      std::vector<std::string> options = c.options;
      if (spaced) options.push_back("/R");
      std::string what = std::string(c.what) + (spaced ? " /R" : "");
      std::vector<std::string> program = {gBuild + "/loopmix", source, "OUT.WAV"};
      program.insert(program.end(), options.begin(), options.end());
      for (bool two : {false, true}) {
        gTwoProcessors = two;
        Together fast = timeAgainstFloors(
            program, {gBuild + "/io_floor", source, "FLOOR.WAV", bytes},
            {gBuild + "/io_floor", source, "FLOOR.WAV", bytes, "durable"}, work, runs);
        std::string literalColumn = "";
        std::string literalRatio = "";
        bool literalOk = true;
        if (!two) {
          uint32_t passes = optionNumber(options, "/T=", 100);
          uint32_t literalPasses =
              std::max<uint32_t>(1, passes / static_cast<uint32_t>(c.literalDivisor));
          std::vector<std::string> literal = {gBuild + "/loopmix_literal", source, "OUT.WAV"};
          for (const std::string& o : options) {
            literal.push_back(o.rfind("/T=", 0) == 0 ? "/T=" + std::to_string(literalPasses) : o);
          }
          Timing slow = timeCommand(literal, work, c.literalDivisor > 1 ? 1 : runs);
          double scale = static_cast<double>(passes) / literalPasses;
          double literalSeconds = slow.seconds * scale;
          char text[32];
          std::snprintf(text, sizeof(text), "%12.0f%s", literalSeconds * 1e3,
                        scale > 1 ? "*" : " ");
          literalColumn = text;
          std::snprintf(text, sizeof(text), "%9.0f", literalSeconds / fast.program.seconds);
          literalRatio = text;
          literalOk = slow.ok;
        }
        std::printf("%-3s %-42s %5s %10.1f %13s %10.1f %10.1f %8.1f %9s %9.2f %9.2f%s\n", c.label,
                    what.c_str(), two ? "2" : "all", fast.program.seconds * 1e3,
                    literalColumn.c_str(), fast.floor.seconds * 1e3, fast.durable.seconds * 1e3,
                    static_cast<double>(fast.program.peakKilobytes) / 1024.0, literalRatio.c_str(),
                    fast.overFloor, fast.overDurable,
                    fast.program.ok && literalOk && fast.floor.ok ? "" : "  (a run failed)");
        std::fflush(stdout);
      }
    }
  }
  gTwoProcessors = false;
  std::printf(
      "* the literal loop was timed at fewer passes and scaled linearly to the full count.\n");
  timeBrowserBuild(wanted, runs, work);
  return 0;
}
