// Bridge benchmark of the Linux shell: the round trip of a call from the web
// application through the script bridge and back. (Launch time and memory
// are measured by bench/launch/run.) The benchmark makes its own world: a
// private network namespace (so 127.0.0.1:3001 is its own), an Xvfb display,
// and a small HTTP server standing in for the web application.
//
//   BridgeRoundTrip: a refused invoke from the web application, sequentially,
//     timed in batches of 25 (the page's clock has millisecond steps):
//     median_us and p90_us of the per-call time of a batch, calls_per_s
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Launches the client against a private web server, lets the page time its own bridge calls, and
// turns the figures it posts back into counters. main first builds the namespace, display, home
// folder and server, because every launch depends on them. Each run then goes reset, spawn,
// wait_post, stop. The server's threads and the benchmark meet only in the page and the posts,
// which one mutex guards.
extern char** environ;

namespace {

// ------------------------------------------------------------ the web application

// Sequential refused invokes; the times go back to the server.
const char* kBridgePage = R"(<!doctype html><html><head><meta charset="utf-8"><title>app</title></head>
<body><script>
async function run() {
  const invoke = window.__SHELL_INTERNALS__.invoke;
  async function once() {
    try { await invoke('plugin:app|version', {}); } catch (e) {}
  }
  // The page's clock ticks in whole milliseconds: time batches of calls.
  async function batch() {
    const t = performance.now();
    for (let i = 0; i < 25; i++) await once();
    return (performance.now() - t) / 25;
  }
  for (let i = 0; i < 4; i++) await batch();
  const times = [];
  const start = performance.now();
  for (let i = 0; i < 80; i++) times.push(await batch());
  const total = performance.now() - start;
  fetch('/bridge', { method: 'POST', body: JSON.stringify({ total: total, times: times }) });
}
window.addEventListener('load', run);
</script></body></html>)";

// One thread accepts and each connection gets its own, all detached. They use this object until
// the process ends, so it must never be destroyed while they run; make_world allocates it and
// nothing deletes it.
class Server {
 public:
  Server() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(3001);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Listening starts before the accept thread exists, so a client launched after the constructor
    // can connect at once and queue.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 64) != 0) {
      std::perror("bench server: 127.0.0.1:3001");
      std::exit(1);
    }
    thread_ = std::thread([this] { serve(); });
    thread_.detach();
  }

  // Must run before each launch: a post left from the previous run would satisfy wait_post
  // immediately.
  void reset(const char* page) {
    std::lock_guard lock(mutex_);
    page_ = page;
    posts_.clear();
  }
  // Waits for a POST to `path`; its body.
  std::optional<std::string> wait_post(const std::string& path, std::chrono::seconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate is tested under the lock before sleeping, so a post that arrived early is not
    // missed, and wake-ups for other requests are ignored.
    if (!changed_.wait_for(lock, timeout, [&] { return posts_.count(path) != 0; })) return std::nullopt;
    return posts_[path];
  }

 private:
  void serve() {
    for (;;) {
      int client = accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      std::thread([this, client] { handle(client); }).detach();
    }
  }

  void handle(int client) {
    std::string data;
    char buffer[65536];
    std::size_t header_end = std::string::npos;
    while (header_end == std::string::npos) {
      ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) return (void)close(client);
      data.append(buffer, static_cast<std::size_t>(n));
      // Searches all the data so far, since the blank line may be split across two reads.
      header_end = data.find("\r\n\r\n");
    }
    std::istringstream first(data.substr(0, data.find("\r\n")));
    std::string method, path;
    first >> method >> path;
    std::size_t length = 0;
    // A match past the header end belongs to the body and is ignored. The 16 skips
    // "Content-Length: ", and stoul stops at the line end.
    if (auto at = data.find("Content-Length: "); at != std::string::npos && at < header_end) {
      length = std::stoul(data.substr(at + 16));
    }
    // The reads above may already hold part of the body. With header_end 200 and length 50,
    // reading goes on until 254 bytes are there, 4 of them the blank line.
    while (data.size() < header_end + 4 + length) {
      ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      data.append(buffer, static_cast<std::size_t>(n));
    }
    std::string body;
    {
      // The lock covers only the shared page and posts, not socket input or output, so a slow
      // connection cannot hold up the others.
      std::lock_guard lock(mutex_);
      if (method == "GET" && path == "/") {
        body = page_;
      } else if (method == "POST") {
        posts_[path] = data.substr(header_end + 4, length);
      }
    }
    changed_.notify_all();
    // A GET for any path but "/" leaves the body empty and gets 404; a POST is answered 200 with
    // an empty body.
    std::string status = body.empty() && method == "GET" ? "404 Not Found" : "200 OK";
    std::string response = "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    (void)!write(client, response.data(), response.size());
    close(client);
  }

  int fd_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string page_ = kBridgePage;
  std::map<std::string, std::string> posts_;
};

Server* server = nullptr;
std::string home_dir;
pid_t xvfb_pid = 0;

// ------------------------------------------------------------ processes

std::vector<pid_t> tree(pid_t root) {
  std::map<pid_t, std::vector<pid_t>> children;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      // atoi yields 0 for names that are not numbers, which drops the entries of /proc that are
      // not processes.
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
      std::string line;
      std::getline(stat, line);
      // The command name sits in parentheses and may itself contain spaces or parentheses, so the
      // last one ends it. In "7 (a) b) S 1", skipping two characters from there lands on the state
      // S, then parent 1.
      auto close_paren = line.rfind(')');
      if (close_paren == std::string::npos) continue;
      std::istringstream rest(line.substr(close_paren + 2));
      char state;
      pid_t ppid;
      rest >> state >> ppid;
      children[ppid].push_back(pid);
    }
    closedir(proc);
  }
  std::vector<pid_t> all{root};
  // The list grows while it is walked, giving the root first and then its descendants level by
  // level; stop relies on the root being at index 0.
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (pid_t c : children[all[i]]) all.push_back(c);
  }
  return all;
}

