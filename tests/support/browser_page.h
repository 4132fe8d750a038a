#ifndef BROWSER_PAGE_H
#define BROWSER_PAGE_H

/*
 * A web page in a real browser for tests: headless Chromium, driven over
 * its DevTools protocol on a pair of pipes (no port, no network). Each
 * BrowserPage starts a browser of its own with a fresh profile in a
 * temporary directory, opens one tab, and ends the browser when it goes.
 * The browser comes from Debian's chromium package (scripts/install-deps).
 */

#include <nlohmann/json.hpp>

#include <string>
#include <sys/types.h>
#include <vector>

#include "temp_dir.h"

class BrowserPage {
public:
  /* Starts the browser with a blank tab; throws std::runtime_error when it
   * cannot be started or does not answer. */
  BrowserPage();
  ~BrowserPage();
  BrowserPage(const BrowserPage &) = delete;
  BrowserPage &operator=(const BrowserPage &) = delete;

  /* Loads url afresh (a blank page first, so that a url differing only in
   * its fragment is a new load too) and waits for its load event. Forgets
   * the requests of earlier pages. */
  void open(const std::string &url);

  /* The value of a JavaScript expression in the page; a promise is waited
   * for. Throws std::runtime_error when it throws. */
  nlohmann::json evaluate(const std::string &expression);

  /* Presses and releases a key, by its DOM name: " ", "ArrowLeft",
   * "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", or any one
   * printable character. */
  void press(const std::string &key);

  /* Touches the page at (x, y), CSS pixels from its top left, and lifts
   * the finger: a tap, on a page whose window is a phone's. */
  void tap(double x, double y);

  /* Makes the tab a window of width x height CSS pixels; touch makes it a
   * phone's: touch events, and the page laid out as on a phone. Holds for
   * the pages opened after it too. */
  void set_window(int width, int height, bool touch);

  /* Makes the page's system prefer "light" or "dark" (prefers-color-scheme). */
  void prefer_colour_scheme(const std::string &scheme);

  /* Lets ms of the page's time pass, its timers running as they would, as
   * fast as the browser can run them; the page's time then stands still
   * (its timers wait) until the next call. */
  void let_time_pass(int ms);

  /* Every URL the page has asked for since it was opened, the page's own
   * document first. */
  const std::vector<std::string> &requests() const { return requests_; }

  /* The browser's own messages, for failure reports. */
  std::string log() const;

private:
  nlohmann::json call(const std::string &method, const nlohmann::json &params, bool in_page = true);
  nlohmann::json next_message();
  void handle_event(const nlohmann::json &message);
  void wait_for_load();

  TempDir dir_; /* the profile and the browser's log */
  pid_t pid_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  std::string pending_; /* bytes read past the last whole message */
  int next_id_ = 1;
  std::string session_;
  bool loaded_ = false;
  bool time_passed_ = false;
  std::vector<std::string> requests_;
};

#endif /* BROWSER_PAGE_H */
