/*
 * The DevTools protocol over --remote-debugging-pipe: the browser reads
 * commands on its descriptor 3 and writes answers and events on its
 * descriptor 4, each message one JSON object ended by a zero byte. Commands
 * for the tab go to the session that attaching to it gave.
 */
#include "browser_page.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

// Starts a headless browser as a child process and drives one tab by request and answer over two
// pipes. call() writes a command with a fresh id and reads messages until the answer with that id
// comes; events met on the way go to handle_event(), which turns them into flags and the list of
// requests. Methods that wait for an event clear its flag before sending the command that causes
// it. No thread reads in the background, so events are taken in only while a call or a wait runs.
extern char **environ;

namespace {

/* Long enough for a browser's start on a busy machine; only a failing test
 * waits this long. */
constexpr auto DEADLINE = std::chrono::seconds(60);

/* Debian's launcher for its chromium package. */
const char *const BROWSER = "chromium";

/* The flags that keep the browser to the page: no window, no GPU, nothing
 * fetched or synced on its own account, nothing left of earlier runs. */
std::vector<std::string> browser_argv(const std::string &profile)
{
  std::vector<std::string> argv = {BROWSER,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile,
                                   "--remote-debugging-pipe"};
  /* The browser's sandbox refuses to run as root. */
  if (geteuid() == 0)
    argv.push_back("--no-sandbox");
  argv.push_back("about:blank");
  return argv;
}

void write_all(int fd, const std::string &bytes)
{
  // A write may take only part of the bytes: if 65536 of 100000 go out, done becomes 65536 and the
  // next write offers the other 34464.
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      throw std::runtime_error(std::string("cannot write to the browser: ") + strerror(errno));
    done += static_cast<size_t>(n);
  }
}

} // namespace