pid_t spawn(const std::string& exe) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    std::string v(*e);
    // Dropping these lets the values added below take their place, so the client keeps its files
    // under the temporary home. DISPLAY, set by make_world, passes through.
    if (v.starts_with("HOME=") || v.starts_with("XDG_")) continue;
    env_strings.push_back(v);
  }
  env_strings.push_back("HOME=" + home_dir);
  env_strings.push_back("XDG_DATA_HOME=" + home_dir + "/data");
  env_strings.push_back("XDG_CACHE_HOME=" + home_dir + "/cache");
  env_strings.push_back("XDG_CONFIG_HOME=" + home_dir + "/config");
  std::vector<char*> env;
  // Pointers are taken only after the last push_back, since growth of the vector could move the
  // strings.
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  std::string path = exe;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, env.data()) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  return pid;
}

void stop(pid_t pid) {
  // The tree has to be read before the killing: once a parent dies its children are given another
  // parent and can no longer be found from here.
  std::vector<pid_t> all = tree(pid);
  for (pid_t p : all) kill(p, SIGKILL);
  waitpid(pid, nullptr, 0);
  // Let the engine's helpers go before the next launch.
  for (int i = 0; i < 100; ++i) {
    bool alive = false;
    // Signal 0 only tests for existence. The root is skipped because waitpid has already reaped
    // it; the others get up to 100 waits of 20 ms, about two seconds.
    for (std::size_t k = 1; k < all.size(); ++k) alive |= kill(all[k], 0) == 0;
    if (!alive) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// ------------------------------------------------------------ benchmarks

void BridgeRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    server->reset(kBridgePage);
    pid_t pid = spawn(CLIENT_EXE);
    std::optional<std::string> body = server->wait_post("/bridge", std::chrono::seconds(120));
    // Stops the client before looking at the result, so a timeout leaves no process behind for the
    // next repetition.
    stop(pid);
    if (!body) {
      state.SkipWithError("no bridge timings from the page");
      return;
    }
    // {"total":T,"times":[...]} without a JSON library: numbers after '['.
    auto at = body->find('[');
    std::vector<double> times;
    std::istringstream list(body->substr(at + 1));
    double t;
    char sep;
    // Reads a number, then its separator: "0.4,0.5]" gives 0.4, a comma, 0.5, and the bracket ends
    // the loop.
    while (list >> t) {
      times.push_back(t);
      if (!(list >> sep) || sep != ',') break;
    }
    // Relies on the page writing total as the first member, so that the first colon precedes it.
    double total = std::stod(body->substr(body->find(':') + 1));
    std::sort(times.begin(), times.end());
    // The page reports milliseconds and manual time is in seconds. Only the page's timed section
    // counts, not launch or warm-up.
    state.SetIterationTime(total / 1000.0);
    // Needs the sorted list. The page's 80 batches give index 40 here and 72 for the 90th
    // percentile; the factor turns milliseconds into microseconds.
    state.counters["median_us"] = times[times.size() / 2] * 1000.0;
    state.counters["p90_us"] = times[times.size() * 9 / 10] * 1000.0;
    // The 25 must equal the batch size in the page's script. 80 batches make 2000 calls, so a
    // total of 500 ms gives 4000 per second.
    state.counters["calls_per_s"] = static_cast<double>(times.size() * 25) / (total / 1000.0);
  }
}
BENCHMARK(BridgeRoundTrip)->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// A private network namespace with its loopback up, and an X display.
void make_world() {
  // Comes first because processes and threads started later inherit the namespace; the server and
  // the client must share one loopback.
  if (unshare(CLONE_NEWNET) != 0) {
    std::perror("unshare(CLONE_NEWNET) (run as root)");
    std::exit(1);
  }
  if (std::system("ip link set lo up") != 0) std::exit(1);
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  pid_t xvfb = fork();
  xvfb_pid = xvfb;
  if (xvfb == 0) {
    std::string fd = std::to_string(fds[1]);
    close(fds[0]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    // Reached only if exec fails; _exit skips the exit handlers and stream buffers copied from the
    // parent.
    _exit(127);
  }
  // With the parent's write end closed, the read below returns 0 if Xvfb exits without writing,
  // instead of blocking for ever.
  close(fds[1]);
  char number[16] = {};
  if (read(fds[0], number, sizeof number - 1) <= 0) {
    std::fputs("Xvfb did not start\n", stderr);
    std::exit(1);
  }
  close(fds[0]);
  // Xvfb writes its display number and a newline: "5\n" becomes ":5".
  setenv("DISPLAY", (":" + std::string(number, std::strcspn(number, "\n"))).c_str(), 1);
  char dir[] = "/tmp/vanto-bench-XXXXXX";
  home_dir = mkdtemp(dir);
  server = new Server;
}

}  // namespace

int main(int argc, char** argv) {
  make_world();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::string cleanup = "rm -rf '" + home_dir + "'";
  (void)!std::system(cleanup.c_str());
  // Xvfb goes last, after every client that draws on it has been stopped.
  kill(xvfb_pid, SIGTERM);
  waitpid(xvfb_pid, nullptr, 0);
  return 0;
}