BrowserPage::BrowserPage() : dir_("qovarn-browser")
{
  int to[2];
  int from[2];
  // Close-on-exec keeps this process's ends out of the browser, which would otherwise hold a write
  // end of its own command pipe and see no end of file when this side closes.
  if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0)
    throw std::runtime_error("cannot make the browser's pipes");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string log_path = dir_.path() + "/browser.log";
  posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0600);
  // The child carries the actions out in the order they were added, so descriptor 1 is already the
  // log when standard error is made a copy of it.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_adddup2(&actions, to[0], 3);
  posix_spawn_file_actions_adddup2(&actions, from[1], 4);
  const std::vector<std::string> argv = browser_argv(dir_.path() + "/profile");
  // These pointers lead into the strings of argv, which must stay unchanged until the spawn has
  // returned.
  std::vector<char *> args;
  for (const std::string &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  const int spawned = posix_spawnp(&pid_, BROWSER, &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The browser's ends must not stay open here: with from[1] still held, read would report no end
  // of file after the browser died, and a wait would run to its deadline.
  close(to[0]);
  close(from[1]);
  to_browser_ = to[1];
  from_browser_ = from[0];
  if (spawned != 0) {
    // A constructor that throws runs no destructor, so both pipe ends are closed by hand; dir_ is
    // already complete and cleans up after itself.
    pid_ = -1;
    close(to_browser_);
    close(from_browser_);
    throw std::runtime_error(std::string("cannot start ") + BROWSER + ": " + strerror(spawned) +
                             " (scripts/install-deps installs it)");
  }
  /* A broken pipe is reported by write, not by a signal. */
  signal(SIGPIPE, SIG_IGN);

  // Both commands go to the browser itself, since session_ is empty until the attach is answered.
  // With flatten the tab's messages come over the same pipe as plain messages, not wrapped in
  // others.
  const nlohmann::json target = call("Target.createTarget", {{"url", "about:blank"}}, false);
  const nlohmann::json attached = call(
      "Target.attachToTarget", {{"targetId", target.at("targetId")}, {"flatten", true}}, false);
  session_ = attached.at("sessionId").get<std::string>();
  // The browser sends load and request events only once these domains are enabled; without them
  // wait_for_load() would time out and requests_ stay empty.
  call("Page.enable", nlohmann::json::object());
  call("Network.enable", nlohmann::json::object());
}

BrowserPage::~BrowserPage()
{
  // Asks for an orderly exit first. The call throws if the pipe closes before an answer, and no
  // exception may leave a destructor.
  try {
    call("Browser.close", nlohmann::json::object(), false);
  } catch (const std::exception &) {
    /* killed below */
  }
  close(to_browser_);
  close(from_browser_);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  // waitpid gives 0 while the browser still runs. After 10 seconds it is killed and reaped, so the
  // process has ended before dir_ is removed, which happens after this body.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string BrowserPage::log() const
{
  return read_text(dir_.path() + "/browser.log");
}

nlohmann::json BrowserPage::next_message()
{
  // The limit is for one message, fixed before the loop so that partial reads do not extend it; a
  // call that meets many events can last longer in all.
  const auto end = std::chrono::steady_clock::now() + DEADLINE;
  for (;;) {
    // One read can end inside a message or hold several. With 12 bytes, a zero byte and 5 more
    // pending, the 12 are parsed, 13 are erased and 5 wait for the rest of their message.
    const size_t zero = pending_.find('\0');
    if (zero != std::string::npos) {
      const std::string text = pending_.substr(0, zero);
      pending_.erase(0, zero + 1);
      return nlohmann::json::parse(text);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      throw std::runtime_error("the browser did not answer in time");
    pollfd p = {.fd = from_browser_, .events = POLLIN, .revents = 0};
    // A timeout and an interrupted poll both go back to the top, where the clock decides between
    // another wait and the error.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
      continue;
    char buffer[65536];
    const ssize_t n = read(from_browser_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      throw std::runtime_error("the browser closed its pipe:\n" + log());
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

void BrowserPage::handle_event(const nlohmann::json &message)
{
  const std::string method = message.value("method", "");
  if (method == "Page.loadEventFired")
    loaded_ = true;
  else if (method == "Emulation.virtualTimeBudgetExpired")
    time_passed_ = true;
  else if (method == "Network.requestWillBeSent")
    requests_.push_back(message.at("params").at("request").at("url").get<std::string>());
}

nlohmann::json BrowserPage::call(const std::string &method, const nlohmann::json &params,
                                 bool in_page)
{
  const int id = next_id_++;
  nlohmann::json command = {{"id", id}, {"method", method}, {"params", params}};
  if (in_page)
    command["sessionId"] = session_;
  // The terminator needs an explicit length, as a "\0" literal would append nothing. dump()
  // escapes control characters, so no zero byte occurs inside the JSON.
  write_all(to_browser_, command.dump() + std::string(1, '\0'));
  for (;;) {
    const nlohmann::json message = next_message();
    if (!message.contains("id")) {
      handle_event(message);
      continue;
    }
    // An answer to another id can be left over from a call that gave up at its deadline; it is
    // dropped.
    if (message.at("id").get<int>() != id)
      continue;
    if (message.contains("error"))
      throw std::runtime_error(method + " failed: " + message.at("error").dump());
    return message.value("result", nlohmann::json::object());
  }
}

void BrowserPage::wait_for_load()
{
  // The load event may already have been handled while call() waited for the answer to
  // Page.navigate; then this returns at once.
  while (!loaded_)
    handle_event(next_message());
}

void BrowserPage::open(const std::string &url)
{
  loaded_ = false;
  call("Page.navigate", {{"url", "about:blank"}});
  wait_for_load();
  // The blank page's load has set the flag, so it is cleared again for the real one. The requests
  // are cleared only now, so those seen up to the blank page's load are not counted.
  loaded_ = false;
  requests_.clear();
  const nlohmann::json result = call("Page.navigate", {{"url", url}});
  // A failed navigation comes as an ordinary result with errorText, not as a protocol error, so
  // call() does not throw for it.
  if (result.contains("errorText"))
    throw std::runtime_error("cannot open " + url + ": " + result.at("errorText").dump());
  wait_for_load();
}

nlohmann::json BrowserPage::evaluate(const std::string &expression)
{
  const nlohmann::json result =
      call("Runtime.evaluate",
           {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
  if (result.contains("exceptionDetails"))
    throw std::runtime_error(expression + " threw: " + result.at("exceptionDetails").dump());
  // An expression that gives undefined has no value member and comes back as JSON null.
  return result.at("result").value("value", nlohmann::json());
}

void BrowserPage::set_window(int width, int height, bool touch)
{
  call("Emulation.setDeviceMetricsOverride",
       {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", touch}});
  call("Emulation.setTouchEmulationEnabled", {{"enabled", touch}});
}

void BrowserPage::prefer_colour_scheme(const std::string &scheme)
{
  call("Emulation.setEmulatedMedia",
       {{"features",
         nlohmann::json::array({{{"name", "prefers-color-scheme"}, {"value", scheme}}})}});
}

void BrowserPage::let_time_pass(int ms)
{
  // Cleared before the command, because the event can arrive ahead of its answer.
  time_passed_ = false;
  call("Emulation.setVirtualTimePolicy", {{"policy", "advance"}, {"budget", ms}});
  while (!time_passed_)
    handle_event(next_message());
}

void BrowserPage::tap(double x, double y)
{
  call("Input.dispatchTouchEvent",
       {{"type", "touchStart"}, {"touchPoints", nlohmann::json::array({{{"x", x}, {"y", y}}})}});
  // touchEnd lists the points still touching, so lifting the only finger sends an empty list.
  call("Input.dispatchTouchEvent",
       {{"type", "touchEnd"}, {"touchPoints", nlohmann::json::array()}});
}

void BrowserPage::press(const std::string &key)
{
  // The text member makes the key type its character. Space goes through the table below instead,
  // to get its code and key code as well.
  if (key.size() == 1 && key != " ") {
    const nlohmann::json down = {{"type", "keyDown"}, {"key", key}, {"text", key}};
    call("Input.dispatchKeyEvent", down);
    call("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"key", key}});
    return;
  }
  struct Named {
    const char *key, *code;
    int key_code;
  };
  static const Named keys[] = {
      {" ", "Space", 32},         {"ArrowLeft", "ArrowLeft", 37}, {"ArrowRight", "ArrowRight", 39},
      {"ArrowUp", "ArrowUp", 38}, {"ArrowDown", "ArrowDown", 40}, {"Home", "Home", 36},
      {"End", "End", 35}};
  for (const Named &k : keys) {
    if (key != k.key)
      continue;
    nlohmann::json down = {{"type", "keyDown"},
                           {"key", k.key},
                           {"code", k.code},
                           {"windowsVirtualKeyCode", k.key_code}};
    if (key == " ")
      down["text"] = " ";
    call("Input.dispatchKeyEvent", down);
    // The release repeats the key's fields but carries no text, since only the press types.
    nlohmann::json up = down;
    up["type"] = "keyUp";
    up.erase("text");
    call("Input.dispatchKeyEvent", up);
    return;
  }
  throw std::runtime_error("no such key: " + key);
}
